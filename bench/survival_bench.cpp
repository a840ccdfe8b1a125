// The heaviest survival frame: the cross (Level22) at its final cap, 20 walkers and 4 gunners
// on the field, the player's gun firing, two wall turrets (the player stands in one's lane) and a
// saw running, bullets of both sides in flight. The player is never hurt and nothing dies, so the
// fight stays as it is; the frames are the engine's own (physics, every hook, the spawner's
// counts, the scheduled calls, the end of frame).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/allocation_count.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/Spawn.h"
#include "game/player/MovePlayer.h"
#include "game/weapons/FindNear.h"
#include "platform/engine.h"
#include "platform/headless/headless_device.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Survival {
    std::unique_ptr<platform::Engine> engine;
    game::MovePlayer* player = nullptr;
    game::FindNear* gun = nullptr;
    game::Spawn* spawner = nullptr;
    bool ok = false;

    Survival() {
        platform::EngineConfig config;
        config.contentDir = AUTOGUN_SOURCE_CONTENT;
        config.seed = 5;
        engine = std::make_unique<platform::Engine>(config, std::make_unique<platform::HeadlessDevice>());
        if (!engine->loadSceneNow("Level22")) return;
        engine->frame(kFrame);  // starts
        platform::Scene& scene = *engine->scene();
        platform::Entity* p = scene.find("Player1");
        platform::Entity* g = scene.find("gun1");
        platform::Entity* s = scene.find("Spawner");
        if (!p || !g || !s) return;
        player = p->get<game::MovePlayer>();
        gun = g->get<game::FindNear>();
        spawner = s->get<game::Spawn>();
        if (!player || !gun || !spawner) return;
        spawner->Dalga8();  // the cap of the 75th second on
        p->setPosition({-0.5f, 2.0f, 0.0f});  // in the north turret's lane: it fires too
        // Fifteen seconds: past the spawner's 2 s, the field full, the enemies closing in.
        for (int i = 0; i < 900; ++i) step();
        ok = true;
    }

    void step() {
        player->takeDamage = false;
        player->playerCan = 3;
        spawner->howManyEnemy = 20;  // the wave schedule would set it back to an earlier cap
        for (game::Enemy* e : engine->scene()->all<game::Enemy>()) {
            e->health = 1 << 30;
            e->doRandomWalk = false;  // every body chases: the gunners charge and fire
        }
        engine->frame(kFrame);
    }
    double count(std::string_view tag) const { return double(engine->scene()->countWithTag(tag)); }
};

void BM_SurvivalFrame(benchmark::State& state) {
    Survival run;
    if (!run.ok) {
        state.SkipWithError("Level22 did not load with a player, a gun and a spawner");
        return;
    }
    long frames = 0;
    double playerBullets = 0, enemyBullets = 0;
    const long allocationsBefore = allocationCount();
    for (auto _ : state) {
        run.step();
        ++frames;
        playerBullets += run.count("Bullet1");
        enemyBullets += run.count("enemyCopBullet");
    }
    const long allocations = allocationCount() - allocationsBefore;
    state.counters["walkers"] = run.count("Enemy");
    state.counters["gunners"] = run.count("EnemyCop");
    state.counters["playerBullets"] = frames ? playerBullets / double(frames) : 0.0;
    state.counters["enemyBullets"] = frames ? enemyBullets / double(frames) : 0.0;
    state.counters["allocsPerFrame"] = frames ? double(allocations) / double(frames) : 0.0;
    if (run.count("Enemy") < 20 || run.count("EnemyCop") < 4) state.SkipWithError("the field is not full");
}
BENCHMARK(BM_SurvivalFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
