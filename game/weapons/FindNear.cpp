#include "game/weapons/FindNear.h"

#include <nlohmann/json.hpp>

#include "game/audio/SoundControlScript.h"
#include "game/common/names.h"
#include "game/enemies/Enemy.h"
#include "platform/animation/animation.h"
#include "platform/content/content.h"
#include "platform/core/scene.h"
#include "platform/engine/shortcuts.h"
#include "platform/base/log.h"
#include "platform/physics/physics.h"
#include "platform/base/time.h"
#include "platform/core/registration.h"

// The bullet template's own renderer is no entity's component, so it is named by its colour in
// state dumps; content never sets it (the gun takes it from its bulletPrefab at start).
template <>
struct platform::FieldTraits<platform::SpriteRenderer*> {
    static constexpr FieldKind kind = FieldKind::Component;
    static void set(SpriteRenderer*& v, const json& j, FieldContext& ctx) {
        if (!j.is_null()) ctx.error("set at start from the bullet template; leave it out or null");
    }
    static json get(SpriteRenderer* const& v) {
        return v ? json::object({{"color", FieldTraits<Color>::get(v->color)}}) : json(nullptr);
    }
};

namespace game {

using platform::Color;

void FindNear::onStart() {
    fireDelay = kStartFireDelay;
    bulletForce = 15.0f;
    distance = kStartDistance;
    canShoot = false;
    anim = entity().get<platform::Animator>();
    PowerUpFireSpeed = 0.0f;
    IsSekenBullet = false;
    bulletRenderer = bulletPrefab ? bulletPrefab->prototype<platform::SpriteRenderer>() : nullptr;
    if (bulletRenderer)
        bulletRenderer->color = Color(colors::white);
    else
        platform::log::warning("gun \"" + entity().path() + "\": bulletPrefab is not a template with a sprite renderer");
}

void FindNear::onFrame() {
    // The frame a pickup writes a new delay still fires at that delay; the clamps act from the next.
    realFireDelay = fireDelay - PowerUpFireSpeed;

    // Two or more flags at once (a pickup mid-switch) leave the colour as it was.
    const int flags = int(white) + int(red) + int(yellow) + int(blue) + int(magenta) + int(cyan);
    if (flags == 1 && bulletRenderer) {
        if (white) bulletRenderer->color = Color(colors::white);
        else if (red) bulletRenderer->color = Color(colors::red);
        else if (yellow) bulletRenderer->color = Color(colors::yellow);
        else if (blue) bulletRenderer->color = Color(colors::blue);
        else if (magenta) bulletRenderer->color = Color(colors::magenta);
        else bulletRenderer->color = Color(colors::cyan);
    }

    if (realFireDelay <= 0.1f) realFireDelay = 0.1f;
    if (fireDelay <= 0.1f) fireDelay = 0.1f;
    else if (fireDelay >= 1.3f) fireDelay = 1.3f;
    // Zero, not 0.1: this also wipes the remainder a power-up leaves when it ends.
    if (PowerUpFireSpeed <= 0.1f) PowerUpFireSpeed = 0.0f;
    else if (PowerUpFireSpeed >= 0.6f) PowerUpFireSpeed = 0.6f;

    // Squared distances: no square root per enemy. Strict comparisons keep the first of equals.
    platform::Entity& gun = entity();
    const glm::vec3 here = gun.position();
    float best = distance;
    for (Enemy* enemy : platform::scene().all<Enemy>()) {
        const glm::vec3 toEnemy = enemy->entity().position() - here;
        const float d2 = glm::dot(toEnemy, toEnemy);
        if (d2 < best) {
            gun.setRight(toEnemy);
            best = d2;
        }
    }
    if (best < distance) {
        canShoot = true;
    } else {
        canShoot = false;
        if (player) gun.setRotation(player->rotation());
    }

    // The timer runs while nothing is in range, so a newly found target is shot at once.
    fireElapsedTime += platform::deltaTime();
    if (fireElapsedTime >= realFireDelay && canShoot) {
        fireElapsedTime = 0.0f;
        Shoot();
    }
}

void FindNear::Shoot() {
    const platform::TemplateRef& which = IsSekenBullet ? sekenBullet : bulletPrefab;
    if (!which || !gunFirePoint) return;  // the content check reports a gun without them
    platform::Entity& gun = entity();
    const glm::vec3 muzzle = gunFirePoint->position();
    const glm::quat aim = gun.rotation();
    platform::Entity* bullet = platform::spawn(*which.tmpl, muzzle, aim);
    platform::Entity* flash = gunFireEff ? platform::spawn(*gunFireEff.tmpl, muzzle, aim) : nullptr;
    const glm::vec3 right = gun.right();
    if (bullet)
        if (auto* body = bullet->get<platform::Body>()) body->addImpulse(glm::vec2(right.x, right.y) * bulletForce);
    SoundControlScript::PlaySound("fire");
    if (anim) anim->play("FireGun", 0, 0.15f);
    if (bullet) platform::destroy(*bullet, 3.0f);
    if (flash) platform::destroy(*flash, 0.1f);
}

AUTOGUN_BEHAVIOUR(FindNear) {
    AUTOGUN_FIELD(bulletPrefab);
    AUTOGUN_FIELD(sekenBullet);
    AUTOGUN_FIELD(bulletRenderer);
    AUTOGUN_FIELD(white);
    AUTOGUN_FIELD(red);
    AUTOGUN_FIELD(yellow);
    AUTOGUN_FIELD(blue);
    AUTOGUN_FIELD(magenta);
    AUTOGUN_FIELD(cyan);
    AUTOGUN_FIELD(IsSekenBullet);
    AUTOGUN_FIELD(gunFireEff);
    AUTOGUN_FIELD(player);
    AUTOGUN_FIELD(gunFirePoint);
    AUTOGUN_FIELD(fireElapsedTime);
    AUTOGUN_FIELD(fireDelay);
    AUTOGUN_FIELD(realFireDelay);
    AUTOGUN_FIELD(PowerUpFireSpeed);
    AUTOGUN_FIELD(bulletForce);
    AUTOGUN_FIELD(canShoot);
    AUTOGUN_FIELD(distance);
    AUTOGUN_FIELD(anim);
    AUTOGUN_METHOD(Shoot);
}

}  // namespace game
