#include "game/enemies/Enemy.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "game/audio/SoundControlScript.h"
#include "game/common/keys.h"
#include "game/common/names.h"
#include "game/enemies/DamageNumber.h"
#include "platform/animation/animation.h"
#include "platform/content/content.h"
#include "platform/engine/engine.h"
#include "platform/engine/shortcuts.h"
#include "platform/physics/physics.h"
#include "platform/base/random.h"
#include "platform/store/settings.h"
#include "platform/base/time.h"
#include "platform/core/registration.h"

namespace game {

namespace {
// A full sweep takes 3.6 s; a step of 0.02 s turns the ray by 2 degrees.
constexpr float kRadarDegreesPerSecond = 100.0f;
// 1.5 per second, so the fade-in lasts about 0.67 s and is over before the 0.8 s spawn flash.
constexpr float kFadePerSecond = 0.5f * 3.0f;
constexpr float kSpawnFlashSeconds = 0.8f;
constexpr float kHitFlashSeconds = 0.1f;

glm::vec2 xy(glm::vec3 v) { return {v.x, v.y}; }
}  // namespace

void Enemy::onStart() {
    // The walker moves by setting its position each step: the body sweeps there, so that walls
    // and the crowd stop it rather than push it back out of where it landed.
    if (auto* rb = entity().getExact<platform::Body>()) rb->setSweepMoves(true);
    my_player = platform::find(names::Player1);
    my_player_script = my_player ? my_player->get<MovePlayer>() : nullptr;
    damageNumber_ = platform::engine().content().findTemplate("DamageNumber");
    if (my_player_script && my_player_script->survival)
        if (platform::Entity* label = platform::findWithTag(tags::HS)) gemCountText = label->get<platform::UIText>();
    enemyAnimator = entity().get<platform::Animator>();
    if (enemyAnimator) enemyAnimator->enabled = true;
    invisible = true;
    damage = false;
    doRandomWalk = true;
    spotPointControl = true;
    target = platform::findWithTag(tags::Player);
    m_SpriteRenderer = entity().get<platform::SpriteRenderer>();
    if (m_SpriteRenderer) m_Material = m_SpriteRenderer->material;
    waitTime = startWaitTime = platform::random().range(1.0f, 4.0f);
    // Until the radar lands somewhere the walker has no target of its own: it holds its place.
    moveSpot = xy(entity().position());
    if (m_SpriteRenderer) m_SpriteRenderer->material = dmgWhite;
    invoke("DmgWhite", kSpawnFlashSeconds);
    t = 0.0f;
}

void Enemy::onFrame() {
    platform::StoredSettings& store = platform::settings();
    if (my_player_script && my_player_script->survival) {
        gemCount = store.getInt(keys::hs, 0);
        if (gemCountText) gemCountText->setText(gemCount);
    }
    if (invisible) {
        // The alpha of this frame is the progress before it advances.
        if (m_SpriteRenderer) m_SpriteRenderer->color = platform::Color(1.0f, 1.0f, 1.0f, std::clamp(t, 0.0f, 1.0f));
        t += platform::deltaTime() * kFadePerSecond;
        if (t >= 1.0f) {
            t = 1.0f;
            invisible = false;
        }
    }
    store.setInt(keys::hs, gemCount);
}

void Enemy::onPhysicsStep() {
    const float dt = platform::deltaTime();
    if (my_player_script) bulletDamage = my_player_script->weaponDamage;

    platform::Entity& self = entity();
    platform::physics::RaycastHit seen;
    bool seesPlayer = false;
    if (radar) {
        const glm::vec2 from = xy(radar->position());
        const glm::vec2 along = xy(radar->right());
        if (doRandomWalk && spotPointControl) {
            seen = platform::physics::raycast(from, along);  // the point may be the next walk target
            seesPlayer = seen.entity && seen.entity->compareTag(tags::Player);
        } else if (target) {
            // Only whether the player is the first thing on the ray matters: a ray that misses
            // the player needs no search of the world (the crowd's radars cost a lot otherwise).
            seesPlayer = target->compareTag(tags::Player) && platform::physics::raycastReaches(from, along, *target);
        }
        // About its own z axis: the same turn as rotateSelf({0, 0, a}) with one sine instead of three.
        radar->setLocalRotation(radar->localRotation() *
                                glm::angleAxis(glm::radians(kRadarDegreesPerSecond * dt), glm::vec3(0.0f, 0.0f, 1.0f)));
    }

    if (seesPlayer && target) {
        ifollowplayer = true;
        doRandomWalk = false;
        if (self.position().x < target->position().x && faceRight) {
            faceRight = false;
            self.rotateSelf({0.0f, 180.0f, 0.0f});
        }
        if (self.position().x > target->position().x && !faceRight) {
            faceRight = true;
            self.rotateSelf({0.0f, 180.0f, 0.0f});
        }
    }

    if (doRandomWalk) {
        if (spotPointControl) {
            startWaitTime = platform::random().range(1.0f, 4.0f);
            if (seen) moveSpot = seen.point;  // a ray that meets nothing keeps the old target
            spotPointControl = false;
        }
        const glm::vec2 next = platform::physics::moveTowards(xy(self.position()), moveSpot, speed * dt);
        self.setPosition({next.x, next.y, 0.0f});
        waitTime -= dt;
        // Against the fresh roll, not against 0: usually a new target on the very next step.
        if (waitTime < startWaitTime) {
            spotPointControl = true;
            waitTime = startWaitTime;
        }
    } else if (target) {
        const glm::vec2 next =
            platform::physics::moveTowards(xy(self.position()), xy(target->position()), speed * dt);
        self.setPosition({next.x, next.y, 0.0f});
    }

    // Several physics steps can fall in the frame before the destruction takes effect: the
    // death counts once. (Removal by a danger zone in the same step does not cancel it.)
    if (health <= 0 && !deathCounted_) die();

    if (damage) {
        if (m_SpriteRenderer) m_SpriteRenderer->material = dmgWhite;
        invoke("DmgWhite", kHitFlashSeconds);
        damage = false;
    }
}

void Enemy::die() {
    deathCounted_ = true;
    platform::StoredSettings& store = platform::settings();
    gemCount = store.getInt(keys::hs, gemCount);
    gemCount += 1;
    store.setInt(keys::hs, gemCount);
    SoundControlScript::PlaySound(imRobot ? "deathRobots" : "enemyDead");
    // Only the player's bullets bring health down, so this is always the player's kill.
    SoundControlScript::PlaySoundOncePerFrame("enemyKill");
    platform::Entity& self = entity();
    platform::destroy(self);
    if (!isUp) {
        const glm::vec3 at = self.position();
        const glm::quat facing = self.rotation();
        if (deadEff) platform::spawn(*deadEff.tmpl, at, facing);
        if (blowEff) platform::spawn(*blowEff.tmpl, at, facing);
        isUp = true;
    }
}

void Enemy::onContactBegin(const platform::Contact& contact) {
    platform::Entity& other = *contact.other;
    if (other.compareTag(tags::DangerZone)) {
        platform::destroy(entity());  // no score, no sound, no effects
    } else if (other.compareTag(tags::Bullet1)) {
        damage = true;
        health -= bulletDamage;
        SoundControlScript::PlaySound("enemyHit");
        DamageNumber::spawnAt(damageNumber_, entity().position(), bulletDamage);
        platform::destroy(other);
    } else if (other.compareTag(tags::SekenBullet)) {
        damage = true;
        health -= bulletDamage;
        SoundControlScript::PlaySound("enemyHit");
        DamageNumber::spawnAt(damageNumber_, entity().position(), bulletDamage);
    } else if (other.compareTag(tags::Wall)) {
        doRandomWalk = true;
        ifollowplayer = false;
    }
}

void Enemy::DmgWhite() {
    if (m_SpriteRenderer) m_SpriteRenderer->material = m_Material;
}

// While the fade-in is running, the next onFrame overwrites this with its own alpha.
void Enemy::ColorWhite() {
    if (m_SpriteRenderer) m_SpriteRenderer->color = platform::Color(1.0f, 1.0f, 1.0f, 1.0f);
}

void Enemy::StartAnim() {
    if (enemyAnimator) enemyAnimator->enabled = true;
}

// After 2 s makes one chase step, then clears doRandomWalk so that onPhysicsStep carries on the
// pursuit. Without a target the enemy then stands still, as neither movement branch applies.
platform::Sequence Enemy::FollowPlayer() {
    co_await platform::waitSeconds(2.0f);
    if (target) {
        platform::Entity& self = entity();
        const glm::vec2 next =
            platform::physics::moveTowards(xy(self.position()), xy(target->position()), speed * platform::deltaTime());
        self.setPosition({next.x, next.y, 0.0f});
    }
    doRandomWalk = false;
}

AUTOGUN_BEHAVIOUR(Enemy) {
    AUTOGUN_FIELD(gemCount);
    AUTOGUN_FIELD(gemCountText);
    AUTOGUN_FIELD(imRobot);
    AUTOGUN_FIELD(speed);
    AUTOGUN_FIELD(health);
    AUTOGUN_FIELD(bulletDamage);
    AUTOGUN_FIELD(damage);
    AUTOGUN_FIELD(isUp);
    AUTOGUN_FIELD(faceRight);
    AUTOGUN_FIELD(doRandomWalk);
    AUTOGUN_FIELD(spotPointControl);
    AUTOGUN_FIELD(ifollowplayer);
    AUTOGUN_FIELD(invisible);
    AUTOGUN_FIELD(deadEff);
    AUTOGUN_FIELD(blowEff);
    AUTOGUN_FIELD(radar);
    AUTOGUN_FIELD(target);
    AUTOGUN_FIELD(dmgWhite);
    AUTOGUN_FIELD(m_SpriteRenderer);
    AUTOGUN_FIELD(m_Material);
    AUTOGUN_FIELD(enemyAnimator);
    AUTOGUN_FIELD(my_player);
    AUTOGUN_FIELD(my_player_script);
    AUTOGUN_FIELD(waitTime);
    AUTOGUN_FIELD(startWaitTime);
    AUTOGUN_FIELD(moveSpot);
    AUTOGUN_FIELD(t);
    AUTOGUN_METHOD(DmgWhite);
    AUTOGUN_METHOD(ColorWhite);
    AUTOGUN_METHOD(StartAnim);
    AUTOGUN_METHOD(FollowPlayer);
}

}  // namespace game
