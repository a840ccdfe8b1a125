/*
 * Sends an Escape key press and keeps no pause state of its own.
 */
#include "game/menus/PauseButton.h"

#include "platform/core/input.h"
#include "platform/core/registration.h"

namespace game {

void PauseButton::Pause() { platform::input::pressKey(platform::Key::Escape); }

AUTOGUN_BEHAVIOUR(PauseButton) { AUTOGUN_METHOD(Pause); }

}  // namespace game
