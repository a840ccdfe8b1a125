// Presentation on the hot path, headless: animators and particle effects advance every frame,
// and a one-shot sound plays on every shot and hit.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/particles/particles.h"
#include "platform/render/render.h"

namespace {

// Writes the small content folder the benchmarks here share: two sprites, one animator controller
// and one sound. The folder name is fixed, so each call overwrites the same files. It has to run
// before the Engine is made, as its path goes into the config.
std::string benchContent() {
    const auto dir = std::filesystem::temp_directory_path() / "autogun-bench-presentation";
    std::filesystem::create_directories(dir / "animations");
    std::filesystem::create_directories(dir / "sprites");
    std::filesystem::create_directories(dir / "sounds");
    std::ofstream(dir / "build.json") << R"({"scenes": []})";
    for (const char* s : {"a", "b"})
        std::ofstream(dir / "sprites" / (std::string(s) + ".svg")) << R"(<svg width="16" height="16"></svg>)";
    // The two transitions test opposite values of Walking, so flipping that one parameter moves an
    // animator back and forth. The walk has three kinds of track, so that a walking update samples
    // a sprite, a position and a colour.
    std::ofstream(dir / "animations" / "walker.json") << R"({
      "parameters": {"Walking": false}, "defaultState": "idle",
      "states": {
        "idle": {"tracks": [{"property": "sprite", "keys": [[0, "a"]]}]},
        "walk": {"length": 0.3, "tracks": [
          {"property": "sprite", "keys": [[0, "a"], [0.15, "b"]]},
          {"property": "position", "keys": [[0, [0, 0]], [0.15, [0, 0.05]], [0.3, [0, 0]]]},
          {"property": "color", "keys": [[0, [1, 1, 1, 1]], [0.3, [1, 0.8, 0.8, 1]]]}]}},
      "transitions": [{"from": "idle", "to": "walk", "when": {"Walking": true}},
                      {"from": "walk", "to": "idle", "when": {"Walking": false}}]})";
    // 0.1 s of silent 8 kHz mono.
    std::string wav = "RIFF";
    // WAV numbers are little-endian, so the lowest byte goes first: 8000 is 0x1F40 and becomes 40
    // 1F 00 00.
    auto u32 = [&wav](uint32_t v) { for (int i = 0; i < 4; ++i) wav.push_back(char((v >> (8 * i)) & 0xff)); };
    auto u16 = [&wav](uint16_t v) { wav.push_back(char(v & 0xff)); wav.push_back(char(v >> 8)); };
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk, 8 of the
    // data header and the 1600 of samples.
    u32(36 + 1600);
    wav += "WAVEfmt ";
    // Format chunk of 16 bytes: PCM, 1 channel, 8000 samples/s, 16000 bytes/s, 2 bytes a sample
    // frame, 16 bits a sample. The byte rate must stay rate x frame size, here 8000 x 2.
    u32(16); u16(1); u16(1); u32(8000); u32(16000); u16(2); u16(16);
    wav += "data";
    // 0.1 s x 8000 samples/s x 2 bytes = 1600. This number, the one in the RIFF size and the
    // appended length must change together.
    u32(1600);
    wav.append(1600, '\0');
    // Binary mode keeps the bytes as they are, and writing a std::string goes by its length, so
    // the zeros do not cut it short.
    std::ofstream(dir / "sounds" / "shot.wav", std::ios::binary) << wav;
    return dir.string();
}

}  // namespace

// 300 walking animators (sprite, position and colour tracks), toggled between states.
static void BM_Animators300(benchmark::State& state) {
    platform::EngineConfig config;
    config.contentDir = benchContent();
    platform::Engine engine(config, std::make_unique<platform::HeadlessDevice>());
    const platform::AnimatorController* c = platform::animation::findController("walker");
    std::vector<platform::Animator*> animators;
    for (int i = 0; i < 300; ++i) {
        platform::Entity& e = engine.scene()->create("e");
        e.add<platform::SpriteRenderer>();
        auto& a = e.add<platform::Animator>();
        a.setController(c);
        animators.push_back(&a);
    }
    int frame = 0;
    for (auto _ : state) {
        // Flips every 30 frames: frames 1 to 29 walk, 30 to 59 idle, 60 to 89 walk again. Half a
        // second is longer than the 0.3 s walk, so the run also passes the end of that state's
        // length.
        const bool walking = (++frame / 30) % 2 == 0;
        for (auto* a : animators) a->setBool("Walking", walking);
        for (auto* a : animators) a->update(1.0f / 60.0f);
    }
    state.counters["animators"] = 300;
}
BENCHMARK(BM_Animators300)->Unit(benchmark::kMicrosecond);

// 20 looping effects holding up to 64 particles each.
static void BM_Particles20Effects(benchmark::State& state) {
    platform::EngineConfig config;
    config.contentDir = benchContent();
    platform::Engine engine(config, std::make_unique<platform::HeadlessDevice>());
    std::vector<std::string> errors;
    // 120 particles a second living 0.3 to 0.6 s, about 0.45 on average, come to some 54 alive per
    // effect. The effects are handed a raw pointer, so def must stay alive while they update.
    auto def = platform::particles::parseEffect(
        "bench",
        {{"sprite", "a"}, {"rate", 120}, {"duration", 1}, {"loop", true}, {"lifetime", {0.3, 0.6}}, {"speed", {1, 3}},
         {"gravity", -4}, {"sizeOverLife", {{0, 1}, {1, 0}}}, {"colorOverLife", {{0, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}}}},
        errors);
    std::vector<platform::ParticleEffect*> effects;
    for (int i = 0; i < 20; ++i) {
        auto& p = engine.scene()->create("fx").add<platform::ParticleEffect>();
        p.setEffect(def.get());
        p.play();
        effects.push_back(&p);
    }
    // A fixed seed gives each run the same particles.
    platform::Random rng(1);
    // One second of updates outlasts the longest lifetime of 0.6 s, so timing starts with a steady
    // population instead of empty effects.
    for (int i = 0; i < 60; ++i)
        for (auto* p : effects) p->update(1.0f / 60.0f, rng);
    size_t live = 0;
    for (auto _ : state) {
        for (auto* p : effects) p->update(1.0f / 60.0f, rng);
        // Starts over each frame, so the counter reports the last frame's total over the 20
        // effects, not a sum over the run.
        live = 0;
        for (auto* p : effects) live += p->particles().size();
    }
    state.counters["particles"] = double(live);
}
BENCHMARK(BM_Particles20Effects)->Unit(benchmark::kMicrosecond);

// A one-shot through the headless recorder (the sound of a shot).
static void BM_PlayOneShot(benchmark::State& state) {
    platform::EngineConfig config;
    config.contentDir = benchContent();
    platform::Engine engine(config, std::make_unique<platform::HeadlessDevice>());
    auto& out = engine.scene()->create("sound").add<platform::AudioOutput>();
    const platform::AudioClip* clip = platform::audio::loadClip("shot");
    int n = 0;
    for (auto _ : state) {
        platform::audio::playOneShot(out, clip, 0.3f);
        // Every 200 shots the recorder is emptied and a frame of 0.1 s, the length of the clip, is
        // run, so that records and voices do not pile up. This is inside the timed loop, so its
        // cost is spread over the 200 shots.
        if (++n == 200) {
            platform::audio::clearRecorded();
            engine.frame(0.1f);  // lets the voices go
            n = 0;
        }
    }
}
BENCHMARK(BM_PlayOneShot);
