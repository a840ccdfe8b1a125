#pragma once
// Side colliders that force the player's facing flag while the gun can shoot.
#include "game/player/MovePlayer.h"
#include "game/weapons/FindNear.h"
#include "platform/core/behaviour.h"
#include "platform/core/entity.h"

namespace game {

class LRSide : public platform::Behaviour {
public:
    platform::EntityRef movePlayer;
    platform::Ref<MovePlayer> my_movePlayer_script;
    platform::EntityRef my_findNear;
    platform::Ref<FindNear> my_findNear_script;

    void onStart() override;
    void onFrame() override;
    void onContactContinue(const platform::Contact& contact) override;
};

}  // namespace game
