#pragma once
// The moment a level is cleared: when its door gate opens, a short banner with the time taken,
// the kills, the gems picked up and the hearts left, beside the way-open cue. It goes by
// itself after a few seconds or at a tap; the exit portal still loads the next level at once.
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/entity.h"
#include "platform/ui/ui.h"

namespace game {

class LevelClearedBanner : public platform::Behaviour {
public:
    platform::EntityRef door;    // the barrier the door gate switches (its `traps`)
    platform::EntityRef player;
    platform::EntityRef banner;  // the panel shown
    platform::Ref<platform::UIText> statsText;
    float showSeconds = 4.0f;
    bool wasClosed = false;
    float levelSeconds = 0.0f;   // scaled time since the level started
    float shownFor = 0.0f;

    void onStart() override;
    void onLateFrame() override;

private:
    // The run score "hs" is no kill count in a story level (every living enemy writes its own
    // copy to it each frame), so the banner counts the enemies it saw die.
    void countKills();

    int gemsAtStart_ = -1;
    int kills_ = 0;
    std::vector<platform::EntityRef> enemies_;  // living enemies seen so far
};

}  // namespace game
