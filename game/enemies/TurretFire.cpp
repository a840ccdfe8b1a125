/*
 * Supplies the constants that set this turret apart; the firing itself and the registered fields
 * come from FixedTurret.
 */
#include "game/enemies/TurretFire.h"

#include "game/enemies/fixed_turret_fields.h"
#include "platform/animation/animation.h"
#include "platform/core/registration.h"

namespace game {

namespace {
constexpr FixedTurret::Aim kTurretFireAim{"turret1", 0.2f, false};
}

TurretFire::TurretFire() : FixedTurret(kTurretFireAim) {}

AUTOGUN_BEHAVIOUR(TurretFire) { describeFixedTurret(c); }

}  // namespace game
