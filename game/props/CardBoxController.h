#pragma once
// A card box: folds up when the player walks into it, then bursts into its effects and drop.
#include "game/props/BreakingProp.h"

namespace game {

class CardBoxController : public BreakingProp {
public:
    CardBoxController();

    platform::TemplateRef cardboxEff;
    platform::TemplateRef cardboxEff2;
};

}  // namespace game
