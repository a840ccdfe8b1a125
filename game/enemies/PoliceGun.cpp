/*
 * Turns the gun toward the player every frame and runs a timed firing cycle from onFrame. The
 * overlap callbacks set canShoot, and the timer advances only while that flag is set and the Enemy
 * on the root is not walking at random. When the timer is due, one frame halts the body, starts
 * the blink and schedules Shoot and StopAndGo, which then run on their own delays. Nothing here
 * cancels a cycle once begun, so the shot still comes if the player has left by then.
 */
#include "game/enemies/PoliceGun.h"

#include "game/audio/SoundControlScript.h"
#include "game/common/checks.h"
#include "game/common/names.h"
#include "platform/content/content.h"
#include "platform/engine/shortcuts.h"
#include "platform/physics/physics.h"
#include "platform/base/time.h"
#include "platform/core/registration.h"

namespace game {

namespace {
constexpr float kBlinkSeconds = 0.2f;
constexpr float kBulletLife = 3.0f;

// The body is found as the root of the gun's hierarchy: a gunner placed under a group would
// look for its Enemy on the group.
void checkPoliceGun(const PoliceGun& gun, platform::CheckReport& report) {
    requireSet(gun.bulletPolice, "bulletPolice", "the gun has no bullet to fire", report);
    requireSet(gun.enemyCopFirePoint, "enemyCopFirePoint", "the gun has no muzzle to fire from", report);
    requireSet(gun.shootWarning, "shootWarning", "no warning blinks before a shot", report);
    const platform::Entity* root = gun.entity().root();
    if (!root->get<Enemy>())
        report.error("my_enemyChild", "the root of the gun's hierarchy (\"" + root->name() +
                                          "\") has no Enemy; a gunner must be a root entity");
}
}  // namespace

void PoliceGun::onStart() {
    findPlayer = platform::findWithTag(tags::Player);
    // Without an Enemy on the root the gun still turns, but onFrame returns before the timer, so
    // it never fires.
    my_enemyChild = entity().root();
    my_my_enemyChild_script = my_enemyChild ? my_enemyChild->get<Enemy>() : nullptr;
    if (my_my_enemyChild_script) my_my_enemyChild_script->doRandomWalk = true;
    canShoot = false;
}

void PoliceGun::onFrame() {
    platform::Entity& gun = entity();
    // Ahead of the early return, so the gun keeps aiming while idle and during the warning.
    if (findPlayer) gun.setRight(findPlayer->position() - gun.position());

    Enemy* body = my_my_enemyChild_script.get();
    // Only a body that has seen the player (chasing) charges the gun.
    if (!canShoot || !body || body->doRandomWalk) return;
    // Time adds up only in frames that pass the test above; when the player steps out, the count
    // is kept, not reset.
    fireElapsedTime += platform::deltaTime();
    if (fireElapsedTime >= realFireDelay && canShoot) {
        fireElapsedTime = 0.0f;
        body->speed = 0.0f;
        startSequence(coroutineA());
        // Both delays count from this frame, so stopAndGoSpeed has to exceed startShootSpeed for
        // the body to stand still until the shot.
        invoke("Shoot", startShootSpeed);
        invoke("StopAndGo", stopAndGoSpeed);
    }
}

platform::Sequence PoliceGun::coroutineA() {
    // Every blink ends with the sign off.
    if (shootWarning) shootWarning->setActive(true);
    // At 0.2 s a step the sign is on from 0 to 0.2 s and from 0.4 to 0.6 s, whatever
    // startShootSpeed is.
    co_await platform::waitSeconds(kBlinkSeconds);
    if (shootWarning) shootWarning->setActive(false);
    co_await platform::waitSeconds(kBlinkSeconds);
    if (shootWarning) shootWarning->setActive(true);
    co_await platform::waitSeconds(kBlinkSeconds);
    if (shootWarning) shootWarning->setActive(false);
}

void PoliceGun::Shoot() {
    SoundControlScript::PlaySound("robotFire");
    if (!bulletPolice || !enemyCopFirePoint) return;  // the content check reports a gun without them
    platform::Entity& gun = entity();
    // The aim of this moment: the gun has kept turning to the player since the cycle began.
    platform::Entity* bullet = platform::spawn(*bulletPolice.tmpl, enemyCopFirePoint->position(), gun.rotation());
    if (!bullet) return;
    const glm::vec3 right = gun.right();
    if (auto* rb = bullet->get<platform::Body>()) rb->addImpulse(glm::vec2(right.x, right.y) * bulletPoliceForce);
    platform::destroy(*bullet, kBulletLife);
}

void PoliceGun::StopAndGo() {
    // Assigns the gunner speed, not the speed the body had before the halt.
    if (Enemy* body = my_my_enemyChild_script.get()) body->speed = EnemyRealSpeed;
}

void PoliceGun::onOverlapBegin(platform::Entity& other) {
    if (other.compareTag(tags::Player)) canShoot = true;
}

void PoliceGun::onOverlapEnd(platform::Entity& other) {
    if (other.compareTag(tags::Player)) canShoot = false;
}

AUTOGUN_BEHAVIOUR(PoliceGun) {
    AUTOGUN_FIELD(findPlayer);
    AUTOGUN_FIELD(bulletPolice);
    AUTOGUN_FIELD(EnemyRealSpeed);
    AUTOGUN_FIELD(stopAndGoSpeed);
    AUTOGUN_FIELD(startShootSpeed);
    AUTOGUN_FIELD(bulletPoliceForce);
    AUTOGUN_FIELD(fireElapsedTime);
    AUTOGUN_FIELD(realFireDelay);
    AUTOGUN_FIELD(canShoot);
    AUTOGUN_FIELD(enemyCopFirePoint);
    AUTOGUN_FIELD(shootWarning);
    AUTOGUN_FIELD(my_enemyChild);
    AUTOGUN_FIELD(my_my_enemyChild_script);
    AUTOGUN_METHOD(Shoot);
    AUTOGUN_METHOD(StopAndGo);
    AUTOGUN_METHOD(coroutineA);
    AUTOGUN_CHECK(&checkPoliceGun);
}

}  // namespace game
