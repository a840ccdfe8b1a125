#include "game/enemies/EnemyTurretGun.h"

#include "game/common/checks.h"
#include "game/common/names.h"
#include "game/enemies/turret_shot.h"
#include "platform/base/time.h"
#include "platform/core/registration.h"

namespace game {

namespace {
void checkTurret(const EnemyTurretGun& t, platform::CheckReport& report) {
    requireSet(t.findPlayer, "findPlayer", "the turret has nothing to aim at", report);
    requireSet(t.bulletPolice, "bulletPolice", "the turret has no bullet to fire", report);
    requireSet(t.enemyCopFirePoint, "enemyCopFirePoint", "the turret has no muzzle to fire from", report);
}
}  // namespace

void EnemyTurretGun::onStart() { canShoot = false; }

void EnemyTurretGun::onFrame() {
    platform::Entity& turret = entity();
    // It follows the player even out of range, so it is already aimed when the player steps in.
    if (findPlayer) turret.setRight(findPlayer->position() - turret.position());
    if (turretShotDue(canShoot, fireElapsedTime, realFireDelay)) Shoot();
}

void EnemyTurretGun::Shoot() {
    // No sound of its own: the fixed turrets are the ones heard.
    fireTurretBullet(bulletPolice, entity(), enemyCopFirePoint, entity().right(), bulletPoliceForce,
                     kAimingTurretBulletLife, false);
}

void EnemyTurretGun::onOverlapBegin(platform::Entity& other) {
    if (other.compareTag(tags::Player)) canShoot = true;
}

void EnemyTurretGun::onOverlapEnd(platform::Entity& other) {
    if (other.compareTag(tags::Player)) canShoot = false;
}

AUTOGUN_BEHAVIOUR(EnemyTurretGun) {
    AUTOGUN_FIELD(findPlayer);
    AUTOGUN_FIELD(bulletPolice);
    AUTOGUN_FIELD(bulletPoliceForce);
    AUTOGUN_FIELD(fireElapsedTime);
    AUTOGUN_FIELD(realFireDelay);
    AUTOGUN_FIELD(canShoot);
    AUTOGUN_FIELD(enemyCopFirePoint);
    AUTOGUN_METHOD(Shoot);
    AUTOGUN_CHECK(&checkTurret);
}

}  // namespace game
