/*
 * Hides its own entity at start where the platform offers no quit; otherwise a press plays the
 * click sound and then asks the app to quit.
 */
#include "game/menus/QuitButton.h"

#include "game/audio/SoundControlScript.h"
#include "platform/core/entity.h"
#include "platform/core/registration.h"
#include "platform/services/app_services.h"

namespace game {

void QuitButton::onStart() {
    if (!platform::app::offersQuit()) entity().setActive(false);
}

void QuitButton::Quit() {
    SoundControlScript::PlaySound("buttonClick");
    platform::app::quit();
}

AUTOGUN_BEHAVIOUR(QuitButton) { AUTOGUN_METHOD(Quit); }

}  // namespace game
