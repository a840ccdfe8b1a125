/*
 * Holds back two enemy groups and switches them on in turn as the number of tagged enemies in the
 * scene falls to `releaseAt`.
 */
#include "game/enemies/EnemyWaves.h"

#include "game/common/names.h"
#include "platform/core/scene.h"
#include "platform/engine/shortcuts.h"
#include "platform/core/registration.h"

namespace game {

void EnemyWaves::onStart() {
    released = 1;
    if (wave2) wave2->setActive(false);
    if (wave3) wave3->setActive(false);
}

void EnemyWaves::onFrame() {
    platform::Scene& scene = platform::scene();
    const int left = int(scene.countWithTag(tags::Enemy) + scene.countWithTag(tags::EnemyCop));
    if (left > releaseAt) return;
    platform::EntityRef* next = released == 1 ? &wave2 : released == 2 ? &wave3 : nullptr;
    if (!next) return;
    // Counted even when the slot is empty, so a missing `wave2` does not block `wave3`. At most
    // one wave is released per frame.
    ++released;
    if (*next) (*next)->setActive(true);
}

AUTOGUN_BEHAVIOUR(EnemyWaves) {
    AUTOGUN_FIELD(wave2);
    AUTOGUN_FIELD(wave3);
    AUTOGUN_FIELD(releaseAt);
    AUTOGUN_FIELD(released);
}

}  // namespace game
