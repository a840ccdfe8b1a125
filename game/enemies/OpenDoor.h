#pragma once
// The door gate: counts the active enemies every frame, shows the number, and holds the barrier
// up for as long as any enemy is active.
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace game {

class OpenDoor : public platform::Behaviour {
public:
    platform::EntityRef traps;
    platform::EntityRef traps2;
    int howmanyenemy = 0;
    int howmanyrobot = 0;
    int toplamDusman = 0;
    platform::Ref<platform::UIText> howmanyText;

    void onStart() override;
    void onFrame() override;
};

}  // namespace game
