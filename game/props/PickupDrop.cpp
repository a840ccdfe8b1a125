/*
 * Rolls once at start, schedules the spawn method of the matching table row by name, and sets when
 * the entity itself goes. The scheduled method spawns its pickup and passes it on to
 * DroppedPickup.
 */
#include "game/props/PickupDrop.h"

#include "game/props/DroppedPickup.h"
#include "platform/base/random.h"
#include "platform/engine/shortcuts.h"

namespace game {

void PickupDrop::onStart() {
    randomItemNumber = platform::random().range(0, rolls_);
    // Rows must ascend by below, since the first match wins: with limits 2 and 4, a roll of 3
    // takes the second row.
    for (const Row& r : table_)
        if (randomItemNumber < r.below) {
            invoke(r.method, r.delay);
            break;
        }
    // A lifetime shorter than the delay loses the drop: the call dies with the entity.
    platform::destroy(entity(), destroyTime);
}

void PickupDrop::spawn(const platform::TemplateRef& t) {
    if (!t) return;
    if (platform::Entity* pickup = platform::spawn(*t.tmpl, entity().position(), entity().rotation()))
        DroppedPickup::leaveFor(*pickup, *t.tmpl);
}

void PickupDrop::puFireSpeed() { spawn(puFireSpeedItem); }
void PickupDrop::puMoveSpeed() { spawn(puMoveSpeedItem); }
void PickupDrop::gun1Up() { spawn(gun1); }
void PickupDrop::gun2Up() { spawn(gun2); }
void PickupDrop::gun3Up() { spawn(gun3); }
void PickupDrop::gun4Up() { spawn(gun4); }
void PickupDrop::gun5Up() { spawn(gun5); }
void PickupDrop::gun6Up() { spawn(gun6); }

}  // namespace game
