#pragma once
// A fixed turret that fires along its own up direction (walls facing down the screen), with the "turretTopDown" recoil.
#include "game/enemies/TurretCanFire.h"
#include "platform/animation/animation.h"
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace game {

class TurretFireTopDown : public platform::Behaviour {
public:
    platform::TemplateRef bulletPolice;
    float bulletPoliceForce = 1.0f;
    float fireElapsedTime = 0.0f;
    float realFireDelay = 0.0f;
    platform::TransformRef turretFirePoint;
    platform::Ref<TurretCanFire> myTCFScript;
    platform::Ref<platform::Animator> anim;

    void onStart() override;
    void onFrame() override;
    void Shoot();
};

}  // namespace game
