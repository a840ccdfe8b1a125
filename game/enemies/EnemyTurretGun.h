#pragma once
// An aiming turret: turns to the player every frame and fires at a fixed cadence while the player
// is inside its own trigger area.
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace game {

class EnemyTurretGun : public platform::Behaviour {
public:
    platform::EntityRef findPlayer;
    platform::TemplateRef bulletPolice;
    float bulletPoliceForce = 1.0f;
    float fireElapsedTime = 0.0f;
    float realFireDelay = 0.0f;
    bool canShoot = false;
    platform::TransformRef enemyCopFirePoint;

    void onStart() override;
    void onFrame() override;
    void onOverlapBegin(platform::Entity& other) override;
    void onOverlapEnd(platform::Entity& other) override;
    void Shoot();
};

}  // namespace game
