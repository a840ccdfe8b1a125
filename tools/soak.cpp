// The soak: a survival scene at its maximum wave, played headless for a wall-clock time by the
// playtest bot (through the joystick and button taps only), while this harness keeps the hearts
// up so that the run never ends. Every 30 s it prints the resident memory, the heap in use and
// what the game holds: entities by kind, physics bodies, particles, interned texts, destroyed
// spawns kept for reuse (a pool as large as the most of each kind ever alive at once); built with
// the sanitizers by `make soak`, any memory error or undefined behaviour stops it.
//
//   autogun_soak [MINUTES] [SCENE] [SEED]      (default 10 minutes, Level21, seed 1)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define AUTOGUN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define AUTOGUN_ASAN 1
#endif
#endif
#ifdef AUTOGUN_ASAN
#include <sanitizer/allocator_interface.h>
#endif

#include "app/app.h"
#include "app/playtest.h"
#include "game/enemies/Spawn.h"
#include "game/player/MovePlayer.h"
#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/base/log.h"
#include "platform/base/name.h"
#include "platform/particles/particles.h"
#include "platform/physics/physics.h"
#include "platform/core/scene.h"
#include "platform/core/scene_internal.h"
#include "platform/store/settings.h"

namespace {

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// The bytes the program has allocated and not freed. Under AddressSanitizer the resident size
// also holds freed blocks kept in quarantine (up to 256 MB) and shadow memory, so this is what
// shows a leak or a growing container there.
long heapKiB() {
#ifdef AUTOGUN_ASAN
    return long(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    return long(mallinfo2().uordblks / 1024);
#endif
}

// The number of distinct texts interned so far (each probe adds one of its own).
long internedTexts() {
    static long probes = 0;
    ++probes;
    return long(platform::internName("soak probe " + std::to_string(probes))) - probes;
}

// The top wave at once, on every spawner of the scene.
void topWave(platform::Engine& engine) {
    for (game::Spawn* s : engine.scene()->all<game::Spawn>()) s->Dalga8();
}

}  // namespace

int main(int argc, char** argv) {
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    const std::string scene = argc > 2 ? argv[2] : "Level21";
    const uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    if (!(minutes > 0.0) || minutes > 24 * 60) {
        std::fprintf(stderr, "soak: MINUTES must be more than 0 and at most a day\n");
        return 2;
    }
    platform::log::setEcho(false);
    long warnings = 0;
    platform::log::setSink([&](platform::log::Level level, std::string_view line) {
        if (level == platform::log::Level::Warning && ++warnings <= 20)
            std::fprintf(stderr, "soak: warning: %.*s\n", int(line.size()), line.data());
    });
    platform::EngineConfig config;
    config.contentDir = autogun::app::defaultContentDir();
    config.headless = true;
    config.seed = seed;
    config.screen = {1280, 720};
    auto device = std::make_unique<platform::HeadlessDevice>(glm::ivec2(1280, 720));
    platform::HeadlessDevice& dev = *device;
    platform::Engine engine(config, std::move(device));
    if (!engine.loadSceneNow(std::string_view(scene))) {
        std::fprintf(stderr, "soak: %s cannot be loaded: %s\n", scene.c_str(), engine.lastLoadError().c_str());
        return 1;
    }
    engine.frame(1.0f / 60.0f);
    topWave(engine);
    std::unique_ptr<autogun::app::PlaytestBot> bot;
    try {
        bot = std::make_unique<autogun::app::PlaytestBot>(engine, dev, seed);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "soak: the bot cannot play %s: %s\n", scene.c_str(), e.what());
        return 1;
    }

    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    const auto end = start + std::chrono::duration<double>(minutes * 60.0);
    auto nextReport = start;
    long frames = 0, firstRss = -1, peakRss = 0, firstHeap = -1, peakHeap = 0, left = 0, noPlayer = 0;
    while (clock::now() < end && engine.running()) {
        // The harness, not the bot, keeps the hearts up: the bot plays as it would.
        if (frames % 10 == 0)
            for (game::MovePlayer* p : engine.scene()->all<game::MovePlayer>()) p->playerCan = 3;
        engine.frame(1.0f / 60.0f);
        ++frames;
        if (engine.scene()->name() != scene) {
            // Left the survival scene (a portal, a menu button): back in, at the top wave again.
            ++left;
            if (!engine.loadSceneNow(std::string_view(scene))) return 1;
            engine.frame(1.0f / 60.0f);
            topWave(engine);
            bot = std::make_unique<autogun::app::PlaytestBot>(engine, dev, seed + uint64_t(left));
        }
        if (!bot->afterFrame()) ++noPlayer;
        // The headless audio backend records every sound asked for, for scripts to read; no one
        // reads them here.
        platform::audio::clearRecorded();
        if (clock::now() >= nextReport) {
            const long rss = residentKiB(), heap = heapKiB();
            if (firstRss < 0 && frames > 600) firstRss = rss, firstHeap = heap;
            peakRss = std::max(peakRss, rss);
            peakHeap = std::max(peakHeap, heap);
            platform::Scene& s = *engine.scene();
            const platform::physics::Stats ph = platform::physics::stats();
            size_t effects = 0, particles = 0;
            for (const platform::ParticleEffect* p : platform::particles::all()) {
                ++effects;
                particles += p->particles().size();
            }
            std::printf("soak: %5.1f min, frame %ld, game time %.0f s, scale %g, rss %ld kB, heap %ld kB, %zu entities, %zu enemies, "
                        "hs %d, kills %d, deaths %d, bodies %zu, colliders %zu, pairs %zu, stand-ins %zu, "
                        "particle effects %zu (%zu particles), texts %ld, kept for reuse %zu\n",
                        std::chrono::duration<double>(clock::now() - start).count() / 60.0, frames, engine.time().clock,
                        double(engine.time().scale), rss, heap, s.entities().size(),
                        s.findAllWithTag("Enemy").size() + s.findAllWithTag("EnemyCop").size(),
                        engine.settings().getInt("hs"), bot->enemiesKilled(), bot->deaths(), ph.bodies, ph.colliders,
                        ph.pairs, ph.standIns, effects, particles, internedTexts(),
                        platform::SceneInternals::recycledCount(s));
            // What the entities are, most numerous first: a growing kind is what to look at.
            std::map<std::string, int> kinds;
            for (auto& e : s.entities())
                if (!e->parent()) ++kinds[e->name() + " (" + e->tag() + ")"];
            std::vector<std::pair<int, std::string>> top;
            for (auto& [k, n] : kinds) top.emplace_back(n, k);
            std::sort(top.rbegin(), top.rend());
            std::printf("      most:");
            for (size_t i = 0; i < top.size() && i < 8; ++i) std::printf(" %s x%d", top[i].second.c_str(), top[i].first);
            std::printf("\n");
            std::fflush(stdout);
            nextReport += std::chrono::seconds(30);
        }
    }
    const long rss = residentKiB(), heap = heapKiB();
    std::printf("soak: done: %ld frames, %.0f s of game time in %.1f min, %d kills, %d deaths, %ld warnings, "
                "%ld times left the scene, %ld frames without a player, rss first %ld kB, peak %ld kB, last %ld kB, "
                "heap first %ld kB, peak %ld kB, last %ld kB\n",
                frames, engine.time().clock, std::chrono::duration<double>(clock::now() - start).count() / 60.0,
                bot->enemiesKilled(), bot->deaths(), warnings, left, noPlayer, firstRss, peakRss, rss, firstHeap,
                peakHeap, heap);
    return engine.running() ? 0 : 1;
}
