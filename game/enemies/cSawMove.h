#pragma once
// A saw shuttling between two marker points at a constant speed. It hurts by its tag ("trap1"):
// the player's contact rules decide.
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace game {

class cSawMove : public platform::Behaviour {
public:
    float speed = 0.0f;
    platform::TransformRef leftPoint;
    platform::TransformRef rightPoint;
    bool onL = false;  // heading for rightPoint
    bool onR = true;   // heading for leftPoint

    void onStart() override;
    void onFrame() override;
};

}  // namespace game
