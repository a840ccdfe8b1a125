// Drawing on the hot path: a frame of world sprites through the software renderer, UI layout
// and hit testing, and HUD labels rewritten with the same numbers every frame (they must stay
// cached). Each reports allocations per frame once warmed up, which should be 0.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>
#include <string>

#include "bench/allocation_count.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyWaves.h"
#include "game/player/MovePlayer.h"
#include "game/weapons/FindNear.h"
#include "platform/content/content.h"
#include "platform/physics/physics.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/base/random.h"
#include "platform/render/render.h"
#include "platform/core/scene.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/ui/ui.h"

using namespace platform;

namespace {

struct Offscreen {
    std::unique_ptr<Engine> engine;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<sdl::Renderer> renderer;

    Offscreen() {
        EngineConfig c;
        c.contentDir = AUTOGUN_SOURCE_CONTENT;
        engine = std::make_unique<Engine>(c, std::make_unique<HeadlessDevice>(glm::ivec2(1280, 720)));
        surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_RGB888);
        sdl = SDL_CreateSoftwareRenderer(surface);
        renderer = std::make_unique<sdl::Renderer>(sdl, surface);
        renderer->setFont(sdl::Renderer::findFont(AUTOGUN_CONTENT));
        engine->scene()->create("Camera").add<View>().halfHeight = 7.0f;
    }
    ~Offscreen() {
        renderer.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }
    Scene& scene() { return *engine->scene(); }
};

void BM_DrawWorldSprites(benchmark::State& state) {
    Offscreen o;
    const char* names[] = {"enemy_slime", "enemy_robot", "bush", "gem", "floor", "bullet", "player_idle"};
    Random rng(5);
    for (int i = 0; i < state.range(0); ++i) {
        Entity& e = o.scene().create("S" + std::to_string(i));
        e.setPosition({rng.range(-12.0f, 12.0f), rng.range(-7.0f, 7.0f), 0.0f});
        // A quarter turned about z (guns, spinning saws), a third mirrored (facing left).
        e.setEulerAngles({0.0f, i % 3 == 0 ? 180.0f : 0.0f, i % 4 == 0 ? rng.range(0.0f, 360.0f) : 0.0f});
        auto& r = e.add<SpriteRenderer>();
        r.sprite.sprite = sprites::find(names[i % 7]);
        r.sortingOrder = rng.range(0, 5);
        if (i % 10 == 0) r.material = Material::white();
    }
    for (int i = 0; i < 4; ++i) {  // rasterise every sprite, make the scaled copies
        o.engine->frame(1.0f / 60.0f);
        o.renderer->drawScene(o.scene(), {1280, 720});
    }
    long allocations = 0;
    long frames = 0;
    const sdl::RenderStats before = o.renderer->stats();
    for (auto _ : state) {
        // The game clock moves (untimed), or the renderer would show its kept picture.
        state.PauseTiming();
        o.engine->frame(1.0f / 60.0f);
        state.ResumeTiming();
        const long before = allocationCount();
        o.renderer->drawScene(o.scene(), {1280, 720});
        SDL_RenderFlush(o.sdl);
        allocations += allocationCount() - before;
        ++frames;
    }
    state.counters["allocs/frame"] = double(allocations) / double(frames);
    const sdl::RenderStats& after = o.renderer->stats();
    state.counters["drawn"] = double(after.spriteDraws - before.spriteDraws) / double(frames);
    state.counters["turned"] = double(after.turnedDraws - before.turnedDraws) / double(frames);
    state.counters["turnedCopied"] = double(after.turnedCopied - before.turnedCopied) / double(frames);
}
BENCHMARK(BM_DrawWorldSprites)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

// A whole frame of a real scene as the player sees it, HUD text included, drawn by the
// software renderer at 1280x720 (the font comes from the build's content, where the fonts are
// copied; the source tree has none). Level1 as it opens, moving on; and the Arena's game-over
// screen: its fight played (and drawn) until the player is down and time has stood still for a
// second, so that the panel has come in. That frozen frame should cost next to nothing: the
// screen already shows it ("repeated" frames are not drawn, "kept" ones copy the world from
// the kept picture).
void BM_DrawLevel(benchmark::State& state, const char* sceneName, bool gameOver) {
    EngineConfig c;
    c.contentDir = AUTOGUN_SOURCE_CONTENT;
    c.seed = 7;
    Engine engine(c, std::make_unique<HeadlessDevice>(glm::ivec2(1280, 720)));
    if (!engine.loadSceneNow(sceneName)) {
        state.SkipWithError("the scene did not load");
        return;
    }
    engine.run(1);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    {
        sdl::Renderer renderer(sdl, surface);
        renderer.setFont(sdl::Renderer::findFont(AUTOGUN_CONTENT));
        renderer.drawScene(*engine.scene(), {1280, 720});  // rasterise every sprite once
        if (gameOver) {
            int stillFrames = 0;
            for (int i = 0; i < 60 * 60 && stillFrames < 60; ++i) {
                const double clock = engine.time().clock;
                engine.frame(1.0f / 60.0f);
                renderer.drawScene(*engine.scene(), {1280, 720});
                stillFrames = engine.time().clock == clock ? stillFrames + 1 : 0;
            }
            if (stillFrames < 60) {
                state.SkipWithError("the player was still up after a minute of the fight");
                return;
            }
        }
        const auto before = renderer.stats();
        long frames = 0, allocations = 0;
        for (auto _ : state) {
            // A frame of the game first (untimed): in play the world moves, so the renderer
            // draws it instead of showing its kept picture.
            state.PauseTiming();
            engine.frame(1.0f / 60.0f);
            state.ResumeTiming();
            const long allocationsBefore = allocationCount();
            renderer.drawScene(*engine.scene(), {1280, 720});
            SDL_RenderFlush(sdl);
            allocations += allocationCount() - allocationsBefore;
            ++frames;
        }
        const auto after = renderer.stats();
        const double n = double(std::max(frames, 1L));
        state.counters["allocs/frame"] = double(allocations) / n;
        state.counters["spritesDrawn"] = double(after.spriteDraws - before.spriteDraws) / n;
        state.counters["chunks"] = double(after.chunkDraws - before.chunkDraws) / n;
        state.counters["chunkBuilds"] = double(after.chunkBuilds - before.chunkBuilds) / n;
        state.counters["rasterised"] = double(after.textureLoads - before.textureLoads) / n;
        state.counters["kept"] = double(after.worldsKept - before.worldsKept) / n;
        state.counters["repeated"] = double(after.framesRepeated - before.framesRepeated) / n;
        state.counters["entities"] = double(engine.scene()->entities().size());
        state.counters["chunkTextures"] = double(renderer.chunkTextures());
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}
BENCHMARK_CAPTURE(BM_DrawLevel, Level1, "Level1", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawLevel, ArenaGameOver, "Arena", true)->Unit(benchmark::kMillisecond);

// The Arena in the thick of its fight, as the player sees it: all three waves (24 enemies) on
// a player who is never hurt, the gun firing, 40 bouncing bullets with their hit effects, the
// HUD. The game runs a frame (untimed) before each drawn frame, so the picture keeps moving.
void BM_DrawArenaFight(benchmark::State& state) {
    EngineConfig c;
    c.contentDir = AUTOGUN_SOURCE_CONTENT;
    c.seed = 7;
    Engine engine(c, std::make_unique<HeadlessDevice>(glm::ivec2(1280, 720)));
    if (!engine.loadSceneNow("Arena")) {
        state.SkipWithError("the scene did not load");
        return;
    }
    Scene& scene = *engine.scene();
    if (Entity* w = scene.find("Waves"))
        if (auto* waves = w->get<game::EnemyWaves>()) waves->releaseAt = 1 << 30;
    engine.frame(1.0f / 60.0f);
    engine.frame(1.0f / 60.0f);
    Entity* p = scene.find("Player1");
    Entity* g = scene.find("gun1");
    game::MovePlayer* player = p ? p->get<game::MovePlayer>() : nullptr;
    game::FindNear* gun = g ? g->get<game::FindNear>() : nullptr;
    const Template* bullet = engine.content().findTemplate("SekenBullet");
    if (!player || !gun || !bullet) {
        state.SkipWithError("no player, gun or bouncing bullet in the Arena");
        return;
    }
    std::vector<game::Enemy*> enemies;
    for (game::Enemy* e : scene.all<game::Enemy>()) enemies.push_back(e);
    for (game::Enemy* e : enemies) e->health = 1 << 30;
    gun->IsSekenBullet = true;
    Random rng(11);
    for (int i = 0; i < 40; ++i) {
        const glm::vec3 at = p->position() + glm::vec3(rng.range(-9.0f, 9.0f), rng.range(-5.0f, 5.0f), 0.0f);
        if (Entity* b = scene.spawn(*bullet, at, glm::quat(1, 0, 0, 0))) {
            const float a = rng.range(0.0f, 6.2831853f);
            b->get<Body>()->setVelocity({20.0f * std::cos(a), 20.0f * std::sin(a)});
        }
    }
    auto step = [&] {
        player->takeDamage = false;
        player->playerCan = 3;
        for (game::Enemy* e : enemies) e->doRandomWalk = false;
        engine.frame(1.0f / 60.0f);
    };
    for (int i = 0; i < 600; ++i) step();  // ten seconds for the enemies to close in
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    {
        sdl::Renderer renderer(sdl, surface);
        renderer.setFont(sdl::Renderer::findFont(AUTOGUN_CONTENT));
        for (int i = 0; i < 5; ++i) {  // sprites rasterised, chunks and scaled copies made
            step();
            renderer.drawScene(scene, {1280, 720});
        }
        const auto before = renderer.stats();
        long frames = 0, allocations = 0;
        for (auto _ : state) {
            state.PauseTiming();
            step();
            state.ResumeTiming();
            const long allocationsBefore = allocationCount();
            renderer.drawScene(scene, {1280, 720});
            SDL_RenderFlush(sdl);
            allocations += allocationCount() - allocationsBefore;
            ++frames;
        }
        const auto after = renderer.stats();
        const double n = double(std::max(frames, 1L));
        state.counters["allocs/frame"] = double(allocations) / n;
        state.counters["sprites"] = double(after.spriteDraws - before.spriteDraws) / n;
        state.counters["particles"] = double(after.particleDraws - before.particleDraws) / n;
        state.counters["chunks"] = double(after.chunkDraws - before.chunkDraws) / n;
        state.counters["chunkBuilds"] = double(after.chunkBuilds - before.chunkBuilds) / n;
        state.counters["batches"] = double(after.batches - before.batches) / n;
        state.counters["turned"] = double(after.turnedDraws - before.turnedDraws) / n;
        state.counters["turnedCopied"] = double(after.turnedCopied - before.turnedCopied) / n;
        // On screen: within the view's half-height (7) and half-width (7 x 16 / 9) of the player.
        int seen = 0;
        for (game::Enemy* e : enemies) {
            const glm::vec3 d = e->entity().position() - p->position();
            seen += std::fabs(d.x) < 7.0f * 16.0f / 9.0f && std::fabs(d.y) < 7.0f;
        }
        state.counters["enemiesOnScreen"] = double(seen);
        // The gun's bouncing bullets still in play by the end.
        int bullets = 0;
        for (auto& e : scene.entities())
            bullets += e->name().rfind("SekenBullet", 0) == 0 && e->activeInHierarchy() && !e->destroying();
        state.counters["bullets"] = double(bullets);
        state.counters["enemies"] = double(enemies.size());
        // Held at the end: 64 KiB each in software (256 KiB with SDL's blits).
        state.counters["chunkTextures"] = double(renderer.chunkTextures());
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_DrawArenaFight)->Unit(benchmark::kMillisecond);

void BM_UiLayoutAndHitTest(benchmark::State& state) {
    Offscreen o;
    Entity& canvas = o.scene().create("Canvas");
    canvas.add<Canvas>();
    for (int i = 0; i < state.range(0); ++i) {
        Entity& b = o.scene().create("B" + std::to_string(i), &canvas);
        auto& r = b.add<UIRect>();
        // Both anchors meet in one point of a ten by ten grid: button 37 sits at 0.7, 0.3. From
        // 100 on the places repeat, so button 137 would cover 37.
        r.anchorMin = r.anchorMax = {float(i % 10) / 10.0f, float(i / 10 % 10) / 10.0f};
        r.size = {100, 60};
        b.add<UIImage>();
        b.add<UIButton>();
        Entity& t = o.scene().create("T", &b);
        t.add<UIRect>().anchorMax = {1, 1};
        t.add<UIText>().setText(i);
    }
    ui::layout(o.scene(), {1280, 720});
    const long before = allocationCount();
    long frames = 0;
    glm::vec2 p{0, 0};
    for (auto _ : state) {
        ui::layout(o.scene(), {1280, 720});
        benchmark::DoNotOptimize(ui::buttonAt(o.scene(), p, {1280, 720}));
        // The probe wanders over buttons and gaps instead of testing one spot. 37 shares no factor
        // with 1280, nor 23 with 720, so each coordinate visits every pixel value before
        // repeating; after 35 steps x wraps from 1258 to 15.
        p = {float(int(p.x + 37) % 1280), float(int(p.y + 23) % 720)};
        ++frames;
    }
    state.counters["allocs/frame"] = double(allocationCount() - before) / double(frames);
}
BENCHMARK(BM_UiLayoutAndHitTest)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_HudLabelsRewritten(benchmark::State& state) {
    Offscreen o;
    Entity& canvas = o.scene().create("Canvas");
    canvas.add<Canvas>();
    // These pointers are held while more entities are created and throughout the loop, so
    // components must not move once added.
    std::vector<UIText*> labels;
    for (int i = 0; i < 30; ++i) {
        Entity& e = o.scene().create("L", &canvas);
        auto& r = e.add<UIRect>();
        r.anchorMin = r.anchorMax = {float(i % 6) / 6.0f + 0.05f, float(i / 6) / 5.0f + 0.1f};
        r.size = {120, 40};
        labels.push_back(&e.add<UIText>());
    }
    for (size_t i = 0; i < labels.size(); ++i) labels[i]->setText(int(i) * 7);
    o.renderer->drawScene(o.scene(), {1280, 720});
    // Taken after the first draw, which has to render each new text once.
    const long renders = o.renderer->stats().textRenders;
    const long before = allocationCount();
    long frames = 0;
    for (auto _ : state) {
        // The HUD rewrites every label every frame, mostly with what it already shows.
        for (size_t i = 0; i < labels.size(); ++i) labels[i]->setText(int(i) * 7);
        o.renderer->drawScene(o.scene(), {1280, 720});
        SDL_RenderFlush(o.sdl);
        ++frames;
    }
    state.counters["allocs/frame"] = double(allocationCount() - before) / double(frames);
    // A total, not a per-frame average, so a single needless render in a long run still shows.
    state.counters["rerenders"] = double(o.renderer->stats().textRenders - renders);
}
BENCHMARK(BM_HudLabelsRewritten)->Unit(benchmark::kMicrosecond);

}  // namespace
