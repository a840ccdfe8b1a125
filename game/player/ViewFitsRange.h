#pragma once
// Keeps the gun's range well inside the screen: on the main view, it widens the view the moment
// the gun's range (the square root of its `distance`) grows past what the view shows on its
// shorter axis, with room to spare, and narrows it back smoothly towards its normal size. So
// the gun never fires at what the player cannot see, on any screen shape and with any gun.
#include "platform/core/behaviour.h"
#include "platform/render/render.h"

namespace game {

class FindNear;

class ViewFitsRange : public platform::Behaviour {
public:
    platform::Ref<FindNear> gun;  // the level's gun ("gun1") unless the scene sets one
    float baseHalfHeight = 7.0f;  // the view's size while the range fits in it
    float margin = 1.15f;         // the short half-extent is at least range x margin
    float narrowSpeed = 3.0f;     // world units of half-height per real second, back to normal

    void onStart() override;
    void onLateFrame() override;
    // The half-height that shows `range` with the margin on a screen of that size.
    float neededHalfHeight(float range, glm::ivec2 screen) const;
};

}  // namespace game
