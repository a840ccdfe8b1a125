/*
 * Follows the door from frame to frame and shows a panel of level figures when it goes from active
 * to inactive. countKills keeps a list of enemies seen so far and turns their deaths into the kill
 * figure, so it has to run before the text is built. The panel goes away after showSeconds, at a
 * tap, or when the door closes again.
 */
#include "game/menus/LevelClearedBanner.h"

#include <algorithm>
#include <string>

#include "game/enemies/Enemy.h"
#include "game/player/MovePlayer.h"
#include "platform/base/time.h"
#include "platform/core/input.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/core/scene.h"

namespace game {

void LevelClearedBanner::onStart() {
    wasClosed = false;
    levelSeconds = shownFor = 0.0f;
    kills_ = 0;
    enemies_.clear();
    if (banner) banner->setActive(false);
}

// Late, so that the door gate has decided this frame.
void LevelClearedBanner::onLateFrame() {
    const MovePlayer* p = player ? player->get<MovePlayer>() : nullptr;
    // A negative value means not taken yet: the first late frame that finds the player fixes the
    // starting gem count.
    if (p && gemsAtStart_ < 0) gemsAtStart_ = p->gemCount;
    levelSeconds += platform::deltaTime();
    const bool closed = door && door->activeSelf();
    // The wasClosed half keeps the count running in the frame the door opens, so the kill that
    // opened it is included.
    if (closed || wasClosed) countKills();
    if (wasClosed && !closed && banner) {
        // Whole seconds, cut off: 125.7 becomes 125 and prints as "2:05", the extra zero being
        // added below 10.
        const int seconds = int(levelSeconds);
        const int kills = kills_;
        const int gems = p ? p->gemCount - gemsAtStart_ : 0;
        const int hearts = p ? p->playerCan : 0;
        std::string text = "TIME " + std::to_string(seconds / 60) + ":" + (seconds % 60 < 10 ? "0" : "") +
                           std::to_string(seconds % 60) + "   KILLS " + std::to_string(kills) + "   GEMS " +
                           std::to_string(gems < 0 ? 0 : gems) + "   HEARTS " + std::to_string(hearts);
        if (platform::UIText* t = statsText.get()) t->setText(text);
        banner->setActive(true);
        shownFor = 0.0f;
    }
    wasClosed = closed;
    if (!banner || !banner->activeSelf()) return;
    shownFor += platform::deltaTime();
    bool tapped = false;
    // Only a touch that begins after 0.3 seconds counts, so a finger landing just as the banner
    // appears does not dismiss it.
    for (int i = 0; i < platform::input::touchCount(); ++i)
        tapped = tapped || (platform::input::touch(i).phase == platform::TouchPhase::Began && shownFor > 0.3f);
    if (shownFor >= showSeconds || tapped || closed) banner->setActive(false);
}

// Late hooks run after the physics steps and before destructions take effect: an enemy killed
// this frame is still there, being destroyed, with its death counted.
void LevelClearedBanner::countKills() {
    // An entity already gone is dropped uncounted and a living one is kept. One being destroyed
    // adds a kill only if killed() confirms it, and leaves the list either way.
    std::erase_if(enemies_, [this](const platform::EntityRef& ref) {
        platform::Entity* e = ref.get();
        if (!e) return true;
        if (!e->destroying()) return false;
        const Enemy* enemy = e->get<Enemy>();
        if (enemy && enemy->killed()) ++kills_;
        return true;
    });
    for (Enemy* enemy : platform::scene().all<Enemy>()) {
        const platform::EntityRef ref(&enemy->entity());
        // One entry per enemy; a second would count the same death twice.
        if (std::find(enemies_.begin(), enemies_.end(), ref) == enemies_.end()) enemies_.push_back(ref);
    }
}

AUTOGUN_BEHAVIOUR(LevelClearedBanner) {
    AUTOGUN_FIELD(door);
    AUTOGUN_FIELD(player);
    AUTOGUN_FIELD(banner);
    AUTOGUN_FIELD(statsText);
    AUTOGUN_FIELD(showSeconds);
    AUTOGUN_FIELD(wasClosed);
    AUTOGUN_FIELD(levelSeconds);
    AUTOGUN_FIELD(shownFor);
}

}  // namespace game
