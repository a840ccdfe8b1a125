#pragma once
// Left on a pickup that a drop spawned. A player who never collects would otherwise fill the
// scene without end (a day of survival, thousands of pickups, the frame cost climbing with them):
// only the newest few of each kind stay, and the oldest one beyond them fades out and goes.
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace game {

class DroppedPickup : public platform::Behaviour {
public:
    // Uncollected drops of one kind (one pickup template) a scene keeps.
    static constexpr int kKeptPerKind = 10;
    static constexpr float kFadeSeconds = 0.5f;

    float fadeElapsed = -1.0f;  // scaled seconds into the fade; below 0 while not fading

    // Marks a freshly dropped pickup of template `kind` and, when its kind is now over the
    // limit, fades the oldest.
    static void leaveFor(platform::Entity& pickup, const platform::Template& kind);

    bool fading() const { return fadeElapsed >= 0.0f; }
    void fadeOut();

private:
    // A timed sequence rather than a frame hook: the marker is added to a pickup already
    // spawned, and costs nothing until it fades.
    platform::Sequence fade();

    const platform::Template* kind_ = nullptr;
};

}  // namespace game
