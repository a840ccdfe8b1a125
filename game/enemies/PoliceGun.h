#pragma once
// A police gunner's gun, on a child of the gunner's Enemy body: always points at the player, and
// while the player is inside its trigger area and the body is chasing, halts the body, blinks a
// warning, fires one bullet and sends the body on at the gunner speed.
#include "game/enemies/Enemy.h"
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace game {

class PoliceGun : public platform::Behaviour {
public:
    platform::EntityRef findPlayer;
    platform::TemplateRef bulletPolice;
    float EnemyRealSpeed = 0.0f;
    float stopAndGoSpeed = 0.0f;
    float startShootSpeed = 0.0f;
    float bulletPoliceForce = 1.0f;
    float fireElapsedTime = 0.0f;
    float realFireDelay = 0.0f;
    bool canShoot = false;
    platform::TransformRef enemyCopFirePoint;
    platform::EntityRef shootWarning;
    platform::EntityRef my_enemyChild;
    platform::Ref<Enemy> my_my_enemyChild_script;

    void onStart() override;
    void onFrame() override;
    void onOverlapBegin(platform::Entity& other) override;
    void onOverlapEnd(platform::Entity& other) override;

    void Shoot();
    void StopAndGo();
    platform::Sequence coroutineA();
};

}  // namespace game
