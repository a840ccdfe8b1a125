#include "game/menus/OpenSurvivalButton.h"

#include "game/common/keys.h"
#include "platform/engine.h"
#include "platform/registry.h"
#include "platform/settings.h"

namespace game {

void OpenSurvivalButton::onStart() { openLevel = platform::settings().getInt(keys::openLevel, 0); }

void OpenSurvivalButton::onFrame() {
    const bool rated = platform::settings().getString(keys::rateUs) == keys::rateUsDone;
    if (platform::UIButton* b = levelButton.get()) b->interactable = openLevel > lockLevel || rated;
}

AUTOGUN_BEHAVIOUR(OpenSurvivalButton) {
    c.field("levelButton", &OpenSurvivalButton::levelButton);
    c.field("lockLevel", &OpenSurvivalButton::lockLevel);
    c.field("openLevel", &OpenSurvivalButton::openLevel);
}

}  // namespace game
