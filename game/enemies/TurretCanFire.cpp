/*
 * Keeps canShoot true from the player's entry into the trigger area until the exit, for turrets to
 * read; other tags change nothing.
 */
#include "game/enemies/TurretCanFire.h"

#include "game/common/names.h"
#include "platform/core/registration.h"

namespace game {

void TurretCanFire::onOverlapBegin(platform::Entity& other) {
    if (other.compareTag(tags::Player)) canShoot = true;
}

void TurretCanFire::onOverlapEnd(platform::Entity& other) {
    if (other.compareTag(tags::Player)) canShoot = false;
}

AUTOGUN_BEHAVIOUR(TurretCanFire) { AUTOGUN_FIELD(canShoot); }

}  // namespace game
