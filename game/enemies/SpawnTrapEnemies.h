#pragma once
// An ambush: 1.9 s after the player steps into this trigger area, a hidden group of enemies
// waiting inactive in the scene is switched on.
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace game {

class SpawnTrapEnemies : public platform::Behaviour {
public:
    platform::EntityRef spawnTrap;

    void onOverlapBegin(platform::Entity& other) override;
    void SpawnTrap();
};

}  // namespace game
