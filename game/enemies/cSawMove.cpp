#include "game/enemies/cSawMove.h"

#include "game/common/checks.h"
#include "platform/engine/shortcuts.h"
#include "platform/physics/physics.h"
#include "platform/base/time.h"
#include "platform/core/registration.h"

namespace game {

namespace {
// One leg's step in the plane; true when the saw now stands on the marker.
bool stepToward(platform::Entity& saw, const platform::Entity& marker, float maxStep) {
    const glm::vec3 goal = marker.position();
    const glm::vec2 next = platform::physics::moveTowards(glm::vec2(saw.position()), glm::vec2(goal), maxStep);
    saw.setPosition({next.x, next.y, 0.0f});
    // All three coordinates: a marker off the plane is reached but never recognised.
    return platform::samePosition(saw.position(), goal);
}

void checkSaw(const cSawMove& saw, platform::CheckReport& report) {
    requireSet(saw.leftPoint, "leftPoint", "the saw has no end to travel to", report);
    requireSet(saw.rightPoint, "rightPoint", "the saw has no end to travel to", report);
}
}  // namespace

void cSawMove::onStart() {
    // Moved by position every frame: its body sweeps along the rail instead of jumping.
    if (auto* rb = entity().getExact<platform::Body>()) rb->setSweepMoves(true);
    onL = false;
    onR = true;
}

void cSawMove::onFrame() {
    platform::Entity& saw = entity();
    const float step = speed * platform::deltaTime();
    if (onR && !onL && leftPoint) {
        if (stepToward(saw, *leftPoint, step)) {
            onL = true;
            onR = false;  // and the turning frame already moves back
        }
    }
    if (onL && !onR && rightPoint) {
        if (stepToward(saw, *rightPoint, step)) {
            onL = false;
            onR = true;
        }
    }
}

AUTOGUN_BEHAVIOUR(cSawMove) {
    AUTOGUN_FIELD(speed);
    AUTOGUN_FIELD(leftPoint);
    AUTOGUN_FIELD(rightPoint);
    AUTOGUN_FIELD(onL);
    AUTOGUN_FIELD(onR);
    AUTOGUN_CHECK(&checkSaw);
}

}  // namespace game
