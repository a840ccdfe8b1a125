#include "game/enemies/TurretChargeCue.h"

#include <algorithm>

#include <glm/glm.hpp>

#include "game/enemies/TurretCanFire.h"
#include "platform/core/registration.h"
#include "platform/render/render.h"

namespace game {

float turretCharge(bool armed, float elapsed, float delay, float lead) {
    if (!armed || lead <= 0.0f) return 0.0f;
    const float left = delay - elapsed;
    if (left >= lead) return 0.0f;
    return std::clamp(1.0f - left / lead, 0.0f, 1.0f);
}

void TurretChargeCue::onStart() {
    glow_ = platform::Ref<platform::SpriteRenderer>(entity().get<platform::SpriteRenderer>());
    if (glow_) alpha_ = glow_->color.a;
    charge = 0.0f;
}

// Late, so that the turret has counted this frame and a shot just fired has reset the charge.
void TurretChargeCue::onLateFrame() {
    if (const EnemyTurretGun* t = aiming.get()) {
        charge = turretCharge(t->canShoot, t->fireElapsedTime, t->realFireDelay, leadSeconds);
    } else if (const FixedTurret* t = fixed.get()) {
        const TurretCanFire* sensor = t->myTCFScript.get();
        charge = turretCharge(sensor && sensor->canShoot, t->fireElapsedTime, t->realFireDelay, leadSeconds);
    } else {
        charge = 0.0f;
    }
    if (!glow_) return;
    glow_->enabled = charge > 0.0f;
    glow_->color.a = alpha_ * charge;
    // Grows from a third of its size, so that even the first frames of the charge are seen.
    const float s = fullScale * (0.35f + 0.65f * charge);
    entity().setLocalScale(glm::vec3(s, s, 1.0f));
}

AUTOGUN_BEHAVIOUR(TurretChargeCue) {
    AUTOGUN_FIELD(aiming);
    AUTOGUN_FIELD(fixed);
    AUTOGUN_FIELD(leadSeconds);
    AUTOGUN_FIELD(fullScale);
    AUTOGUN_FIELD(charge);
}

}  // namespace game
