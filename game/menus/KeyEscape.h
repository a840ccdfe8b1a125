#pragma once
// The back key of a level: opens the pause panel and stops time; the panel's two buttons
// continue the level or go back to the main menu.
#include "platform/core/behaviour.h"
#include "platform/core/entity.h"

namespace game {

class KeyEscape : public platform::Behaviour {
public:
    platform::EntityRef keyEsc;  // the pause panel with its two buttons
    bool workHere = false;       // the back key may pause in this scene
    bool gamePause = false;      // the pause panel is open; the player reads it every frame

    void onStart() override;
    void onFrame() override;
    void BackMain();
    void ContGame();
};

}  // namespace game
