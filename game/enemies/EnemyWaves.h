#pragma once
// A fight that builds up: the scene's later enemy groups wait, switched off, and each one comes
// in once the enemies left are down to `releaseAt`, instead of the whole crowd at once.
#include "platform/core/behaviour.h"
#include "platform/core/entity.h"

namespace game {

class EnemyWaves : public platform::Behaviour {
public:
    platform::EntityRef wave2;
    platform::EntityRef wave3;
    int releaseAt = 2;  // the next wave comes when this many enemies or fewer are left
    int released = 1;   // waves in play

    void onStart() override;
    void onFrame() override;
};

}  // namespace game
