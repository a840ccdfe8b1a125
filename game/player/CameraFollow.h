#pragma once
// The view follower: sits exactly on the player every late frame, and records the level as
// reached ("openLevel") when a story level starts.
#include "platform/core/behaviour.h"
#include "platform/core/entity.h"
#include "platform/core/registry.h"
#include "platform/render/render.h"

namespace game {

class CameraFollow : public platform::Behaviour {
public:
    platform::TransformRef playerTransform;
    int levelLoad = 0;         // the level number entering this scene unlocks
    int controlLevelLoad = 0;  // the stored "openLevel" read at start
    platform::Ref<platform::View> m_OrthographicCamera;

    void onStart() override;
    void onLateFrame() override;
};

}  // namespace game
