#pragma once
// A walking enemy (also the body of every police gunner): fades in, sweeps a radar ray, wanders,
// chases the player once seen, flashes white when hit, and dies adding one to the run score.
#include <glm/glm.hpp>

#include "game/player/MovePlayer.h"
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace platform {
class Animator;  // a Ref<Animator> needs no more (platform/animation/animation.h)
}  // namespace platform

namespace game {

class Enemy : public platform::Behaviour {
public:
    int gemCount = 0;
    platform::Ref<platform::UIText> gemCountText;
    bool imRobot = false;
    float speed = 0.0f;
    int health = 0;
    int bulletDamage = 0;
    bool damage = false;
    bool isUp = false;
    bool faceRight = false;
    bool doRandomWalk = true;
    bool spotPointControl = true;
    bool ifollowplayer = false;
    bool invisible = true;
    platform::TemplateRef deadEff;
    platform::TemplateRef blowEff;
    platform::TransformRef radar;
    platform::TransformRef target;
    platform::Material dmgWhite = platform::Material::white();
    platform::Ref<platform::SpriteRenderer> m_SpriteRenderer;
    platform::Material m_Material;
    platform::Ref<platform::Animator> enemyAnimator;
    platform::EntityRef my_player;
    platform::Ref<MovePlayer> my_player_script;
    float waitTime = 0.0f;
    float startWaitTime = 0.0f;
    glm::vec2 moveSpot{0.0f};
    float t = 0.0f;

    void onStart() override;
    void onFrame() override;
    void onPhysicsStep() override;
    void onContactBegin(const platform::Contact& contact) override;

    void DmgWhite();
    void ColorWhite();
    void StartAnim();
    platform::Sequence FollowPlayer();

    // Killed: its health ran out and its death was counted (its entity goes at the frame's end).
    bool killed() const { return deathCounted_; }

private:
    void die();
    bool deathCounted_ = false;
    const platform::Template* damageNumber_ = nullptr;  // the content's "DamageNumber", if any
};

}  // namespace game
