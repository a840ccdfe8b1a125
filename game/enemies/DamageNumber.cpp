/*
 * Shows a hit's damage as one or two digit sprites that climb, fade and then destroy their own
 * entity. `spawnAt` places a copy of the template and calls `show`, which picks the sprites and
 * restarts the age; from then on `onFrame` drives the height, the opacity and the end of life.
 */
#include "game/enemies/DamageNumber.h"

#include <algorithm>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "platform/base/time.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"

namespace game {

namespace {
constexpr float kStartAbove = 0.7f;  // over the enemy's head
constexpr float kDigitGap = 0.2f;    // half the distance between two digits' centres

platform::SpriteRef digit(int d) {
    static const char* const kNames[] = {"digit_0", "digit_1", "digit_2", "digit_3", "digit_4",
                                         "digit_5", "digit_6", "digit_7", "digit_8", "digit_9"};
    return platform::SpriteRef{platform::sprites::find(kNames[d])};
}
}  // namespace

void DamageNumber::show(int damage) {
    // Two digits are all there is room for, and the clamp keeps both indices into the name table
    // within 0 to 9: 250 shows as 99, a negative damage as 0.
    value = std::clamp(damage, 0, 99);
    age = 0.0f;
    platform::SpriteRenderer* t = tens.get();
    platform::SpriteRenderer* o = ones.get();
    if (o) o->sprite = digit(value % 10);
    if (t) {
        t->enabled = value >= 10;
        if (value >= 10) t->sprite = digit(value / 10);
    }
    // One digit sits in the middle, two either side of it.
    if (platform::Entity* e = o ? &o->entity() : nullptr) e->setLocalPosition({value >= 10 ? kDigitGap : 0.0f, 0, 0});
    if (platform::Entity* e = t ? &t->entity() : nullptr) e->setLocalPosition({-kDigitGap, 0, 0});
}

void DamageNumber::onFrame() {
    const float dt = platform::deltaTime();
    age += dt;
    glm::vec3 p = entity().position();
    // Each frame adds its share of the climb, so the total is about `rise` whatever the frame
    // rate; `lifeSeconds` must not be zero.
    p.y += rise / lifeSeconds * dt;
    entity().setPosition(p);
    // The factor 1.5 holds the number opaque for the first third of its life. With a life of 0.6,
    // age 0.2 still gives 1, age 0.4 gives 0.5 and age 0.6 gives 0.
    const float alpha = std::clamp(1.5f * (1.0f - age / lifeSeconds), 0.0f, 1.0f);
    for (platform::SpriteRenderer* r : {tens.get(), ones.get()})
        if (r) r->color = platform::Color(1.0f, 1.0f, 1.0f, alpha);
    if (age >= lifeSeconds) platform::destroy(entity());
}

void DamageNumber::spawnAt(const platform::Template* tmpl, glm::vec3 at, int damage) {
    if (!tmpl) return;
    at.y += kStartAbove;
    platform::Entity* e = platform::spawn(*tmpl, at, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (DamageNumber* n = e ? e->get<DamageNumber>() : nullptr) n->show(damage);
}

AUTOGUN_BEHAVIOUR(DamageNumber) {
    AUTOGUN_FIELD(tens);
    AUTOGUN_FIELD(ones);
    AUTOGUN_FIELD(lifeSeconds);
    AUTOGUN_FIELD(rise);
    AUTOGUN_FIELD(age);
    AUTOGUN_FIELD(value);
}

}  // namespace game
