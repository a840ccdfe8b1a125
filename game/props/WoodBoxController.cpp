/*
 * Gives BreakingProp the constant break data of a wood box and registers the fields and method
 * that content can name.
 */
#include "game/props/WoodBoxController.h"

#include "platform/animation/animation.h"
#include "platform/core/registration.h"

namespace game {

namespace {
// Names the member, not a value, so one constant serves boxes with different woodBoxEff templates.
constexpr BreakingProp::Effect kWoodBoxEffects[] = {BreakingProp::effect(&WoodBoxController::woodBoxEff)};
constexpr BreakingProp::Break kWoodBoxBreak{"WoodBoxAnim", 0.25f, kWoodBoxEffects};
}  // namespace

WoodBoxController::WoodBoxController() : BreakingProp(kWoodBoxBreak) {}

AUTOGUN_BEHAVIOUR(WoodBoxController) {
    AUTOGUN_FIELD(randomItem);
    AUTOGUN_FIELD(randomItem2);
    AUTOGUN_FIELD(woodBoxEff);
    AUTOGUN_FIELD(randomItemNumber);
    AUTOGUN_FIELD(anim);
    AUTOGUN_METHOD(InstantiateEffect);
}

}  // namespace game
