#include "game/props/BeachBallController.h"

#include "game/common/names.h"
#include "game/props/PropDrop.h"
#include "platform/core/registration.h"

namespace game {

namespace {
constexpr float kBeachBallBreakDelay = 0.25f;  // before the player's handling removes the prop
}

void BeachBallController::onStart() {
    anim = entity().get<platform::Animator>();
    randomItemNumber = prop::rollDrop();
}

void BeachBallController::onOverlapBegin(platform::Entity& other) {
    if (!other.compareTag(tags::Player)) return;
    if (anim) anim->play("beachBallAnim");
    invoke("InstantiateEffect", kBeachBallBreakDelay);
}

void BeachBallController::InstantiateEffect() {
    const platform::Entity& self = entity();
    prop::spawnHere(beachBallEff1, self);
    prop::spawnHere(beachBallEff2, self);
    prop::spawnHere(beachBallEff3, self);
    prop::spawnHere(beachBallEff4, self);
    prop::dropStep(randomItemNumber, randomItem, randomItem2, self);
}

AUTOGUN_BEHAVIOUR(BeachBallController) {
    AUTOGUN_FIELD(randomItem);
    AUTOGUN_FIELD(randomItem2);
    AUTOGUN_FIELD(beachBallEff1);
    AUTOGUN_FIELD(beachBallEff2);
    AUTOGUN_FIELD(beachBallEff3);
    AUTOGUN_FIELD(beachBallEff4);
    AUTOGUN_FIELD(randomItemNumber);
    AUTOGUN_FIELD(anim);
    AUTOGUN_METHOD(InstantiateEffect);
}

}  // namespace game
