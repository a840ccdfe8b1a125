#pragma once
// A scene's background music: starts its track (a scene with the same track lets it play on)
// and holds it while the game is paused.
#include <string>

#include "game/menus/KeyEscape.h"
#include "platform/core/behaviour.h"

namespace game {

class MusicPlayer : public platform::Behaviour {
public:
    std::string track;       // content/music/<track>.wav
    float volume = 0.45f;
    platform::Ref<KeyEscape> pause;  // the scene's pause behaviour, when it has one (at start)

    void onStart() override;
    void onFrame() override;
};

}  // namespace game
