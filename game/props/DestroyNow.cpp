#include "game/props/DestroyNow.h"

#include "platform/engine/shortcuts.h"
#include "platform/core/registration.h"

namespace game {

// Asked again every frame; the earliest request wins, so the entity goes destroyTime seconds
// after its first frame.
void DestroyNow::onFrame() { platform::destroy(entity(), destroyTime); }

AUTOGUN_BEHAVIOUR(DestroyNow) { AUTOGUN_FIELD(destroyTime); }

}  // namespace game
