#pragma once
// A short hint in the tutorial, shown where it applies and gone once the player has done it:
// while the player is within `radius` of this entity (0: anywhere), until the watched entity is
// gone (a gun taken), the player has walked `moveToFinish` units, or it has been read for
// `showSeconds`.
#include "platform/core/behaviour.h"
#include "platform/core/entity.h"

namespace game {

class TutorialHint : public platform::Behaviour {
public:
    platform::EntityRef player;
    platform::EntityRef label;     // the UI text (or group) to show
    float radius = 0.0f;
    platform::EntityRef watch;     // done once this is gone or inactive
    float moveToFinish = 0.0f;     // done after walking this far from the start (0: never)
    float showSeconds = 0.0f;      // done after being shown this long (0: never)
    bool done = false;
    float shownFor = 0.0f;

    void onStart() override;
    void onFrame() override;

private:
    bool watching_ = false;
    glm::vec3 origin_{0.0f};
};

}  // namespace game
