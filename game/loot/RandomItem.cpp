#include "game/loot/RandomItem.h"

namespace game {

AUTOGUN_BEHAVIOUR(RandomItem) {}

}  // namespace game
