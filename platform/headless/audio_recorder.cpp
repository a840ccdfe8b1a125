// The headless end of audio: no device. Each voice is busy for its clip's length in the
// engine's real time, so that a run with the same input hears (and drops) the same sounds.
#include <algorithm>
#include <vector>

#include "platform/audio/audio_backend_internal.h"
#include "platform/engine/engine.h"

namespace platform::audio {

namespace {

class Recorder : public Backend {
public:
    Recorder() { endsAt_.reserve(kVoices); }
    bool play(AudioClip& clip, float) override {
        const double now = clock();
        release(now);
        if (endsAt_.size() >= size_t(kVoices)) return false;
        endsAt_.push_back(now + double(clip.seconds));
        return true;
    }
    void setPaused(bool paused) override {
        // Held voices keep their place: push their ends out by the time spent paused.
        const double now = clock();
        if (paused) {
            pausedAt_ = now;
        } else if (pausedAt_ >= 0.0) {
            for (double& e : endsAt_) e += now - pausedAt_;
            pausedAt_ = -1.0;
        }
    }
    int voicesInUse() override {
        release(clock());
        return int(endsAt_.size());
    }

private:
    static double clock() { return Engine::exists() ? Engine::get().time().realTime : 0.0; }
    void release(double now) {
        if (pausedAt_ >= 0.0) return;
        endsAt_.erase(std::remove_if(endsAt_.begin(), endsAt_.end(), [now](double e) { return e <= now; }), endsAt_.end());
    }
    std::vector<double> endsAt_;
    double pausedAt_ = -1.0;
};

}  // namespace

std::unique_ptr<Backend> makeRecorderBackend() { return std::make_unique<Recorder>(); }

}  // namespace platform::audio
