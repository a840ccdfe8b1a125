#pragma once
// Audio: sound clips loaded by resource name, audio outputs, one-shot playback with a volume
// scale, and a global pause.
//
//   audio::loadClip("shot")                  a clip of the content, loaded once
//   e.add<AudioOutput>()                     where one-shots play from ("audioOutput")
//   audio::playOneShot(output, clip, scale)  plays a clip once (dropped when every voice is busy)
//   audio::setPaused(true), paused()         the sound switch: nothing is heard
//   audio::playMusic("menu"), stopMusic()    background music, one looping track
//   audio::holdMusic(true)                   holds the music where it is (the game's pause)
//   audio::music(), musicAudible()           the track asked for, and whether it is heard
//   audio::voicesInUse()                     voices busy right now
//   audio::recorded(), clearRecorded()       every play asked for (headless runs)
//
// Clips are content/sounds/<name>.wav, loaded once and kept as long as the engine that loaded
// them. One-shots mix on at least kVoices voices; a one-shot never stops another sound: when
// every voice is busy the new sound is dropped. While paused (the main menu's sound switch), sounds already playing hold
// and sounds asked for are not heard, now or later. The pause lasts across scene loads.
//
// Backends: SDL2_mixer in play (the sound device is opened on the first sound; without one the
// game runs silent), and a recorder in headless runs that keeps every asked play for tests and
// `autogun sim`.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/entity.h"

namespace platform {

struct AudioClip {
    std::string name;
    std::string path;
    float seconds = 0.0f;   // length, read from the file
    std::string bytes;      // the file, decoded by the backend on first play
    void* chunk = nullptr;  // the backend's decoded sound (null until played)
};

// Where one-shots play from. `volume` is a factor on every sound played through it.
//   {"type": "audioOutput", "volume": 0.8}
class AudioOutput : public Component {
public:
    static constexpr const char* kLabel = "audio output";
    float volume = 1.0f;
    bool mute = false;
    std::unique_ptr<Component> clone() const override { return std::make_unique<AudioOutput>(*this); }
    bool resetFrom(const Component& proto) override {
        volume = static_cast<const AudioOutput&>(proto).volume;
        mute = static_cast<const AudioOutput&>(proto).mute;
        return true;
    }
};

namespace audio {

constexpr int kVoices = 32;

// The clip content/sounds/<name>.wav of the engine's content folder (`contentDir` when given),
// loaded on first use; null when the file is missing or not a WAV file (logged once).
AudioClip* loadClip(std::string_view name, const std::string& contentDir = "");

// Plays `clip` once on `output` at output.volume × volumeScale (clamped to 0..1). A null clip,
// a muted output, the global pause or a full set of voices play nothing.
void playOneShot(AudioOutput& output, const AudioClip* clip, float volumeScale = 1.0f);

void setPaused(bool paused);
bool paused();

// Background music: one track at a time, content/music/<name>.ogg (Ogg Vorbis) looped on the mixer's music
// channel. Asking for the track that is already playing changes nothing, so it plays on across
// scene loads. It is silent while the global pause is on (the sound switch, as every sound) and
// held, to resume where it stopped, while holdMusic(true) (the game's pause). A missing or
// unreadable file is logged once and plays nothing.
void playMusic(std::string_view name, float volume = 0.5f);
void stopMusic();
void holdMusic(bool held);
// The track asked for ("" for none) and whether it can be heard right now.
const std::string& music();
bool musicAudible();

// Voices busy right now (headless: by clip length in real time).
int voicesInUse();

// Every play asked for since the last clearRecorded() (headless backend only).
struct Played {
    std::string_view clip;  // the clip's name ("" for a null clip); clips live as long as their engine
    float volumeScale = 1.0f;
    float volume = 1.0f;    // what it plays at: output volume × scale, clamped
    bool heard = false;     // false when paused, muted, voiceless or without a clip
    long frame = 0;         // the engine frame it was asked in
};
const std::vector<Played>& recorded();
void clearRecorded();

}  // namespace audio
}  // namespace platform
