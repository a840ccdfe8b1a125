#include "game/props/DroppedPickup.h"

#include <algorithm>

#include "platform/core/scene.h"
#include "platform/engine/shortcuts.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/core/registration.h"

namespace game {

namespace {
void setAlpha(platform::Entity& e, float alpha) {
    if (auto* r = e.get<platform::SpriteRenderer>()) r->color.a = alpha;
    for (platform::Entity* child : e.children()) setAlpha(*child, alpha);
}
}  // namespace

void DroppedPickup::leaveFor(platform::Entity& pickup, const platform::Template& kind) {
    pickup.add<DroppedPickup>().kind_ = &kind;
    // Creation order is age: the first still standing of this kind is the oldest.
    auto standingOfKind = [&](const DroppedPickup& d) {
        return d.kind_ == &kind && !d.fading() && !d.entity().destroying();
    };
    int standing = 0;
    for (DroppedPickup* d : platform::scene().all<DroppedPickup>()) standing += standingOfKind(*d);
    for (DroppedPickup* d : platform::scene().all<DroppedPickup>()) {
        if (standing <= kKeptPerKind) break;
        if (!standingOfKind(*d)) continue;
        d->fadeOut();
        --standing;
    }
}

void DroppedPickup::fadeOut() {
    fadeElapsed = 0.0f;
    // Going, it can no longer be taken: a gun half stood on is not handed over as it vanishes.
    if (auto* c = entity().get<platform::Collider>()) c->setEnabled(false);
    platform::destroy(entity(), kFadeSeconds);
    startSequence(fade());
}

platform::Sequence DroppedPickup::fade() {
    constexpr float kStep = 1.0f / 60.0f;
    while (fadeElapsed < kFadeSeconds) {
        co_await platform::waitSeconds(kStep);
        fadeElapsed += kStep;
        setAlpha(entity(), std::clamp(1.0f - fadeElapsed / kFadeSeconds, 0.0f, 1.0f));
    }
}

AUTOGUN_BEHAVIOUR(DroppedPickup) { AUTOGUN_FIELD(fadeElapsed); }

}  // namespace game
