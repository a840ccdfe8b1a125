#pragma once
// The two ends of audio: SDL2_mixer (play) and the recorder (headless). Internal to audio.cpp
// and its backends.
#include <memory>

#include "platform/audio/audio.h"

namespace platform::audio {

class Backend {
public:
    virtual ~Backend() = default;
    // Starts `clip` once at `volume` (0..1) on a free voice; false when none is free or the
    // device cannot play. Never stops another sound.
    virtual bool play(AudioClip& clip, float volume) = 0;
    // Holds or resumes every sound already playing.
    virtual void setPaused(bool paused) = 0;
    virtual int voicesInUse() = 0;
    // The music channel: starts `bytes` (a whole file, kept alive by the caller while it plays)
    // looping at `volume`, replacing any track; holds or resumes it; stops it.
    virtual void playMusic(const std::string& bytes, float volume) {}
    virtual void setMusicPaused(bool paused) {}
    virtual void stopMusic() {}
};

// SDL2_mixer: opens the sound device on the first sound; without one it plays nothing.
std::unique_ptr<Backend> makeMixerBackend();
// No device: voices are busy for each clip's length in real engine time.
std::unique_ptr<Backend> makeRecorderBackend();

}  // namespace platform::audio
