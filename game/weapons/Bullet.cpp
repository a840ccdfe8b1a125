#include "game/weapons/Bullet.h"

#include "game/common/names.h"
#include "platform/engine/shortcuts.h"
#include "platform/core/registration.h"

namespace game {

void spawnHitEffect(const platform::TemplateRef& effect, const platform::Entity& bullet) {
    if (!effect) return;
    if (platform::Entity* fx = platform::spawn(*effect.tmpl, bullet.position(), bullet.rotation()))
        platform::destroy(*fx, 0.3f);
}

void Bullet::onStart() {
    my_findNear = platform::find(names::Gun1);
    my_findNear_script = my_findNear ? my_findNear->get<FindNear>() : nullptr;
}

void Bullet::onContactBegin(const platform::Contact& contact) {
    // While the bouncing gun is held every player bullet ignores what it strikes, so that
    // bouncing bullets rebound from walls.
    if (my_findNear_script && my_findNear_script->IsSekenBullet) return;
    const platform::Entity& other = *contact.other;
    if (other.compareTag(tags::Enemy) || other.compareTag(tags::EnemyCop)) {
        spawnHitEffect(bulletEff, entity());  // the enemy removes the bullet
    } else if (other.compareTag(tags::Wall) || other.compareTag(tags::Bullet1) ||
               other.compareTag(tags::EnemyCopBullet)) {
        spawnHitEffect(bulletEff, entity());
        platform::destroy(entity());
    }
}

AUTOGUN_BEHAVIOUR(Bullet) {
    AUTOGUN_FIELD(bulletEff);
    AUTOGUN_FIELD(my_findNear);
    AUTOGUN_FIELD(my_findNear_script);
}

}  // namespace game
