#include "game/weapons/EnemyBullet.h"

#include "game/common/names.h"
#include "game/weapons/Bullet.h"
#include "platform/engine/shortcuts.h"
#include "platform/core/registration.h"

namespace game {

void EnemyBullet::onContactBegin(const platform::Contact& contact) {
    // A bouncing bullet ("sekenBullet") is left alone, and it ignores this bullet in turn.
    const platform::Entity& other = *contact.other;
    if (other.compareTag(tags::Wall) || other.compareTag(tags::Player) || other.compareTag(tags::Bullet1)) {
        spawnHitEffect(enemyBulletEff, entity());
        platform::destroy(entity());
    }
}

AUTOGUN_BEHAVIOUR(EnemyBullet) { AUTOGUN_FIELD(enemyBulletEff); }

}  // namespace game
