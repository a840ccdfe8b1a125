#pragma once
// A bush: drops what it decided at level start the moment the player walks into it (the player
// spawns the leaves and removes the bush).
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace game {

class BushDestroy : public platform::Behaviour {
public:
    platform::TemplateRef randomItem;
    platform::TemplateRef randomItem2;
    int randomItemNumber = 0;  // 0: first drop, 2: second drop, 1: nothing (or already dropped)

    void onStart() override;
    void onOverlapBegin(platform::Entity& other) override;
};

}  // namespace game
