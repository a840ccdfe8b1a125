// A full headless frame of the Arena scene in the thick of a fight: 24 enemies chasing the
// player, the gun firing, 40 bouncing bullets in flight against walls and enemies (bouncing, so
// that the count holds steady). The crowd shoves the player about the floor; after some forty
// seconds it has pushed the player into the south-west corner and every enemy is piled on
// (all 24 within a few metres). BM_ArenaFrame times the fight from there on; BM_ArenaPileUp
// every frame from the start, through the moment the crowd closes in and the pile-up itself.
// Both report how many enemies stand within 4 m of the player. Also proves that PlaySound and
// the gun's target search allocate nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/allocation_count.h"
#include "bench/frame_step.h"
#include "game/audio/SoundControlScript.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyWaves.h"
#include "game/player/MovePlayer.h"
#include "game/weapons/FindNear.h"
#include "platform/audio/audio.h"
#include "platform/content/content.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/physics/physics.h"
#include "platform/base/random.h"

namespace {

using bench::kFrame;
constexpr int kBullets = 40;
// Frames until the crowd has the player pinned in the corner, every enemy piled on.
constexpr int kPileUpFrames = 45 * 60;

struct Arena {
    std::unique_ptr<platform::Engine> engine;
    game::MovePlayer* player = nullptr;
    game::FindNear* gun = nullptr;
    std::vector<game::Enemy*> enemies;
    bool ok = false;

    explicit Arena(int bulletCount = kBullets, bool continuous = true, int approachFrames = kPileUpFrames) {
        platform::EngineConfig config;
        config.contentDir = AUTOGUN_SOURCE_CONTENT;
        config.seed = 7;
        engine = std::make_unique<platform::Engine>(config, std::make_unique<platform::HeadlessDevice>());
        if (!engine->loadSceneNow("Arena")) return;
        // All three waves at once: the benchmark is the crowded fight.
        if (platform::Entity* w = engine->scene()->find("Waves"))
            if (auto* waves = w->get<game::EnemyWaves>()) waves->releaseAt = 1 << 30;
        engine->frame(kFrame);  // starts; releases the second wave
        engine->frame(kFrame);  // the third
        platform::Scene& scene = *engine->scene();
        platform::Entity* p = scene.find("Player1");
        platform::Entity* g = scene.find("gun1");
        if (!p || !g) return;
        player = p->get<game::MovePlayer>();
        gun = g->get<game::FindNear>();
        for (game::Enemy* e : scene.all<game::Enemy>()) enemies.push_back(e);
        if (!player || !gun) return;
        // Enemies that never die, a player who is never hurt: the fight stays as it is.
        for (game::Enemy* e : enemies) e->health = 1 << 30;
        gun->IsSekenBullet = true;
        const platform::Template* bullet = engine->content().findTemplate("SekenBullet");
        if (!bullet) return;
        platform::Random rng(11);
        for (int i = 0; i < bulletCount; ++i) {
            const glm::vec3 at{rng.range(-17.0f, 17.0f), rng.range(-10.0f, 10.0f), 0.0f};
            platform::Entity* b = scene.spawn(*bullet, at, glm::quat(1, 0, 0, 0));
            const float a = rng.range(0.0f, 6.2831853f);
            if (b) b->get<platform::Body>()->setVelocity({20.0f * std::cos(a), 20.0f * std::sin(a)});
            if (b && !continuous) b->get<platform::Body>()->setContinuous(false);
        }
        // Time for the enemies to close in on the player and pile on.
        for (int i = 0; i < approachFrames; ++i) step();
        ok = true;
    }

    void step() {
        player->takeDamage = false;
        player->playerCan = 3;
        for (game::Enemy* e : enemies) e->doRandomWalk = false;
        engine->frame(kFrame);
    }

    size_t bulletsInFlight() const {
        return engine->scene()->countWithTag("sekenBullet") + engine->scene()->countWithTag("Bullet1");
    }
    int enemiesInRange() const {
        const glm::vec3 at = gun->entity().position();
        int n = 0;
        for (game::Enemy* e : enemies) {
            const glm::vec3 d = e->entity().position() - at;
            n += glm::dot(d, d) < gun->distance;
        }
        return n;
    }
    // Enemies piled on the player: within 4 m of it.
    int enemiesPiledOn() const {
        const glm::vec3 at = player->entity().position();
        int n = 0;
        for (game::Enemy* e : enemies) {
            const glm::vec3 d = e->entity().position() - at;
            n += glm::dot(d, d) < 16.0f;
        }
        return n;
    }
};

void BM_ArenaFrame(benchmark::State& state) {
    Arena arena(int(state.range(0)), state.range(1) != 0);
    if (!arena.ok) {
        state.SkipWithError("the Arena scene did not load with a player, a gun and the bouncing bullet");
        return;
    }
    long shots = 0, frames = 0;
    const long allocationsBefore = allocationCount();
    for (auto _ : state) {
        const float elapsed = arena.gun->fireElapsedTime;
        arena.step();
        shots += arena.gun->fireElapsedTime < elapsed;
        ++frames;
    }
    const long allocations = allocationCount() - allocationsBefore;
    state.counters["enemies"] = double(arena.engine->scene()->countWithTag("Enemy"));
    state.counters["bullets"] = double(arena.bulletsInFlight());
    state.counters["enemiesInRange"] = double(arena.enemiesInRange());
    state.counters["piledOn"] = double(arena.enemiesPiledOn());
    state.counters["shotsPerSecond"] = frames ? double(shots) / (double(frames) * kFrame) : 0.0;
    state.counters["allocsPerFrame"] = frames ? double(allocations) / double(frames) : 0.0;
}
// As the content has it (bullets continuous), the same bullets without Box2D's bullet flag (the
// cost of continuous collision against moving bodies), and no extra bullets.
BENCHMARK(BM_ArenaFrame)
    ->ArgNames({"bullets", "continuous"})
    ->Args({kBullets, 1})
    ->Args({kBullets, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMicrosecond);

// The fight from its first frame: the enemies spread out, close in and pile onto the player
// (who is shoved about by the crowd into a corner), 40 bouncing bullets among them. Every frame
// of the first 60 seconds is timed, so the moment of pile-up is in the figure, not averaged away
// by a long steady state: the per-frame mean over the whole run, the worst one-second mean, and
// the most enemies piled on the player at the end of a second.
void BM_ArenaPileUp(benchmark::State& state) {
    constexpr int kSeconds = 60;
    double total = 0, worstSecond = 0;
    long runs = 0;
    int piledOn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Arena arena(kBullets, true, 0);
        state.ResumeTiming();
        if (!arena.ok) {
            state.SkipWithError("the Arena scene did not load with a player, a gun and the bouncing bullet");
            return;
        }
        for (int s = 0; s < kSeconds; ++s) {
            const auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < 60; ++i) arena.step();
            const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
            total += us;
            worstSecond = std::max(worstSecond, us / 60.0);
            piledOn = std::max(piledOn, arena.enemiesPiledOn());
        }
        ++runs;
    }
    state.counters["meanFrameUs"] = runs ? total / double(runs * kSeconds * 60) : 0.0;
    state.counters["worstSecondFrameUs"] = worstSecond;
    state.counters["piledOn"] = double(piledOn);
    if (piledOn < 24) state.SkipWithError("the enemies never all piled onto the player");
}
BENCHMARK(BM_ArenaPileUp)->Iterations(3)->Unit(benchmark::kMillisecond);

// The gun's frame with the shot held back: colour, clamps, the search over every enemy, timer.
void BM_GunTargetSearch(benchmark::State& state) {
    Arena arena;
    if (!arena.ok) {
        state.SkipWithError("the Arena scene did not load");
        return;
    }
    game::FindNear& gun = *arena.gun;
    gun.onFrame();
    long allocations = 0;
    for (auto _ : state) {
        gun.fireElapsedTime = 0.0f;  // no shot: spawning is not part of the search
        const long before = allocationCount();
        gun.onFrame();
        allocations += allocationCount() - before;
        benchmark::DoNotOptimize(gun.canShoot);
    }
    state.counters["enemies"] = double(arena.enemies.size());
    state.counters["allocations"] = double(allocations);
    if (allocations != 0) state.SkipWithError("the gun's target search allocated");
}
BENCHMARK(BM_GunTargetSearch)->Unit(benchmark::kNanosecond);

// One shot of the gun in the Arena: the two spawns (bullet, muzzle flash), the impulse, the sound,
// the animation and the two delayed destructions. Frames run between batches (untimed) so that
// the shots' entities end.
void BM_GunShot(benchmark::State& state) {
    Arena arena(0, true);
    if (!arena.ok) {
        state.SkipWithError("the Arena scene did not load");
        return;
    }
    game::FindNear& gun = *arena.gun;
    // Steady state: the first shots' bullets and flashes have ended, so later shots reuse them.
    // The warm-up fires more than a batch, since the gun's own shots of the frames between
    // batches (a few, alive for 3 s) may still be in flight when a batch starts.
    // The headless recorder keeps every sound played in a list (a test facility, not the sound
    // path): it is emptied between batches, so that its growth is out of the count.
    for (int i = 0; i < 96; ++i) gun.Shoot();
    for (int i = 0; i < 200; ++i) arena.step();
    platform::audio::clearRecorded();
    long allocations = 0, shots = 0;
    for (auto _ : state) {
        const long before = allocationCount();
        gun.Shoot();
        allocations += allocationCount() - before;
        if (++shots % 64 == 0) {
            state.PauseTiming();
            for (int i = 0; i < 200; ++i) arena.step();
            platform::audio::clearRecorded();
            state.ResumeTiming();
        }
    }
    state.counters["allocsPerShot"] = shots ? double(allocations) / double(shots) : 0.0;
    state.counters["allocations"] = double(allocations);
}
BENCHMARK(BM_GunShot)->Iterations(2048)->Unit(benchmark::kMicrosecond);

// PlaySound for every accepted name and a few unknown ones, on a bound output.
void BM_PlaySound(benchmark::State& state) {
    Arena arena;
    if (!arena.ok || !game::SoundControlScript::output()) {
        state.SkipWithError("no sound player in the Arena scene");
        return;
    }
    static constexpr std::string_view kNames[] = {
        "fire", "deathRobots", "enemyDead", "pickUpGem", "enemyHit", "robotFire", "playerHit",
        "blowPowerUp", "randomBoxOpen", "powerUp", "buttonClick", "Fire", "playerGunSound", ""};
    // The headless recorder keeps every play in a list; fill it once so that its growth (a test
    // facility, not the sound path) is out of the count.
    for (int i = 0; i < 64; ++i)
        for (std::string_view n : kNames) game::SoundControlScript::PlaySound(n);
    long allocations = 0, calls = 0;
    for (auto _ : state) {
        platform::audio::clearRecorded();
        const long before = allocationCount();
        for (std::string_view n : kNames) game::SoundControlScript::PlaySound(n);
        allocations += allocationCount() - before;
        calls += long(std::size(kNames));
    }
    state.counters["allocations"] = double(allocations);
    state.counters["calls"] = double(calls);
    if (allocations != 0) state.SkipWithError("PlaySound allocated");
}
BENCHMARK(BM_PlaySound)->Unit(benchmark::kNanosecond);

}  // namespace
