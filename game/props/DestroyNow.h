#pragma once
// Removes its entity a fixed time after the entity's first frame (effects, short-lived pickups).
#include "platform/core/behaviour.h"

namespace game {

class DestroyNow : public platform::Behaviour {
public:
    float destroyTime = 0.0f;  // lifetime in scaled seconds

    void onFrame() override;
};

}  // namespace game
