#pragma once
// A damage number over a hit enemy: up to two digits that rise and fade in a fraction of a
// second. Spawned by the enemy a bullet strikes; `show` sets the number.
#include "platform/core/behaviour.h"
#include "platform/core/entity.h"
#include "platform/core/registry.h"
#include "platform/render/render.h"

namespace platform {
class Template;
}

namespace game {

class DamageNumber : public platform::Behaviour {
public:
    platform::Ref<platform::SpriteRenderer> tens;
    platform::Ref<platform::SpriteRenderer> ones;
    float lifeSeconds = 0.6f;
    float rise = 0.9f;  // world units over its life
    float age = 0.0f;
    int value = 0;

    void show(int damage);
    void onFrame() override;

    // Spawns the content's "DamageNumber" template (if it has one) over `at` showing `damage`.
    static void spawnAt(const platform::Template* tmpl, glm::vec3 at, int damage);
};

}  // namespace game
