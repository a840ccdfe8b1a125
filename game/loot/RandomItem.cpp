/*
 * Registers a behaviour that has no fields or callable methods.
 */
#include "game/loot/RandomItem.h"
#include "platform/core/registration.h"

namespace game {

AUTOGUN_BEHAVIOUR(RandomItem) {}

}  // namespace game
