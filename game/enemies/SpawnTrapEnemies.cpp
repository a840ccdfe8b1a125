#include "game/enemies/SpawnTrapEnemies.h"

#include "game/common/checks.h"
#include "game/common/names.h"
#include "platform/core/registration.h"

namespace game {

namespace {
constexpr float kAmbushDelaySeconds = 1.9f;

void checkAmbush(const SpawnTrapEnemies& trap, platform::CheckReport& report) {
    requireSet(trap.spawnTrap, "spawnTrap", "the ambush has no hidden group to switch on", report);
}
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
    AUTOGUN_CHECK(&checkAmbush);
}

}  // namespace game
