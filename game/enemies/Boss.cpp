/*
 * Runs a boss fight as a state machine beside the Enemy on the same entity, which holds the
 * health. The boss sleeps until the player is in range, then cycles through rest, warning and
 * attack until its health runs out. onFrame drives the timing, the health bar and the tint;
 * onPhysicsStep moves a charge and notices death; a contact can cut a charge short. All of them
 * share phase, attack and phaseTime, and change phase through enter(), which restarts the clock.
 * onStart has to run first, since it finds the Enemy and records full health.
 */
#include "game/enemies/Boss.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include <glm/gtc/quaternion.hpp>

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
constexpr float kBlinkSeconds = 0.15f;
constexpr float kRingGapSeconds = 0.35f;
constexpr float kBulletLife = 4.0f;
constexpr float kStepOut = 1.6f;     // how far from the centre bullets and walkers appear
constexpr float kMinionRoom = 0.6f;  // free room a called walker needs past its spot
constexpr float kTwoPi = 6.2831853f;

// The boss's own clips, checked like every clip the game loads by name.
constexpr const char* kWarnClip = "bossWarn";
constexpr const char* kRoarClip = "bossRoar";
constexpr const char* kDownClip = "bossDown";
// The constant exists for its initialiser, which registers the clips during static initialisation;
// nothing reads its value.
[[maybe_unused]] const bool kClipsRequired = [] {
    for (const char* name : {kWarnClip, kRoarClip, kDownClip})
        platform::resources::require(std::string("sounds/") + name + ".wav", "Boss");
    return true;
}();

glm::vec2 xy(glm::vec3 v) { return {v.x, v.y}; }

// A value as content writes it: 0.3, not 0.300000.
std::string number(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// Rules for an attack's details apply only when that attack is switched on: with burstBullets at
// 0, a missing bullet is no error. With burstBullets at 12 and no bullet, uses(Burst) is false, so
// a boss with no other attack gets both the "no attack" and the "bullet" report.
void checkBoss(const Boss& boss, platform::CheckReport& report) {
    if (!boss.entity().get<Enemy>())
        report.error("title", "a boss needs an Enemy on its own entity: its health, hits and death are the Enemy's");
    if (!boss.uses(Boss::Charge) && !boss.uses(Boss::Burst) && !boss.uses(Boss::Summon))
        report.error("chargeSpeed", "the boss has no attack: set chargeSpeed, burstBullets or summonCount");
    auto atLeast = [&](float v, float min, const char* field) {
        // Written as a negated >= so that NaN, which fails every comparison, is reported too.
        if (!(v >= min)) report.error(field, "must be at least " + number(min) + ", is " + number(v));
    };
    atLeast(boss.wakeRange, 0.0f, "wakeRange");
    atLeast(boss.restSeconds, 0.1f, "restSeconds");
    // The minimum also keeps telegraphSeconds from being zero, as showTint divides by it.
    atLeast(boss.telegraphSeconds, 0.3f, "telegraphSeconds");  // a warning too short to see is none
    atLeast(boss.enragedRest, 0.1f, "enragedRest");
    atLeast(boss.chargeSpeed, 0.0f, "chargeSpeed");
    if (boss.chargeSpeed > 0.0f) atLeast(boss.chargeSeconds, 0.05f, "chargeSeconds");
    if (boss.burstBullets < 0 || boss.burstBullets > 48) report.error("burstBullets", "must be 0 to 48, is " + std::to_string(boss.burstBullets));
    if (boss.burstBullets > 0) {
        if (boss.burstRings < 1 || boss.burstRings > 8) report.error("burstRings", "must be 1 to 8, is " + std::to_string(boss.burstRings));
        atLeast(boss.burstForce, 0.1f, "burstForce");
        if (!boss.bullet) report.error("bullet", "not set: the boss has no bullet for its rings");
        else if (report.tagOf(*boss.bullet.tmpl) != tags::EnemyCopBullet.text())
            report.error("bullet", "the bullet's template must be tagged \"enemyCopBullet\" to hurt the player");
    }
    if (boss.summonCount < 0 || boss.summonCount > 8) report.error("summonCount", "must be 0 to 8, is " + std::to_string(boss.summonCount));
    if (boss.summonCount > 0) {
        if (boss.maxMinions < 1) report.error("maxMinions", "must be at least 1, is " + std::to_string(boss.maxMinions));
        if (!boss.minion) report.error("minion", "not set: the boss has no walker to call in");
        else if (report.tagOf(*boss.minion.tmpl) != tags::Enemy.text())
            report.error("minion", "the walker's template must be tagged \"Enemy\", so that the gate waits for it");
    }
    requireSet(boss.warning, "warning", "nothing shows before an attack", report);
    requireSet(boss.bar, "bar", "the boss has no health bar", report);
    requireSet(boss.barFill, "barFill", "the health bar has nothing to fill", report);
}
}  // namespace

// An attack counts as usable only when its number is positive and, for rings and walkers, its
// template is set. fireRing and summon dereference those templates without a test of their own and
// rely on this answer.
bool Boss::uses(int a) const {
    switch (a) {
        case Charge: return chargeSpeed > 0.0f;
        case Burst: return burstBullets > 0 && bullet;
        case Summon: return summonCount > 0 && minion;
        default: return false;
    }
}

// A walker already being destroyed no longer counts, so its place under maxMinions is free at
// once.
int Boss::minionsAlive() const {
    int n = 0;
    for (const platform::EntityRef& m : minions_)
        if (m && !m->destroying()) ++n;
    return n;
}

void Boss::onStart() {
    body_ = entity().get<Enemy>();
    player_ = platform::findWithTag(tags::Player);
    sprite_ = entity().get<platform::SpriteRenderer>();
    // Full health is whatever the Enemy holds at this moment. The floor of 1 keeps the bar's
    // division valid.
    maxHealth = body_ ? std::max(1, body_->health) : 1;
    // Remembers the full width, because onFrame overwrites size.x and has to scale from the
    // original each time.
    if (barFill) barWidth = barFill->size.x;
    if (barTitle) barTitle->setText(title);
    if (bar) bar->setActive(false);
    if (warning) warning->setActive(false);
    warnClip_ = platform::audio::loadClip(kWarnClip);
    roarClip_ = platform::audio::loadClip(kRoarClip);
    downClip_ = platform::audio::loadClip(kDownClip);
    // The cycle opens with the first attack it uses.
    attack = kAttacks - 1;
    phase = Asleep;
    phaseTime = 0.0f;
}

void Boss::play(platform::AudioClip* clip, float volume) {
    if (platform::AudioOutput* out = SoundControlScript::output(); out && clip) platform::audio::playOneShot(*out, clip, volume);
}

void Boss::enter(int p) {
    phase = p;
    phaseTime = 0.0f;
}

// Steps on from the current attack and tries that one last, so a boss with a single attack repeats
// it. If none is usable, the loop comes full circle and leaves attack as it was.
void Boss::nextAttack() {
    for (int k = 0; k < kAttacks; ++k) {
        attack = (attack + 1) % kAttacks;
        if (uses(attack)) return;
    }
}

platform::Color Boss::tintOf(int a) const {
    switch (a) {
        case Charge: return platform::Color(1.0f, 0.35f, 0.3f, 1.0f);
        case Burst: return platform::Color(1.0f, 0.9f, 0.3f, 1.0f);
        default: return platform::Color(0.8f, 0.45f, 1.0f, 1.0f);
    }
}

void Boss::showTint() {
    if (!sprite_) return;
    if (phase == Warning) {
        // Glows in the attack's colour, pulsing faster as the attack nears.
        const float k = 0.5f + 0.5f * std::sin(phaseTime * (10.0f + 14.0f * phaseTime / telegraphSeconds));
        const platform::Color c = tintOf(attack);
        // Blends from white (k = 0) to the attack's colour (k = 1). For a charge at k = 0.5, green
        // is 1 + (0.35 - 1) * 0.5 = 0.675.
        sprite_->color = platform::Color(1.0f + (c.r - 1.0f) * k, 1.0f + (c.g - 1.0f) * k, 1.0f + (c.b - 1.0f) * k, 1.0f);
    } else if (phase == Attacking && attack == Charge) {
        sprite_->color = tintOf(Charge);
    } else {
        sprite_->color = platform::Color(1.0f, 1.0f, 1.0f, 1.0f);
    }
}

void Boss::onFrame() {
    if (phase == Dead || !body_) return;
    const float dt = platform::deltaTime();
    platform::Entity* p = player_.get();
    const glm::vec2 here = xy(entity().position());

    // Without a player the boss stays asleep. Returning here also leaves the bar, the tint and the
    // clock untouched until it wakes.
    if (phase == Asleep) {
        if (p && glm::distance(xy(p->position()), here) <= wakeRange) {
            if (bar) bar->setActive(true);
            play(roarClip_, 1.0f);
            enter(Resting);
        }
        return;
    }
    // Health below zero is clamped to an empty bar; 30 of 120 gives a quarter of barWidth.
    if (barFill) barFill->size.x = barWidth * std::clamp(float(body_->health) / float(maxHealth), 0.0f, 1.0f);
    if (sprite_ && p) sprite_->flipX = p->position().x < here.x;  // looks at the player

    phaseTime += dt;
    // Doubling the health avoids rounding a halved maximum: with maxHealth 7, the boss is enraged
    // at 3 (6 <= 7) but not at 4.
    const bool enraged = body_->health * 2 <= maxHealth;
    switch (phase) {
        case Resting:
            // enragedRest is a factor, not a time: a rest of 2 s with a factor of 0.5 lasts 1 s.
            if (phaseTime >= restSeconds * (enraged ? enragedRest : 1.0f)) {
                nextAttack();
                enter(Warning);
                play(warnClip_, 0.8f);
                if (attack == Charge && p) {
                    // Aimed where the player stands as the warning starts: stepping aside dodges it.
                    const glm::vec2 d = xy(p->position()) - here;
                    // Normalising a near-zero vector would give NaN, so a player standing on the
                    // boss's centre yields a charge to the right.
                    chargeDir = glm::length(d) > 1e-3f ? glm::normalize(d) : glm::vec2(1.0f, 0.0f);
                }
            }
            break;
        case Warning:
            // Shown in even slices of 0.15 s and hidden in odd ones: at 0.2 s the slice is 1, so
            // the sign is off.
            if (warning) warning->setActive(int(phaseTime / kBlinkSeconds) % 2 == 0);
            if (phaseTime >= telegraphSeconds) {
                if (warning) warning->setActive(false);
                enter(Attacking);
                startAttack();
            }
            break;
        case Attacking:
            if (attack == Burst) {
                ringTimer_ -= dt;
                if (ringsLeft_ > 0 && ringTimer_ <= 0.0f) {
                    // Each ring turns half a step, so that the gaps of one are the bullets of the next.
                    fireRing(float(burstRings - ringsLeft_) * 0.5f);
                    --ringsLeft_;
                    ringTimer_ = kRingGapSeconds;
                }
                // Leaves in the same frame as the last ring, without waiting out another gap.
                if (ringsLeft_ == 0) enter(Resting);
            } else if (attack == Summon) {
                // startAttack has already called the walkers, so nothing is left to do.
                enter(Resting);
            } else if (phaseTime >= chargeSeconds) {
                // This is the time limit of a charge; onContactBegin may end it sooner.
                enter(Resting);
            }
            break;
        default: break;
    }
    showTint();
}

// Does the part of an attack that happens once. Later rings are fired by onFrame and a charge is
// moved by onPhysicsStep, both while phase is Attacking.
void Boss::startAttack() {
    switch (attack) {
        case Charge: play(roarClip_, 0.7f); break;
        case Burst:
            ringsLeft_ = burstRings;
            // Zero makes the first ring due on the next frame rather than after a gap.
            ringTimer_ = 0.0f;
            break;
        case Summon: summon(); break;
        default: break;
    }
}

void Boss::fireRing(float turn) {
    SoundControlScript::PlaySound("robotFire");
    const glm::vec3 c = entity().position();
    for (int i = 0; i < burstBullets; ++i) {
        const float a = (float(i) + turn) * kTwoPi / float(burstBullets);
        const glm::vec2 d(std::cos(a), std::sin(a));
        const glm::quat facing = glm::angleAxis(a, glm::vec3(0.0f, 0.0f, 1.0f));
        platform::Entity* b = platform::spawn(*bullet.tmpl, {c.x + d.x * kStepOut, c.y + d.y * kStepOut, 0.0f}, facing);
        if (!b) continue;
        if (auto* rb = b->get<platform::Body>()) rb->addImpulse(d * burstForce);
        // Scheduled for each bullet as it is spawned, so one that hits nothing does not stay in
        // the scene.
        platform::destroy(*b, kBulletLife);
    }
}

void Boss::summon() {
    play(roarClip_, 0.7f);
    // Drops walkers that are gone, so the list does not grow with every call over a long fight.
    minions_.erase(std::remove_if(minions_.begin(), minions_.end(), [](const platform::EntityRef& m) { return !m || m->destroying(); }),
                   minions_.end());
    const glm::vec2 c = xy(entity().position());
    // Spots round the boss, starting on its far side from the player: a walker that has to
    // come round it is seen coming, never dropped on the player. A spot behind a wall is skipped.
    float start = 0.0f;
    if (platform::Entity* p = player_.get()) {
        const glm::vec2 d = c - xy(p->position());
        start = std::atan2(d.y, d.x);
    }
    int placed = 0;
    constexpr int kSpots = 8;
    // Each spot is tried at most once, so blocked spots can leave fewer walkers than summonCount.
    // minionsAlive() is counted afresh each round and includes those just added.
    for (int k = 0; k < kSpots && placed < summonCount && minionsAlive() < maxMinions; ++k) {
        // Fans out from start in steps of 45 degrees, alternating sides: 0, +45, -45, +90, -90,
        // +135, -135 and last +180, the side nearest the player.
        const float a = start + float((k + 1) / 2) * (k % 2 ? 1.0f : -1.0f) * kTwoPi / float(kSpots);
        const glm::vec2 d(std::cos(a), std::sin(a));
        // The ray is 1.6 + 0.6 = 2.2 long, so a wall just beyond the spot also rules it out. A hit
        // on something not tagged Wall does not.
        const platform::physics::RaycastHit hit = platform::physics::raycast(c, d, kStepOut + kMinionRoom);
        if (hit && hit.entity && hit.entity->compareTag(tags::Wall)) continue;
        const glm::vec2 at = c + d * kStepOut;
        if (platform::Entity* m = platform::spawn(*minion.tmpl, {at.x, at.y, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f))) {
            minions_.emplace_back(m);
            ++placed;
        }
    }
}

// Death is looked for here and not in onFrame. die() sets phase to Dead, which makes both return
// early from then on, so it runs once.
void Boss::onPhysicsStep() {
    if (phase == Dead || !body_) return;
    if (body_->health <= 0) {
        die();
        return;
    }
    if (phase == Attacking && attack == Charge) {
        const float dt = platform::deltaTime();
        const glm::vec3 at = entity().position();
        // chargeDir has length 1, so chargeSpeed * dt is the distance covered in this step.
        entity().setPosition({at.x + chargeDir.x * chargeSpeed * dt, at.y + chargeDir.y * chargeSpeed * dt, 0.0f});
    }
}

// Contacts outside a charge, or with other things such as walkers, change nothing. Entering
// Resting stops the movement from the next physics step and starts a full rest.
void Boss::onContactBegin(const platform::Contact& contact) {
    // A charge ends on the wall or the player it runs into: one hit, not a push across the room.
    if (phase == Attacking && attack == Charge &&
        (contact.other->compareTag(tags::Wall) || contact.other->compareTag(tags::Player)))
        enter(Resting);
}

// Hides the bar and warning and resets the tint itself, since onFrame does nothing once phase is
// Dead. It destroys the walkers but not the boss's own entity.
void Boss::die() {
    enter(Dead);
    play(downClip_, 1.0f);
    if (bar) bar->setActive(false);
    if (warning) warning->setActive(false);
    if (sprite_) sprite_->color = platform::Color(1.0f, 1.0f, 1.0f, 1.0f);
    // Its walkers fall with it: the gate opens on the boss's death, as the fight promised.
    for (platform::EntityRef& m : minions_)
        if (platform::Entity* e = m.get(); e && !e->destroying()) {
            // The effect is spawned first, while the walker's position and rotation can still be
            // read; a walker without blowEff just disappears.
            if (Enemy* w = e->get<Enemy>(); w && w->blowEff) platform::spawn(*w->blowEff.tmpl, e->position(), e->rotation());
            platform::destroy(*e);
        }
    minions_.clear();
}

// onStart sets maxHealth, phase, attack and phaseTime afresh, so values given to them in a scene
// do not last. The ring counters and the walker list are not described here.
AUTOGUN_BEHAVIOUR(Boss) {
    AUTOGUN_FIELD(title);
    AUTOGUN_FIELD(wakeRange);
    AUTOGUN_FIELD(restSeconds);
    AUTOGUN_FIELD(telegraphSeconds);
    AUTOGUN_FIELD(enragedRest);
    AUTOGUN_FIELD(chargeSpeed);
    AUTOGUN_FIELD(chargeSeconds);
    AUTOGUN_FIELD(bullet);
    AUTOGUN_FIELD(burstBullets);
    AUTOGUN_FIELD(burstRings);
    AUTOGUN_FIELD(burstForce);
    AUTOGUN_FIELD(minion);
    AUTOGUN_FIELD(summonCount);
    AUTOGUN_FIELD(maxMinions);
    AUTOGUN_FIELD(warning);
    AUTOGUN_FIELD(bar);
    AUTOGUN_FIELD(barFill);
    AUTOGUN_FIELD(barTitle);
    AUTOGUN_FIELD(maxHealth);
    AUTOGUN_FIELD(phase);
    AUTOGUN_FIELD(attack);
    AUTOGUN_FIELD(phaseTime);
    AUTOGUN_FIELD(chargeDir);
    AUTOGUN_FIELD(barWidth);
    AUTOGUN_CHECK(&checkBoss);
}

}  // namespace game
