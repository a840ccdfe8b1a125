#pragma once
// The player's auto-aim gun: turns to the nearest enemy in range every frame, fires on its own at
// a fixed cadence, and picks the colour of the player's bullets from the gun pickups' flags.
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/render/render.h"

namespace platform {
class Animator;  // a Ref<Animator> needs no more (platform/animation/animation.h)
}  // namespace platform

namespace game {

class FindNear : public platform::Behaviour {
public:
    platform::TemplateRef bulletPrefab;
    platform::TemplateRef sekenBullet;
    // The sprite renderer of the bulletPrefab template itself: recolouring it recolours every
    // bullet spawned afterwards. Owned by the content, which outlives every scene.
    platform::SpriteRenderer* bulletRenderer = nullptr;
    bool white = false;
    bool red = false;
    bool yellow = false;
    bool blue = false;
    bool magenta = false;
    bool cyan = false;
    bool IsSekenBullet = false;
    platform::TemplateRef gunFireEff;
    platform::TransformRef player;
    platform::TransformRef gunFirePoint;
    float fireElapsedTime = 0.0f;
    float fireDelay = 0.0f;
    float realFireDelay = 0.0f;
    float PowerUpFireSpeed = 0.0f;
    float bulletForce = 2.0f;
    bool canShoot = false;
    // Squared range: an enemy is in range while its squared distance is below this.
    float distance = 0.0f;
    platform::Ref<platform::Animator> anim;

    // The default gun's values at the start of a level.
    static constexpr float kStartFireDelay = 0.7f;
    static constexpr float kStartDistance = 20.0f;

    void onStart() override;
    void onFrame() override;
    void Shoot();
};

}  // namespace game
