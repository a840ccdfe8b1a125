#include "game/menus/KeyEscape.h"

#include "game/common/names.h"
#include "platform/engine/engine.h"
#include "platform/core/input.h"
#include "platform/core/registration.h"
#include "platform/base/time.h"

namespace game {

void KeyEscape::onStart() {
    if (keyEsc) keyEsc->setActive(false);
}

void KeyEscape::onFrame() {
    // At time scale 0 (paused already, or game over) the back key does nothing: it never closes
    // the panel.
    if (platform::input::keyDown(platform::Key::Escape) && workHere && platform::timeScale() != 0.0f) {
        gamePause = true;
        if (keyEsc) keyEsc->setActive(true);
        platform::setTimeScale(0.0f);
    }
}

void KeyEscape::ContGame() {
    gamePause = false;
    if (keyEsc) keyEsc->setActive(false);
    platform::setTimeScale(1.0f);
}

void KeyEscape::BackMain() {
    gamePause = false;
    platform::engine().loadScene(scenes::kMainMenuIndex);  // takes effect after this frame
    if (keyEsc) keyEsc->setActive(false);
    // The time scale is global: the menu must not start stopped.
    platform::setTimeScale(1.0f);
}

AUTOGUN_BEHAVIOUR(KeyEscape) {
    AUTOGUN_FIELD(keyEsc);
    AUTOGUN_FIELD(workHere);
    AUTOGUN_FIELD(gamePause);
    AUTOGUN_METHOD(BackMain);
    AUTOGUN_METHOD(ContGame);
}

}  // namespace game
