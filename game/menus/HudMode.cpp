/*
 * Decides once, at start, which pair of HUD labels is active; later changes to the fields have no
 * effect on them.
 */
#include "game/menus/HudMode.h"

#include "game/common/names.h"
#include "game/player/MovePlayer.h"
#include "platform/engine/shortcuts.h"
#include "platform/core/registration.h"

namespace game {

void HudMode::onStart() {
    platform::Entity* p = platform::find(names::Player1);
    auto* move = p ? static_cast<MovePlayer*>(p->behaviour("MovePlayer")) : nullptr;
    // Either source is enough, so a scene without a player is still judged by its name.
    survival = (move && move->survival) || scenes::isSurvivalScene(platform::activeSceneName());
    for (platform::EntityRef* e : {&scoreLabel, &scoreCaption})
        if (*e) (*e)->setActive(survival);
    // In survival this pair is hidden whatever enemiesLeft says.
    for (platform::EntityRef* e : {&enemiesLeftLabel, &enemiesLeftCaption})
        if (*e) (*e)->setActive(!survival && enemiesLeft);
}

AUTOGUN_BEHAVIOUR(HudMode) {
    AUTOGUN_FIELD(scoreLabel);
    AUTOGUN_FIELD(scoreCaption);
    AUTOGUN_FIELD(enemiesLeftLabel);
    AUTOGUN_FIELD(enemiesLeftCaption);
    AUTOGUN_FIELD(survival);
    AUTOGUN_FIELD(enemiesLeft);
}

}  // namespace game
