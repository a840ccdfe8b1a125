// The fast way of drawing (tile layers from cached chunks, sprites batched by texture, scaled
// copies of sprites) against the slow one that draws every sprite and tile on its own: the two
// pictures must agree, frame after frame, and a tile that changes must show at once.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/particles/particles.h"
#include "platform/base/random.h"
#include "platform/render/render.h"
#include "platform/core/scene.h"
#include "platform/sdl/pixel_blend.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/ui/ui.h"
#include "support.h"

using namespace platform;
using testing_support::fixture;
using testing_support::TestEngine;

namespace {

// A software renderer on a surface of a window's own format.
struct Target {
    glm::ivec2 size;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<sdl::Renderer> renderer;

    // `ownBlits`: the renderer is told the surface, so it may put pixels there itself.
    Target(glm::ivec2 s, bool reference, bool ownBlits = true) : size(s) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, s.x, s.y, 32, SDL_PIXELFORMAT_RGB888);
        sdl = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (!sdl) return;
        renderer = std::make_unique<sdl::Renderer>(sdl, ownBlits ? surface : nullptr);
        renderer->setReferenceDrawing(reference);
        renderer->setFont(sdl::Renderer::findFont(AUTOGUN_CONTENT));
    }
    ~Target() {
        renderer.reset();
        if (sdl) SDL_DestroyRenderer(sdl);
        if (surface) SDL_FreeSurface(surface);
    }
    bool ok() const { return renderer != nullptr; }
    void draw(Scene& scene) {
        renderer->drawScene(scene, size);
        SDL_RenderFlush(sdl);
    }
    Uint32 px(int x, int y) const {
        return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch)[x];
    }
    std::vector<Uint32> pixels() const {
        std::vector<Uint32> out;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) out.push_back(px(x, y));
        return out;
    }
};

int channelDiff(Uint32 a, Uint32 b) {
    int d = 0;
    for (int shift : {0, 8, 16}) d = std::max(d, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return d;
}

// Pixels that differ by more than a rounding step, and the largest difference.
struct Diff {
    long off = 0;
    int largest = 0;
};
Diff compare(const Target& a, const Target& b) {
    Diff d;
    for (int y = 0; y < a.size.y; ++y)
        for (int x = 0; x < a.size.x; ++x) {
            const int c = channelDiff(a.px(x, y), b.px(x, y));
            d.largest = std::max(d.largest, c);
            d.off += c > 3;
        }
    return d;
}

// Agreement: rounding (the cached chunks are blended once more than the tiles were) may move
// a channel by a few steps; a wrong order, tint, flip or place moves whole sprites.
void expectSame(const Target& fast, const Target& reference, const std::string& what) {
    // A blank or flat picture would agree with anything.
    std::vector<Uint32> colours = fast.pixels();
    std::sort(colours.begin(), colours.end());
    EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 50) << what << ": the picture is flat";
    const Diff d = compare(fast, reference);
    if (std::getenv("AUTOGUN_SHOW_DIFF")) std::printf("%s: %ld off, largest %d\n", what.c_str(), d.off, d.largest);
    const long area = long(fast.size.x) * fast.size.y;
    EXPECT_LE(d.off, area / 4000) << what << ": " << d.off << " pixels differ, by up to " << d.largest;
    EXPECT_LE(d.largest, 12) << what;
}

Entity* tileAt(Scene& scene, const char* group, glm::vec2 at) {
    Entity* g = scene.find(group);
    if (!g) return nullptr;
    for (Entity* e : g->children())
        if (glm::length(glm::vec2(e->position()) - at) < 0.01f) return e;
    return nullptr;
}

struct Drawing : ::testing::Test {
    TestEngine t{fixture("drawing"), "", {320, 180}};
    Target fast{{320, 180}, false};
    Target reference{{320, 180}, true};
    ParticleEffectDef sparks, smoke;

    void SetUp() override {
        ASSERT_TRUE(fast.ok() && reference.ok()) << SDL_GetError();
        ASSERT_TRUE(t->loadSceneNow("Tiles"));
        // Turning particles above everything, and a plume that sorts between the tile layers.
        sparks.sprite = sprites::find("gem");
        sparks.bursts = {ParticleBurst{0.0f, 12}};
        sparks.lifetime = {5.0f, 5.0f};
        sparks.speed = {0.2f, 0.6f};
        sparks.size = {0.2f, 0.4f};
        sparks.rotation = {0.0f, 360.0f};
        sparks.startColors = {Color(1, 0.8f, 0.2f, 0.9f), Color(1, 1, 1, 0.5f)};
        sparks.sortingOrder = 20;
        smoke = sparks;
        smoke.sprite = sprites::find("quad");
        smoke.rotation = {0.0f, 0.0f};
        smoke.sortingOrder = -10;
        Scene& sc = t.scene();
        for (auto [def, at] : {std::pair{&sparks, glm::vec3(0.5f, 0.5f, 0)}, std::pair{&smoke, glm::vec3(-3, -1, 0)}}) {
            Entity& e = sc.create("Fx");
            e.setPosition(at);
            auto& fx = e.add<ParticleEffect>();
            fx.setEffect(def);
            fx.play();
        }
        // Three of a kind in a row: one batch.
        for (int i = 0; i < 3; ++i) {
            Entity& e = sc.create("Crate");
            e.setPosition({-2.5f + 0.6f * float(i), 1.8f, 0});
            e.setLocalScale({0.5f, 0.5f, 1});
            auto& r = e.add<SpriteRenderer>();
            r.sprite.sprite = sprites::find("quad");
            r.sortingOrder = 15;
        }
        // UI over the world: a half-transparent panel with a label.
        Entity& canvas = sc.create("Canvas");
        canvas.add<Canvas>().referenceResolution = {320, 180};
        Entity& panel = sc.create("Panel", &canvas);
        panel.add<UIRect>().size = {120, 50};
        panel.add<UIImage>().color = Color(0.1f, 0.1f, 0.3f, 0.7f);
        Entity& label = sc.create("Label", &panel);
        label.add<UIRect>().size = {120, 50};
        label.add<UIText>().setText("READY");
    }
    void frame(float dt = 1.0f / 60.0f) { t.frames(1, dt); }
    void drawBoth() {
        fast.draw(t.scene());
        reference.draw(t.scene());
    }
};

}  // namespace

TEST_F(Drawing, TheFastPathDrawsWhatEverySpriteOnItsOwnDraws) {
    Entity* camera = t.scene().find("Camera");
    ASSERT_NE(camera, nullptr);
    // The view pans by odd steps, so tiles and sprites land at every fraction of a pixel.
    for (int i = 0; i < 14; ++i) {
        camera->setPosition({0.3f + 0.173f * float(i), 0.1f - 0.061f * float(i), -10});
        frame();
        drawBoth();
        // The first frames make the scaled copies; from then on the fast path uses them.
        if (i >= 3) expectSame(fast, reference, "frame " + std::to_string(i));
    }
    const sdl::RenderStats& s = fast.renderer->stats();
    EXPECT_GT(s.chunkDraws, 0) << "tiles come from chunks";
    EXPECT_GT(s.batches, 0) << "the three crates share a batch";
    EXPECT_EQ(reference.renderer->stats().chunkDraws, 0);
    EXPECT_EQ(reference.renderer->stats().batches, 0);

    // Nothing off screen is submitted: the far sprite costs nothing until it comes in view.
    Entity* far = t.scene().find("Far");
    ASSERT_NE(far, nullptr);
    long before = s.spriteDraws;
    drawBoth();
    const long perFrame = s.spriteDraws - before;
    far->setPosition(camera->position() + glm::vec3(0.5f, 0.5f, 10));
    before = s.spriteDraws;
    drawBoth();
    EXPECT_EQ(s.spriteDraws - before, perFrame + 1);
    expectSame(fast, reference, "the far sprite in view");
}

// The renderer's own copies, blends and fills against SDL drawing the same fast path: not a
// pixel may differ, in a small scene (tiles, batches, turning particles, a translucent panel
// with text) and in the game's own scenes with their HUD.
TEST_F(Drawing, TheRenderersOwnBlitsDrawExactlyWhatSdlDraws) {
    if (!sdl::blend::available()) GTEST_SKIP() << "SDL blends with its portable blitters here";
    Target bySdl({320, 180}, false, false);
    ASSERT_TRUE(bySdl.ok());
    Entity* camera = t.scene().find("Camera");
    ASSERT_NE(camera, nullptr);
    auto same = [](const Target& a, const Target& b, const std::string& what) {
        long off = 0;
        for (int y = 0; y < a.size.y; ++y)
            for (int x = 0; x < a.size.x; ++x) off += channelDiff(a.px(x, y), b.px(x, y)) != 0;
        EXPECT_EQ(off, 0) << what;
    };
    for (int i = 0; i < 8; ++i) {
        camera->setPosition({0.3f + 0.173f * float(i), 0.1f - 0.061f * float(i), -10});
        frame();
        fast.draw(t.scene());
        bySdl.draw(t.scene());
        same(fast, bySdl, "frame " + std::to_string(i));
    }
    EXPECT_GT(fast.renderer->stats().ownBlits, 0);
    EXPECT_EQ(bySdl.renderer->stats().ownBlits, 0) << "without the surface SDL draws it all";
    for (const char* name : {"Level1", "Arena"}) {
        TestEngine game(AUTOGUN_SOURCE_CONTENT, "", {1280, 720}, 7);
        ASSERT_TRUE(game->loadSceneNow(name)) << name;
        Target own({1280, 720}, false), sdlOnly({1280, 720}, false, false);
        ASSERT_TRUE(own.ok() && sdlOnly.ok());
        for (int i = 0; i < 5; ++i) {
            game.frames(std::string(name) == "Arena" ? 20 : 3);
            own.draw(game.scene());
            sdlOnly.draw(game.scene());
            same(own, sdlOnly, std::string(name) + " frame " + std::to_string(i));
        }
        EXPECT_GT(own.renderer->stats().ownBlits, 0) << name;
    }
}

TEST_F(Drawing, TurnedSpritesAtASteadyAngleAreCopiedAndLookTheSame) {
    Scene& sc = t.scene();
    sc.find("Camera")->setPosition({0.3f, -0.6f, -10});
    // A bullet in flight keeps its angle; one mirrored as well; a gun that turns every frame.
    struct Turn {
        const char* name;
        glm::vec3 at, euler;
    };
    std::vector<SpriteRenderer*> sprites;
    for (const Turn& c : {Turn{"Bullet", {-1.2f, 0.4f, 0}, {0, 0, 33.7f}}, Turn{"Mirrored", {1.1f, -0.7f, 0}, {0, 180, 71}},
                          Turn{"Gun", {0.2f, -1.3f, 0}, {0, 0, 10}}}) {
        Entity& e = sc.create(c.name);
        e.setPosition(c.at);
        e.setEulerAngles(c.euler);
        e.setLocalScale({0.7f, 0.4f, 1});
        auto& r = e.add<SpriteRenderer>();
        r.sprite.sprite = sprites::find("gem");
        r.sortingOrder = 18;
        sprites.push_back(&r);
    }
    Entity* gun = sc.find("Gun");
    for (int i = 0; i < 8; ++i) {
        gun->setEulerAngles({0, 0, 10.0f + 7.0f * float(i)});
        frame();
        drawBoth();
        if (i >= 2) expectSame(fast, reference, "turning frame " + std::to_string(i));
    }
    const sdl::RenderStats& s = fast.renderer->stats();
    EXPECT_GT(s.turnedCopied, 0) << "the steady ones come from their copies";
    EXPECT_LT(s.turnedCopied, s.turnedDraws) << "the turning gun is turned at every draw";
    EXPECT_EQ(reference.renderer->stats().turnedCopied, 0);
    // A flash changes what the steady bullet looks like: the flash is drawn, not the old copy.
    sprites[0]->material = Material::white();
    for (int i = 0; i < 3; ++i) {
        frame();
        drawBoth();
        expectSame(fast, reference, "the bullet flashing, frame " + std::to_string(i));
    }
}

TEST_F(Drawing, AChangedTileRedrawsWhereItChanged) {
    Scene& sc = t.scene();
    sc.find("Camera")->setPosition({0.3f, -0.6f, -10});
    for (int i = 0; i < 4; ++i) drawBoth();
    const sdl::RenderStats& s = fast.renderer->stats();
    const long builds = s.chunkBuilds;
    drawBoth();
    EXPECT_EQ(s.chunkBuilds, builds) << "nothing changed, nothing is drawn again";
    // The tile's screen rect at 30 pixels a unit, the view at (0.3, -0.6) on a 320 x 180 screen.
    auto screenRect = [](glm::vec2 world) {
        const float x = 160 + (world.x - 0.3f) * 30, y = 90 - (world.y + 0.6f) * 30;
        return SDL_Rect{int(x - 16), int(y - 16), 32, 32};
    };
    struct Case {
        const char* what;
        const char* group;
        glm::vec2 at;
        int above;  // pixels the change reaches above the tile
        void (*change)(Entity&);
    } cases[] = {
        {"a floor tile tinted", "Map", {-2, -1}, 0, [](Entity& e) { e.getExact<SpriteRenderer>()->color = Color(1, 0.2f, 0.2f, 1); }},
        {"a floor tile hidden", "Map", {1, 1}, 0, [](Entity& e) { e.setActive(false); }},
        {"a wall tile's sprite swapped", "Map", {-4, 0}, 0, [](Entity& e) { e.getExact<SpriteRenderer>()->sprite.sprite = sprites::find("gate"); }},
        {"a gate tile moved", "Door", {-1, -3}, 16, [](Entity& e) { e.setPosition(e.position() + glm::vec3(0, 0.5f, 0)); }},
    };
    for (const Case& c : cases) {
        Entity* tile = tileAt(sc, c.group, c.at);
        ASSERT_NE(tile, nullptr) << c.what;
        ASSERT_TRUE(tile->getExact<SpriteRenderer>()->tile) << "laid by the tile map: " << c.what;
        const std::vector<Uint32> was = fast.pixels();
        const long before = s.chunkBuilds;
        c.change(*tile);
        drawBoth();
        expectSame(fast, reference, c.what);
        // Only the chunks under the tile are drawn again (a tile touches at most four).
        EXPECT_GE(s.chunkBuilds - before, 1) << c.what;
        EXPECT_LE(s.chunkBuilds - before, 8) << c.what;
        // The picture changed where the tile is, and nowhere else.
        SDL_Rect r = screenRect(c.at);
        r.y -= c.above;
        r.h += c.above;
        long inside = 0, outside = 0;
        const std::vector<Uint32> now = fast.pixels();
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 320; ++x) {
                const bool changed = channelDiff(was[size_t(y * 320 + x)], now[size_t(y * 320 + x)]) > 3;
                const bool in = x >= r.x - 2 && x < r.x + r.w + 2 && y >= r.y - 2 && y < r.y + r.h + 2;
                (in ? inside : outside) += changed;
            }
        EXPECT_GT(inside, 100) << c.what;
        EXPECT_EQ(outside, 0) << c.what;
    }
    // The whole gate switched off, as the door gate does.
    Entity* door = sc.find("Door");
    ASSERT_NE(door, nullptr);
    door->setActive(false);
    drawBoth();
    expectSame(fast, reference, "the gate switched off");
    door->setActive(true);
    drawBoth();
    expectSame(fast, reference, "the gate back on");
}

// The game's own scenes at the size of a desktop window: Level1 as it opens, and the Arena
// with its fight under way (enemies, bullets, effects, the HUD).
TEST(DrawingScenes, Level1AndTheArenaLookTheSameEitherWay) {
    for (const char* name : {"Level1", "Arena"}) {
        TestEngine t(AUTOGUN_SOURCE_CONTENT, "", {1280, 720}, 7);
        ASSERT_TRUE(t->loadSceneNow(name)) << name;
        Target fast({1280, 720}, false), reference({1280, 720}, true);
        ASSERT_TRUE(fast.ok() && reference.ok());
        t.frames(2);
        for (int i = 0; i < 8; ++i) {
            t.frames(std::string(name) == "Arena" ? 20 : 3);
            fast.draw(t.scene());
            reference.draw(t.scene());
            if (i >= 3) expectSame(fast, reference, std::string(name) + " frame " + std::to_string(i));
        }
        EXPECT_GT(fast.renderer->stats().chunkDraws, 0) << name;
    }
}
