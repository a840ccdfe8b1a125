#pragma once
// The way on from the market. A level's market portal notes the level its own exit leads to;
// in the market, this behaviour points the player's exit portal there, so that shopping does not
// cost the next level (the market's portal would otherwise lead back to the menu, scene-set 0).
#include "platform/core/behaviour.h"
#include "platform/core/entity.h"
#include "platform/core/registry.h"

namespace game {

// What the market portal noted, kept by the engine across the scene load (never stored).
struct MarketTrip {
    int nextLevel = 0;  // build index; 0: none noted (the market opened on its own)
};
MarketTrip& marketTrip();

class MarketExit : public platform::Behaviour {
public:
    platform::EntityRef player;  // the player, whose MovePlayer leaves through the exit

    void onStart() override;
};

}  // namespace game
