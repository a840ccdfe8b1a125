#pragma once
// The level's number and name over the play area for a moment at its start, fading out, so a
// player knows where they are without a menu in the way.
#include <string>

#include "platform/core/behaviour.h"
#include "platform/ui/ui.h"

namespace game {

class LevelTitle : public platform::Behaviour {
public:
    std::string levelText;                       // "LEVEL 3"
    std::string nameText;                        // "Box Room"
    platform::Ref<platform::UIText> title;
    platform::Ref<platform::UIText> subtitle;
    float showSeconds = 2.5f;                    // fully shown, then a short fade
    float shown = 0.0f;                          // scaled seconds since start

    void onStart() override;
    void onFrame() override;
};

}  // namespace game
