/*
 * Shows a label while its hint applies and hides it for good once one of the enabled finish
 * conditions sets the done flag.
 */
#include "game/player/TutorialHint.h"

#include "platform/core/registration.h"
#include "platform/base/time.h"

namespace game {

void TutorialHint::onStart() {
    // Remembers that a watch entity existed at start; without this, a hint with none set would
    // count as finished on its first frame.
    watching_ = bool(watch);
    if (player) origin_ = player->position();
    if (label) label->setActive(false);
}

void TutorialHint::onFrame() {
    if (!done && player) {
        const glm::vec3 p = player->position();
        if (watching_ && (!watch || !watch->activeInHierarchy())) done = true;
        // Straight-line distance from the start in x and y, not path length: with moveToFinish 4,
        // three units out and back leaves 0, while an offset of (3, 3) gives about 4.24 and
        // finishes.
        if (moveToFinish > 0.0f && glm::distance(glm::vec2(p), glm::vec2(origin_)) >= moveToFinish) done = true;
        if (showSeconds > 0.0f && shownFor >= showSeconds) done = true;
    }
    bool show = !done && player;
    if (show && radius > 0.0f) show = glm::distance(glm::vec2(player->position()), glm::vec2(entity().position())) <= radius;
    if (show) shownFor += platform::deltaTime();
    if (label && label->activeSelf() != show) label->setActive(show);
}

AUTOGUN_BEHAVIOUR(TutorialHint) {
    AUTOGUN_FIELD(player);
    AUTOGUN_FIELD(label);
    AUTOGUN_FIELD(radius);
    AUTOGUN_FIELD(watch);
    AUTOGUN_FIELD(moveToFinish);
    AUTOGUN_FIELD(showSeconds);
    AUTOGUN_FIELD(done);
    AUTOGUN_FIELD(shownFor);
}

}  // namespace game
