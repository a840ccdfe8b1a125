/*
 * Runs the break in two steps: the player's touch starts the animation and schedules the spawn,
 * which uses the drop rolled at start.
 */
#include "game/props/BreakingProp.h"

#include "game/common/names.h"
#include "game/props/PropDrop.h"
#include "platform/animation/animation.h"

namespace game {

void BreakingProp::onStart() {
    anim = entity().get<platform::Animator>();
    randomItemNumber = prop::rollDrop();
}

void BreakingProp::onOverlapBegin(platform::Entity& other) {
    if (!other.compareTag(tags::Player)) return;
    if (anim) anim->play(how_->animState);
    invoke("InstantiateEffect", how_->delay);
}

void BreakingProp::InstantiateEffect() {
    const platform::Entity& self = entity();
    // Each entry is a derived class's field cast to the base, valid only because that class
    // supplied its own table.
    for (Effect e : how_->effects) prop::spawnHere(this->*e, self);
    prop::dropStep(randomItemNumber, randomItem, randomItem2, self);
}

}  // namespace game
