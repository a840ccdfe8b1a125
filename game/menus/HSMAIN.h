#pragma once
// The main menu's best-score label, written once when the menu opens.
#include "platform/core/behaviour.h"
#include "platform/ui/ui.h"

namespace game {

class HSMAIN : public platform::Behaviour {
public:
    platform::Ref<platform::UIText> hsTextMain;

    void onStart() override;
};

}  // namespace game
