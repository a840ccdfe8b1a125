#include "game/props/WoodBoxController.h"

#include "game/common/names.h"
#include "game/props/PropDrop.h"
#include "platform/core/registration.h"

namespace game {

namespace {
constexpr float kWoodBoxBreakDelay = 0.25f;  // before the player's handling removes the prop
}

void WoodBoxController::onStart() {
    anim = entity().get<platform::Animator>();
    randomItemNumber = prop::rollDrop();
}

void WoodBoxController::onOverlapBegin(platform::Entity& other) {
    if (!other.compareTag(tags::Player)) return;
    if (anim) anim->play("WoodBoxAnim");
    invoke("InstantiateEffect", kWoodBoxBreakDelay);
}

void WoodBoxController::InstantiateEffect() {
    const platform::Entity& self = entity();
    prop::spawnHere(woodBoxEff, self);
    prop::dropStep(randomItemNumber, randomItem, randomItem2, self);
}

AUTOGUN_BEHAVIOUR(WoodBoxController) {
    AUTOGUN_FIELD(randomItem);
    AUTOGUN_FIELD(randomItem2);
    AUTOGUN_FIELD(woodBoxEff);
    AUTOGUN_FIELD(randomItemNumber);
    AUTOGUN_FIELD(anim);
    AUTOGUN_METHOD(InstantiateEffect);
}

}  // namespace game
