#pragma once
// The sensor of fixed turrets: says whether the player is inside its trigger area. One sensor can
// gate several turrets.
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace game {

class TurretCanFire : public platform::Behaviour {
public:
    bool canShoot = false;

    void onOverlapBegin(platform::Entity& other) override;
    void onOverlapEnd(platform::Entity& other) override;
};

}  // namespace game
