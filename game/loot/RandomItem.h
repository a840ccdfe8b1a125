#pragma once
// Marks a gun-part box in content; it does nothing of its own (the player opens the box).
#include "platform/behaviour.h"
#include "platform/registry.h"

namespace game {

class RandomItem : public platform::Behaviour {
public:
    void onStart() override {}
};

}  // namespace game
