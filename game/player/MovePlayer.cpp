/*
 * Runs the player: touch steering, facing, hearts, pickups, special guns, timed power-ups, death,
 * restart and ads. onStart finds the scene's entities by name and resets the run; the other hooks
 * work on the references it filled. Contact, overlap and ad hooks change shared state such as
 * playerCan, gemCount and weaponDamage, and the next onFrame shows it on the HUD, limits it and
 * decides whether time runs. Timed effects are started together with an invoke of the method that
 * undoes them. Gem changes reach the settings through storeGems, at the latest in onLateFrame.
 */
#include "game/player/MovePlayer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

#include "game/audio/SoundControlScript.h"
#include "game/common/keys.h"
#include "game/common/names.h"
#include "game/loot/ItemInfoControl.h"
#include "game/loot/MarketExit.h"
#include "platform/animation/animation.h"
#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/store/settings.h"
#include "platform/base/time.h"
#include "platform/core/registration.h"

// The first touch of the frame is kept only for state dumps; content never sets it.
template <>
struct platform::FieldTraits<platform::Touch> {
    static constexpr FieldKind kind = FieldKind::Other;
    static void set(Touch&, const json& j, FieldContext& ctx) {
        // Null is accepted and leaves the touch as it is; any other value is reported and nothing
        // is stored.
        if (!j.is_null()) ctx.error("taken from the touch input every frame; leave it out or null");
    }
    static json get(const Touch& t) {
        // Indexed by the phase's integer value, so the entries must keep the order of the
        // TouchPhase enumerators, and a new phase needs a new entry here.
        static const char* const kPhases[] = {"began", "moved", "stationary", "ended", "cancelled"};
        return json::object({{"id", t.id},
                             {"position", json::array({t.position.x, t.position.y})},
                             {"phase", kPhases[int(t.phase)]}});
    }
};

namespace game {

using platform::Entity;
using platform::EntityRef;

namespace {

// Seconds without further damage after a hit; hurt starts the wait and DamageCoolDown ends it.
constexpr float kDamageCoolDown = 1.5f;
constexpr float kStopTimeDelay = 0.2f;
constexpr float kKnobRange = 2.0f;  // half-width of the square the knob stays in
constexpr float kRingLag = 1.0f;    // the ring trails the knob by at most this, per axis
constexpr float kTutorialGunHide = 0.1f;
constexpr float kPowerUpTime = MovePlayer::kPowerUpSeconds;
// Added after realSpeed has been halved in Move, so one pickup is worth 4 points of realSpeed.
constexpr int kMoveSpeedBonus = 2;
constexpr float kFireSpeedBonus = 0.2f;
constexpr float kGunHold = 2.0f;  // a special gun is taken once the hold is strictly longer

// The six special guns, in the order their tags are tested. The gun keeps fireDelay and
// distance within its own limits afterwards.
struct SpecialGun {
    std::string_view tag;
    // A pointer to member, so that the shared table can name a field of whichever player takes the
    // gun; takeSpecialGun resolves it with this->*.
    platform::EntityRef MovePlayer::*visual;
    // Copied to the FindNear flags of the same meaning. Magenta has no column because no row uses
    // it.
    bool white, red, yellow, blue, cyan, seken;
    int weaponDamage;
    float fireDelay, bulletForce, distance, realSpeed;
};
// Rows are filled by position, so a column added to SpecialGun must be added at the same place in
// each row. The row index is also what specialGun_ remembers.
const SpecialGun kSpecialGuns[] = {
    {tags::YellowGun, &MovePlayer::yellowGun, false, false, true, false, false, false, 2, 0.4f, 15, 20, 8},
    {tags::BlueGun, &MovePlayer::blueGun, false, false, false, true, false, false, 4, 0.7f, 20, 20, 11},
    {tags::RedGun, &MovePlayer::redGun, false, true, false, false, false, false, 1, 0.3f, 2, 80, 12},
    {tags::CyanGun, &MovePlayer::cyanGun, false, false, false, false, true, false, 3, 0.2f, 30, 12, 8},
    {tags::SniperGun, &MovePlayer::sniperGun, true, false, false, false, false, false, 10, 4, 25, 65, 7.5f},
    {tags::SekenGun, &MovePlayer::sekenGun, true, false, false, false, false, true, 4, 0.8f, 15, 55, 9},
};

// Gives the index of the first row whose tag matches, or -1 when the entity is not a special gun;
// callers treat a negative result as "ignore this overlap".
int specialGunRow(const Entity& e) {
    for (int i = 0; i < int(std::size(kSpecialGuns)); ++i)
        if (e.compareTag(kSpecialGuns[i].tag)) return i;
    return -1;
}

// An empty reference is skipped, so callers can switch optional scene parts without testing them
// first.
void setActive(const EntityRef& e, bool on) {
    if (Entity* p = e.get()) p->setActive(on);
}

// Does nothing when the heart is missing or carries no image.
void setHeart(const EntityRef& heart, const glm::vec4& colour) {
    if (Entity* e = heart.get())
        if (auto* image = e->getExact<platform::UIImage>()) image->color = platform::Color(colour);
}

// The level content must hold what the player looks up by name; say so once instead of
// failing later.
Entity* findNamed(std::string_view name) {
    Entity* e = platform::find(name);
    if (!e) platform::log::warning("Player1: the scene has no active entity named \"" + std::string(name) + "\"");
    return e;
}

// Fetches a component from a referenced entity. An empty reference gives null without a word,
// since findNamed has already warned about failed lookups; only an entity that lacks the component
// is reported. The field and what texts serve the warning alone.
template <class T>
T* componentOf(const EntityRef& e, const char* field, const char* what) {
    Entity* p = e.get();
    if (!p) return nullptr;
    T* c = p->get<T>();
    if (!c) platform::log::warning("Player1: " + std::string(field) + " \"" + p->path() + "\" has no " + what);
    return c;
}

// A missing renderer gives an empty sprite reference instead of a null access.
platform::SpriteRef spriteOf(const platform::Ref<platform::SpriteRenderer>& r) {
    return r ? r->sprite : platform::SpriteRef{};
}

}  // namespace

// Takes the ad settings from the platform's configuration as starting values; onStart hands them
// to the ad service.
MovePlayer::MovePlayer()
    : gameId(platform::ads::configuredGameId()), testMode(platform::ads::configuredTestMode()) {}

// Brings the player to the start state of a level. Entities are looked up before the components on
// them, and the HUD parts are found before the first frame colours or hides them.
void MovePlayer::onStart() {
    // The service is given a plain pointer to this object, so onDestroy has to take it off again;
    // a call after destruction would reach freed memory.
    platform::ads::addListener(this);
    platform::ads::initialise(gameId, testMode);
    // StopTime may have set the scale to 0 before the scene was loaded again, and the delayed
    // calls below need running time.
    platform::setTimeScale(1.0f);
    playerCan = 3;
    takeDamage = true;
    // Every level start begins a new survival run.
    platform::settings().deleteKey(keys::hs);
    weaponDamage = kStartWeaponDamage;
    kalp1 = findNamed(names::PlayerCanIcon);
    kalp2 = findNamed(names::PlayerCanIcon2);
    kalp3 = findNamed(names::PlayerCanIcon3);
    // The heal button is kept so that ShowRewardedVideo and onAdReady can switch it; without it
    // both skip that step.
    if (Entity* e = findNamed(names::RewardHealAD)) {
        reklamButton = e->get<platform::UIButton>();
        if (!reklamButton) platform::log::warning("Player1: \"RewardHealAD\" has no UI button");
    }
    takeGunIcon = findNamed(names::TakeGunIcon);
    setActive(takeGunIcon, false);
    my_findNear = findNamed(names::Gun1);
    my_findNear_script = componentOf<FindNear>(my_findNear, "gun", "FindNear behaviour");
    key_escape = findNamed(names::CanvasPause);
    keyEscape_script = componentOf<KeyEscape>(key_escape, "pause canvas", "KeyEscape behaviour");
    objGemAnimator = componentOf<platform::Animator>(objGem, "objGem", "animator");
    objPlayerCanAnimator = componentOf<platform::Animator>(objPlayerCan, "objPlayerCan", "animator");
    gameOverPanelAnimator = componentOf<platform::Animator>(gameOverPanel, "gameOverPanel", "animator");
    cameraForShakeAnimator = componentOf<platform::Animator>(cameraForShake, "cameraForShake", "animator");
    // While the tutorial is unfinished, the tutorial gun is hidden shortly after the start;
    // picking up the TutGunObj entity shows it again.
    if (!tutorialFinish) invoke("TutorialGunInvoke", kTutorialGunHide);
    atesFace = true;
    setActive(puFireSpeedEff, false);
    item_info = findNamed(names::ItemInfo);
    item_info_script = item_info ? item_info->get<ItemInfoControl>() : nullptr;
    // The same name as my_findNear above: aim and gun settings go through that reference, the fire
    // speed bonus through this one.
    my_findNearChild = findNamed(names::Gun1);
    my_findNearChild_script = componentOf<FindNear>(my_findNearChild, "gun", "FindNear behaviour");
    setActive(panel, false);
    setActive(gameOverPanel, false);
    setActive(puMSplayerEff, false);
    gemCount = platform::settings().getInt(keys::gem, 0);
    // Equal to gemCount from the start, so storeGems writes nothing until the count really
    // changes.
    storedGems_ = gemCount;
    weaponDamage = 2;
    rb = entity().get<platform::Body>();
    AddpuMoveSpeed = 0;
    AddpuFireSpeed = 0.0f;
    realSpeed = kStartRealSpeed;
    faceRight = true;
    anim = entity().get<platform::Animator>();
    spriteRendererDipcik = componentOf<platform::SpriteRenderer>(dipcik, "dipcik", "sprite renderer");
    spriteRendererGunBody = componentOf<platform::SpriteRenderer>(gunbody, "gunbody", "sprite renderer");
    spriteRendererMuzzle = componentOf<platform::SpriteRenderer>(muzzle, "muzzle", "sprite renderer");
    // These three fields mirror the renderers and are refreshed in onFrame, so a value written to
    // them lasts only until the next frame.
    dipcikSprite = spriteOf(spriteRendererDipcik);
    gunbodySprite = spriteOf(spriteRendererGunBody);
    muzzleSprite = spriteOf(spriteRendererMuzzle);
}

// Half a turn about the vertical axis: the sprite mirrors, and the gun child turns with it.
void MovePlayer::turn() { entity().rotateSelf({0.0f, 180.0f, 0.0f}); }

// The order matters: facing first, then the HUD texts, then the death and pause decisions, then
// the limits on damage and speed. All of that runs without a touch; only the steering at the end
// needs one.
void MovePlayer::onFrame() {
    Entity& self = entity();

    // Yaw snap: clears the drift that repeated half turns leave.
    float yaw = self.eulerAngles().y;
    if (yaw >= 0.002f && yaw <= 0.004f) self.setEulerAngles({0.0f, 0.0f, 0.0f});
    yaw = self.eulerAngles().y;
    if (yaw >= -179.999f && yaw <= -179.998f) self.setEulerAngles({0.0f, -180.0f, 0.0f});

    // Facing by aim: each rule reads the flags and the angle afresh. An angle of 269 or more
    // turns a right-facing player by the first rule and back by the third.
    FindNear* gun = my_findNear_script.get();
    Entity* gunEntity = my_findNear.get();
    // Both lambdas look at the gun when called, not when defined, so a turn made by one rule is
    // seen by the next. Without a gun canShoot is false and none of the rules applies.
    auto canShoot = [&] { return gun && gun->canShoot; };
    auto aim = [&] { return gunEntity ? gunEntity->eulerAngles().z : 0.0f; };
    if (faceRight && canShoot() && aim() >= 90.0f) {
        faceRight = false;
        turn();
    }
    // The turning points differ by one degree: an aim strictly between 89 and 90 matches none of
    // the rules, so the facing does not flicker when the gun points almost straight up.
    if (!faceRight && canShoot() && aim() <= 89.0f) {
        faceRight = true;
        turn();
    }
    if (!faceRight && canShoot() && aim() >= 269.0f) {
        faceRight = true;
        turn();
    }

    if (playerCanText) playerCanText->setText(playerCan);
    // The HUD's gem counter follows the count; left unwritten it would read 0 all level.
    if (gemCountText) gemCountText->setText(gemCount);

    // Brings negative counts to exactly 0, which the tests for == 0 and != 0 below depend on.
    if (playerCan <= 0) {
        playerCan = 0;
        setHeart(kalp1, colors::black);
        setHeart(kalp2, colors::black);
        setHeart(kalp3, colors::black);
    }

    // Without a pause script the game counts as not paused.
    const bool paused = keyEscape_script && keyEscape_script->gamePause;
    if (paused) {
        setActive(circle, false);
        setActive(dot, false);
    }
    // Written on every frame while the player lives and the game is not paused, so a time scale
    // set elsewhere is overwritten here. This is also what closes the game over panel after a
    // revival.
    if (playerCan != 0 && !paused) {
        platform::setTimeScale(1.0f);
        setActive(circle, true);
        setActive(dot, true);
        setActive(gameOverPanel, false);
    }
    if (playerCan == 0 && !paused) {
        setActive(circle, false);
        setActive(dot, false);
        setActive(gameOverPanel, true);
        // The count also covers a stop started by a random item, so a death shortly after such a
        // pickup does not start a second one.
        if (gameOverPanelAnimator) gameOverPanelAnimator->play("gameOverPanel");
        // One pending stop is enough: once time stands still a new one would never end.
        if (stopTimePending_ == 0) startSequence(StopTime());
    }

    // Hearts go dark from the third to the first: with playerCan 2 only kalp3 is black, with 1
    // kalp2 as well. Zero is handled above, and a count above 3 would leave the colours unchanged.
    if (playerCan == 3) {
        setHeart(kalp1, colors::white);
        setHeart(kalp2, colors::white);
        setHeart(kalp3, colors::white);
    } else if (playerCan == 2) {
        setHeart(kalp1, colors::white);
        setHeart(kalp2, colors::white);
        setHeart(kalp3, colors::black);
    } else if (playerCan == 1) {
        setHeart(kalp1, colors::white);
        setHeart(kalp2, colors::black);
        setHeart(kalp3, colors::black);
    }

    dipcikSprite = spriteOf(spriteRendererDipcik);
    gunbodySprite = spriteOf(spriteRendererGunBody);
    muzzleSprite = spriteOf(spriteRendererMuzzle);

    // The effects follow the bonuses themselves, so with two overlapping pickups the effect stays
    // on until the last one has been reversed.
    setActive(puMSplayerEff, AddpuMoveSpeed != 0);
    if (FindNear* g = my_findNearChild_script.get()) setActive(puFireSpeedEff, g->PowerUpFireSpeed != 0.0f);

    // Floors and caps whatever pickups, guns or parts have written since the last frame. The red
    // gun's damage of 1, for example, becomes 2 here when no damage power-up was collected.
    if (weaponDamage <= 2) weaponDamage = 2;
    if (realSpeed <= 4.0f) realSpeed = 4.0f;
    else if (realSpeed >= 20.0f) realSpeed = 20.0f;

    // Only the first touch steers.
    if (platform::input::touchCount() == 0 || playerCan <= 0 || paused) return;
    oneTouch = platform::input::touch(0);
    // Touches arrive in screen coordinates; the ring and the knob live in the world, so only x and
    // y of the converted point are kept.
    const glm::vec3 world = platform::view::screenToWorld(oneTouch.position);
    touchPosition = {world.x, world.y};

    switch (oneTouch.phase) {
        // Ring and knob start on the same point, which makes the stick neutral until the finger
        // moves.
        case platform::TouchPhase::Began:
            setActive(circle, true);
            setActive(dot, true);
            if (circle) circle->setPosition({touchPosition, 0.0f});
            if (dot) dot->setPosition({touchPosition, 0.0f});
            break;
        case platform::TouchPhase::Moved:
        // A resting finger keeps steering, since velocity, ring and knob are worked out again on
        // each frame.
        case platform::TouchPhase::Stationary:
            Move();
            break;
        case platform::TouchPhase::Ended:
            setActive(circle, false);
            setActive(dot, false);
            if (anim) anim->setBool("Walking", false);
            // The velocity was set directly by Move, so it is cleared here to stop the player when
            // the finger lifts.
            if (rb) rb->setVelocity({0.0f, 0.0f});
            break;
        case platform::TouchPhase::Cancelled:
            break;
    }
}

// Turns the current touch into stick positions, facing and velocity. onFrame calls it after
// filling touchPosition; both stick entities must exist or nothing happens.
void MovePlayer::Move() {
    Entity* knob = dot.get();
    Entity* ring = circle.get();
    if (!knob || !ring) return;

    knob->setPosition({touchPosition, 0.0f});
    // A square limit, each axis apart.
    const glm::vec3 c = ring->position();
    glm::vec3 d = knob->position();
    // With the ring at x 0 and the finger at 5, the knob stops at 2 and the ring is pulled to 1.
    // On the next frame the limit counts from 1, so the knob reaches 3 and the ring 2: the stick
    // catches up step by step.
    d = {std::clamp(d.x, c.x - kKnobRange, c.x + kKnobRange), std::clamp(d.y, c.y - kKnobRange, c.y + kKnobRange),
         0.0f};
    knob->setPosition(d);
    // The ring follows the knob, so the stick never needs a long way back.
    const glm::vec3 r{std::clamp(c.x, d.x - kRingLag, d.x + kRingLag), std::clamp(c.y, d.y - kRingLag, d.y + kRingLag),
                      0.0f};
    // From here on the new ring position r counts, not the old c; facing and direction are both
    // measured from r.
    ring->setPosition(r);

    // While the gun aims, it decides the facing; otherwise the stick does.
    FindNear* gun = my_findNear_script.get();
    const bool canShoot = gun && gun->canShoot;
    // A knob exactly above or below the ring passes neither test, so vertical movement keeps the
    // last facing.
    if (d.x < r.x && faceRight && !canShoot) {
        faceRight = false;
        turn();
        if (dustEff2) dustEff2->play();
    }
    if (d.x > r.x && !faceRight && !canShoot) {
        faceRight = true;
        turn();
        if (dustEff) dustEff->play();
    }

    glm::vec2 direction{d.x - r.x, d.y - r.y};
    const float length = glm::length(direction);
    // Normalised so that diagonals are no faster than straight lines. With the knob exactly on the
    // ring the length is 0, and the guard avoids a division by zero; the player then stands still.
    direction = length > 0.0f ? direction / length : glm::vec2(0.0f);
    moveDirection = direction;
    // The speed does not depend on how far the knob is pushed.
    if (rb) rb->setVelocity(direction * (realSpeed * 0.5f + float(AddpuMoveSpeed)));
    // Set whenever the stick is held, even with zero direction; onFrame clears it when the touch
    // ends.
    if (anim) anim->setBool("Walking", true);
}

// Gems outlive the scene: whoever changed the count this frame (a pickup, the market), the
// store has it before the frame ends and is persisted.
void MovePlayer::onLateFrame() { storeGems(); }

void MovePlayer::storeGems() {
    // Lets callers call this freely: with 10 stored and a pickup making 11, the pickup writes 11
    // and the late-frame call then finds both equal and returns.
    if (gemCount == storedGems_) return;
    platform::settings().setInt(keys::gem, gemCount);
    storedGems_ = gemCount;
}

// ---------------------------------------------------------------- pickups, power-ups, guns

void MovePlayer::spawnAt(const platform::TemplateRef& effect, const Entity& at) {
    // An unassigned effect template is skipped, so a pickup still works without its effect.
    if (effect) platform::spawn(*effect.tmpl, at.position(), at.rotation());
}

// Breaking a prop: the prop's own behaviour still hears this overlap and plays its break.
static void disableColliders(Entity& e) {
    // An entity may carry several colliders, so all components are checked. Switching them off
    // keeps a prop that is destroyed only after a delay from being touched again while its break
    // plays.
    for (auto& c : e.components())
        if (auto* collider = dynamic_cast<platform::Collider*>(c.get())) collider->setEnabled(false);
}

// Sorts pickups, props and exits by tag. Special guns are not handled here because they need a
// hold, which onOverlapContinue measures.
void MovePlayer::onOverlapBegin(Entity& other) {
    // Each entry reads the tag afresh.
    if (other.compareTag(tags::Gem)) {
        spawnAt(gemEff, other);
        gemCount = gemCount + 1;
        storeGems();
        if (objGemAnimator) objGemAnimator->play("GemCountAnim", 0, 0.15f);
        SoundControlScript::PlaySound("pickUpGem");
        platform::destroy(other);
    }
    if (other.compareTag(tags::RandomItem)) {
        SoundControlScript::PlaySound("randomBoxOpen");
        setActive(showStatsButton, false);
        if (ItemInfoControl* offer = item_info_script.get()) offer->isActive = true;
        setActive(panel, true);
        startSequence(StopTime());
        platform::destroy(other);
    }
    if (other.compareTag(tags::TeleportMarket)) {
        // The market leads on to where this level's exit would have.
        marketTrip().nextLevel = sceneANumber;
        platform::engine().loadScene(scenes::NewMarket);
    }
    if (other.compareTag(tags::TeleportLevel)) {
        // Asked for before the scene change. If no ad is ready, ShowInterstitialAd only logs that
        // and the level loads as usual.
        if (reklamOynat) ShowInterstitialAd();
        // A build without that scene shows its notice and the level goes on.
        platform::engine().loadScene(sceneANumber);
    }
    if (other.compareTag(tags::PuMoveSpeed)) {
        SoundControlScript::PlaySound("powerUp");
        spawnAt(puMoveSpeedEff, other);
        // Pickups stack: two give 2 + 2 = 4, and each one's own invoke later takes off 2.
        AddpuMoveSpeed = AddpuMoveSpeed + kMoveSpeedBonus;
        invoke("ReverseAddpuMoveSpeed", kPowerUpTime);
        // Overwritten by each pickup, so it marks the end of the latest one; moveSpeedLeft
        // therefore counts down to the moment the last bonus ends.
        moveSpeedEnds_ = platform::gameClock() + kPowerUpTime;
        platform::destroy(other);
    }
    if (other.compareTag(tags::PuFireSpeed)) {
        SoundControlScript::PlaySound("powerUp");
        spawnAt(puFSplayerEff, other);
        setActive(puFireSpeedEff, true);
        if (FindNear* gun = my_findNearChild_script.get()) gun->PowerUpFireSpeed = gun->PowerUpFireSpeed + kFireSpeedBonus;
        invoke("ReverseAddpuFireSpeed", kPowerUpTime);
        fireSpeedEnds_ = platform::gameClock() + kPowerUpTime;
        platform::destroy(other);
    }
    if (other.compareTag(tags::PuDamageUp)) {
        SoundControlScript::PlaySound("powerUp");
        weaponDamage = weaponDamage + 1;  // until the scene ends
        // Counted apart from weaponDamage, because taking a special gun overwrites that value and
        // has to add these points again.
        ++damagePowerUps_;
        platform::destroy(other);
    }
    if (other.compareTag(tags::Bush1)) {
        disableColliders(other);
        SoundControlScript::PlaySound("blowPowerUp");
        spawnAt(leaf1Eff, other);
        platform::destroy(other);
    }
    if (other.compareTag(tags::CardBox)) {
        disableColliders(other);
        SoundControlScript::PlaySound("blowPowerUp");
        // The delay leaves the box in the scene for a quarter of a second so its break can be
        // seen.
        platform::destroy(other, 0.25f);
    }
    if (other.compareTag(tags::WoodBox)) {
        disableColliders(other);
        platform::destroy(other, 0.3f);
        SoundControlScript::PlaySound("blowPowerUp");
    }
    if (other.compareTag(tags::BeachBall)) {
        disableColliders(other);
        SoundControlScript::PlaySound("blowPowerUp");
        platform::destroy(other, 0.25f);
    }
    if (other.compareTag(tags::TutGunObj)) {
        spawnAt(rainbowEff, other);
        setActive(tutorialGun, true);
        platform::destroy(other);
    }
}

// Called again as long as the overlap lasts; each call on a special gun adds time to takeGun, and
// the gun is taken once that passes kGunHold. Leaving after 1.5 seconds resets the timer in
// onOverlapEnd, so the next try needs the full hold.
void MovePlayer::onOverlapContinue(Entity& other) {
    const int row = specialGunRow(other);
    if (row < 0) return;
    TakeGun();
    // Not reset here: a second gun overlapped before this overlap ends is taken at once.
    if (takeGun > kGunHold) takeSpecialGun(row, other);
}

void MovePlayer::takeSpecialGun(int row, Entity& pickup) {
    const SpecialGun& g = kSpecialGuns[row];
    // Compares addresses, so exactly the chosen row's visual is switched on and the visuals of the
    // other rows go off, including that of a gun taken earlier.
    for (const SpecialGun& each : kSpecialGuns) setActive(this->*each.visual, &each == &g);
    setActive(defDip, false);
    setActive(defBody, false);
    setActive(defMuzzle, false);
    // If the gun script is missing, only the player's own damage and speed change.
    if (FindNear* gun = my_findNear_script.get()) {
        gun->white = g.white;
        gun->red = g.red;
        gun->yellow = g.yellow;
        gun->blue = g.blue;
        // Cleared by hand since the table has no such column; otherwise a magenta flag set before
        // would stay on beside the new colour.
        gun->magenta = false;
        gun->cyan = g.cyan;
        gun->IsSekenBullet = g.seken;
        gun->fireDelay = g.fireDelay;
        gun->bulletForce = g.bulletForce;
        gun->distance = g.distance;
    }
    // The gun replaces the base values; the damage power-ups of this level stay on top.
    specialGun_ = row;
    // With two damage power-ups collected, the blue gun gives 4 + 2 = 6.
    weaponDamage = g.weaponDamage + damagePowerUps_;
    realSpeed = g.realSpeed;
    SoundControlScript::PlaySound("randomBoxOpen");
    spawnAt(rainbowEff, pickup);
    // Last, because the tag row and the effect position are still taken from the pickup before
    // this.
    platform::destroy(pickup);
}

// Gives the bare values of the gun in hand, without damage power-ups or later bonuses; a negative
// specialGun_ means no special gun was taken, and the default values are returned.
GunValues MovePlayer::specialGunValues() const {
    if (specialGun_ < 0) return defaultGunValues();
    const SpecialGun& g = kSpecialGuns[specialGun_];
    return {g.weaponDamage, g.fireDelay, g.distance, g.realSpeed};
}

float MovePlayer::moveSpeedLeft() const {
    if (AddpuMoveSpeed == 0) return 0.0f;
    // The clock can pass the end time before the reversal has run, so the result is held at 0 or
    // above.
    return float(std::max(0.0, moveSpeedEnds_ - platform::gameClock()));
}

float MovePlayer::fireSpeedLeft() const {
    const FindNear* gun = my_findNearChild_script.get();
    // The bonus lives on the gun, so without a gun there is no time left to report.
    if (!gun || gun->PowerUpFireSpeed <= 0.0f) return 0.0f;
    return float(std::max(0.0, fireSpeedEnds_ - platform::gameClock()));
}

GunValues MovePlayer::defaultGunValues() {
    // The order follows the fields of GunValues: damage, fire delay, distance, speed.
    return {kStartWeaponDamage, FindNear::kStartFireDelay, FindNear::kStartDistance, kStartRealSpeed};
}

void MovePlayer::onOverlapEnd(Entity& other) {
    // Leaving anything other than a special gun, such as a bush, must not reset a hold in
    // progress.
    if (specialGunRow(other) < 0) return;
    takeGun = 0.0f;
    setActive(takeGunIcon, false);
}

void MovePlayer::TakeGun() {
    setActive(takeGunIcon, true);
    takeGun = takeGun + platform::deltaTime();  // the physics step's, from the overlap hook
}

void MovePlayer::DontTakeGun() {}

// Each reversal takes off exactly what its own pickup gave.
void MovePlayer::ReverseAddpuMoveSpeed() { AddpuMoveSpeed = AddpuMoveSpeed - kMoveSpeedBonus; }

void MovePlayer::ReverseAddpuFireSpeed() {
    // Changes the same gun field the pickup raised; if the gun is gone there is nothing to take
    // back.
    if (FindNear* gun = my_findNearChild_script.get()) gun->PowerUpFireSpeed = gun->PowerUpFireSpeed - kFireSpeedBonus;
}

void MovePlayer::TutorialGunInvoke() { setActive(tutorialGun, false); }

void MovePlayer::GoTosSkin() {
    if (anim) anim->setOverride(TosSkin.get());
}

// ---------------------------------------------------------------- damage, death and restart

void MovePlayer::hurt(const Entity& other, bool withSound) {
    // Common path for new and lasting contacts. The cooldown is tested first, so contacts during
    // it cause no sound, shake or animation.
    if (!takeDamage) return;
    if (!(other.compareTag(tags::Enemy) || other.compareTag(tags::EnemyCop) || other.compareTag(tags::EnemyCopBullet) ||
          other.compareTag(tags::Trap1)))
        return;
    if (withSound) SoundControlScript::PlaySound("playerHit");
    if (cameraForShakeAnimator) cameraForShakeAnimator->play("cameraShake", 0, 0.25f);
    if (objPlayerCanAnimator) objPlayerCanAnimator->play("playerCan", 0, 0.1f);
    if (anim) anim->play("playerTakeDamage");
    // Several hurting contacts in one step cost one heart: the first clears takeDamage.
    takeDamage = false;
    // May reach 0 here; the game over panel and the time stop follow in onFrame.
    playerCan = playerCan - 1;
    // A player who stays against an enemy is hit again after each cooldown: hits at about 0, 1.5
    // and 3 seconds take playerCan from 3 to 0.
    invoke("DamageCoolDown", kDamageCoolDown);
}

void MovePlayer::onContactBegin(const platform::Contact& contact) {
    if (contact.other) hurt(*contact.other, true);
}

void MovePlayer::onContactContinue(const platform::Contact& contact) {
    // Lasting contacts hurt without the hit sound; they matter once the cooldown ends while the
    // enemy still touches the player.
    if (contact.other) hurt(*contact.other, false);
}

void MovePlayer::DamageCoolDown() { takeDamage = true; }

void MovePlayer::sesPlayCoolDown() { sesPlay = false; }

// A sequence that lets the game run for a short while before freezing it, so the animations just
// started can be seen. The counter is raised before the wait and lowered after the freeze, which
// is how onFrame knows a stop is already under way.
platform::Sequence MovePlayer::StopTime() {
    ++stopTimePending_;
    co_await platform::waitSeconds(kStopTimeDelay);
    platform::setTimeScale(0.0f);
    --stopTimePending_;
}

// In survival a restart draws a scene at random, so it may be a different one; a story level loads
// itself again. Hearts, damage and time scale are reset by the new scene's onStart.
void MovePlayer::RestartButton() {
    if (survival)
        platform::engine().loadScene(platform::random().range(scenes::kSurvivalFirst, scenes::kSurvivalEnd));
    else
        platform::engine().loadScene(platform::activeSceneIndex());
}

// ---------------------------------------------------------------- advertising

void MovePlayer::ShowRewardedVideo() {
    // Showing the video does not heal by itself: the hearts come back in onAdFinished, and only
    // with the result Finished.
    if (platform::ads::isReady(rewardedName)) {
        if (reklamButton) reklamButton->interactable = true;
        platform::ads::show(rewardedName);
    } else {
        // Until the ad service reports the video ready (onAdReady).
        if (reklamButton) reklamButton->interactable = false;
    }
}

void MovePlayer::ShowInterstitialAd() {
    // Called without a placement name, unlike the rewarded video, and with no later retry.
    if (platform::ads::isReady())
        platform::ads::show();
    else
        platform::log::info("Interstitial ad not ready at the moment! Please try again later!");
}

// A press while no video was ready disabled the heal button; the video coming ready makes it
// usable again, or a dead player could never revive in this scene.
void MovePlayer::onAdReady(std::string_view placement) {
    // Other placements becoming ready must not enable the heal button, since it shows only the
    // rewarded one.
    if (placement == rewardedName && reklamButton) reklamButton->interactable = true;
}

void MovePlayer::onAdStarted(std::string_view) {}

void MovePlayer::onAdError(std::string_view) {}

void MovePlayer::onAdFinished(std::string_view, platform::ads::AdResult result) {
    // Failed and Skipped leave playerCan alone, so a dead player stays dead and the panel stays
    // open.
    switch (result) {
        case platform::ads::AdResult::Failed:
            platform::log::warning("The ad did not finish due to an error.");
            break;
        case platform::ads::AdResult::Finished:
            // Whatever the placement: the next frame sees a living player and runs time again.
            playerCan = 3;
            break;
        case platform::ads::AdResult::Skipped:
            break;
    }
}

void MovePlayer::onDestroy() { platform::ads::removeListener(this); }

// Registers fields and methods under their names. The running state in storedGems_, specialGun_,
// damagePowerUps_, stopTimePending_ and the two end times is not listed.
AUTOGUN_BEHAVIOUR(MovePlayer) {
    AUTOGUN_FIELD(gameId);
    AUTOGUN_FIELD(rewardedName);
    AUTOGUN_FIELD(testMode);
    AUTOGUN_FIELD(reklamOynat);
    AUTOGUN_FIELD(tosOn);
    AUTOGUN_FIELD(sceneANumber);
    AUTOGUN_FIELD(circle);
    AUTOGUN_FIELD(dot);
    AUTOGUN_FIELD(rb);
    AUTOGUN_FIELD(survival);
    AUTOGUN_FIELD(tutorialFinish);
    AUTOGUN_FIELD(takeGun);
    AUTOGUN_FIELD(kalp1);
    AUTOGUN_FIELD(kalp2);
    AUTOGUN_FIELD(kalp3);
    AUTOGUN_FIELD(takeGunIcon);
    AUTOGUN_FIELD(reklamButton);
    AUTOGUN_FIELD(sesPlay);
    AUTOGUN_FIELD(weaponDamage);
    AUTOGUN_FIELD(AddpuMoveSpeed);
    AUTOGUN_FIELD(AddpuFireSpeed);
    AUTOGUN_FIELD(tutorialGun);
    AUTOGUN_FIELD(TosSkin);
    AUTOGUN_FIELD(defDip);
    AUTOGUN_FIELD(defBody);
    AUTOGUN_FIELD(defMuzzle);
    AUTOGUN_FIELD(yellowGun);
    AUTOGUN_FIELD(blueGun);
    AUTOGUN_FIELD(redGun);
    AUTOGUN_FIELD(cyanGun);
    AUTOGUN_FIELD(sniperGun);
    AUTOGUN_FIELD(sekenGun);
    AUTOGUN_FIELD(oneTouch);
    AUTOGUN_FIELD(touchPosition);
    AUTOGUN_FIELD(moveDirection);
    AUTOGUN_FIELD(faceRight);
    AUTOGUN_FIELD(atesFace);
    AUTOGUN_FIELD(anim);
    AUTOGUN_FIELD(takeDamage);
    AUTOGUN_FIELD(objGem);
    AUTOGUN_FIELD(objGemAnimator);
    AUTOGUN_FIELD(objPlayerCan);
    AUTOGUN_FIELD(objPlayerCanAnimator);
    AUTOGUN_FIELD(gameOverPanel);
    AUTOGUN_FIELD(gameOverPanelAnimator);
    AUTOGUN_FIELD(cameraForShake);
    AUTOGUN_FIELD(cameraForShakeAnimator);
    AUTOGUN_FIELD(gemEff);
    AUTOGUN_FIELD(rainbowEff);
    AUTOGUN_FIELD(dustEff);
    AUTOGUN_FIELD(dustEff2);
    AUTOGUN_FIELD(puMoveSpeedEff);
    AUTOGUN_FIELD(puFireSpeedEff);
    AUTOGUN_FIELD(puMSplayerEff);
    AUTOGUN_FIELD(puFSplayerEff);
    AUTOGUN_FIELD(dipcik);
    AUTOGUN_FIELD(gunbody);
    AUTOGUN_FIELD(muzzle);
    AUTOGUN_FIELD(spriteRendererDipcik);
    AUTOGUN_FIELD(spriteRendererGunBody);
    AUTOGUN_FIELD(spriteRendererMuzzle);
    AUTOGUN_FIELD(dipcikSprite);
    AUTOGUN_FIELD(gunbodySprite);
    AUTOGUN_FIELD(muzzleSprite);
    AUTOGUN_FIELD(leaf1Eff);
    AUTOGUN_FIELD(cardboxEff);
    AUTOGUN_FIELD(cardboxEff2);
    AUTOGUN_FIELD(realSpeed);
    AUTOGUN_FIELD(gemCountText);
    AUTOGUN_FIELD(playerCanText);
    AUTOGUN_FIELD(gemCount);
    AUTOGUN_FIELD(playerCan);
    AUTOGUN_FIELD(my_findNearChild);
    AUTOGUN_FIELD(my_findNearChild_script);
    AUTOGUN_FIELD(panel);
    AUTOGUN_FIELD(showStatsPanel);
    AUTOGUN_FIELD(showStatsButton);
    AUTOGUN_FIELD(item_info);
    AUTOGUN_FIELD(item_info_script);
    AUTOGUN_FIELD(currentTextDipcik1);
    AUTOGUN_FIELD(currentTextDipcik2);
    AUTOGUN_FIELD(currentTextGunBody1);
    AUTOGUN_FIELD(currentTextGunBody2);
    AUTOGUN_FIELD(currentTextMuzzle1);
    AUTOGUN_FIELD(currentTextMuzzle2);
    AUTOGUN_FIELD(my_findNear);
    AUTOGUN_FIELD(my_findNear_script);
    AUTOGUN_FIELD(key_escape);
    AUTOGUN_FIELD(keyEscape_script);
    // The names passed to invoke in this class are among these, so renaming such a method means
    // changing its string as well.
    AUTOGUN_METHOD(Move);
    AUTOGUN_METHOD(DamageCoolDown);
    AUTOGUN_METHOD(sesPlayCoolDown);
    AUTOGUN_METHOD(StopTime);
    AUTOGUN_METHOD(RestartButton);
    AUTOGUN_METHOD(ReverseAddpuMoveSpeed);
    AUTOGUN_METHOD(ReverseAddpuFireSpeed);
    AUTOGUN_METHOD(TutorialGunInvoke);
    AUTOGUN_METHOD(GoTosSkin);
    AUTOGUN_METHOD(TakeGun);
    AUTOGUN_METHOD(DontTakeGun);
    AUTOGUN_METHOD(ShowRewardedVideo);
    AUTOGUN_METHOD(ShowInterstitialAd);
}

}  // namespace game
