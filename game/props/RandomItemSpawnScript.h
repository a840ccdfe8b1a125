#pragma once
// On a drop entity: always turns into one of the eight pickups (two power-ups, six special guns),
// then removes itself.
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace game {

class RandomItemSpawnScript : public platform::Behaviour {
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
