#pragma once
// On a drop entity: always turns into one of the eight pickups (two power-ups, six special guns),
// then removes itself.
#include "game/props/PickupDrop.h"

namespace game {

class RandomItemSpawnScript : public PickupDrop {
public:
    RandomItemSpawnScript();
};

}  // namespace game
