#pragma once
// The player's bullet: shows a hit effect when it strikes something and ends on walls and on
// other bullets. Damage is dealt by the side that is struck.
#include "game/weapons/FindNear.h"
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace game {

class Bullet : public platform::Behaviour {
public:
    platform::TemplateRef bulletEff;
    platform::EntityRef my_findNear;
    platform::Ref<FindNear> my_findNear_script;

    void onStart() override;
    void onContactBegin(const platform::Contact& contact) override;
};

// Spawns `effect` where `bullet` is now, facing its way, gone 0.3 s later.
void spawnHitEffect(const platform::TemplateRef& effect, const platform::Entity& bullet);

}  // namespace game
