#pragma once
// What both fixed turrets share: a fixed cadence while their sensor sees the player, a recoil
// animation with each shot, and the shot along one of their own directions. Each class names
// only its recoil state and its direction.
#include "game/enemies/TurretCanFire.h"
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace platform {
class Animator;  // a Ref<Animator> needs no more (platform/animation/animation.h)
}  // namespace platform

namespace game {

class FixedTurret : public platform::Behaviour {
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

    struct Aim {
        const char* recoilState;  // played with each shot
        float recoilFrom;         // normalised time the recoil starts from
        bool alongUp;             // fires along its up direction, else along its right
    };

protected:
    explicit FixedTurret(const Aim& aim) : aim_(&aim) {}

private:
    const Aim* aim_;
};

// What a fixed turret cannot work without (a content rule).
void checkFixedTurret(const FixedTurret& t, platform::CheckReport& report);

}  // namespace game
