#pragma once
// The main menu's QUIT: shown only where the system has no back key or home gesture to leave
// the game by (a desktop window); phones never show it.
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace game {

class QuitButton : public platform::Behaviour {
public:
    void onStart() override;
    void Quit();
};

}  // namespace game
