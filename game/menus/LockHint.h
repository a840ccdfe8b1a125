#pragma once
// A locked button's lock and hint: the lock shows while the button is not interactable, and
// pressing the locked button shows a short hint of what opens it ("REACH LEVEL 4") for a
// moment in the shared hint label. The hint runs on real time: it also shows while time stands
// still.
#include <string>

#include "platform/core/behaviour.h"
#include "platform/ui/ui.h"

namespace game {

class LockHint : public platform::Behaviour {
public:
    platform::Ref<platform::UIButton> button;
    platform::EntityRef lockIcon;
    platform::Ref<platform::UIText> hintLabel;
    std::string hint;
    float showSeconds = 2.0f;
    float shownFor = 0.0f;  // seconds of hint left

    void onStart() override;
    void onFrame() override;
    void ShowHint();
};

}  // namespace game
