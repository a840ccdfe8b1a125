#pragma once
// The bullet of police gunners and turrets: ends on walls, on the player and on the player's
// ordinary bullets, with a hit effect. The player's heart is taken by the player.
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace game {

class EnemyBullet : public platform::Behaviour {
public:
    platform::TemplateRef enemyBulletEff;

    void onContactBegin(const platform::Contact& contact) override;
};

}  // namespace game
