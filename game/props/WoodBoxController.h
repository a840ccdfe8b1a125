#pragma once
// A wood box: cracks when the player walks into it, then splinters into its effect and drop.
#include "game/props/BreakingProp.h"

namespace game {

class WoodBoxController : public BreakingProp {
public:
    WoodBoxController();

    platform::TemplateRef woodBoxEff;
};

}  // namespace game
