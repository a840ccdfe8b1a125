#pragma once
// On the effect a dying enemy leaves: about three times in ten it drops a power-up or a special
// gun shortly after, then the effect removes itself.
#include "game/props/PickupDrop.h"
#include "platform/ui/ui.h"

namespace game {

class EnemyDeadEffDestroy : public PickupDrop {
public:
    EnemyDeadEffDestroy();

    platform::Ref<platform::UIButton> buttonYES;
    platform::Ref<platform::UIButton> buttonNO;
};

}  // namespace game
