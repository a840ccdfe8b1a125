#include "game/audio/MusicPlayer.h"

#include "game/common/names.h"
#include "platform/audio/audio.h"
#include "platform/engine/shortcuts.h"
#include "platform/core/registration.h"

namespace game {

void MusicPlayer::onStart() {
    if (platform::Entity* canvas = platform::find(names::CanvasPause))
        if (auto* k = canvas->behaviour("KeyEscape")) pause = static_cast<KeyEscape*>(k);
    platform::audio::playMusic(track, volume);
}

void MusicPlayer::onFrame() { platform::audio::holdMusic(pause && pause->gamePause); }

AUTOGUN_BEHAVIOUR(MusicPlayer) {
    AUTOGUN_FIELD(track);
    AUTOGUN_FIELD(volume);
    AUTOGUN_FIELD(pause);
}

}  // namespace game
