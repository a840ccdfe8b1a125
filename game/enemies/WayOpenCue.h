#pragma once
// The moment a level's door gate opens: a chime and, for a few seconds, an arrow beside the
// player pointing at the exit, so that the way on is found without searching.
#include "platform/core/behaviour.h"
#include "platform/core/entity.h"

namespace game {

class WayOpenCue : public platform::Behaviour {
public:
    platform::EntityRef door;     // the barrier the door gate switches (its `traps`)
    platform::EntityRef exit;     // the level's exit portal
    platform::EntityRef arrow;    // a world sprite pointing along its right direction
    platform::EntityRef player;
    float showSeconds = 4.0f;
    bool wasClosed = false;
    float shownFor = 0.0f;

    void onStart() override;
    void onLateFrame() override;
};

}  // namespace game
