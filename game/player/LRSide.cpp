/*
 * Looks up the player and the gun by name at start, then on each continuing contact sets the
 * player's facing flag from the tag of the side being touched.
 */
#include "game/player/LRSide.h"

#include "game/common/names.h"
#include "platform/engine/shortcuts.h"
#include "platform/core/registration.h"

namespace game {

void LRSide::onStart() {
    movePlayer = platform::find(names::Player1);
    // A missing entity leaves the script reference empty, which onContactContinue checks before
    // use.
    my_movePlayer_script = movePlayer ? movePlayer->get<MovePlayer>() : nullptr;
    my_findNear = platform::find(names::Gun1);
    my_findNear_script = my_findNear ? my_findNear->get<FindNear>() : nullptr;
}

void LRSide::onFrame() {}

// Only the flag changes: the player entity is not turned here.
void LRSide::onContactContinue(const platform::Contact& contact) {
    MovePlayer* player = my_movePlayer_script.get();
    FindNear* gun = my_findNear_script.get();
    if (!contact.other || !player || !gun) return;
    // Without canShoot neither side changes the flag, and the facing stays with MovePlayer's
    // stick.
    if (contact.other->compareTag(tags::RSide) && gun->canShoot)
        player->faceRight = true;
    else if (contact.other->compareTag(tags::LSide) && gun->canShoot)
        player->faceRight = false;
}

AUTOGUN_BEHAVIOUR(LRSide) {
    AUTOGUN_FIELD(movePlayer);
    AUTOGUN_FIELD(my_movePlayer_script);
    AUTOGUN_FIELD(my_findNear);
    AUTOGUN_FIELD(my_findNear_script);
}

}  // namespace game
