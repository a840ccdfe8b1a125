#include "game/player/ViewFitsRange.h"

#include <algorithm>
#include <cmath>

#include "game/common/names.h"
#include "game/weapons/FindNear.h"
#include "platform/engine/engine.h"
#include "platform/core/registration.h"

namespace game {

void ViewFitsRange::onStart() {
    if (platform::View* v = entity().getExact<platform::View>()) v->halfHeight = baseHalfHeight;
    // The view lives in a template of its own: it finds the level's gun as the player does.
    if (!gun)
        if (platform::Entity* g = platform::find(names::Gun1)) gun = g->get<FindNear>();
}

float ViewFitsRange::neededHalfHeight(float range, glm::ivec2 screen) const {
    // On a screen taller than wide the width is the short axis.
    const float aspect = screen.y > 0 ? float(screen.x) / float(screen.y) : 1.0f;
    const float shortToHalfHeight = aspect < 1.0f ? 1.0f / aspect : 1.0f;
    return std::max(baseHalfHeight, range * margin * shortToHalfHeight);
}

void ViewFitsRange::onLateFrame() {
    platform::View* v = entity().getExact<platform::View>();
    FindNear* g = gun.get();
    if (!v || !g) return;
    const float range = std::sqrt(std::max(g->distance, 0.0f));
    const float want = neededHalfHeight(range, platform::engine().device().screenSize());
    if (want >= v->halfHeight) {
        v->halfHeight = want;  // at once: never a frame with the range off screen
        return;
    }
    v->halfHeight = std::max(want, v->halfHeight - narrowSpeed * platform::engine().time().unscaledDelta);
}

AUTOGUN_BEHAVIOUR(ViewFitsRange) {
    AUTOGUN_FIELD(gun);
    AUTOGUN_FIELD(baseHalfHeight);
    AUTOGUN_FIELD(margin);
    AUTOGUN_FIELD(narrowSpeed);
}

}  // namespace game
