/*
 * Loads WAV clips and Ogg Vorbis music from the content folder and hands them to a backend, either
 * a mixer or, when headless, a recorder. The free functions work on the state of the current audio
 * system and do nothing, or return an empty value, when there is none. Clips are cached for the
 * engine by path, while music is one track at a time whose file bytes stay in the state. Pausing
 * silences effects and music, whereas holding affects music alone. The last part reads the audio
 * output component from json.
 */
#include "platform/audio/audio.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/content/asset_files_internal.h"
#include "platform/audio/audio_backend_internal.h"
#include "platform/content/content.h"
#include "platform/audio/audio_system.h"
#include "platform/core/locals.h"
#include "platform/base/time.h"
#include "platform/base/log.h"

namespace platform {

namespace {

// Goes through unsigned char so that bytes of 0x80 and up are not sign-extended. The caller checks
// that four bytes exist at `at`. Bytes 44 AC 00 00 give 0xAC44 = 44100.
uint32_t le32(const std::string& b, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t le16(const std::string& b, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return uint16_t(p[0] | (p[1] << 8));
}

// Whether the file is an Ogg stream that starts with a Vorbis identification header (the music's
// format). False with the reason when it is not one.
bool oggVorbis(const std::string& b, std::string& why) {
    // An Ogg page header is 27 bytes and its segment table; the first packet follows it.
    if (b.size() < 28 || b.compare(0, 4, "OggS") != 0) {
        why = "not an Ogg file";
        return false;
    }
    // Byte 26 counts the entries of the segment table, one byte each: with one entry the packet
    // starts at 28, so the file needs at least 35 bytes.
    const size_t packet = 27 + size_t(static_cast<unsigned char>(b[26]));
    if (b.size() < packet + 7 || b.compare(packet, 7, "\x01vorbis") != 0) {
        why = "an Ogg file without Vorbis audio";
        return false;
    }
    return true;
}

// The length of a RIFF/WAVE file, from its format and data chunks. False when it is not one.
bool wavSeconds(const std::string& b, float& seconds, std::string& why) {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
        why = "not a RIFF/WAVE file";
        return false;
    }
    uint32_t byteRate = 0;
    bool haveFmt = false;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const uint32_t size = le32(b, at + 4);
        const size_t body = at + 8;
        if (b.compare(at, 4, "fmt ") == 0) {
            if (size < 16 || body + 16 > b.size()) break;
            const uint16_t channels = le16(b, body + 2);
            const uint32_t rate = le32(b, body + 4);
            byteRate = le32(b, body + 8);
            if (channels == 0 || rate == 0 || byteRate == 0) {
                why = "its format chunk has no channels, rate or byte rate";
                return false;
            }
            haveFmt = true;
        } else if (b.compare(at, 4, "data") == 0) {
            if (!haveFmt) {
                why = "its data comes before its format";
                return false;
            }
            // A data chunk that claims more than the file holds counts only the bytes present.
            // With a byte rate of 88200, 176400 bytes last 2 seconds.
            const size_t available = std::min<size_t>(size, b.size() - body);
            seconds = float(double(available) / double(byteRate));
            return true;
        }
        // Chunks are padded to an even size.
        const size_t next = body + size + (size & 1u);
        // Where size_t is 32 bits a huge chunk size can wrap around; stopping unless the position
        // advances keeps the loop finite.
        if (next <= at) break;
        at = next;
    }
    why = "it has no format and data chunks";
    return false;
}

// Each engine keeps the clips it loaded, by path, as long as it lives: its sound player
// decodes them for its own mixer.
struct ClipCache {
    std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> byPath;
};
std::map<std::string, std::unique_ptr<AudioClip>, std::less<>>& clips() { return engineLocal<ClipCache>().byPath; }

}  // namespace

struct audio::Audio::State {
    // Declared first, so it would be destroyed last by default; the destructor of Audio resets it
    // explicitly, before the music bytes go.
    std::unique_ptr<audio::Backend> backend;
    bool recording = false;
    bool paused = false;
    std::vector<audio::Played> recorded;
    std::string music;         // the track asked for
    std::string musicBytes;    // its file, alive while it plays
    // Independent of `paused` and kept across track changes: music runs only while both are false.
    bool musicHeld = false;
    std::vector<std::string> musicMissing;  // reported once each
    const Time* time = nullptr;
};

audio::Audio::Audio(bool headless, const Time& time) : state_(std::make_unique<State>()) {
    state_->time = &time;
    state_->recording = headless;
    state_->backend = headless ? audio::makeRecorderBackend() : audio::makeMixerBackend();
    state_->recorded.reserve(256);
}

audio::Audio::~Audio() { state_->backend.reset(); }

namespace {

using State = audio::Audio::State;

// Null when no audio system is current, so callers test the result before using it.
State* currentState() {
    audio::Audio* const a = audio::current();
    return a ? &a->state() : nullptr;
}

}  // namespace

namespace audio {

// The key is the full path, so the same name in two content folders gives two clips. The result is
// owned by the cache, and a name that is not plain returns null without a warning.
AudioClip* loadClip(std::string_view name, const std::string& contentDirIn) {
    const std::string dir = assets::contentDir(contentDirIn);
    if (!assets::plainName(name)) return nullptr;
    const std::string path = files::join(dir, "sounds/" + std::string(name) + ".wav");
    auto& cache = clips();
    if (auto it = cache.find(path); it != cache.end()) return it->second.get();
    std::unique_ptr<AudioClip> clip;
    std::string bytes, why;
    float seconds = 0.0f;
    if (!files::exists(path) || !files::read(path, bytes)) {
        log::warning("sound clip \"" + std::string(name) + "\" not found (expected sounds/" + std::string(name) + ".wav)");
    } else if (!wavSeconds(bytes, seconds, why)) {
        log::warning("sound clip sounds/" + std::string(name) + ".wav cannot be used: " + why);
    } else {
        clip = std::make_unique<AudioClip>();
        clip->name = std::string(name);
        clip->path = path;
        clip->seconds = seconds;
        clip->bytes = std::move(bytes);
    }
    // A missing clip is remembered too, so that it is reported once.
    AudioClip* raw = clip.get();
    // `raw` was taken before this move, which leaves `clip` empty.
    cache.emplace(path, std::move(clip));
    return raw;
}

// When recording, every request is noted, even with a null clip, a muted output or while paused;
// `heard` then stays false.
void playOneShot(AudioOutput& output, const AudioClip* clip, float volumeScale) {
    State* const st = currentState();
    if (!st) return;
    // An output at 0.8 with a scale of 1.5 gives 1.2, which is clamped to 1. The record keeps both
    // the raw scale and this result.
    const float volume = std::clamp(output.volume * volumeScale, 0.0f, 1.0f);
    bool heard = false;
    if (clip && !output.mute && !st->paused && st->backend)
        heard = st->backend->play(*const_cast<AudioClip*>(clip), volume);
    if (st->recording) {
        Played p;
        p.clip = clip ? std::string_view(clip->name) : std::string_view();
        p.volumeScale = volumeScale;
        p.volume = volume;
        p.heard = heard;
        p.frame = st->time->frame;
        st->recorded.push_back(p);
    }
}

namespace {
void applyMusicPause();
}

void setPaused(bool on) {
    State* const st = currentState();
    if (!st || st->paused == on) return;
    st->paused = on;
    if (st->backend) st->backend->setPaused(on);
    applyMusicPause();
}

bool paused() {
    State* const st = currentState();
    return st && st->paused;
}

namespace {
// Combines both flags, so lifting the pause leaves held music paused. It does not test the state
// for null: its callers already have.
void applyMusicPause() {
    State* const st = currentState();
    if (st->backend && !st->music.empty()) st->backend->setMusicPaused(st->paused || st->musicHeld);
}
}  // namespace

// Asking for the track already playing changes nothing, not even its volume. Any other name stops
// the current track first, so a file that cannot be used leaves silence.
void playMusic(std::string_view name, float volume) {
    State* const st = currentState();
    if (!st || name == st->music) return;
    stopMusic();
    if (!assets::plainName(name)) return;
    const std::string path = files::join(assets::contentDir(""), "music/" + std::string(name) + ".ogg");
    std::string bytes, why;
    if (!files::exists(path) || !files::read(path, bytes) || !oggVorbis(bytes, why)) {
        // Only the warning is limited to once per path; the file is tried again on each request.
        if (std::find(st->musicMissing.begin(), st->musicMissing.end(), path) == st->musicMissing.end()) {
            st->musicMissing.push_back(path);
            log::warning("music \"" + std::string(name) + "\" cannot be played (expected music/" + std::string(name) +
                         ".ogg)" + (why.empty() ? "" : ": " + why));
        }
        return;
    }
    st->music = std::string(name);
    st->musicBytes = std::move(bytes);
    // Passes the state's copy, not the local string, because the bytes must outlive this call.
    if (st->backend) st->backend->playMusic(st->musicBytes, std::clamp(volume, 0.0f, 1.0f));
    // A track started while paused or held is paused at once.
    applyMusicPause();
}

void stopMusic() {
    State* const st = currentState();
    if (!st || st->music.empty()) return;
    // The backend stops before the bytes it plays from are cleared.
    if (st->backend) st->backend->stopMusic();
    st->music.clear();
    st->musicBytes.clear();
}

void holdMusic(bool held) {
    State* const st = currentState();
    if (!st || st->musicHeld == held) return;
    st->musicHeld = held;
    applyMusicPause();
}

// The reference follows the state, so its text changes with the next track. A track that failed to
// load reads as empty.
const std::string& music() {
    State* const st = currentState();
    static const std::string none;
    return st ? st->music : none;
}

// Judged from the state alone, without asking the backend.
bool musicAudible() {
    State* const st = currentState();
    return st && !st->music.empty() && !st->paused && !st->musicHeld;
}

int voicesInUse() {
    State* const st = currentState();
    return st && st->backend ? st->backend->voicesInUse() : 0;
}

// This is the live list: a later one-shot may reallocate it and clearing empties it, so references
// to its elements should not be kept.
const std::vector<Played>& recorded() {
    State* const st = currentState();
    static const std::vector<Played> none;
    return st ? st->recorded : none;
}

void clearRecorded() {
    State* const st = currentState();
    if (st) st->recorded.clear();
}

}  // namespace audio

namespace {

// A second output on the entity is reported and the first stays as it was. A bad value is reported
// too, and the component keeps its default for that field.
void loadAudioOutput(Entity& e, const json& spec, BuildContext& ctx) {
    ctx.checkKeys(spec, {"volume", "mute"});
    if (e.getExact<AudioOutput>()) {
        ctx.error("an entity has at most one audio output");
        return;
    }
    auto& out = e.add<AudioOutput>();
    if (spec.contains("volume")) {
        const json& v = spec["volume"];
        // The type is tested before the value is read as a float. Both ends are accepted: 1.0
        // passes, 1.5 is an error and is not clamped.
        if (v.is_number() && v.get<float>() >= 0.0f && v.get<float>() <= 1.0f) out.volume = v.get<float>();
        else ctx.error("\"volume\" must be a number in 0..1");
    }
    if (spec.contains("mute")) {
        if (spec["mute"].is_boolean()) out.mute = spec["mute"].get<bool>();
        else ctx.error("\"mute\" must be a bool");
    }
}

}  // namespace

AUTOGUN_COMPONENT_KIND("audioOutput", loadAudioOutput);

}  // namespace platform
