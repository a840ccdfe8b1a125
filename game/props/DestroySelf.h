#pragma once
// As DestroyNow, but only in the survival scenes; in story scenes the entity stays.
#include "platform/core/behaviour.h"

namespace game {

class DestroySelf : public platform::Behaviour {
public:
    float destroyTime = 0.0f;  // lifetime in scaled seconds, in survival scenes
    bool IsSurvival = false;   // set at start in survival scenes

    void onStart() override;
    void onFrame() override;
};

}  // namespace game
