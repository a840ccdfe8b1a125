#pragma once
// The engine: it owns the facilities by name, the content, the active scene, the clocks and the
// stored settings, and runs one frame in a fixed order. Behaviours use the short forms of
// platform/engine/shortcuts.h; this header is for the programs that drive an engine.
//
//   Engine engine(config, device)      builds the facilities in order: app services, sprites,
//                                      physics, animation, particles, UI, audio, advertising
//   engine.loadSceneNow("Main")        loads a scene at once (start-up, tests)
//   engine.frame(realDelta)            one frame, below
//   engine.run(frames, dt)             the headless driver
//   engine.physics(), engine.ui(), ... one facility by name
//
// Engine::frame, step by step:
//  1. input is polled and fixed for the frame; ui.beginFrame (presses, focus, shortcuts), then
//     ads.beginFrame (its callbacks);
//  2. start hooks of every behaviour that became live since the last frame;
//  3. physics: for each due step of 0.02 scaled seconds, the physics-step hooks, then
//     physics.step (the world step, then the contact and overlap hooks of that step); none at
//     time scale 0, at most 5 a frame;
//  4. frame hooks;
//  5. scheduled calls and timed sequences whose scaled time has come, delayed destructions;
//  6. late-frame hooks, then animation.update and particles.update;
//  7. render (skipped headless);
//  8. end of frame: destructions take effect, a requested scene load replaces the scene,
//     stored settings that changed are persisted.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/device.h"
#include "platform/core/input.h"
#include "platform/core/locals.h"
#include "platform/core/scene.h"
#include "platform/core/scheduler.h"
#include "platform/base/time.h"
#include "platform/engine/shortcuts.h"
#include "platform/ads/ads_system.h"
#include "platform/animation/animation_system.h"
#include "platform/audio/audio_system.h"
#include "platform/particles/particles_system.h"
#include "platform/physics/physics_system.h"
#include "platform/render/sprites_system.h"
#include "platform/services/app_system.h"
#include "platform/ui/ui_system.h"

namespace platform {

class StoredSettings;
class Content;

struct EngineConfig {
    std::string contentDir;     // content folder (build.json, scenes, templates, ...)
    std::string storeDir;       // stored-settings folder; empty: memory only
    uint64_t seed = 1;
    bool headless = true;
    glm::ivec2 screen{1280, 720};
};

class Engine {
public:
    // The current engine: the one being built, driven (frame, run, scene loads) or torn down
    // last. A process may hold several (tests); each keeps its own state (see locals()). The
    // facilities' free functions reach it through the one pointer this names.
    static Engine& get();
    static bool exists();

    Engine(EngineConfig config, std::unique_ptr<Device> device);
    ~Engine();

    // Runs one frame with the given real delta in seconds.
    void frame(float realDelta);
    // Runs `n` frames of `dt` seconds (the headless driver).
    void run(int n, float dt = 1.0f / 60.0f);
    bool running() const { return running_; }
    void quit();

    Scene* scene() const { return scene_.get(); }
    Time& time() { return time_; }
    Scheduler& scheduler() { return scheduler_; }
    StoredSettings& settings() { return *settings_; }
    Content& content() { return *content_; }
    Device& device() { return *device_; }
    InputState& input() { return input_; }
    const EngineConfig& config() const { return config_; }

    // Scene management: the switch happens at the end of the current frame.
    bool loadScene(int buildIndex);
    bool loadScene(std::string_view name);
    // Loads at once, outside a frame (start-up, tests). Returns false with a logged message
    // when the scene cannot be built; the current scene then stays.
    bool loadSceneNow(int buildIndex);
    bool loadSceneNow(std::string_view name);
    // The message of the last failed scene build (content errors), empty if none.
    const std::string& lastLoadError() const { return lastLoadError_; }

    // The facilities, by name.
    app::AppServices& appServices() { return app_; }
    sprites::Sprites& sprites() { return sprites_; }
    physics::Physics& physics() { return physics_; }
    animation::Animation& animation() { return animation_; }
    particles::Particles& particles() { return particles_; }
    ui::Ui& ui() { return ui_; }
    audio::Audio& audio() { return audio_; }
    ads::Advertising& ads() { return ads_; }

    // Commits stored settings now (end of frame, scene change); never blocks.
    void persist();
    // At quit: saves every stored value to the disk, waiting a little for a lock held elsewhere.
    // Empty when everything is saved, else what could not be saved and why.
    std::string saveStoredSettings();
    bool suspended() const { return suspended_; }
    void setSuspended(bool s) { suspended_ = s; }

    // Hooks for tests and the runner: called at the start of each frame once the facilities
    // have read its input (suspended frames too), and after each frame.
    std::function<void()> atFrameStart;
    std::function<void()> afterFrame;

    // The engine's store of per-engine facility state (see platform/core/locals.h).
    Locals& locals() { return locals_; }
    template <class T>
    T& local() {
        return locals_.get<T>();
    }

private:
    // Makes this the current engine (see get()).
    void makeCurrent();
    void endOfFrame();
    std::unique_ptr<StoredSettings> seededSettings();
    SceneServices sceneServices();
    bool buildScene(int index, const std::string& name);
    void unloadScene();

    Locals locals_;  // first: freed last
    // The engine is current while it is built: its content's components join it. The engines
    // alive are linked through these, oldest to newest, so that when the current one goes the
    // newest other one is current; the process keeps only the newest.
    struct BuiltCurrent {
        explicit BuiltCurrent(Engine& e);
        Engine* older = nullptr;
        Engine* newer = nullptr;
    } builtCurrent_;
    EngineConfig config_;
    std::unique_ptr<Device> device_;
    std::unique_ptr<StoredSettings> settings_;
    std::unique_ptr<Content> content_;
    std::unique_ptr<Scene> scene_;
    Time time_;
    Scheduler scheduler_;
    InputState input_;
    // The facilities, built in this order (the app's settings first: advertising reads them).
    app::AppServices app_;
    sprites::Sprites sprites_;
    physics::Physics physics_;
    animation::Animation animation_;
    particles::Particles particles_;
    ui::Ui ui_;
    audio::Audio audio_;
    ads::Advertising ads_;
    bool running_ = true;
    bool suspended_ = false;
    struct PendingLoad {
        int index;
        std::string name;
    };
    std::optional<PendingLoad> pendingLoad_;
    std::string lastLoadError_;
};

}  // namespace platform
