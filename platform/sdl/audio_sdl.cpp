// The SDL2_mixer end of audio. The sound device opens on the first sound asked for; a machine
// without one (or a failing driver) runs silent after one warning.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/audio/audio_backend_internal.h"
#include "platform/base/log.h"

namespace platform::audio {

namespace {

class Mixer : public Backend {
public:
    ~Mixer() override {
        close();
        // Quitting SDL's audio joins its device-watching thread, which may be asleep for a
        // tenth of a second: paid here, on the way out, not in the frame that failed to open.
        if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool play(AudioClip& clip, float volume) override {
        if (!open()) return false;
        if (!clip.chunk) {
            if (clip.bytes.empty()) return false;  // failed to decode before
            SDL_RWops* rw = SDL_RWFromConstMem(clip.bytes.data(), int(clip.bytes.size()));
            Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
            if (!chunk) {
                log::warning("sound clip \"" + clip.name + "\" cannot be decoded: " + std::string(Mix_GetError()));
                clip.bytes.clear();  // decoded never: skip it from now on
                return false;
            }
            clip.chunk = chunk;
            decoded_.push_back(&clip);
        }
        // Pick a free voice first so that its volume is set before the first sample plays; with
        // none free the new sound is dropped rather than cutting another.
        const int channel = Mix_GroupAvailable(-1);
        if (channel < 0) return false;
        // Rounds to the nearest mixer step: with a maximum of 128, a volume of 0.7 gives 89.6 +
        // 0.5, cut to 90.
        Mix_Volume(channel, int(volume * float(MIX_MAX_VOLUME) + 0.5f));
        return Mix_PlayChannel(channel, static_cast<Mix_Chunk*>(clip.chunk), 0) >= 0;
    }

    // Covers the sound channels only; music has its own pause below.
    void setPaused(bool paused) override {
        if (!opened_) return;
        if (paused) Mix_Pause(-1);
        else Mix_Resume(-1);
    }

    // Paused channels count as in use, since Mix_Playing does not look at pausing.
    int voicesInUse() override { return opened_ ? Mix_Playing(-1) : 0; }

    void playMusic(const std::string& bytes, float volume) override {
        if (!open()) return;
        stopMusic();
        // The music is streamed from this memory while it plays, so the caller must keep `bytes`
        // alive and unchanged until stopMusic() or the next playMusic().
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
        music_ = rw ? Mix_LoadMUS_RW(rw, 1) : nullptr;
        if (!music_) {
            log::warning("music cannot be decoded: " + std::string(Mix_GetError()));
            return;
        }
        Mix_VolumeMusic(int(volume * float(MIX_MAX_VOLUME) + 0.5f));
        // The -1 loops the track until it is stopped.
        if (Mix_PlayMusic(music_, -1) != 0) log::warning("music cannot be played: " + std::string(Mix_GetError()));
    }

    void setMusicPaused(bool paused) override {
        if (!opened_ || !music_) return;
        if (paused) Mix_PauseMusic();
        else Mix_ResumeMusic();
    }

    void stopMusic() override {
        if (!opened_ || !music_) return;
        Mix_HaltMusic();
        Mix_FreeMusic(music_);
        music_ = nullptr;
    }

private:
    bool open() {
        if (opened_) return true;
        if (failed_) return false;
        if (!subsystem_) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                fail(std::string("no audio: ") + SDL_GetError());
                return false;
            }
            subsystem_ = true;
        }
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            // The subsystem stays up (see the destructor): the game plays on silent at once.
            fail(std::string("no audio device: ") + Mix_GetError());
            return false;
        }
        Mix_AllocateChannels(kVoices);
        opened_ = true;
        return true;
    }
    void fail(const std::string& why) {
        failed_ = true;
        log::warning(why + " (the game runs without sound)");
    }
    void close() {
        if (!opened_) return;
        stopMusic();
        Mix_HaltChannel(-1);
        for (AudioClip* c : decoded_) {
            Mix_FreeChunk(static_cast<Mix_Chunk*>(c->chunk));
            c->chunk = nullptr;
        }
        decoded_.clear();
        Mix_CloseAudio();
        opened_ = false;
    }

    bool opened_ = false;
    bool failed_ = false;
    bool subsystem_ = false;  // SDL's audio subsystem started by this mixer
    Mix_Music* music_ = nullptr;
    std::vector<AudioClip*> decoded_;
};

}  // namespace

std::unique_ptr<Backend> makeMixerBackend() { return std::make_unique<Mixer>(); }

}  // namespace platform::audio
