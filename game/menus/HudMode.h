#pragma once
// Which counter the HUD shows: the enemies left (the door gate's label) in a story level, the
// run score in a survival scene. The score never moves in a story level, where surviving enemies
// write their own counters back into it.
#include "platform/core/behaviour.h"
#include "platform/core/entity.h"

namespace game {

class HudMode : public platform::Behaviour {
public:
    platform::EntityRef scoreLabel;
    platform::EntityRef scoreCaption;
    platform::EntityRef enemiesLeftLabel;   // the door gate's "HowMany"
    platform::EntityRef enemiesLeftCaption;
    bool survival = false;                // read from the player at start
    bool enemiesLeft = true;              // false where no door gate counts (the market)

    void onStart() override;
};

}  // namespace game
