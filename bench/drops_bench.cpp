// A survival player who never collects: the frame after N enemy deaths (the game's own death
// effect, its drop roll and the pickups it leaves), for N from a few minutes' worth to a day's.
// About a thousand deaths an hour in survival; without a limit on uncollected drops the pickups
// (each with its bobbing animation and its trigger) pile up and the frame cost climbs with them.
// The counters show how many pickups stand and the scene's entities.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/frame_step.h"
#include "platform/content/content.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_device.h"

namespace {

using bench::kFrame;

void BM_FrameAfterUncollectedDeaths(benchmark::State& state) {
    platform::EngineConfig config;
    config.contentDir = AUTOGUN_SOURCE_CONTENT;
    config.seed = 7;
    platform::Engine engine(config, std::make_unique<platform::HeadlessDevice>());
    const platform::Template* death = engine.content().findTemplate("DeathEff");
    if (!engine.loadSceneNow("Level22") || !death) {
        state.SkipWithError("Level22 or DeathEff did not load");
        return;
    }
    engine.frame(kFrame);
    platform::Scene& scene = *engine.scene();
    // The field is emptied and the spawner switched off: only the drops are left to cost.
    if (platform::Entity* spawner = scene.find("Spawner")) spawner->setActive(false);
    for (const char* tag : {"Enemy", "EnemyCop"})
        for (platform::Entity* e : scene.findAllWithTag(tag)) platform::destroy(*e);
    engine.frame(kFrame);
    // Deaths far from the player, spread over the arena, twenty a frame.
    const long deaths = state.range(0);
    for (long i = 0; i < deaths; ++i) {
        const glm::vec3 at{float(i % 40) * 0.5f - 10.0f, 30.0f + float((i / 40) % 20) * 0.5f, 0.0f};
        platform::spawn(*death, at, glm::quat(1, 0, 0, 0));
        if (i % 20 == 19) engine.frame(kFrame);
    }
    for (int i = 0; i < 120; ++i) engine.frame(kFrame);  // every drop rolled, spawned and settled
    for (auto _ : state) engine.frame(kFrame);
    double pickups = 0;
    for (const char* tag : {"puFireSpeed", "puMoveSpeed", "yellowGun", "blueGun", "redGun", "cyanGun",
                            "sniperGun", "sekenGun"})
        pickups += double(scene.countWithTag(tag));
    state.counters["pickups"] = pickups;
    state.counters["entities"] = double(scene.entities().size());
}
// A few minutes, an hour, eight hours, a day.
BENCHMARK(BM_FrameAfterUncollectedDeaths)->Arg(100)->Arg(1000)->Arg(8000)->Arg(24000)->ArgName("deaths")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
