/*
 * Sells boxes to a player who enters the market's area. The overlap sets Market, and onFrame then
 * sells one box per frame until the gems no longer cover kPrice, which clears Market. The counters
 * purchases and shortEntries tell MarketSign what happened.
 */
#include "game/loot/MarketSystem.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "game/audio/SoundControlScript.h"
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
    if (other.compareTag(tags::Player)) {
        Market = true;
        // Each entry is judged afresh, whatever the one before it bought.
        boughtThisEntry_ = false;
    }
}

// Leaving the area does not stop the buying: one entry spends the gems down to the remainder.
void MarketSystem::onFrame() {
    if (!Market) return;
    MovePlayer* player = my_player_script.get();
    if (!player || player->gemCount < kPrice) {
        // Running out after a purchase is the normal end of a sale, so only an entry that bought
        // nothing counts as short.
        if (!boughtThisEntry_) ++shortEntries;
        Market = false;
        return;
    }
    // The floor near the player, within the market's floor.
    const glm::vec3 at = my_player ? my_player->position() : glm::vec3(0.0f);
    // Both ends are clamped, which keeps x0 <= x1 and the box on the floor; for a player far
    // outside, both ends meet at the nearest edge.
    const float x0 = std::clamp(at.x - kNear, kMinX, kMaxX), x1 = std::clamp(at.x + kNear, kMinX, kMaxX);
    const float y0 = std::clamp(at.y - kNear, kMinY, kMaxY), y1 = std::clamp(at.y + kNear, kMinY, kMaxY);
    platform::Random& rng = platform::random();
    const float x = rng.range(x0, x1);
    const float y = rng.range(y0, y1);
    if (randomMarketItem) platform::spawn(*randomMarketItem.tmpl, {x, y, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    player->gemCount -= kPrice;
    ++purchases;
    boughtThisEntry_ = true;
    SoundControlScript::PlaySound("randomBoxOpen");
}

AUTOGUN_BEHAVIOUR(MarketSystem) {
    AUTOGUN_FIELD(Market);
    AUTOGUN_FIELD(isActive);
    AUTOGUN_FIELD(randomMarketItem);
    AUTOGUN_FIELD(my_player);
    AUTOGUN_FIELD(my_player_script);
}

}  // namespace game
