/*
 * Hands a scene's track and volume to the platform audio once at start, then passes on the pause
 * state every frame; a separate content check vets the track name.
 */
#include "game/audio/MusicPlayer.h"

#include "game/common/names.h"
#include "platform/audio/audio.h"
#include "platform/base/json_text.h"
#include "platform/engine/shortcuts.h"
#include "platform/core/registration.h"

namespace game {

namespace {
// A track names a file of content/music: no path, and a file that is there (WAV or Ogg Vorbis).
void checkMusicPlayer(const MusicPlayer& m, platform::CheckReport& report) {
    if (m.track.empty()) return;  // a scene without music
    const std::string& t = m.track;
    // The explicit length of 4 brings the NUL into the set of refused characters.
    bool plain = t[0] != '.' && t.find_first_of(std::string_view("/\\:\0", 4)) == std::string::npos;
    // Without the cast, bytes of 0x80 and above, as in UTF-8 names, would be negative where char
    // is signed and be refused.
    for (char c : t) plain = plain && static_cast<unsigned char>(c) >= 0x20;
    if (!plain) {
        report.error("track", "a track is the name of a file of music/, not a path: " + platform::jsontext::brief(t));
        return;
    }
    if (!report.hasFile("music/" + t + ".ogg") && !report.hasFile("music/" + t + ".wav"))
        report.error("track", "no music file music/" + t + ".ogg or music/" + t + ".wav");
}
}  // namespace

void MusicPlayer::onStart() {
    // A pause reference that is already set stays when the canvas or its behaviour is not found.
    if (platform::Entity* canvas = platform::find(names::CanvasPause))
        if (auto* k = canvas->behaviour("KeyEscape")) pause = static_cast<KeyEscape*>(k);
    platform::audio::playMusic(track, volume);
}

// With no pause behaviour the flag is false, so the music is not held.
void MusicPlayer::onFrame() { platform::audio::holdMusic(pause && pause->gamePause); }

AUTOGUN_BEHAVIOUR(MusicPlayer) {
    AUTOGUN_FIELD(track);
    AUTOGUN_FIELD(volume);
    AUTOGUN_FIELD(pause);
    AUTOGUN_CHECK(&checkMusicPlayer);
}

}  // namespace game
