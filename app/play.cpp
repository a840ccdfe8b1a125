#include "app/play.h"
#include "app/window_settings.h"

#include "app/frame_pacer.h"

#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "platform/content/content.h"
#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/store/settings.h"
#include "platform/sdl/frame_loop.h"
#include "platform/sdl/renderer_choice.h"
#include "platform/sdl/sdl_device.h"

namespace autogun::app {

namespace {

std::string userFolder() {
    char* p = SDL_GetPrefPath("autogun", "autogun");
    if (!p) return {};
    std::string s(p);
    SDL_free(p);
    return s;
}

// "3" loads build index 3; anything else is a scene name.
bool loadFirstScene(platform::Engine& engine, const std::string& scene) {
    if (scene.empty()) return engine.loadSceneNow(0);
    if (const std::optional<int> index = platform::buildIndexArgument(scene)) return engine.loadSceneNow(*index);
    return engine.loadSceneNow(scene);
}

}  // namespace

int play(const PlayOptions& options) {
    std::string store = options.storeDir.empty() ? userFolder() : options.storeDir;
    if (!store.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(store, ec);
        if (ec) {
            std::fprintf(stderr, "autogun: cannot use the data folder %s: %s\n", store.c_str(), ec.message().c_str());
            return 1;
        }
        platform::log::openFile(platform::files::join(store, "autogun.log"));
    }

    // The renderer: what draws behind the accelerated one is known from an earlier run here, or
    // found by a probe in a child process that runs while SDL starts in this one.
    namespace psdl = platform::sdl;
    const psdl::RendererRequest request = options.software      ? psdl::RendererRequest::Software
                                          : options.accelerated ? psdl::RendererRequest::Accelerated
                                                                : psdl::RendererRequest::Auto;
    const char* hint = SDL_getenv("SDL_RENDER_DRIVER");
    const std::string driverHint = hint ? hint : "";
    const std::string environment = psdl::rendererEnvironmentKey();
    std::optional<std::string> known = readKnownRenderer(store, environment);
    psdl::RendererProbe probe;
    if (request == psdl::RendererRequest::Auto && driverHint.empty() && !known) probe.start();

    psdl::DeviceOptions dopt;
    dopt.contentDir = options.contentDir;
    WindowSettings window = readWindowSettings(store);
    dopt.size = window.size;
    dopt.fullscreen = window.fullscreen;
    // The renderer is made once the content and the first scene are loaded: a probe's answer
    // is waited for only after that work.
    dopt.deferRenderer = true;
    dopt.chooseRenderer = [&](bool& software, bool& checkAccelerated) {
        if (probe.started()) {
            if (std::string found = probe.result(3.0); !found.empty()) {
                known = found;
                if (!store.empty()) writeKnownRenderer(store, environment, found);
            }
        }
        const psdl::RendererDecision choice = psdl::chooseRenderer(request, driverHint, known);
        software = choice.software;
        checkAccelerated = choice.checkAccelerated;
        platform::log::info(std::string(software ? "software renderer: " : "accelerated renderer: ") + choice.why);
    };
    std::string error;
    auto device = psdl::SdlDevice::open(dopt, error);
    if (!device) {
        std::fprintf(stderr, "autogun: %s\n", error.c_str());
        return 1;
    }
    psdl::SdlDevice* dev = device.get();

    platform::EngineConfig config;
    config.contentDir = options.contentDir;
    config.storeDir = store;
    config.headless = false;
    config.screen = dev->screenSize();
    config.seed = options.seed ? *options.seed : uint64_t(SDL_GetPerformanceCounter());
    platform::log::info("seed " + std::to_string(config.seed));
    std::unique_ptr<platform::Engine> owned;
    try {
        owned = std::make_unique<platform::Engine>(config, std::move(device));
    } catch (const platform::StoreError& e) {
        // Nothing the player earned can be kept there: stop rather than play without saving.
        std::fprintf(stderr, "autogun: %s\n", e.what());
        platform::log::warning(e.what());
        return 1;
    }
    platform::Engine& engine = *owned;

    if (!engine.content().errors().empty()) {
        for (auto& e : engine.content().errors()) platform::log::warning(e.text());
        dev->notice(std::to_string(engine.content().errors().size()) + " content problems (see the log or autogun check)");
    }
    if (!loadFirstScene(engine, options.scene)) {
        const std::string& why = engine.lastLoadError();
        dev->notice(why.empty() ? "the first scene cannot be loaded" : why);
    }
    if (!dev->createRenderer(error)) {
        std::fprintf(stderr, "autogun: %s\n", error.c_str());
        return 1;
    }
    // Looked at in this run: kept for the next one (a driver may have come or gone).
    if (!store.empty() && !dev->acceleratedDrawnBy().empty() && dev->acceleratedDrawnBy() != known.value_or(""))
        writeKnownRenderer(store, environment, dev->acceleratedDrawnBy());

    // What the frames need lives on the heap: in a browser this function returns before the
    // first frame (the page's animation frames run them).
    struct Session {
        PlayOptions options;
        std::string store;
        WindowSettings window;
        std::unique_ptr<platform::Engine> engine;
        psdl::SdlDevice* dev = nullptr;
        double freq = double(SDL_GetPerformanceFrequency());
        Uint64 start = SDL_GetPerformanceCounter();
        Uint64 last = start;
        FramePacer pacer{60, true};
        bool pacingLogged = false;
        double rateSince = 0.0;
        long rateFrames = 0;
        long ratePresented = 0;  // a frozen frame passes the loop but puts nothing on the screen
        double rateInFrames = 0.0;  // seconds spent in the game's frames (not waiting for the display)
        int status = 0;
    };
    auto* session = new Session{options, store, window, std::move(owned), dev};
    Session& s = *session;
    // SDL's software renderer says vsync and never waits for the display: paced from the start
    // rather than after measuring half a second of frames as fast as they come. A browser paces
    // the frames itself.
    const bool presentWaits = psdl::framesPacedBySystem() || (dev->vsync() && !dev->software());
    s.pacer = FramePacer(dev->refreshRate(), presentWaits);
    s.pacingLogged = !presentWaits;
    if (!presentWaits) {
        char line[96];
        std::snprintf(line, sizeof line, "present does not wait for the display: pacing to %.0f Hz", 1.0 / s.pacer.period());
        platform::log::info(line);
    }
    auto frame = [&s]() -> psdl::FrameWait {
        platform::Engine& engine = *s.engine;
        if (!engine.running()) return {0.0, true};
        const Uint64 now = SDL_GetPerformanceCounter();
        const float dt = float(double(now - s.last) / s.freq);
        s.last = now;
        engine.frame(dt);
        const double inFrame = double(SDL_GetPerformanceCounter() - now) / s.freq;
        // tools/measure_startup.sh waits for this line: start-up is over once a frame is shown.
        if (engine.time().frame == 1) platform::log::info("first frame presented");
        if (s.options.logFrameRate > 0.0) {
            // tools/measure_cpu.sh reads these lines.
            const double t = double(SDL_GetPerformanceCounter() - s.start) / s.freq;
            if (s.rateFrames++ == 0) {
                s.rateSince = t;
            } else {
                s.rateInFrames += inFrame;
                if (s.dev->presented()) ++s.ratePresented;
            }
            if (t - s.rateSince >= s.options.logFrameRate) {
                char line[160];
                std::snprintf(line, sizeof line,
                              "frame rate: %.1f a second over %.1f s, %.1f presented a second, %.2f ms in a frame",
                              double(s.rateFrames - 1) / (t - s.rateSince), t - s.rateSince,
                              double(s.ratePresented) / (t - s.rateSince),
                              1000.0 * s.rateInFrames / double(std::max(1L, s.rateFrames - 1)));
                platform::log::info(line);
                s.rateFrames = 1;
                s.ratePresented = 0;
                s.rateInFrames = 0.0;
                s.rateSince = t;
            }
        }
        if (s.options.quitAfter > 0.0 && double(SDL_GetPerformanceCounter() - s.start) / s.freq >= s.options.quitAfter)
            engine.quit();
        if (!engine.running()) return {0.0, true};
        if (s.dev->inBackground()) return {0.05, false};  // nothing to draw: wait for the window to come back
        // The screen already shows this frame: no present waited for the display.
        if (!s.dev->presented()) return {s.pacer.period(), false};
        const double sleep = s.pacer.afterFrame(double(SDL_GetPerformanceCounter() - s.start) / s.freq);
        if (!s.pacingLogged && s.pacer.pacing()) {
            s.pacingLogged = true;
            char line[128];
            std::snprintf(line, sizeof line, "vsync has no effect (%.0f frames a second): pacing to %.0f Hz",
                          s.pacer.measuredFps(), 1.0 / s.pacer.period());
            platform::log::info(line);
        }
        return {sleep, false};
    };
    auto finished = [&s] {
        platform::Engine& engine = *s.engine;
        // The window as the player left it; a full-screen window keeps the windowed size it had.
        s.window.fullscreen = s.dev->fullscreen();
        s.window.size = s.dev->windowedSize();
        if (!s.store.empty() && !writeWindowSettings(s.store, s.window))
            platform::log::warning("cannot keep the window's size in " + s.store);
        const double seconds = double(SDL_GetPerformanceCounter() - s.start) / s.freq;
        char line[96];
        std::snprintf(line, sizeof line, "%ld frames in %.1f s (%.0f a second)", engine.time().frame, seconds,
                      seconds > 0 ? double(engine.time().frame) / seconds : 0.0);
        platform::log::info(line);
        // Nothing the player earned may be dropped silently.
        if (const std::string lost = engine.saveStoredSettings(); !lost.empty()) {
            std::fprintf(stderr, "autogun: %s\n", lost.c_str());
            platform::log::warning(lost);
            s.status = 1;
        }
    };
    // "scene": the scene's name; "frame": the frames played; "position PATH": where that entity
    // stands ("x y"); "stored KEY": a stored whole number. Nothing when there is no such thing.
    psdl::setInspector([&s](const std::string& question) -> std::string {
        platform::Scene* scene = s.engine->scene();
        if (!scene) return {};
        if (question == "scene") return scene->name();
        if (question == "frame") return std::to_string(s.engine->time().frame);
        if (question.rfind("stored ", 0) == 0) {
            constexpr int32_t none = std::numeric_limits<int32_t>::min();
            const int32_t v = s.engine->settings().getInt(std::string_view(question).substr(7), none);
            return v == none ? std::string() : std::to_string(v);
        }
        if (question.rfind("position ", 0) == 0) {
            const platform::Entity* e = scene->findPath(question.substr(9));
            if (!e) return {};
            char text[64];
            std::snprintf(text, sizeof text, "%.3f %.3f", double(e->position().x), double(e->position().y));
            return text;
        }
        return {};
    });
    psdl::runFrameLoop(frame, finished);
    const int status = s.status;
    delete session;
    return status;
}

}  // namespace autogun::app
