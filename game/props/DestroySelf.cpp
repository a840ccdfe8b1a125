/*
 * Requests a timed removal each frame, but only while the survival flag is set.
 */
#include "game/props/DestroySelf.h"

#include "game/common/names.h"
#include "platform/engine/shortcuts.h"
#include "platform/core/registration.h"

namespace game {

void DestroySelf::onStart() {
    // Only ever raises the flag, so a value already true stays true elsewhere.
    if (scenes::isSurvivalScene(platform::activeSceneName())) IsSurvival = true;
}

void DestroySelf::onFrame() {
    if (IsSurvival) platform::destroy(entity(), destroyTime);
}

AUTOGUN_BEHAVIOUR(DestroySelf) {
    AUTOGUN_FIELD(destroyTime);
    AUTOGUN_FIELD(IsSurvival);
}

}  // namespace game
