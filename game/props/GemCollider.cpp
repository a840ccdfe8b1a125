/*
 * Disables the collider at start and schedules its return one second later.
 */
#include "game/props/GemCollider.h"
#include "platform/core/registration.h"

namespace game {

namespace {
constexpr float kUntouchable = 1.0f;
}

void GemCollider::onStart() {
    m_Collider = entity().get<platform::Collider>();
    // The reference may be empty when the entity has no collider, so both steps check it.
    if (m_Collider) m_Collider->setEnabled(false);
    invoke("ActiveGemCollider", kUntouchable);
}

void GemCollider::ActiveGemCollider() {
    if (m_Collider) m_Collider->setEnabled(true);
}

AUTOGUN_BEHAVIOUR(GemCollider) {
    AUTOGUN_FIELD(m_Collider);
    AUTOGUN_METHOD(ActiveGemCollider);
}

}  // namespace game
