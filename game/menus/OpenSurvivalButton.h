#pragma once
// The survival button: usable once the stored progress passes its lock number, or for good
// once the player has chosen to rate the game.
#include "platform/core/behaviour.h"
#include "platform/ui/ui.h"

namespace game {

class OpenSurvivalButton : public platform::Behaviour {
public:
    platform::Ref<platform::UIButton> levelButton;
    int lockLevel = 0;
    int openLevel = 0;

    void onStart() override;
    void onFrame() override;
};

}  // namespace game
