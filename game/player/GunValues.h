#pragma once
// The four values that gun parts add their bonuses to, two of the player's and two of the gun's.

namespace game {

struct GunValues {
    int weaponDamage;
    float fireDelay, distance, realSpeed;
};

}  // namespace game
