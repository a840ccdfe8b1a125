#pragma once
// A gem that just appeared cannot be touched, and so not collected, for its first second.
#include "platform/core/behaviour.h"
#include "platform/physics/physics.h"
#include "platform/core/registry.h"

namespace game {

class GemCollider : public platform::Behaviour {
public:
    platform::Ref<platform::Collider> m_Collider;

    void onStart() override;
    void ActiveGemCollider();
};

}  // namespace game
