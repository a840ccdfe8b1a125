#include "game/enemies/TurretFire.h"

#include "game/enemies/turret_shot.h"
#include "platform/core/registration.h"

namespace game {

void TurretFire::onStart() { anim = entity().get<platform::Animator>(); }

void TurretFire::onFrame() {
    const TurretCanFire* sensor = myTCFScript.get();
    if (turretShotDue(sensor && sensor->canShoot, fireElapsedTime, realFireDelay)) {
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
    AUTOGUN_CHECK(&checkFixedTurret<TurretFire>);
}

}  // namespace game
