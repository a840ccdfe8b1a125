#pragma once
// The shot every turret kind shares: an enemy bullet spawned at the muzzle with the turret's
// rotation, pushed along the shot direction and destroyed when its life runs out.
#include <glm/glm.hpp>

#include "game/audio/SoundControlScript.h"
#include "platform/engine/shortcuts.h"
#include "platform/physics/physics.h"
#include "platform/core/registry.h"
#include "platform/base/time.h"

namespace game {

inline constexpr float kAimingTurretBulletLife = 3.0f;
// Fixed turrets guard long corridors: their bullets live longer.
inline constexpr float kFixedTurretBulletLife = 8.0f;

inline void fireTurretBullet(const platform::TemplateRef& bullet, platform::Entity& turret,
                             const platform::TransformRef& muzzle, glm::vec3 direction, float force, float life,
                             bool sound) {
    if (!bullet || !muzzle) return;  // the content check reports a turret without them
    platform::Entity* shot = platform::spawn(*bullet.tmpl, muzzle->position(), turret.rotation());
    if (sound) SoundControlScript::PlaySound("robotFire");
    if (!shot) return;
    if (auto* rb = shot->get<platform::Body>()) rb->addImpulse(glm::vec2(direction.x, direction.y) * force);
    platform::destroy(*shot, life);
}

// The cadence every turret kind shares. Away, the timer holds what it has: a player who comes
// back is fired on when the rest runs out.
inline bool turretShotDue(bool canShoot, float& elapsed, float delay) {
    if (!canShoot) return false;
    elapsed += platform::deltaTime();
    if (elapsed < delay) return false;
    elapsed = 0.0f;
    return true;
}

}  // namespace game
