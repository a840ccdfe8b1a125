/*
 * Configures the shared breaking behaviour for the card box: two effects, spawned in array order
 * 0.19 s after the player's touch.
 */
#include "game/props/CardBoxController.h"

#include "platform/animation/animation.h"
#include "platform/core/registration.h"

namespace game {

namespace {
constexpr BreakingProp::Effect kCardBoxEffects[] = {BreakingProp::effect(&CardBoxController::cardboxEff),
                                             BreakingProp::effect(&CardBoxController::cardboxEff2)};
// Static because the base stores its address, not a copy.
constexpr BreakingProp::Break kCardBoxBreak{"cardBoxAnim", 0.19f, kCardBoxEffects};
}  // namespace

CardBoxController::CardBoxController() : BreakingProp(kCardBoxBreak) {}

AUTOGUN_BEHAVIOUR(CardBoxController) {
    AUTOGUN_FIELD(randomItem);
    AUTOGUN_FIELD(randomItem2);
    AUTOGUN_FIELD(cardboxEff);
    AUTOGUN_FIELD(cardboxEff2);
    AUTOGUN_FIELD(randomItemNumber);
    AUTOGUN_FIELD(anim);
    // Registered under the name that BreakingProp passes to invoke.
    AUTOGUN_METHOD(InstantiateEffect);
}

}  // namespace game
