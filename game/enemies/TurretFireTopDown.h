#pragma once
// A fixed turret that fires along its own up direction (walls facing down the screen), with the "turretTopDown" recoil.
#include "game/enemies/FixedTurret.h"

namespace game {

class TurretFireTopDown : public FixedTurret {
public:
    TurretFireTopDown();
};

}  // namespace game
