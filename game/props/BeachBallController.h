#pragma once
// A beach ball: squashes when the player walks into it, then pops into its effects and drop.
#include "game/props/BreakingProp.h"

namespace game {

class BeachBallController : public BreakingProp {
public:
    BeachBallController();

    platform::TemplateRef beachBallEff1;
    platform::TemplateRef beachBallEff2;
    platform::TemplateRef beachBallEff3;
    platform::TemplateRef beachBallEff4;
};

}  // namespace game
