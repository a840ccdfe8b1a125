/*
 * Differs from TurretFire only in the constant Aim it hands to FixedTurret; the firing and the
 * registered fields are shared.
 */
#include "game/enemies/TurretFireTopDown.h"

#include "game/enemies/fixed_turret_fields.h"
#include "platform/animation/animation.h"
#include "platform/core/registration.h"

namespace game {

namespace {
constexpr FixedTurret::Aim kTopDownAim{"turretTopDown", 0.15f, true};
}

TurretFireTopDown::TurretFireTopDown() : FixedTurret(kTopDownAim) {}

AUTOGUN_BEHAVIOUR(TurretFireTopDown) { describeFixedTurret(c); }

}  // namespace game
