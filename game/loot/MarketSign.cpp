/*
 * Polls the market and the player in the late frame and compares their counters with the last
 * values seen here, so texts are rebuilt only on a change. Purchases and short entries each start
 * a countdown, and the countdowns alone decide the board's colour and whether the notice shows.
 */
#include "game/loot/MarketSign.h"

#include <string>

#include "game/loot/MarketSystem.h"
#include "game/player/MovePlayer.h"
#include "platform/base/time.h"
#include "platform/core/registration.h"

namespace game {

namespace {
constexpr float kFlashSeconds = 0.35f;
constexpr float kNoticeSeconds = 2.0f;
const platform::Color kBoard{0.12f, 0.16f, 0.26f, 0.9f};
const platform::Color kFlash{1.0f, 0.84f, 0.3f, 0.95f};
}  // namespace

void MarketSign::onLateFrame() {
    const MarketSystem* m = market ? market->get<MarketSystem>() : nullptr;
    const MovePlayer* p = player ? player->get<MovePlayer>() : nullptr;
    const float dt = platform::deltaTime();
    // gemsShown_ starts at -1, so a player with 0 gems still gets the text written.
    if (p && p->gemCount != gemsShown_) {
        gemsShown_ = p->gemCount;
        if (platform::UIText* t = priceText.get())
            t->setText("A BOX: " + std::to_string(MarketSystem::kPrice) + " GEMS    YOU HAVE " + std::to_string(gemsShown_));
    }
    // Purchases in successive frames restart the flash, so the board stays lit until 0.35 s after
    // the last one.
    if (m && m->purchases != purchasesSeen_) {
        purchasesSeen_ = m->purchases;
        flashFor = kFlashSeconds;
        noticeFor = 0.0f;
    }
    if (m && m->shortEntries != shortSeen_) {
        shortSeen_ = m->shortEntries;
        noticeFor = kNoticeSeconds;
        if (platform::UIText* t = noticeText.get())
            t->setText("NOT ENOUGH GEMS: " + std::to_string(MarketSystem::kPrice) + " FOR A BOX");
    }
    // Stops at zero: 0.01 s left and a 0.016 s frame give 0, not -0.006.
    flashFor = flashFor > dt ? flashFor - dt : 0.0f;
    noticeFor = noticeFor > dt ? noticeFor - dt : 0.0f;
    if (platform::UIImage* b = board.get()) b->color = flashFor > 0.0f ? kFlash : kBoard;
    if (platform::UIText* t = noticeText.get()) t->enabled = noticeFor > 0.0f;
}

AUTOGUN_BEHAVIOUR(MarketSign) {
    AUTOGUN_FIELD(market);
    AUTOGUN_FIELD(player);
    AUTOGUN_FIELD(priceText);
    AUTOGUN_FIELD(noticeText);
    AUTOGUN_FIELD(board);
    AUTOGUN_FIELD(flashFor);
    AUTOGUN_FIELD(noticeFor);
}

}  // namespace game
