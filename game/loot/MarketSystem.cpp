#include "game/loot/MarketSystem.h"

#include <glm/gtc/quaternion.hpp>

#include "game/common/names.h"
#include "game/player/MovePlayer.h"
#include "platform/engine/shortcuts.h"
#include "platform/base/random.h"
#include "platform/core/registration.h"

namespace game {

void MarketSystem::onStart() {
    isActive = true;
    my_player = platform::find(names::Player1);
    my_player_script = my_player ? my_player->get<MovePlayer>() : nullptr;
}

void MarketSystem::onOverlapBegin(platform::Entity& other) {
    if (other.compareTag(tags::Player)) Market = true;
}

// Leaving the area does not stop the buying: one entry spends the gems down to the remainder.
void MarketSystem::onFrame() {
    if (!Market) return;
    MovePlayer* player = my_player_script.get();
    if (!player || player->gemCount < kPrice) {
        Market = false;
        return;
    }
    platform::Random& rng = platform::random();
    const float x = rng.range(kMinX, kMaxX);
    const float y = rng.range(kMinY, kMaxY);
    if (randomMarketItem) platform::spawn(*randomMarketItem.tmpl, {x, y, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    player->gemCount -= kPrice;
}

AUTOGUN_BEHAVIOUR(MarketSystem) {
    AUTOGUN_FIELD(Market);
    AUTOGUN_FIELD(isActive);
    AUTOGUN_FIELD(randomMarketItem);
    AUTOGUN_FIELD(my_player);
    AUTOGUN_FIELD(my_player_script);
}

}  // namespace game
