#pragma once
// The market: a player who walks into the market's trigger area spends gems, 5 per item, and
// each purchase spawns the scene's item template at a random place of the market floor.
#include "platform/core/behaviour.h"
#include "platform/core/entity.h"
#include "platform/core/registry.h"

namespace game {

class MovePlayer;

class MarketSystem : public platform::Behaviour {
public:
    static constexpr int kPrice = 5;
    // The market floor the items land on (world units, both ends included).
    static constexpr float kMinX = 8.0f, kMaxX = 25.0f;
    static constexpr float kMinY = -7.0f, kMaxY = 7.0f;
    // Within that floor, a box lands at most this far from the player on each axis, so that it
    // drops in sight (the view follows the player) and never under a HUD corner button.
    static constexpr float kNear = 3.0f;

    bool Market = false;  // buying, one item a frame, until the gems run short
    bool isActive = false;
    platform::TemplateRef randomMarketItem;
    platform::EntityRef my_player;
    platform::Ref<MovePlayer> my_player_script;

    // For the market's sign: boxes bought in this scene, and entries that found the player
    // short of gems before anything was bought.
    int purchases = 0;
    int shortEntries = 0;

    void onStart() override;
    void onOverlapBegin(platform::Entity& other) override;
    void onFrame() override;

private:
    bool boughtThisEntry_ = false;
};

}  // namespace game
