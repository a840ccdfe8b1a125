#pragma once
// The player: hearts, the floating touch joystick, facing, damage, death and restart, pickups,
// power-ups and special guns, portals, and the rewarded heal. The hub that the gun, the enemies
// and the gun-part system read and write.
#include <string>

#include <glm/glm.hpp>

#include "game/menus/KeyEscape.h"
#include "game/player/GunValues.h"
#include "game/weapons/FindNear.h"
#include "platform/ads/ads.h"
#include "platform/animation/animation.h"
#include "platform/core/behaviour.h"
#include "platform/core/entity.h"
#include "platform/core/input.h"
#include "platform/particles/particles.h"
#include "platform/physics/physics.h"
#include "platform/core/registry.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace game {

// Only a Ref to this type is held here, so the declaration is enough. Code that calls its members
// needs its full header.
class ItemInfoControl;

class MovePlayer : public platform::Behaviour, public platform::ads::Listener {
public:
    MovePlayer();

    std::string gameId;                            // advertising game identifier, from the settings
    std::string rewardedName = "rewardedHealAD";
    bool testMode = true;
    bool reklamOynat = false;                      // show an interstitial before a level portal
    bool tosOn = false;
    int sceneANumber = 0;                          // build index a level portal loads
    platform::EntityRef circle;                    // joystick ring (world space)
    platform::EntityRef dot;                       // joystick knob (world space)
    platform::Ref<platform::Body> rb;
    bool survival = false;
    bool tutorialFinish = false;
    float takeGun = 0.0f;
    platform::EntityRef kalp1;
    platform::EntityRef kalp2;
    platform::EntityRef kalp3;
    platform::EntityRef takeGunIcon;
    platform::Ref<platform::UIButton> reklamButton;
    bool sesPlay = false;
    int weaponDamage = 2;
    // This bonus is an int while the fire-speed one below is a float, so a fractional value
    // assigned here loses its fraction: 1.5 becomes 1.
    int AddpuMoveSpeed = 0;
    float AddpuFireSpeed = 0.0f;
    platform::EntityRef tutorialGun;
    platform::AnimatorOverrideRef TosSkin;
    platform::EntityRef defDip;
    platform::EntityRef defBody;
    platform::EntityRef defMuzzle;
    platform::EntityRef yellowGun;
    platform::EntityRef blueGun;
    platform::EntityRef redGun;
    platform::EntityRef cyanGun;
    platform::EntityRef sniperGun;
    platform::EntityRef sekenGun;
    // Held by value, so it keeps the last touch assigned to it and does not follow the finger
    // until it is assigned again.
    platform::Touch oneTouch;
    glm::vec2 touchPosition{0.0f};
    glm::vec2 moveDirection{0.0f};
    bool faceRight = true;
    bool atesFace = true;
    platform::Ref<platform::Animator> anim;
    bool takeDamage = true;
    // From here on, several entities sit beside a second reference to one of their components. The
    // two are independent: pointing the entity at something else leaves the component reference on
    // the old one, so change both together.
    platform::EntityRef objGem;
    platform::Ref<platform::Animator> objGemAnimator;
    platform::EntityRef objPlayerCan;
    platform::Ref<platform::Animator> objPlayerCanAnimator;
    platform::EntityRef gameOverPanel;
    platform::Ref<platform::Animator> gameOverPanelAnimator;
    platform::EntityRef cameraForShake;
    platform::Ref<platform::Animator> cameraForShakeAnimator;
    platform::TemplateRef gemEff;
    platform::TemplateRef rainbowEff;
    platform::Ref<platform::ParticleEffect> dustEff;
    platform::Ref<platform::ParticleEffect> dustEff2;
    // The types of these four cross over. The first and last are templates, from which copies are
    // spawned, while the middle two refer to entities that already exist, so the two speed effects
    // cannot be handled by the same code.
    platform::TemplateRef puMoveSpeedEff;
    platform::EntityRef puFireSpeedEff;
    platform::EntityRef puMSplayerEff;
    platform::TemplateRef puFSplayerEff;
    // The gun has three parts, each with an entity, a renderer and a sprite in the same order, and
    // two text fields further down. A change to one part usually has to be repeated for the other
    // two.
    platform::EntityRef dipcik;
    platform::EntityRef gunbody;
    platform::EntityRef muzzle;
    platform::Ref<platform::SpriteRenderer> spriteRendererDipcik;
    platform::Ref<platform::SpriteRenderer> spriteRendererGunBody;
    platform::Ref<platform::SpriteRenderer> spriteRendererMuzzle;
    platform::SpriteRef dipcikSprite;
    platform::SpriteRef gunbodySprite;
    platform::SpriteRef muzzleSprite;
    platform::TemplateRef leaf1Eff;
    platform::TemplateRef cardboxEff;
    platform::TemplateRef cardboxEff2;
    float realSpeed = 8.0f;
    platform::Ref<platform::UIText> gemCountText;
    platform::Ref<platform::UIText> playerCanText;
    int gemCount = 0;
    // Starts at 3, which matches the three kalp entities above. A larger count would have no
    // fourth entity to go with it.
    int playerCan = 3;
    platform::EntityRef my_findNearChild;
    platform::Ref<FindNear> my_findNearChild_script;
    platform::EntityRef panel;
    platform::EntityRef showStatsPanel;
    platform::EntityRef showStatsButton;
    platform::EntityRef item_info;
    platform::Ref<ItemInfoControl> item_info_script;
    platform::Ref<platform::UIText> currentTextDipcik1;
    platform::Ref<platform::UIText> currentTextDipcik2;
    platform::Ref<platform::UIText> currentTextGunBody1;
    platform::Ref<platform::UIText> currentTextGunBody2;
    platform::Ref<platform::UIText> currentTextMuzzle1;
    platform::Ref<platform::UIText> currentTextMuzzle2;
    platform::EntityRef my_findNear;
    platform::Ref<FindNear> my_findNear_script;
    platform::EntityRef key_escape;
    platform::Ref<KeyEscape> keyEscape_script;

    // Hooks.
    void onStart() override;
    void onFrame() override;
    void onLateFrame() override;
    // Contacts are heard when they begin and while they last, but not when they end, unlike
    // overlaps. State that must be cleared on leaving can therefore hang on an overlap but not on
    // a contact.
    void onContactBegin(const platform::Contact& contact) override;
    void onContactContinue(const platform::Contact& contact) override;
    void onOverlapBegin(platform::Entity& other) override;
    void onOverlapContinue(platform::Entity& other) override;
    void onOverlapEnd(platform::Entity& other) override;
    void onDestroy() override;

    // The joystick, while a touch moves or rests.
    void Move();

    // Damage, death and restart.
    void DamageCoolDown();
    void sesPlayCoolDown();
    // Returns a Sequence because its work can wait across frames, so other hooks may run and
    // change the fields before it resumes. stopTimePending_ counts the ones still waiting.
    platform::Sequence StopTime();
    void RestartButton();

    // Pickups, power-ups and gun switching.
    void ReverseAddpuMoveSpeed();
    void ReverseAddpuFireSpeed();
    void TutorialGunInvoke();
    void GoTosSkin();
    void TakeGun();
    void DontTakeGun();

    // The rewarded heal and the interstitial.
    void ShowRewardedVideo();
    void ShowInterstitialAd();
    // One listener serves both kinds of ad, so the placement tells a rewarded video from an
    // interstitial. A string_view does not own its text: copy it if it must outlive the call.
    void onAdReady(std::string_view placement) override;
    void onAdStarted(std::string_view placement) override;
    void onAdError(std::string_view message) override;
    void onAdFinished(std::string_view placement, platform::ads::AdResult result) override;

    // StopTime sequences still waiting (the dead state keeps at most one).
    int stopTimePending() const { return stopTimePending_; }

    // The values a level starts with: the default gun's, before any part.
    static constexpr int kStartWeaponDamage = 2;
    static constexpr float kStartRealSpeed = 8.0f;
    // The special gun taken in this level (the base values that gun parts add to for the rest
    // of it), if any; and the damage power-ups taken in it, which last until it ends. The
    // gun-part system's every-frame restore puts both back over the stored values.
    bool holdsSpecialGun() const { return specialGun_ >= 0; }
    GunValues specialGunValues() const;  // only while holdsSpecialGun()
    static GunValues defaultGunValues();
    int damagePowerUps() const { return damagePowerUps_; }
    // Seconds (scaled) until the last move-speed or fire-speed power-up taken runs out, 0 when
    // none is running: the HUD's timers drain by them.
    float moveSpeedLeft() const;
    float fireSpeedLeft() const;
    static constexpr float kPowerUpSeconds = 5.0f;

private:
    void hurt(const platform::Entity& other, bool withSound);
    void turn();
    void spawnAt(const platform::TemplateRef& effect, const platform::Entity& at);
    // The pickup is passed as non-const, unlike the entities given to hurt and spawnAt, so this
    // call may change it.
    void takeSpecialGun(int row, platform::Entity& pickup);
    void storeGems();

    int stopTimePending_ = 0;
    int specialGun_ = -1;  // row of the special-gun table, -1: the default gun
    int damagePowerUps_ = 0;
    double moveSpeedEnds_ = 0.0, fireSpeedEnds_ = 0.0;  // game clock
    // Kept apart from gemCount so the two can be compared: with 12 there and 10 here, two gems
    // have not reached the stored value.
    int storedGems_ = 0;  // the "gem" value last written or read
};

}  // namespace game
