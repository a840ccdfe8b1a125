#include "game/enemies/SpawnTrapEnemies.h"

#include "game/common/names.h"

namespace game {

namespace {
constexpr float kAmbushDelaySeconds = 1.9f;
}  // namespace

void SpawnTrapEnemies::onOverlapBegin(platform::Entity& other) {
    // Never disarmed: each entry schedules one more switch-on, which is harmless once the group is up.
    if (other.compareTag(tags::Player)) invoke("SpawnTrap", kAmbushDelaySeconds);
}

void SpawnTrapEnemies::SpawnTrap() {
    if (spawnTrap) spawnTrap->setActive(true);
}

AUTOGUN_BEHAVIOUR(SpawnTrapEnemies) {
    AUTOGUN_FIELD(spawnTrap);
    AUTOGUN_METHOD(SpawnTrap);
}

}  // namespace game
