#include "platform/engine/engine.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/content/content.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/core/entity_table_internal.h"
#include "platform/core/scene_internal.h"
#include "platform/store/settings.h"
#include "platform/ui/ui.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
Engine* g_engine = nullptr;
Engine* g_newestEngine = nullptr;  // the newest engine alive (each links to the one before)
}  // namespace

Engine& Engine::get() { return *g_engine; }
bool Engine::exists() { return g_engine != nullptr; }
void Engine::makeCurrent() { g_engine = this; }
Locals& currentLocals() {
    if (g_engine) return g_engine->locals();
    if (Locals* l = lentLocals()) return *l;
    const char* why = "a facility keeps state with no engine running and no store lent (see platform/core/locals.h)";
    log::warning(why);
    std::fprintf(stderr, "%s\n", why);
    std::abort();
}
bool engineRunning() { return g_engine != nullptr; }
Scene* currentScene() { return g_engine ? g_engine->scene() : nullptr; }
Device* currentDevice() { return g_engine ? &g_engine->device() : nullptr; }
const std::string& currentContentDir() {
    static const std::string none;
    return g_engine ? g_engine->content().dir() : none;
}
Random& random() { return engineLocal<Random>(); }

Time& time() { return g_engine->time(); }
float timeScale() { return g_engine->time().scale; }
void setTimeScale(float s) { g_engine->time().scale = s < 0.0f ? 0.0f : s; }
float deltaTime() {
    const Time& t = g_engine->time();
    return t.inPhysicsStep ? Time::kPhysicsStep : t.delta;
}
double gameClock() { return g_engine->time().clock; }

namespace input {
int touchCount() { return g_engine->input().touchCount; }
const Touch& touch(int i) { return g_engine->input().touches[std::clamp(i, 0, InputState::kMaxTouches - 1)]; }
bool keyDown(Key k) { return g_engine->input().keyDown[int(k)]; }
void pressKey(Key k) { g_engine->input().keyDown[int(k)] = true; }
}  // namespace input

Engine& engine() { return *g_engine; }
bool loadScene(int buildIndex) { return g_engine->loadScene(buildIndex); }
bool loadScene(std::string_view name) { return g_engine->loadScene(name); }
Scene& scene() { return *g_engine->scene(); }
StoredSettings& settings() { return g_engine->settings(); }
Entity* find(std::string_view name) { return g_engine->scene()->find(name); }
Entity* findPath(std::string_view path) { return g_engine->scene()->findPath(path); }
Entity* findWithTag(std::string_view tag) { return g_engine->scene()->findWithTag(tag); }
Entity* find(const Name& name) { return g_engine->scene()->find(name); }
Entity* findWithTag(const Name& tag) { return g_engine->scene()->findWithTag(tag); }
Entity* spawn(const Template& t, glm::vec3 position, glm::quat rotation) {
    return g_engine->scene()->spawn(t, position, rotation);
}
void destroy(Entity& e) { e.scene()->destroy(e); }
void destroy(Entity& e, float delay) { e.scene()->destroy(e, delay); }
std::string_view activeSceneName() { return g_engine->scene() ? std::string_view(g_engine->scene()->name()) : ""; }
SceneArgument readSceneArgument(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return {};
    int index = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), index);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return {SceneArgument::kIndexTooLarge, 0};
    return {SceneArgument::kBuildIndex, index};
}

std::optional<int> buildIndexArgument(std::string_view text) {
    const SceneArgument a = readSceneArgument(text);
    if (a.kind != SceneArgument::kBuildIndex) return std::nullopt;
    return a.index;
}

int activeSceneIndex() { return g_engine->scene() ? g_engine->scene()->buildIndex() : -1; }

// The facilities' free functions reach the engine being driven through these.
app::AppServices* app::current() { return g_engine ? &g_engine->appServices() : nullptr; }
sprites::Sprites* sprites::current() { return g_engine ? &g_engine->sprites() : nullptr; }
physics::Physics* physics::current() { return g_engine ? &g_engine->physics() : nullptr; }
audio::Audio* audio::current() { return g_engine ? &g_engine->audio() : nullptr; }
ads::Advertising* ads::current() { return g_engine ? &g_engine->ads() : nullptr; }

Engine::BuiltCurrent::BuiltCurrent(Engine& e) : older(g_newestEngine) {
    if (older) older->builtCurrent_.newer = &e;
    g_newestEngine = &e;
    g_engine = &e;
}

Engine::Engine(EngineConfig config, std::unique_ptr<Device> device)
    : builtCurrent_(*this),
      config_(std::move(config)),
      device_(std::move(device)),
      settings_(seededSettings()),
      content_(std::make_unique<Content>(config_.contentDir)),
      scene_(std::make_unique<Scene>("", -1, sceneServices())),
      app_(config_.contentDir, config_.storeDir, [this](const std::string& url) { return device_->openUrl(url); },
           [this] { quit(); }),
      sprites_(*content_),
      physics_(content_->layerFile()),
      particles_(config_.seed),
      audio_(config_.headless, time_),
      ads_(config_.headless, app_.config(), time_, [this](bool on) { suspended_ = on; }) {}

// What each scene of this engine is made with: its content, clock, scheduler and handle table.
SceneServices Engine::sceneServices() {
    return SceneServices{content_.get(), &time_, &scheduler_, &locals_.get<EntityTable>()};
}

std::unique_ptr<StoredSettings> Engine::seededSettings() {
    random().seed(config_.seed);
    return config_.storeDir.empty() ? std::make_unique<StoredSettings>()
                                    : std::make_unique<StoredSettings>(config_.storeDir);
}

Engine::~Engine() {
    Engine* const before = g_engine;
    makeCurrent();  // the hooks of the last scene still run on this engine
    unloadScene();
    persist();
    Engine* const older = builtCurrent_.older;
    Engine* const newer = builtCurrent_.newer;
    if (older) older->builtCurrent_.newer = newer;
    if (newer) newer->builtCurrent_.older = older;
    else g_newestEngine = older;
    g_engine = before != this ? before : g_newestEngine;
}

void Engine::quit() {
    persist();
    running_ = false;
}

void Engine::persist() {
    if (!settings_) return;
    settings_->flush();
    // What the store has to tell the player (progress cannot be saved now, it was repaired).
    if (settings_->hasNotices())
        for (const std::string& n : settings_->takeNotices()) device_->notice(n);
}

std::string Engine::saveStoredSettings() {
    if (!settings_ || settings_->save(std::chrono::seconds(2))) return {};
    const size_t n = settings_->unsaved();
    std::string why = settings_->lastError().empty() ? "the disk sync failed" : settings_->lastError();
    const std::string what = n ? std::to_string(n) + " stored value" + (n == 1 ? "" : "s") + " could not be saved"
                               : "the stored values could not be synced to the disk";
    return what + " to \"" + settings_->path() + "\": " + why;
}

bool Engine::loadScene(int buildIndex) {
    const std::string name = content_->sceneNameOf(buildIndex);
    if (name.empty()) {
        lastLoadError_ = "no scene at build index " + std::to_string(buildIndex);
        log::warning(lastLoadError_);
        device_->notice(lastLoadError_);
        return false;
    }
    pendingLoad_ = PendingLoad{buildIndex, name};
    return true;
}

bool Engine::loadScene(std::string_view name) {
    const int index = content_->buildIndexOf(name);
    if (index < 0 && !content_->sceneFileExists(std::string(name))) {
        lastLoadError_ = "no scene named \"" + std::string(name) + "\"";
        log::warning(lastLoadError_);
        device_->notice(lastLoadError_);
        return false;
    }
    pendingLoad_ = PendingLoad{index, std::string(name)};
    return true;
}

bool Engine::loadSceneNow(int buildIndex) {
    makeCurrent();
    const std::string name = content_->sceneNameOf(buildIndex);
    if (name.empty()) {
        lastLoadError_ = "no scene at build index " + std::to_string(buildIndex);
        log::warning(lastLoadError_);
        return false;
    }
    return buildScene(buildIndex, name);
}

bool Engine::loadSceneNow(std::string_view name) {
    makeCurrent();
    return buildScene(content_->buildIndexOf(name), std::string(name));
}

void Engine::unloadScene() {
    if (!scene_) return;
    physics_.sceneUnloading(*scene_);
    ui_.sceneUnloading();
    SceneInternals::destroyAll(*scene_);
    scheduler_.clear();
}

bool Engine::buildScene(int index, const std::string& name) {
    // Build first, so that a scene with content errors leaves the current one playing.
    auto next = std::make_unique<Scene>(name, index, sceneServices());
    std::vector<ContentError> errors;
    std::unique_ptr<Scene> previous;
    {
        // Entities of the new scene must not see the old one while they are built.
        if (!content_->buildScene(name, *next, errors)) {
            lastLoadError_ = "scene \"" + name + "\" cannot be loaded:";
            for (auto& e : errors) lastLoadError_ += "\n  " + e.text();
            log::warning(lastLoadError_);
            device_->notice("Scene \"" + name + "\" has content errors (see the log)");
            return false;
        }
    }
    persist();
    unloadScene();
    scene_ = std::move(next);
    lastLoadError_.clear();
    std::vector<Entity*> roots;
    for (auto& e : scene_->entities())
        if (!e->parent()) roots.push_back(e.get());
    for (Entity* r : roots) SceneInternals::runCreates(*scene_, *r);
    return true;
}

void Engine::run(int n, float dt) {
    for (int i = 0; i < n && running_; ++i) frame(dt);
}

void Engine::frame(float realDelta) {
    makeCurrent();
    Time& t = time_;
    // 1. Input and app events.
    input_.clearFrame();
    AppEvents events;
    device_->poll(input_, events);
    if (events.quit) {
        quit();
        return;
    }
    // A phone may kill an app in the background or short of memory without another word:
    // what the player earned goes to the disk now.
    if ((events.background || events.lowMemory) && settings_) {
        settings_->flush();
        settings_->sync();
    }
    // A screen held upright shows the "turn your phone" screen: the game waits for landscape,
    // and nothing it would have seen of the input reaches it.
    const bool upright = ui::portrait(device_->screenSize());
    if (upright) {
        input_.touchCount = 0;
        input_.clearFrame();
    }
    if (events.suspended || suspended_ || upright) {
        // The game loop stands still (background, full-screen ad): no game time passes, but
        // the buttons and the advertising service still hear the frame (an ad ends this way).
        ui_.beginFrame(*scene_, input_, device_->screenSize());
        ads_.beginFrame();
        if (atFrameStart) atFrameStart();
        device_->render(*scene_);
        return;
    }
    t.unscaledDelta = std::min(std::max(realDelta, 0.0f), Time::kMaxDelta);
    t.delta = t.unscaledDelta * t.scale;
    t.clock += double(t.delta);
    t.realTime += double(realDelta);
    ++t.frame;
    // The input reaches the buttons, then the advertising service delivers its callbacks.
    ui_.beginFrame(*scene_, input_, device_->screenSize());
    ads_.beginFrame();
    if (atFrameStart) atFrameStart();

    Scene& sc = *scene_;
    // 2. Start hooks.
    SceneInternals::runStarts(sc);

    // 3. Physics steps: each one's hooks, then physics.step (the world step and its contacts).
    t.physicsAccumulator += double(t.delta);
    int steps = 0;
    while (t.physicsAccumulator + 1e-7 >= double(Time::kPhysicsStep) && t.scale > 0.0f) {
        if (steps == Time::kMaxStepsPerFrame) {
            t.physicsAccumulator = 0.0;  // drop the backlog rather than spiral
            break;
        }
        t.physicsAccumulator -= double(Time::kPhysicsStep);
        ++steps;
        t.inPhysicsStep = true;
        const auto& bs = SceneInternals::physicsStepHooks(sc);
        for (size_t i = 0, n = bs.size(); i < n; ++i) {
            Behaviour* b = bs[i];
            if (b->started() && b->live()) b->onPhysicsStep();
        }
        physics_.step(sc, Time::kPhysicsStep);
        t.inPhysicsStep = false;
    }
    if (t.physicsAccumulator < 0.0) t.physicsAccumulator = 0.0;

    // 4. Frame hooks.
    {
        const auto& bs = SceneInternals::frameHooks(sc);
        for (size_t i = 0, n = bs.size(); i < n; ++i) {
            Behaviour* b = bs[i];
            if (b->started() && b->live()) b->onFrame();
        }
    }
    // 5. Scheduled calls, timed sequences, delayed destructions.
    // Nothing scheduled runs while time stands still, not even what is due right now.
    if (t.scale > 0.0f) {
        scheduler_.runDue(t.clock);
        SceneInternals::dueDestructions(sc, t.clock);
    }
    // 6. Late-frame hooks, then the animators and the particle effects advance.
    {
        const auto& bs = SceneInternals::lateFrameHooks(sc);
        for (size_t i = 0, n = bs.size(); i < n; ++i) {
            Behaviour* b = bs[i];
            if (b->started() && b->live()) b->onLateFrame();
        }
    }
    animation_.update(sc, t.delta, t.unscaledDelta);
    particles_.update(sc, t.delta);
    // 7. Render (the headless device draws nothing).
    device_->render(sc);
    // 8. End of frame.
    endOfFrame();
    if (afterFrame) afterFrame();
}

void Engine::endOfFrame() {
    SceneInternals::applyDestructions(*scene_);
    if (pendingLoad_) {
        PendingLoad load = *pendingLoad_;
        pendingLoad_.reset();
        buildScene(load.index, load.name);
    }
    persist();
}

}  // namespace platform
