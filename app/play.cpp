#include "app/play.h"
#include "app/app.h"
#include "app/data_folder.h"
#include "app/version.h"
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

// The log file's lines wait for the run's header, which names the renderer; a run that ends
// before it has one (no display) still gets its header and keeps every line.
struct RunLog {
    bool started = false;
    void start(const std::string& renderer) {
        platform::log::startRun("autogun " AUTOGUN_VERSION ", renderer " + renderer);
        started = true;
    }
    ~RunLog() {
        if (!started) start("none");
        platform::log::openFile("");
    }
};

// "opengl (accelerated, vsync)".
std::string rendererName(platform::sdl::SdlDevice& dev) {
    std::string name = "unknown";
    SDL_RendererInfo info;
    if (SDL_Renderer* r = SDL_GetRenderer(dev.window()); r && SDL_GetRendererInfo(r, &info) == 0) name = info.name;
    return name + (dev.software() ? " (software" : " (accelerated") + (dev.vsync() ? ", vsync)" : ")");
}

// The window outlives the engines of one session (F5 starts a fresh engine on the same window):
// each engine is handed this, which passes every call on to the window.
class WindowDevice : public platform::Device {
public:
    explicit WindowDevice(platform::sdl::SdlDevice& window) : w_(window) {}
    bool headless() const override { return false; }
    void poll(platform::InputState& input, platform::AppEvents& events) override { w_.poll(input, events); }
    void render(platform::Scene& scene) override { w_.render(scene); }
    glm::ivec2 screenSize() const override { return w_.screenSize(); }
    glm::vec4 safeInsets(glm::ivec2 screen) const override { return w_.safeInsets(screen); }
    void notice(const std::string& message) override { w_.notice(message); }
    bool openUrl(const std::string& url) override { return w_.openUrl(url); }

private:
    platform::sdl::SdlDevice& w_;
};

// What the content folder holds, as one number that changes when a file is added, removed,
// written or resized (--watch). A designer's folder on a desktop: listed, unlike a phone's assets.
uint64_t contentStamp(const std::string& dir) {
    namespace fs = std::filesystem;
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        mix(std::hash<std::string>{}(it->path().string()));
        mix(uint64_t(it->file_size(ec)));
        mix(uint64_t(it->last_write_time(ec).time_since_epoch().count()));
    }
    return h;
}

// "3" loads build index 3; anything else is a scene name.
bool loadFirstScene(platform::Engine& engine, const std::string& scene) {
    if (scene.empty()) return engine.loadSceneNow(0);
    if (const std::optional<int> index = platform::buildIndexArgument(scene)) return engine.loadSceneNow(*index);
    return engine.loadSceneNow(scene);
}

// The whole session, start-up and frames, as one coroutine: its locals live across frames in
// its own frame on the heap, which is what a browser needs (the page's animation frames resume
// it; nothing may wait there). `options` is a copy for the same reason.
platform::sdl::FrameLoop playFrames(PlayOptions options) {
    RunLog runLog;
    std::string store = options.storeDir.empty() ? userDataFolder() : options.storeDir;
    std::string moved;
    if (!store.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(store, ec);
        if (ec) {
            std::fprintf(stderr, "autogun: cannot use the data folder %s: %s\n", store.c_str(), ec.message().c_str());
            co_return 1;
        }
        // Before anything opens a file there: the store, the window's size and the log move as one.
        if (options.storeDir.empty()) moved = moveOldDataFolder(store);
        platform::log::openFile(platform::files::join(store, "autogun.log"));
    }
    if (!moved.empty()) platform::log::info(moved);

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
    std::unique_ptr<psdl::SdlDevice> device = psdl::SdlDevice::open(dopt, error);
    if (!device) {
        std::fprintf(stderr, "autogun: %s\n", error.c_str());
        platform::log::setEcho(false);  // said once on stderr already
        platform::log::warning(error);
        platform::log::setEcho(true);
        co_return 1;
    }
    psdl::SdlDevice* dev = device.get();

    platform::EngineConfig config;
    config.contentDir = options.contentDir;
    config.storeDir = store;
    config.headless = false;
    config.screen = dev->screenSize();
    config.seed = options.seed ? *options.seed : uint64_t(SDL_GetPerformanceCounter());
    platform::log::info("seed " + std::to_string(config.seed));
    auto makeEngine = [&]() -> std::unique_ptr<platform::Engine> {
        try {
            return std::make_unique<platform::Engine>(config, std::make_unique<WindowDevice>(*dev));
        } catch (const platform::StoreError& e) {
            // Nothing the player earned can be kept there: stop rather than play without saving.
            std::fprintf(stderr, "autogun: %s\n", e.what());
            platform::log::warning(e.what());
            return nullptr;
        }
    };
    std::unique_ptr<platform::Engine> owned = makeEngine();
    if (!owned) co_return 1;
    platform::Engine* engine = owned.get();

    if (!engine->content().errors().empty()) {
        for (auto& e : engine->content().errors()) platform::log::warning(e.text());
        dev->notice(std::to_string(engine->content().errors().size()) + " content problems (see the log or autogun check)");
    }
    if (!loadFirstScene(*engine, options.scene)) {
        const std::string& why = engine->lastLoadError();
        dev->notice(why.empty() ? "the first scene cannot be loaded" : why);
    }
    if (!dev->createRenderer(error)) {
        std::fprintf(stderr, "autogun: %s\n", error.c_str());
        platform::log::setEcho(false);
        platform::log::warning(error);
        platform::log::setEcho(true);
        co_return 1;
    }
    runLog.start(rendererName(*dev));
    // Looked at in this run: kept for the next one (a driver may have come or gone).
    if (!store.empty() && !dev->acceleratedDrawnBy().empty() && dev->acceleratedDrawnBy() != known.value_or(""))
        writeKnownRenderer(store, environment, dev->acceleratedDrawnBy());

    const double freq = double(SDL_GetPerformanceFrequency());
    const Uint64 start = SDL_GetPerformanceCounter();
    Uint64 last = start;
    // SDL's software renderer says vsync and never waits for the display: paced from the start
    // rather than after measuring half a second of frames as fast as they come. A browser paces
    // the frames itself.
    const bool presentWaits = psdl::framesPacedBySystem() || (dev->vsync() && !dev->software());
    FramePacer pacer(dev->refreshRate(), presentWaits);
    bool pacingLogged = !presentWaits;
    if (!presentWaits) {
        char line[96];
        std::snprintf(line, sizeof line, "present does not wait for the display: pacing to %.0f Hz", 1.0 / pacer.period());
        platform::log::info(line);
    }
    // A designer's edit, played without a build: in a build folder F5 (and, with --watch, any
    // change on disk) reloads the current scene from the content folder. The content is checked
    // first, as `autogun check` does; content with problems is not loaded: its problems stay on
    // the screen and the scene that plays goes on. The stored settings are kept (saved, then
    // read again by the fresh engine).
    const bool reloadable = options.watch || !sourceContentDir().empty();
    auto reload = [&]() -> bool {
        const std::string scene = engine->scene() && !engine->scene()->name().empty() ? engine->scene()->name() : options.scene;
        std::vector<std::string> problems = contentProblems(options.contentDir);
        if (!problems.empty()) {
            const size_t n = problems.size();
            problems.insert(problems.begin(), std::to_string(n) + " content problem" + (n == 1 ? "" : "s") +
                                                  ": not reloaded (fix, then F5; the log has them all)");
            for (const std::string& p : problems) platform::log::warning(p);
            dev->setProblems(std::move(problems));
            return true;
        }
        dev->setProblems({});
        if (const std::string lost = engine->saveStoredSettings(); !lost.empty()) {
            platform::log::warning(lost);
            dev->notice("not reloaded: " + lost);
            return true;
        }
        owned.reset();  // the store is closed before the fresh engine opens it
        owned = makeEngine();
        if (!owned) return false;
        engine = owned.get();
        if (!loadFirstScene(*engine, scene)) {
            const std::string& why = engine->lastLoadError();
            dev->notice(why.empty() ? "the scene cannot be loaded" : why);
        } else {
            dev->notice("reloaded " + scene + " from " + options.contentDir);
        }
        return true;
    };
    uint64_t stamp = options.watch ? contentStamp(options.contentDir) : 0;
    double lookedAt = 0.0, changedAt = -1.0;
    double rateSince = 0.0;
    long rateFrames = 0;
    long ratePresented = 0;  // a frozen frame passes the loop but puts nothing on the screen
    double rateInFrames = 0.0;  // seconds spent in the game's frames (not waiting for the display)
    // "scene": the scene's name; "frame": the frames played; "position PATH": where that entity
    // stands ("x y"); "stored KEY": a stored whole number. Nothing when there is no such thing.
    psdl::setInspector([&](const std::string& question) -> std::string {
        platform::Scene* scene = engine->scene();
        if (!scene) return {};
        if (question == "scene") return scene->name();
        if (question == "frame") return std::to_string(engine->time().frame);
        if (question.rfind("stored ", 0) == 0) {
            constexpr int32_t none = std::numeric_limits<int32_t>::min();
            const int32_t v = engine->settings().getInt(std::string_view(question).substr(7), none);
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
    while (engine->running()) {
        const Uint64 now = SDL_GetPerformanceCounter();
        const float dt = float(double(now - last) / freq);
        last = now;
        engine->frame(dt);
        const double inFrame = double(SDL_GetPerformanceCounter() - now) / freq;
        // tools/measure_startup.sh waits for this line: start-up is over once a frame is shown.
        if (engine->time().frame == 1) platform::log::info("first frame presented");
        if (options.logFrameRate > 0.0) {
            // tools/measure_cpu.sh reads these lines.
            const double t = double(SDL_GetPerformanceCounter() - start) / freq;
            if (rateFrames++ == 0) {
                rateSince = t;
            } else {
                rateInFrames += inFrame;
                if (dev->presented()) ++ratePresented;
            }
            if (t - rateSince >= options.logFrameRate) {
                char line[160];
                std::snprintf(line, sizeof line,
                              "frame rate: %.1f a second over %.1f s, %.1f presented a second, %.2f ms in a frame",
                              double(rateFrames - 1) / (t - rateSince), t - rateSince, double(ratePresented) / (t - rateSince),
                              1000.0 * rateInFrames / double(std::max(1L, rateFrames - 1)));
                platform::log::info(line);
                rateFrames = 1;
                ratePresented = 0;
                rateInFrames = 0.0;
                rateSince = t;
            }
        }
        if (options.quitAfter > 0.0 && double(SDL_GetPerformanceCounter() - start) / freq >= options.quitAfter)
            engine->quit();
        if (reloadable && engine->running()) {
            bool asked = engine->input().keyDown[int(platform::Key::F5)];
            if (options.watch) {
                // Twice a second; an editor writes a file in steps, so a change is taken once it has
                // settled for a moment.
                const double t = double(SDL_GetPerformanceCounter() - start) / freq;
                if (t - lookedAt >= 0.5) {
                    lookedAt = t;
                    if (const uint64_t now = contentStamp(options.contentDir); now != stamp) {
                        stamp = now;
                        changedAt = t;
                    } else if (changedAt >= 0.0) {
                        changedAt = -1.0;
                        asked = true;
                    }
                }
            }
            if (asked && !reload()) co_return 1;
        }
        if (dev->inBackground()) {
            co_await psdl::nextFrame(0.05);  // nothing to draw: wait for the window to come back
        } else if (!dev->presented()) {
            // The screen already shows this frame: no present waited for the display.
            co_await psdl::nextFrame(pacer.period());
        } else {
            const double sleep = pacer.afterFrame(double(SDL_GetPerformanceCounter() - start) / freq);
            if (!pacingLogged && pacer.pacing()) {
                pacingLogged = true;
                char line[128];
                std::snprintf(line, sizeof line, "vsync has no effect (%.0f frames a second): pacing to %.0f Hz",
                              pacer.measuredFps(), 1.0 / pacer.period());
                platform::log::info(line);
            }
            co_await psdl::nextFrame(sleep);
        }
    }
    psdl::setInspector(nullptr);
    // The window as the player left it; a full-screen window keeps the windowed size it had.
    window.fullscreen = dev->fullscreen();
    window.size = dev->windowedSize();
    if (!store.empty() && !writeWindowSettings(store, window)) platform::log::warning("cannot keep the window's size in " + store);
    const double seconds = double(SDL_GetPerformanceCounter() - start) / freq;
    char line[96];
    std::snprintf(line, sizeof line, "%ld frames in %.1f s (%.0f a second)", engine->time().frame, seconds,
                  seconds > 0 ? double(engine->time().frame) / seconds : 0.0);
    platform::log::info(line);
    // Nothing the player earned may be dropped silently.
    if (const std::string lost = engine->saveStoredSettings(); !lost.empty()) {
        std::fprintf(stderr, "autogun: %s\n", lost.c_str());
        platform::log::warning(lost);
        co_return 1;
    }
    co_return 0;
}

}  // namespace

int play(const PlayOptions& options) { return platform::sdl::runFrameLoop(playFrames(options)); }

}  // namespace autogun::app
