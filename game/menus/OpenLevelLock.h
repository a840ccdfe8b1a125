#pragma once
// A story level's button: usable once the stored progress reaches the button's lock number.
#include <string>

#include "platform/core/behaviour.h"
#include "platform/ui/ui.h"

namespace game {

class OpenLevelLock : public platform::Behaviour {
public:
    platform::Ref<platform::UIButton> levelButton;
    int lockLevel = 0;
    int openLevel = 0;
    std::string DidRateUs;

    void onStart() override;
    void onFrame() override;
};

}  // namespace game
