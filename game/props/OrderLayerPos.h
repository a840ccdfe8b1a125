#pragma once
// Draw order from height on screen: in the top-down view, things lower on the screen are drawn
// in front of things above them.
#include "platform/core/behaviour.h"
#include "platform/render/render.h"

namespace game {

class OrderLayerPos : public platform::Behaviour {
public:
    int sortingOrderBase = 5000;  // order at height 0
    int offset = 0;               // subtracted from the order
    bool runOnlyOnce = false;     // set the order once, then remove this behaviour
    float timer = 0.0f;           // seconds left until the next update
    float timerMax = 0.1f;        // seconds between updates
    platform::Ref<platform::SpriteRenderer> myRenderer;

    void onCreate() override;
    void onPhysicsStep() override;
};

}  // namespace game
