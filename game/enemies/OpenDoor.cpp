/*
 * Keeps a barrier up while enemies remain. Every frame it counts the entities with the two enemy
 * tags, writes the sum to the label found at start, and switches `traps` off at zero or on
 * otherwise.
 */
#include "game/enemies/OpenDoor.h"

#include "game/common/checks.h"
#include "game/common/names.h"
#include "platform/core/scene.h"
#include "platform/engine/shortcuts.h"
#include "platform/core/registration.h"

namespace game {

namespace {
void checkDoor(const OpenDoor& door, platform::CheckReport& report) {
    requireSet(door.traps, "traps", "there is no barrier to hold", report);
}
}  // namespace

void OpenDoor::onStart() {
    platform::Entity* label = platform::findWithTag(tags::HowMany);
    // Without a label the door still works; only the count goes unshown.
    howmanyText = label ? label->get<platform::UIText>() : nullptr;
}

void OpenDoor::onFrame() {
    // Only active entities count: a trap group still hidden holds nothing back.
    platform::Scene& scene = platform::scene();
    howmanyenemy = int(scene.countWithTag(tags::Enemy));
    howmanyrobot = int(scene.countWithTag(tags::EnemyCop));
    toplamDusman = howmanyenemy + howmanyrobot;
    if (platform::UIText* label = howmanyText.get()) label->setText(toplamDusman);
    // Not latched: enemies switched on later close the way again.
    if (howmanyenemy == 0 && howmanyrobot == 0) {
        if (traps) traps->setActive(false);
    } else {
        if (traps) traps->setActive(true);
        // Unlike `traps`, this one is removed for good, on a frame that finds an enemy; in a scene
        // that never has one it stays.
        if (traps2) platform::destroy(*traps2);
    }
}

AUTOGUN_BEHAVIOUR(OpenDoor) {
    AUTOGUN_FIELD(traps);
    AUTOGUN_FIELD(traps2);
    AUTOGUN_FIELD(howmanyenemy);
    AUTOGUN_FIELD(howmanyrobot);
    AUTOGUN_FIELD(toplamDusman);
    AUTOGUN_FIELD(howmanyText);
    AUTOGUN_CHECK(&checkDoor);
}

}  // namespace game
