#pragma once
// The HUD's pause button, for phones without a back key: pressing it is pressing the back key,
// so the pause behaviour's own rules (where it may pause, never while time stands still) hold.
#include "platform/core/behaviour.h"

namespace game {

class PauseButton : public platform::Behaviour {
public:
    void Pause();
};

}  // namespace game
