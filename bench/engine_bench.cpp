// One engine frame with 1,000 entities that each carry one empty behaviour, headless: one that
// overrides no hook (the engine never calls it), and one whose frame, physics-step and late-frame
// hooks are overridden with empty bodies (the cost of calling each of them every frame).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/core/registration.h"
#include "platform/core/scene_internal.h"

namespace {
class EmptyBehaviour : public platform::Behaviour {};
AUTOGUN_BEHAVIOUR(EmptyBehaviour) {}
class EmptyHooks : public platform::Behaviour {
public:
    void onFrame() override {}
    void onPhysicsStep() override {}
    void onLateFrame() override {}
};
AUTOGUN_BEHAVIOUR(EmptyHooks) {}

std::string emptyContent() {
    const auto dir = std::filesystem::temp_directory_path() / "autogun-bench-content";
    std::filesystem::create_directories(dir);
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the engine reads the folder.
    std::ofstream(dir / "build.json") << R"({"scenes": []})";
    return dir.string();
}
}  // namespace

static void BM_EngineFrame1000Entities(benchmark::State& state) {
    platform::EngineConfig config;
    config.contentDir = emptyContent();
    platform::Engine engine(config, std::make_unique<platform::HeadlessDevice>());
    platform::Scene& scene = *engine.scene();
    const bool hooks = state.range(0) != 0;
    for (int i = 0; i < 1000; ++i) {
        platform::Entity& e = scene.create("e" + std::to_string(i));
        if (hooks) e.add<EmptyHooks>();
        else e.add<EmptyBehaviour>();
        platform::SceneInternals::runCreates(scene, e);
    }
    engine.frame(1.0f / 60.0f);  // starts
    for (auto _ : state) engine.frame(1.0f / 60.0f);
    state.counters["entities"] = 1000;
}
BENCHMARK(BM_EngineFrame1000Entities)->Arg(0)->Arg(1)->ArgName("overriddenHooks")->Unit(benchmark::kMicrosecond);

// Entity::get<T> over 1,000 entities of four components each, the asked kind last: the lookup
// that behaviours run every frame (by exact class and by base class).
namespace {
class LookedFor : public platform::Behaviour {};
AUTOGUN_BEHAVIOUR(LookedFor) {}
class OtherA : public platform::Behaviour {};
AUTOGUN_BEHAVIOUR(OtherA) {}
class OtherB : public platform::Behaviour {};
AUTOGUN_BEHAVIOUR(OtherB) {}
}  // namespace

static void BM_EntityGet1000(benchmark::State& state) {
    platform::EngineConfig config;
    config.contentDir = emptyContent();
    platform::Engine engine(config, std::make_unique<platform::HeadlessDevice>());
    platform::Scene& scene = *engine.scene();
    std::vector<platform::Entity*> entities;
    for (int i = 0; i < 1000; ++i) {
        platform::Entity& e = scene.create("e" + std::to_string(i));
        e.add<EmptyBehaviour>();
        e.add<OtherA>();
        e.add<OtherB>();
        e.add<LookedFor>();
        entities.push_back(&e);
    }
    const bool byBase = state.range(0) != 0;
    for (auto _ : state) {
        size_t found = 0;
        for (platform::Entity* e : entities) {
            if (byBase) found += e->get<platform::Behaviour>() != nullptr;
            else found += e->get<LookedFor>() != nullptr;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["entities"] = 1000;
}
BENCHMARK(BM_EntityGet1000)->Arg(0)->Arg(1)->ArgName("byBase")->Unit(benchmark::kMicrosecond);
