// The heaviest survival frame: the cross (Level22) at its final cap, 20 walkers and 4 gunners
// on the field, the player's gun firing, two wall turrets (the player stands in one's lane) and a
// saw running, bullets of both sides in flight. The player is never hurt and nothing dies, so the
// fight stays as it is; the frames are the engine's own (physics, every hook, the spawner's
// counts, the scheduled calls, the end of frame). The crowd would shove the player out of the
// north turret's lane, which crosses the north arm: the player holds its ground there (put back on its spot before
// every frame, as a player steering against the shove would), so that the turret keeps firing
// into the pile. The counters show that the gun, the turrets and the gunners all fire.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/allocation_count.h"
#include "bench/frame_step.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/Spawn.h"
#include "game/enemies/TurretFire.h"
#include "game/enemies/TurretFireTopDown.h"
#include "game/player/MovePlayer.h"
#include "game/weapons/FindNear.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_device.h"

namespace {

using bench::kFrame;

struct Survival {
    std::unique_ptr<platform::Engine> engine;
    game::MovePlayer* player = nullptr;
    game::FindNear* gun = nullptr;
    game::Spawn* spawner = nullptr;
    platform::Entity* playerEntity = nullptr;
    std::vector<float*> turretTimers;
    std::vector<float> timersBefore;
    // Shots since the start (a shot sets its timer back to zero), and enemy bullets in flight
    // summed over the frames.
    long frames = 0, gunShots = 0, turretShots = 0;
    double enemyBulletFrames = 0;
    bool ok = false;
    static constexpr glm::vec3 kSpot{-0.5f, 9.5f, 0.0f};  // in the north turret's lane, across the north arm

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
        for (auto* t : scene.all<game::TurretFireTopDown>()) turretTimers.push_back(&t->fireElapsedTime);
        for (auto* t : scene.all<game::TurretFire>()) turretTimers.push_back(&t->fireElapsedTime);
        timersBefore.resize(turretTimers.size());
        spawner->Dalga8();  // the cap of the 75th second on
        playerEntity = p;
        // Fifteen seconds: past the spawner's 2 s, the field full, the enemies closing in.
        for (int i = 0; i < 900; ++i) step();
        ok = true;
    }

    void step() {
        player->takeDamage = false;
        player->playerCan = 3;
        playerEntity->setPosition(kSpot);
        spawner->howManyEnemy = 20;  // the wave schedule would set it back to an earlier cap
        for (game::Enemy* e : engine->scene()->all<game::Enemy>()) {
            e->health = 1 << 30;
            e->doRandomWalk = false;  // every body chases: the gunners charge and fire
        }
        const float gunTimer = gun->fireElapsedTime;
        for (size_t i = 0; i < turretTimers.size(); ++i) timersBefore[i] = *turretTimers[i];
        engine->frame(kFrame);
        ++frames;
        gunShots += gun->fireElapsedTime < gunTimer;
        for (size_t i = 0; i < turretTimers.size(); ++i) turretShots += *turretTimers[i] < timersBefore[i];
        enemyBulletFrames += count("enemyCopBullet");
    }
    double count(std::string_view tag) const { return double(engine->scene()->countWithTag(tag)); }
};

void BM_SurvivalFrame(benchmark::State& state) {
    Survival run;
    if (!run.ok) {
        state.SkipWithError("Level22 did not load with a player, a gun and a spawner");
        return;
    }
    const long framesBefore = run.frames, gunShotsBefore = run.gunShots, turretShotsBefore = run.turretShots;
    const double enemyBulletsBefore = run.enemyBulletFrames;
    double playerBullets = 0;
    const long allocationsBefore = allocationCount();
    for (auto _ : state) {
        run.step();
        playerBullets += run.count("Bullet1");
    }
    const long allocations = allocationCount() - allocationsBefore;
    const long frames = run.frames - framesBefore;
    const double seconds = double(frames) * kFrame;
    state.counters["walkers"] = run.count("Enemy");
    state.counters["gunners"] = run.count("EnemyCop");
    state.counters["turrets"] = double(run.turretTimers.size());
    state.counters["playerBullets"] = frames ? playerBullets / double(frames) : 0.0;
    state.counters["enemyBullets"] = frames ? (run.enemyBulletFrames - enemyBulletsBefore) / double(frames) : 0.0;
    state.counters["gunShotsPerSecond"] = seconds > 0 ? double(run.gunShots - gunShotsBefore) / seconds : 0.0;
    state.counters["turretShotsPerSecond"] = seconds > 0 ? double(run.turretShots - turretShotsBefore) / seconds : 0.0;
    state.counters["allocsPerFrame"] = frames ? double(allocations) / double(frames) : 0.0;
    if (run.count("Enemy") < 20 || run.count("EnemyCop") < 4) state.SkipWithError("the field is not full");
    else if (run.gunShots == 0 || run.turretShots == 0 || run.enemyBulletFrames == 0)
        state.SkipWithError("the player's gun, the turrets and the enemies do not all fire");
}
BENCHMARK(BM_SurvivalFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
