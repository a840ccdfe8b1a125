#include "game/menus/OpenLevelLock.h"

#include "game/common/keys.h"
#include "platform/engine.h"
#include "platform/registry.h"
#include "platform/settings.h"

namespace game {

void OpenLevelLock::onStart() { openLevel = platform::settings().getInt(keys::openLevel, 0); }

void OpenLevelLock::onFrame() {
    if (platform::UIButton* b = levelButton.get()) b->interactable = lockLevel <= openLevel;
}

AUTOGUN_BEHAVIOUR(OpenLevelLock) {
    c.field("levelButton", &OpenLevelLock::levelButton);
    c.field("lockLevel", &OpenLevelLock::lockLevel);
    c.field("openLevel", &OpenLevelLock::openLevel);
    c.field("DidRateUs", &OpenLevelLock::DidRateUs);
}

}  // namespace game
