/*
 * Rolls the drop once at start, then passes the stored number to the shared drop step as soon as
 * the player's overlap begins, with no delay.
 */
#include "game/props/BushDestroy.h"

#include "game/common/names.h"
#include "game/props/PropDrop.h"
#include "platform/core/registration.h"

namespace game {

void BushDestroy::onStart() { randomItemNumber = prop::rollDrop(); }

void BushDestroy::onOverlapBegin(platform::Entity& other) {
    if (other.compareTag(tags::Player)) prop::dropStep(randomItemNumber, randomItem, randomItem2, entity());
}

AUTOGUN_BEHAVIOUR(BushDestroy) {
    AUTOGUN_FIELD(randomItem);
    AUTOGUN_FIELD(randomItem2);
    AUTOGUN_FIELD(randomItemNumber);
}

}  // namespace game
