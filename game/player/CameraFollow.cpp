#include "game/player/CameraFollow.h"

#include "game/common/keys.h"
#include "game/common/names.h"
#include "platform/engine/shortcuts.h"
#include "platform/base/log.h"
#include "platform/store/settings.h"
#include "platform/core/registration.h"

namespace game {

void CameraFollow::onStart() {
    playerTransform = platform::findWithTag(tags::Player);
    if (!playerTransform) platform::log::warning("CameraFollow: the scene has no active entity tagged \"Player\"");
    auto& store = platform::settings();
    controlLevelLoad = store.getInt(keys::openLevel, 0);
    // Progress only grows, and survival scenes never grant any.
    if (controlLevelLoad < levelLoad && !scenes::isSurvivalScene(platform::activeSceneName()))
        store.setInt(keys::openLevel, levelLoad);
}

// After every frame hook, so after the player has moved. No smoothing, offset or bounds.
void CameraFollow::onLateFrame() {
    if (platform::Entity* player = playerTransform.get()) entity().setPosition(player->position());
}

AUTOGUN_BEHAVIOUR(CameraFollow) {
    AUTOGUN_FIELD(playerTransform);
    AUTOGUN_FIELD(levelLoad);
    AUTOGUN_FIELD(controlLevelLoad);
    AUTOGUN_FIELD(m_OrthographicCamera);
}

}  // namespace game
