/*
 * Decides on every frame whether the button can be pressed: progress is read once at start, but
 * the rating is looked up afresh, so rating takes effect at once.
 */
#include "game/menus/OpenSurvivalButton.h"

#include "game/common/keys.h"
#include "platform/engine/shortcuts.h"
#include "platform/core/registration.h"
#include "platform/store/settings.h"

namespace game {

void OpenSurvivalButton::onStart() { openLevel = platform::settings().getInt(keys::openLevel, 0); }

void OpenSurvivalButton::onFrame() {
    const bool rated = platform::settings().getString(keys::rateUs) == keys::rateUsDone;
    // Strictly greater: with lockLevel 5, progress 5 stays locked and 6 opens.
    if (platform::UIButton* b = levelButton.get()) b->interactable = openLevel > lockLevel || rated;
}

AUTOGUN_BEHAVIOUR(OpenSurvivalButton) {
    AUTOGUN_FIELD(levelButton);
    AUTOGUN_FIELD(lockLevel);
    AUTOGUN_FIELD(openLevel);
}

}  // namespace game
