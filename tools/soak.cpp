// The soak: a survival scene at its maximum wave, played headless for a wall-clock time by a
// scripted joystick that keeps the player moving in circles, with the hearts kept up. Every 30 s
// it prints the resident memory and the state of the game; built with the sanitizers by
// `make soak`, any memory error or undefined behaviour stops it.
//
//   autogun_soak [MINUTES] [SCENE]      (default 10 minutes, Level21)
#include <algorithm>
#include <chrono>
#include <map>
#include <vector>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/app.h"
#include "game/enemies/Spawn.h"
#include "game/player/MovePlayer.h"
#include "platform/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/settings.h"

namespace {

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    const std::string scene = argc > 2 ? argv[2] : "Level21";
    platform::log::setEcho(false);
    long warnings = 0;
    platform::log::setSink([&](platform::log::Level level, std::string_view) {
        if (level == platform::log::Level::Warning) ++warnings;
    });
    platform::EngineConfig config;
    config.contentDir = autogun::app::defaultContentDir();
    config.headless = true;
    config.seed = 1;
    auto device = std::make_unique<platform::HeadlessDevice>(glm::ivec2(1280, 720));
    platform::HeadlessDevice& dev = *device;
    platform::Engine engine(config, std::move(device));
    if (!engine.loadSceneNow(std::string_view(scene))) {
        std::fprintf(stderr, "soak: %s cannot be loaded: %s\n", scene.c_str(), engine.lastLoadError().c_str());
        return 1;
    }
    engine.frame(1.0f / 60.0f);
    for (game::Spawn* s : engine.scene()->all<game::Spawn>()) s->Dalga8();  // the top wave at once

    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    const auto end = start + std::chrono::duration<double>(minutes * 60.0);
    auto nextReport = start;
    const glm::vec2 centre(640.0f, 400.0f);
    dev.touch(platform::TouchPhase::Began, centre);
    long frames = 0, firstRss = -1, peakRss = 0;
    while (clock::now() < end && engine.running()) {
        const float a = float(frames) * 0.02f;
        dev.touch(platform::TouchPhase::Moved, centre + 90.0f * glm::vec2(std::cos(a), std::sin(a)));
        if (frames % 10 == 0)
            for (game::MovePlayer* p : engine.scene()->all<game::MovePlayer>()) p->playerCan = 3;
        engine.frame(1.0f / 60.0f);
        ++frames;
        if (clock::now() >= nextReport) {
            const long rss = residentKiB();
            if (firstRss < 0 && frames > 600) firstRss = rss;
            peakRss = std::max(peakRss, rss);
            std::printf("soak: %5.1f min, frame %ld, game time %.0f s, scale %g, %zu entities, %zu enemies, hs %d, rss %ld kB\n",
                        std::chrono::duration<double>(clock::now() - start).count() / 60.0, frames, engine.time().clock,
                        double(engine.time().scale), engine.scene()->entities().size(),
                        engine.scene()->findAllWithTag("Enemy").size() + engine.scene()->findAllWithTag("EnemyCop").size(),
                        engine.settings().getInt("hs"), rss);
            // What the entities are, most numerous first: a growing kind is what to look at.
            std::map<std::string, int> kinds;
            for (auto& e : engine.scene()->entities())
                if (!e->parent()) ++kinds[e->name() + " (" + e->tag() + ")"];
            std::vector<std::pair<int, std::string>> top;
            for (auto& [k, n] : kinds) top.emplace_back(n, k);
            std::sort(top.rbegin(), top.rend());
            std::printf("      most:");
            for (size_t i = 0; i < top.size() && i < 5; ++i) std::printf(" %s x%d", top[i].second.c_str(), top[i].first);
            std::printf("\n");
            std::fflush(stdout);
            nextReport += std::chrono::seconds(30);
        }
    }
    const long rss = residentKiB();
    std::printf("soak: done: %ld frames, %.0f s of game time in %.1f min, %ld warnings, rss first %ld kB, peak %ld kB, last %ld kB\n",
                frames, engine.time().clock, std::chrono::duration<double>(clock::now() - start).count() / 60.0, warnings,
                firstRss, peakRss, rss);
    return engine.running() ? 0 : 1;
}
