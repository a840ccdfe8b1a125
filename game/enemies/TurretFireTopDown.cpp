#include "game/enemies/TurretFireTopDown.h"

#include "game/enemies/turret_shot.h"
#include "platform/core/registration.h"

namespace game {

void TurretFireTopDown::onStart() { anim = entity().get<platform::Animator>(); }

void TurretFireTopDown::onFrame() {
    const TurretCanFire* sensor = myTCFScript.get();
    if (turretShotDue(sensor && sensor->canShoot, fireElapsedTime, realFireDelay)) {
        if (anim) anim->play("turretTopDown", 0, 0.15f);
        Shoot();
    }
}

void TurretFireTopDown::Shoot() {
    fireTurretBullet(bulletPolice, entity(), turretFirePoint, entity().up(), bulletPoliceForce, kFixedTurretBulletLife, true);
}

AUTOGUN_BEHAVIOUR(TurretFireTopDown) {
    AUTOGUN_FIELD(bulletPolice);
    AUTOGUN_FIELD(bulletPoliceForce);
    AUTOGUN_FIELD(fireElapsedTime);
    AUTOGUN_FIELD(realFireDelay);
    AUTOGUN_FIELD(turretFirePoint);
    AUTOGUN_FIELD(myTCFScript);
    AUTOGUN_FIELD(anim);
    AUTOGUN_METHOD(Shoot);
    AUTOGUN_CHECK(&checkFixedTurret<TurretFireTopDown>);
}

}  // namespace game
