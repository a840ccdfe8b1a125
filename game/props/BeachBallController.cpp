/*
 * Supplies the shared breaking behaviour with the beach ball's own data; BreakingProp does the
 * rest, playing the state on touch and spawning the four effects 0.25 s later.
 */
#include "game/props/BeachBallController.h"

#include "platform/animation/animation.h"
#include "platform/core/registration.h"

namespace game {

namespace {
constexpr BreakingProp::Effect kBeachBallEffects[] = {
    BreakingProp::effect(&BeachBallController::beachBallEff1), BreakingProp::effect(&BeachBallController::beachBallEff2),
    BreakingProp::effect(&BeachBallController::beachBallEff3), BreakingProp::effect(&BeachBallController::beachBallEff4)};
// Must outlive every ball, since the base keeps only a pointer to it and the span only views the
// array above.
constexpr BreakingProp::Break kBeachBallBreak{"beachBallAnim", 0.25f, kBeachBallEffects};
}  // namespace

BeachBallController::BeachBallController() : BreakingProp(kBeachBallBreak) {}

AUTOGUN_BEHAVIOUR(BeachBallController) {
    AUTOGUN_FIELD(randomItem);
    AUTOGUN_FIELD(randomItem2);
    AUTOGUN_FIELD(beachBallEff1);
    AUTOGUN_FIELD(beachBallEff2);
    AUTOGUN_FIELD(beachBallEff3);
    AUTOGUN_FIELD(beachBallEff4);
    AUTOGUN_FIELD(randomItemNumber);
    AUTOGUN_FIELD(anim);
    // BreakingProp schedules this method by name, so the string and the method name have to match.
    AUTOGUN_METHOD(InstantiateEffect);
}

}  // namespace game
