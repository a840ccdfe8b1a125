#include "game/props/CardBoxController.h"

#include "game/common/names.h"
#include "game/props/PropDrop.h"
#include "platform/core/registration.h"

namespace game {

namespace {
constexpr float kCardBoxBreakDelay = 0.19f;  // before the player's handling removes the prop
}

void CardBoxController::onStart() {
    anim = entity().get<platform::Animator>();
    randomItemNumber = prop::rollDrop();
}

void CardBoxController::onOverlapBegin(platform::Entity& other) {
    if (!other.compareTag(tags::Player)) return;
    if (anim) anim->play("cardBoxAnim");
    invoke("InstantiateEffect", kCardBoxBreakDelay);
}

void CardBoxController::InstantiateEffect() {
    const platform::Entity& self = entity();
    prop::spawnHere(cardboxEff, self);
    prop::spawnHere(cardboxEff2, self);
    prop::dropStep(randomItemNumber, randomItem, randomItem2, self);
}

AUTOGUN_BEHAVIOUR(CardBoxController) {
    AUTOGUN_FIELD(randomItem);
    AUTOGUN_FIELD(randomItem2);
    AUTOGUN_FIELD(cardboxEff);
    AUTOGUN_FIELD(cardboxEff2);
    AUTOGUN_FIELD(randomItemNumber);
    AUTOGUN_FIELD(anim);
    AUTOGUN_METHOD(InstantiateEffect);
}

}  // namespace game
