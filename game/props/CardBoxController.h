#pragma once
// A card box: folds up when the player walks into it, then bursts into its effects and drop.
#include "platform/animation/animation.h"
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace game {

class CardBoxController : public platform::Behaviour {
public:
    platform::TemplateRef randomItem;
    platform::TemplateRef randomItem2;
    platform::TemplateRef cardboxEff;
    platform::TemplateRef cardboxEff2;
    int randomItemNumber = 0;  // 0: first drop, 2: second drop, 1: nothing (or already dropped)
    platform::Ref<platform::Animator> anim;

    void onStart() override;
    void onOverlapBegin(platform::Entity& other) override;
    // The break's effects and the drop, a moment into the break animation.
    void InstantiateEffect();
};

}  // namespace game
