/*
 * Reads the stored progress once at start and applies it to the button on every frame, so progress
 * saved later shows only after the next start. With nothing stored, only locks of 0 or less are
 * open.
 */
#include "game/menus/OpenLevelLock.h"

#include "game/common/keys.h"
#include "platform/engine/shortcuts.h"
#include "platform/core/registration.h"
#include "platform/store/settings.h"

namespace game {

void OpenLevelLock::onStart() { openLevel = platform::settings().getInt(keys::openLevel, 0); }

void OpenLevelLock::onFrame() {
    if (platform::UIButton* b = levelButton.get()) b->interactable = lockLevel <= openLevel;
}

AUTOGUN_BEHAVIOUR(OpenLevelLock) {
    AUTOGUN_FIELD(levelButton);
    AUTOGUN_FIELD(lockLevel);
    AUTOGUN_FIELD(openLevel);
    AUTOGUN_FIELD(DidRateUs);
}

}  // namespace game
