#include "game/enemies/TurretFire.h"

#include "game/common/checks.h"
#include "game/enemies/turret_shot.h"
#include "platform/time.h"

namespace game {

namespace {
void checkTurret(const TurretFire& t, platform::CheckReport& report) {
    requireSet(t.bulletPolice, "bulletPolice", "the turret has no bullet to fire", report);
    requireSet(t.turretFirePoint, "turretFirePoint", "the turret has no muzzle to fire from", report);
    requireSet(t.myTCFScript, "myTCFScript", "no sensor tells the turret when to fire", report);
}
}  // namespace

void TurretFire::onStart() { anim = entity().get<platform::Animator>(); }

void TurretFire::onFrame() {
    // Away, the timer holds what it has: a player who comes back is fired on when the rest runs out.
    const TurretCanFire* sensor = myTCFScript.get();
    if (!sensor || !sensor->canShoot) return;
    fireElapsedTime += platform::deltaTime();
    if (fireElapsedTime >= realFireDelay) {
        fireElapsedTime = 0.0f;
        if (anim) anim->play("turret1", 0, 0.2f);
        Shoot();
    }
}

void TurretFire::Shoot() {
    fireTurretBullet(bulletPolice, entity(), turretFirePoint, entity().right(), bulletPoliceForce, kFixedTurretBulletLife, true);
}

AUTOGUN_BEHAVIOUR(TurretFire) {
    AUTOGUN_FIELD(bulletPolice);
    AUTOGUN_FIELD(bulletPoliceForce);
    AUTOGUN_FIELD(fireElapsedTime);
    AUTOGUN_FIELD(realFireDelay);
    AUTOGUN_FIELD(turretFirePoint);
    AUTOGUN_FIELD(myTCFScript);
    AUTOGUN_FIELD(anim);
    AUTOGUN_METHOD(Shoot);
    AUTOGUN_CHECK(&checkTurret);
}

}  // namespace game
