#pragma once
// Marks a gun-part box in content; it does nothing of its own (the player opens the box).
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace game {

class RandomItem : public platform::Behaviour {
public:
    void onStart() override {}
};

}  // namespace game
