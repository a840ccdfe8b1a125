/*
 * Runs the shared firing loop of the fixed turrets: each frame the sensor's flag and the cadence
 * decide whether a shot is due, and a due shot starts the recoil animation and fires a bullet from
 * the muzzle.
 */
#include "game/enemies/FixedTurret.h"

#include "game/common/checks.h"
#include "game/enemies/turret_shot.h"
#include "platform/animation/animation.h"

namespace game {

void FixedTurret::onStart() { anim = entity().get<platform::Animator>(); }

void FixedTurret::onFrame() {
    // A missing sensor counts as one that does not see the player.
    const TurretCanFire* sensor = myTCFScript.get();
    if (turretShotDue(sensor && sensor->canShoot, fireElapsedTime, realFireDelay)) {
        // `aim_` points at the `Aim` given to the constructor, which must therefore outlive the
        // turret.
        if (anim) anim->play(aim_->recoilState, 0, aim_->recoilFrom);
        Shoot();
    }
}

void FixedTurret::Shoot() {
    const platform::Entity& self = entity();
    fireTurretBullet(bulletPolice, entity(), turretFirePoint, aim_->alongUp ? self.up() : self.right(),
                     bulletPoliceForce, kFixedTurretBulletLife, true);
}

void checkFixedTurret(const FixedTurret& t, platform::CheckReport& report) {
    requireSet(t.bulletPolice, "bulletPolice", "the turret has no bullet to fire", report);
    requireSet(t.turretFirePoint, "turretFirePoint", "the turret has no muzzle to fire from", report);
    requireSet(t.myTCFScript, "myTCFScript", "no sensor tells the turret when to fire", report);
}

}  // namespace game
