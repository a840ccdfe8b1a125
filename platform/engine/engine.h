#pragma once
// The engine: one frame in a fixed order, the active scene, and the services behind it.
//
// Frame order:
//  1. input is polled and fixed for the frame (and advertising callbacks are delivered);
//  2. start hooks of every behaviour that became live since the last frame;
//  3. physics: for each due step of 0.02 scaled seconds, the physics-step hooks, the world step,
//     then the contact and overlap hooks of that step; none at time scale 0, at most 5 a frame;
//  4. frame hooks;
//  5. scheduled calls and timed sequences whose scaled time has come, delayed destructions;
//  6. late-frame hooks;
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
#include "platform/core/scene.h"
#include "platform/core/scheduler.h"
#include "platform/base/time.h"

namespace platform {

class StoredSettings;
class Content;

// A facility that takes part in the frame (physics, audio, advertising, animation, ...).
class System {
public:
    virtual ~System() = default;
    // Before the start hooks: deliver queued callbacks (advertising), read input (UI clicks).
    virtual void beginFrame() {}
    // One physics step: the world step and the event hooks (only the physics system).
    virtual void physicsStep(Scene& scene, float dt) {}
    // After the late-frame hooks, before render: animation, particles, UI layout.
    virtual void lateUpdate(Scene& scene, float dt) {}
    // Before a scene's entities are destroyed at a scene change or shutdown.
    virtual void sceneUnloading(Scene& scene) {}
    virtual void sceneLoaded(Scene& scene) {}
    // An entity is about to be freed (end of frame).
    virtual void entityDestroyed(Entity& e) {}
};

class Engine;
// Facilities register a factory once; every engine then owns one of each, in `order`
// (physics 10, animation 20, particles 30, UI 40, audio 50, advertising 60).
using SystemFactory = std::function<std::unique_ptr<System>(Engine&)>;
bool registerSystemFactory(int order, const char* name, SystemFactory factory);

struct EngineConfig {
    std::string contentDir;     // content folder (build.json, scenes, templates, ...)
    std::string storeDir;       // stored-settings folder; empty: memory only
    uint64_t seed = 1;
    bool headless = true;
    glm::ivec2 screen{1280, 720};
    // Systems to leave out by name (tests that drive a facility by hand).
    std::vector<std::string> withoutSystems;
};

class Engine {
public:
    // The current engine: the one being built, driven (frame, run, scene loads) or torn down
    // last. A process may hold several (tests); each keeps its own state (see local()).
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

    void addSystem(System* s) { systems_.push_back(s); }
    void removeSystem(System* s);
    const std::vector<System*>& systems() const { return systems_; }
    // The first system of type T (null when not installed).
    template <class T>
    T* system() const {
        for (System* s : systems_)
            if (auto* t = dynamic_cast<T*>(s)) return t;
        return nullptr;
    }
    // Owns a system for the engine's lifetime.
    template <class T, class... A>
    T& own(A&&... args) {
        auto p = std::make_unique<T>(std::forward<A>(args)...);
        T& r = *p;
        owned_.push_back(std::move(p));
        addSystem(&r);
        return r;
    }

    // Commits stored settings now (end of frame, scene change); never blocks.
    void persist();
    // At quit: saves every stored value to the disk, waiting a little for a lock held elsewhere.
    // Empty when everything is saved, else what could not be saved and why.
    std::string saveStoredSettings();
    bool suspended() const { return suspended_; }
    void setSuspended(bool s) { suspended_ = s; }

    // Hook for tests and the runner: called after each frame.
    std::function<void()> afterFrame;

    // State that a facility keeps for each engine rather than for the process (registries of
    // live components, caches of the scene): one T per engine, made on first use, freed after
    // the scene, the content and the systems.
    template <class T>
    T& local() {
        const size_t slot = localSlot<T>();
        if (slot >= locals_.size()) locals_.resize(slot + 1);
        if (!locals_[slot]) locals_[slot] = std::make_shared<T>();
        return *static_cast<T*>(locals_[slot].get());
    }

private:
    // Makes this the current engine (see get()).
    void makeCurrent();
    static size_t nextLocalSlot();
    template <class T>
    static size_t localSlot() {
        static const size_t slot = nextLocalSlot();
        return slot;
    }
    void endOfFrame();
    bool buildScene(int index, const std::string& name);
    void unloadScene();

    std::vector<std::shared_ptr<void>> locals_;  // first: freed last
    EngineConfig config_;
    std::unique_ptr<Device> device_;
    std::unique_ptr<StoredSettings> settings_;
    std::unique_ptr<Content> content_;
    std::unique_ptr<Scene> scene_;
    std::vector<System*> systems_;
    std::vector<std::unique_ptr<System>> owned_;
    Time time_;
    Scheduler scheduler_;
    InputState input_;
    bool running_ = true;
    bool suspended_ = false;
    struct PendingLoad {
        int index;
        std::string name;
    };
    std::optional<PendingLoad> pendingLoad_;
    std::string lastLoadError_;
};

// The current engine's T (Engine::local), or the process's one while no engine exists (a
// facility used on its own by a tool or a test).
template <class T>
T& engineLocal() {
    if (Engine::exists()) return Engine::get().local<T>();
    static T processWide;
    return processWide;
}

// The state a system keeps for the free functions of its facility (the sound player's, the
// advertising service's, ...): while the binding lives, its engine's slot points at the state,
// and CurrentState<T>::get() finds the current engine's (null without an engine or a system).
template <class T>
class CurrentState {
public:
    CurrentState(Engine& engine, T& state) : slot_(&engine.local<Slot>()), state_(&state) { slot_->current = state_; }
    ~CurrentState() {
        if (slot_->current == state_) slot_->current = nullptr;
    }
    CurrentState(const CurrentState&) = delete;
    CurrentState& operator=(const CurrentState&) = delete;
    static T* get() { return Engine::exists() ? Engine::get().local<Slot>().current : nullptr; }

private:
    struct Slot {
        T* current = nullptr;
    };
    Slot* slot_;
    T* state_;
};

// Short forms for the game's code.
Scene& scene();
StoredSettings& settings();
inline Engine& engine() { return Engine::get(); }
Entity* find(std::string_view name);
Entity* findPath(std::string_view path);
Entity* findWithTag(std::string_view tag);
Entity* find(const Name& name);
Entity* findWithTag(const Name& tag);
Entity* spawn(const Template& t, glm::vec3 position, glm::quat rotation);
void destroy(Entity& e);
void destroy(Entity& e, float delay);
std::string_view activeSceneName();
// A scene named in text (a command line, a script step): a text of digits only is a build index,
// anything else a scene name. Digits that do not fit an int are neither: the caller says so,
// or treats them as a name (that no scene has).
struct SceneArgument {
    enum Kind { kName, kBuildIndex, kIndexTooLarge } kind = kName;
    int index = 0;  // with kBuildIndex
};
SceneArgument readSceneArgument(std::string_view text);
// The build index a command-line scene argument names, if it names one.
std::optional<int> buildIndexArgument(std::string_view text);
int activeSceneIndex();

}  // namespace platform
