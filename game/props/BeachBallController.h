#pragma once
// A beach ball: squashes when the player walks into it, then pops into its effects and drop.
#include "platform/animation/animation.h"
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace game {

class BeachBallController : public platform::Behaviour {
public:
    platform::TemplateRef randomItem;
    platform::TemplateRef randomItem2;
    platform::TemplateRef beachBallEff1;
    platform::TemplateRef beachBallEff2;
    platform::TemplateRef beachBallEff3;
    platform::TemplateRef beachBallEff4;
    int randomItemNumber = 0;  // 0: first drop, 2: second drop, 1: nothing (or already dropped)
    platform::Ref<platform::Animator> anim;

    void onStart() override;
    void onOverlapBegin(platform::Entity& other) override;
    // The break's effects and the drop, a moment into the break animation.
    void InstantiateEffect();
};

}  // namespace game
