#pragma once
// A turret's tell: a glow at its muzzle that grows and brightens over the last moments before
// each shot, so that a player in its reach sees the shot coming. It only reads the turret's
// cadence; when and what the turret fires is the turret's alone.
#include "game/enemies/EnemyTurretGun.h"
#include "game/enemies/FixedTurret.h"
#include "platform/core/behaviour.h"
#include "platform/core/entity.h"

namespace platform {
class SpriteRenderer;  // a Ref<SpriteRenderer> needs no more (platform/render/render.h)
}  // namespace platform

namespace game {

// How far along the charge is, from 0 (no shot within `lead` seconds, or none coming at all)
// to 1 (the shot is this frame's or the next's).
float turretCharge(bool armed, float elapsed, float delay, float lead);

class TurretChargeCue : public platform::Behaviour {
public:
    platform::Ref<EnemyTurretGun> aiming;  // the turret it tells for: one of the two
    platform::Ref<FixedTurret> fixed;
    float leadSeconds = 0.35f;
    float fullScale = 1.0f;  // the glow's scale at the moment of the shot
    float charge = 0.0f;     // this frame's, from 0 to 1

    void onStart() override;
    void onLateFrame() override;

private:
    platform::Ref<platform::SpriteRenderer> glow_;
    float alpha_ = 1.0f;  // the glow's alpha in content, reached at full charge
};

}  // namespace game
