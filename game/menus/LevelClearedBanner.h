#pragma once
// The moment a level is cleared: when its door gate opens, a short banner with the time taken,
// the kills, the gems picked up and the hearts left, beside the way-open cue. It goes by
// itself after a few seconds or at a tap; the exit portal still loads the next level at once.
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
    int gemsAtStart_ = -1;
};

}  // namespace game
