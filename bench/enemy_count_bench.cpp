// The engine's headless frame (physics, every hook, the end of frame) against the number of live
// walkers, in the Arena scene with its turrets and saw running and its own 24 enemies replaced by
// N zombies that never die. Two layouts:
//   open: the walkers stand spread over the floor, wandering as walkers do;
//   wall: every walker chases a player held just outside the north wall, so the whole crowd is
//         pressed in rows against that wall (the worst case: every walker touches the wall or a
//         neighbour that does, and Box2D solves time of impact for each against the wall).
// The figure the content check's enemy limit comes from is the wall layout's frame time.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/frame_step.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyWaves.h"
#include "game/player/MovePlayer.h"
#include "platform/base/random.h"
#include "platform/content/content.h"
#include "platform/core/scene.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_device.h"

namespace {

using bench::kFrame;
// Long enough for the slowest walker to cross the floor and join the pile at the wall.
constexpr int kSettleFrames = 20 * 60;
// Just outside the Arena's north wall (its row of cells at y = 13).
constexpr glm::vec3 kBeyondNorthWall{0.0f, 15.5f, 0.0f};

struct Crowd {
    std::unique_ptr<platform::Engine> engine;
    game::MovePlayer* player = nullptr;
    platform::Entity* playerEntity = nullptr;
    std::vector<game::Enemy*> enemies;
    bool wall = false;
    bool ok = false;

    Crowd(int count, bool againstWall) : wall(againstWall) {
        platform::EngineConfig config;
        config.contentDir = AUTOGUN_SOURCE_CONTENT;
        config.seed = 3;
        engine = std::make_unique<platform::Engine>(config, std::make_unique<platform::HeadlessDevice>());
        if (!engine->loadSceneNow("Arena")) return;
        if (platform::Entity* w = engine->scene()->find("Waves"))
            if (auto* waves = w->get<game::EnemyWaves>()) waves->releaseAt = 1 << 30;
        engine->frame(kFrame);
        engine->frame(kFrame);
        platform::Scene& scene = *engine->scene();
        playerEntity = scene.find("Player1");
        if (!playerEntity || !(player = playerEntity->get<game::MovePlayer>())) return;
        // The scene's own enemies go; N zombies take their place.
        for (game::Enemy* e : scene.all<game::Enemy>()) scene.destroy(e->entity());
        engine->frame(kFrame);
        const platform::Template* zombie = engine->content().findTemplate("Enemy_Zombie");
        if (!zombie) return;
        platform::Random rng(5);
        for (int i = 0; i < count; ++i) {
            // The floor's open cells span x -19..19, y -6..12.
            const glm::vec3 at{rng.range(-18.0f, 18.0f), rng.range(-5.0f, 11.0f), 0.0f};
            if (!scene.spawn(*zombie, at, glm::quat(1, 0, 0, 0))) return;
        }
        engine->frame(kFrame);
        for (game::Enemy* e : scene.all<game::Enemy>()) enemies.push_back(e);
        if (int(enemies.size()) != count) return;
        for (int i = 0; i < kSettleFrames; ++i) step();
        ok = true;
    }

    void step() {
        player->takeDamage = false;
        player->playerCan = 3;
        if (wall) playerEntity->setPosition(kBeyondNorthWall);
        for (game::Enemy* e : enemies) {
            e->health = 1 << 30;
            if (wall) e->doRandomWalk = false;  // chase the player, into the wall
        }
        engine->frame(kFrame);
    }
    // Walkers within 6 m of the north wall's inner face (y = 12.5).
    int atWall() const {
        int n = 0;
        for (game::Enemy* e : enemies) n += e->entity().position().y > 6.5f;
        return n;
    }
};

void BM_EnemyCountFrame(benchmark::State& state) {
    const int count = int(state.range(0));
    Crowd crowd(count, state.range(1) != 0);
    if (!crowd.ok) {
        state.SkipWithError("the Arena scene did not load with a player and the zombie template");
        return;
    }
    for (auto _ : state) crowd.step();
    state.counters["enemies"] = double(crowd.engine->scene()->countWithTag("Enemy"));
    state.counters["atWall"] = double(crowd.atWall());
    if (state.range(1) != 0 && crowd.atWall() < count / 2) state.SkipWithError("the crowd is not at the wall");
}
BENCHMARK(BM_EnemyCountFrame)
    ->ArgNames({"enemies", "wall"})
    ->ArgsProduct({{25, 50, 100, 125, 150, 200, 400}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
