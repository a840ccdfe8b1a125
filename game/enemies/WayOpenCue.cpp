#include "game/enemies/WayOpenCue.h"

#include <cmath>

#include "game/audio/SoundControlScript.h"
#include "platform/core/registration.h"
#include "platform/base/time.h"

namespace game {

namespace {
constexpr float kArrowDistance = 1.3f;  // from the player's centre, clear of the gun
}

void WayOpenCue::onStart() {
    wasClosed = false;
    shownFor = 0.0f;
    if (arrow) arrow->setActive(false);
}

// Late, so that the door gate has decided this frame and the player has moved.
void WayOpenCue::onLateFrame() {
    const bool closed = door && door->activeSelf();
    if (wasClosed && !closed) {
        SoundControlScript::PlaySound("powerUp");
        shownFor = 0.0f;
        if (arrow) arrow->setActive(true);
    }
    // Closed again (an ambush): the arrow would point at a shut door.
    if (closed && arrow) arrow->setActive(false);
    wasClosed = closed;

    if (!arrow || !arrow->activeSelf()) return;
    shownFor += platform::deltaTime();
    if (shownFor >= showSeconds || !exit || !player) {
        arrow->setActive(false);
        return;
    }
    const glm::vec3 from = player->position(), to = exit->position();
    glm::vec2 d(to.x - from.x, to.y - from.y);
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    if (len < 1e-3f) return;
    d /= len;
    arrow->setPosition(glm::vec3(from.x + d.x * kArrowDistance, from.y + d.y * kArrowDistance, from.z));
    arrow->setEulerAngles(glm::vec3(0.0f, 0.0f, std::atan2(d.y, d.x) * 57.29578f));
}

AUTOGUN_BEHAVIOUR(WayOpenCue) {
    AUTOGUN_FIELD(door);
    AUTOGUN_FIELD(exit);
    AUTOGUN_FIELD(arrow);
    AUTOGUN_FIELD(player);
    AUTOGUN_FIELD(showSeconds);
    AUTOGUN_FIELD(wasClosed);
    AUTOGUN_FIELD(shownFor);
}

}  // namespace game
