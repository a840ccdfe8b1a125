#pragma once
// A fixed turret: fires along its own right direction at a fixed cadence while its sensor sees the player, with the "turret1" recoil.
#include "game/enemies/FixedTurret.h"

namespace game {

class TurretFire : public FixedTurret {
public:
    TurretFire();
};

}  // namespace game
