#pragma once
// A chapter's boss: one large Enemy (its health, hits, flash and death stay the Enemy's) with a
// health bar and a cycle of attacks made of what the levels already have: a charge at the
// player, rings of bullets, and walkers called in beside it. Every attack is announced: the
// warning sign blinks, the body glows in the attack's colour and a sound plays for
// `telegraphSeconds` first. The fight starts when the player comes within `wakeRange`; when
// the boss dies, the walkers it called in go with it, so the gate opens.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/enemies/Enemy.h"
#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace game {

class Boss : public platform::Behaviour {
public:
    // The attacks, in the order the cycle takes them; one with no strength set is skipped.
    enum Attack { Charge = 0, Burst = 1, Summon = 2, kAttacks = 3 };
    // Where the fight is: asleep until the player comes near, then resting, warning, attacking.
    enum Phase { Asleep = 0, Resting = 1, Warning = 2, Attacking = 3, Dead = 4 };

    std::string title;
    float wakeRange = 8.0f;
    float restSeconds = 1.6f;
    float telegraphSeconds = 0.9f;
    float enragedRest = 0.6f;  // below half health the rests shrink by this factor

    float chargeSpeed = 0.0f;  // 0: no charge
    float chargeSeconds = 0.8f;

    platform::TemplateRef bullet;
    int burstBullets = 0;  // bullets per ring; 0: no burst
    int burstRings = 2;
    float burstForce = 4.0f;

    platform::TemplateRef minion;
    int summonCount = 0;  // walkers per call; 0: no summon
    int maxMinions = 4;

    platform::EntityRef warning;
    platform::EntityRef bar;
    platform::Ref<platform::UIRect> barFill;
    platform::Ref<platform::UIText> barTitle;

    int maxHealth = 0;
    int phase = Asleep;
    int attack = Charge;
    float phaseTime = 0.0f;
    glm::vec2 chargeDir{0.0f};
    float barWidth = 0.0f;

    void onStart() override;
    void onFrame() override;
    void onPhysicsStep() override;
    void onContactBegin(const platform::Contact& contact) override;

    // Whether an attack has a strength set (the cycle skips the others).
    bool uses(int a) const;
    int minionsAlive() const;

private:
    void enter(int p);
    void nextAttack();
    void startAttack();
    void fireRing(float turn);
    void summon();
    void die();
    void showTint();
    platform::Color tintOf(int a) const;
    void play(platform::AudioClip* clip, float volume);

    platform::Ref<Enemy> body_;
    platform::EntityRef player_;
    platform::Ref<platform::SpriteRenderer> sprite_;
    std::vector<platform::EntityRef> minions_;
    int ringsLeft_ = 0;
    float ringTimer_ = 0.0f;
    platform::AudioClip* warnClip_ = nullptr;
    platform::AudioClip* roarClip_ = nullptr;
    platform::AudioClip* downClip_ = nullptr;
};

}  // namespace game
