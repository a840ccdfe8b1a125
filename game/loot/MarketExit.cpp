/*
 * Runs once at level start, copying the level number held in the engine's MarketTrip into the
 * player's MovePlayer, so the number must be noted before then.
 */
#include "game/loot/MarketExit.h"

#include "game/common/checks.h"
#include "game/player/MovePlayer.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/core/registration.h"

namespace game {

MarketTrip& marketTrip() { return platform::engine().local<MarketTrip>(); }

namespace {
void checkExit(const MarketExit& exit, platform::CheckReport& report) {
    requireSet(exit.player, "player", "there is no player whose exit to point on", report);
}
}  // namespace

void MarketExit::onStart() {
    const int next = marketTrip().nextLevel;
    // With no level noted, sceneANumber keeps the value it already has.
    if (next <= 0 || !player) return;
    if (MovePlayer* p = player->get<MovePlayer>()) p->sceneANumber = next;
}

AUTOGUN_BEHAVIOUR(MarketExit) {
    AUTOGUN_FIELD(player);
    AUTOGUN_CHECK(&checkExit);
}

}  // namespace game
