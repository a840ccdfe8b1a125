#pragma once
// On the effect a dying enemy leaves: about three times in ten it drops a power-up or a special
// gun shortly after, then the effect removes itself.
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace game {

class EnemyDeadEffDestroy : public platform::Behaviour {
public:
    float destroyTime = 0.0f;  // lifetime in scaled seconds from start
    platform::TemplateRef gun1;
    platform::TemplateRef gun2;
    platform::TemplateRef gun3;
    platform::TemplateRef gun4;
    platform::TemplateRef gun5;
    platform::TemplateRef gun6;
    platform::TemplateRef puMoveSpeedItem;
    platform::TemplateRef puFireSpeedItem;
    int randomItemNumber = 0;
    platform::Ref<platform::UIButton> buttonYES;
    platform::Ref<platform::UIButton> buttonNO;

    void onStart() override;

    // Spawns, each at this entity's current place; reached as scheduled calls from the roll.
    void puFireSpeed();
    void puMoveSpeed();
    void gun1Up();
    void gun2Up();
    void gun3Up();
    void gun4Up();
    void gun5Up();
    void gun6Up();

private:
    void spawn(const platform::TemplateRef& t);
};

}  // namespace game
