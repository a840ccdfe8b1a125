#pragma once
// What the card box, the wood box and the beach ball share: the drop decided at level start, a
// break animation when the player walks in, and a moment into it the break's effects and the
// drop. Each class names only its animation state, its delay and its effect templates.
#include <span>

#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace platform {
class Animator;  // a Ref<Animator> needs no more (platform/animation/animation.h)
}  // namespace platform

namespace game {

class BreakingProp : public platform::Behaviour {
public:
    platform::TemplateRef randomItem;
    platform::TemplateRef randomItem2;
    int randomItemNumber = 0;  // 0: first drop, 2: second drop, 1: nothing (or already dropped)
    platform::Ref<platform::Animator> anim;

    void onStart() override;
    void onOverlapBegin(platform::Entity& other) override;
    // The break's effects and the drop, a moment into the break animation.
    void InstantiateEffect();

    using Effect = platform::TemplateRef BreakingProp::*;
    struct Break {
        const char* animState;         // played on the player's touch
        float delay;                   // scaled seconds before the effects and the drop, and
                                       // before the player's handling removes the prop
        std::span<const Effect> effects;  // spawned in this order
    };
    // An effect field of a derived class, as the shared code reaches it.
    template <class Prop>
    static constexpr Effect effect(platform::TemplateRef Prop::*field) {
        return static_cast<Effect>(field);
    }

protected:
    explicit BreakingProp(const Break& how) : how_(&how) {}

private:
    const Break* how_;
};

}  // namespace game
