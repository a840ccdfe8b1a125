// Rendering: draws into a software renderer on a plain surface and reads the pixels back.
// The fixture sprites are flat colours; "quad" has four quadrants (red top left, blue top right,
// green bottom left, yellow bottom right), so mirroring and rotation show which way they went.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/engine/engine.h"
#include "platform/particles/particles.h"
#include "platform/base/random.h"
#include "platform/render/render.h"
#include "platform/core/scene.h"
#include "platform/core/scene_internal.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/ui/ui.h"
#include "support.h"

using namespace platform;
using testing_support::fixture;
using testing_support::TestEngine;

namespace {

// Channels are ints rather than bytes, so differences can go negative before std::abs is applied.
struct Rgb {
    int r, g, b;
};
// Lives in the same namespace as Rgb, so argument lookup finds it when a failed check prints a
// colour.
std::ostream& operator<<(std::ostream& o, const Rgb& c) { return o << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

constexpr Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0}, kYellow{255, 255, 0}, kBlack{0, 0, 0},
    kWhite{255, 255, 255};

// The tolerance applies to each channel on its own, not to the sum: with tol 3, a colour that is
// off by 3 in all three channels still passes.
bool nearTol(Rgb a, Rgb b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
// Three steps of slack take up rounding in the blend. Half of 255 is 127.5, and both 127 and 128
// match an expected 128.
bool near(Rgb a, Rgb b) { return nearTol(a, b, 3); }

// 200x100 pixels through a view of half-height 1 at the origin: 50 pixels per world unit, the
// screen spans x -2..2 and y -1..1. A 100-pixel sprite is one unit, 50 screen pixels.
struct Offscreen : ::testing::Test {
    TestEngine t{fixture("video"), "", {200, 100}};
    // Null until SetUp has made them, so TearDown can tell how far a failed SetUp got and free
    // just that much.
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<sdl::Renderer> renderer;
    // Points at an entity that the scene of t owns; tests move it or change its view through this
    // pointer.
    Entity* camera = nullptr;

    // Builds upwards: the surface, SDL's renderer that draws into it, then the renderer under test
    // on top. The assertions stop before a null result could be passed to the next layer.
    void SetUp() override {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 200, 100, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        sdl = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(sdl, nullptr) << SDL_GetError();
        renderer = std::make_unique<sdl::Renderer>(sdl);
        camera = &t.scene().create("Camera");
        View& v = camera->add<View>();
        v.halfHeight = 1.0f;
        v.background = Color(0, 0, 0, 1);
    }
    // Takes the layers down in reverse order, as each one uses the one below it. googletest runs
    // this after a fatal failure in SetUp too, hence the null checks.
    void TearDown() override {
        renderer.reset();
        if (sdl) SDL_DestroyRenderer(sdl);
        if (surface) SDL_FreeSurface(surface);
    }
    SpriteRenderer& sprite(const char* name, const char* spriteName, glm::vec3 at = {0, 0, 0}) {
        Entity& e = t.scene().create(name);
        e.setPosition(at);
        auto& r = e.add<SpriteRenderer>();
        r.sprite.sprite = sprites::find(spriteName);
        // A non-fatal check, because an ASSERT needs a function that returns void and this one
        // returns a reference.
        EXPECT_NE(r.sprite.sprite, nullptr) << spriteName;
        return r;
    }
    // Draws the scene and flushes, so that commands still in SDL's queue reach the surface before
    // px reads it. The result of drawScene is dropped here; tests that need it call drawScene
    // themselves.
    void draw() {
        renderer->drawScene(t.scene(), {200, 100});
        SDL_RenderFlush(sdl);
    }
    // Reads one pixel straight from the surface. The pitch is in bytes, so the row is found on a
    // byte pointer before the cast to 32-bit pixels. There is no range check: x must be in 0..199
    // and y in 0..99.
    Rgb px(int x, int y) const {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
        const Uint32 p = row[x];
        return {int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
    }
    // Cuts the fraction off, giving the pixel that contains the point: (25, 37.5) reads pixel (25,
    // 37).
    Rgb at(glm::vec2 p) const { return px(int(p.x), int(p.y)); }
    // Quadrant centres of a one-unit sprite at the origin: top left, top right, bottom left, bottom right.
    void expectQuadrants(Rgb tl, Rgb tr, Rgb bl, Rgb br, const std::string& what) {
        // The sprite covers x 75 to 125 and y 25 to 75, so its quadrant centres lie at 87.5 and
        // 112.5 across and at 37.5 and 62.5 down, cut to whole pixels.
        EXPECT_PRED2(near, px(87, 37), tl) << what << " top left " << px(87, 37);
        EXPECT_PRED2(near, px(112, 37), tr) << what << " top right " << px(112, 37);
        EXPECT_PRED2(near, px(87, 62), bl) << what << " bottom left " << px(87, 62);
        EXPECT_PRED2(near, px(112, 62), br) << what << " bottom right " << px(112, 62);
    }
};

}  // namespace

TEST_F(Offscreen, SpriteSizesComeFromTheFiles) {
    struct Case {
        const char* name;
        glm::vec2 size;
        glm::vec2 pivot;
    } cases[] = {{"quad", {100, 100}, {0.5f, 0.5f}},
                 {"blue", {100, 100}, {0.5f, 0.5f}},    // width="100px"
                 {"white", {100, 100}, {0.5f, 0.5f}},   // viewBox only
                 {"corner", {100, 50}, {0.0f, 0.0f}}};  // pivot from sprites.json
    for (const Case& c : cases) {
        const Sprite* s = sprites::find(c.name);
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(s->name, c.name);
        EXPECT_EQ(s->sizePixels, c.size) << c.name;
        EXPECT_EQ(s->pivot, c.pivot) << c.name;
        // Compares addresses, not contents: a second lookup by the same name must return the same
        // Sprite.
        EXPECT_EQ(sprites::find(c.name), s) << "loaded once";
    }
    EXPECT_EQ(sprites::find("missing"), nullptr);
    // A name that walks through folders is not found, even though it leads to a sprite that exists
    // by its plain name.
    EXPECT_EQ(sprites::find("../video/sprites/quad"), nullptr);
}

// The higher sorting order ends up on top. On a tie the sprite created later wins, which is why
// blue shows at 0 against 0.
TEST_F(Offscreen, SortingOrderThenEnumerationOrder) {
    struct Case {
        int redOrder, blueOrder;
        Rgb seen;  // red is created first
    } cases[] = {{5, 0, kRed}, {0, 0, kBlue}, {-1, 0, kBlue}, {0, -3, kRed}};
    for (const Case& c : cases) {
        Scene& sc = t.scene();
        auto& red = sprite("Red", "red");
        auto& blue = sprite("Blue", "blue");
        red.sortingOrder = c.redOrder;
        blue.sortingOrder = c.blueOrder;
        draw();
        // Both sprites are centred on this pixel, so its colour tells which of them was drawn
        // last.
        EXPECT_PRED2(near, px(100, 50), c.seen) << c.redOrder << " vs " << c.blueOrder;
        sc.destroy(red.entity());
        sc.destroy(blue.entity());
        // Carries out the two destroy calls now, so that this pair cannot take part in the next
        // case's draw.
        SceneInternals::applyDestructions(sc);
    }
}

// Positive angles about z turn counter-clockwise: at 90, red goes from top left to bottom left.
// Half a turn about y shows the picture mirrored left to right.
TEST_F(Offscreen, MirroringAndRotation) {
    struct Case {
        const char* what;
        glm::vec3 parentEuler, euler;
        bool flipX;
        Rgb tl, tr, bl, br;
    } cases[] = {
        {"plain", {0, 0, 0}, {0, 0, 0}, false, kRed, kBlue, kGreen, kYellow},
        {"turned 180 about y", {0, 0, 0}, {0, 180, 0}, false, kBlue, kRed, kYellow, kGreen},
        {"90 about z", {0, 0, 0}, {0, 0, 90}, false, kBlue, kYellow, kRed, kGreen},
        {"180 about z", {0, 0, 0}, {0, 0, 180}, false, kYellow, kGreen, kBlue, kRed},
        {"flipX", {0, 0, 0}, {0, 0, 0}, true, kBlue, kRed, kYellow, kGreen},
        {"flipX on a turned entity", {0, 0, 0}, {0, 180, 0}, true, kRed, kBlue, kGreen, kYellow},
        // A gun turned 90 about z inside a player turned about y.
        {"child of a turned parent", {0, 180, 0}, {0, 0, 90}, false, kYellow, kBlue, kGreen, kRed},
    };
    for (const Case& c : cases) {
        Entity& parent = t.scene().create("Parent");
        // The parent's turn is applied outside the child's own. In the last case 90 about z first
        // gives blue, yellow over red, green; the parent's half turn about y then swaps left and
        // right into yellow, blue over green, red.
        parent.setEulerAngles(c.parentEuler);
        Entity& child = t.scene().create("Child", &parent);
        child.setLocalEulerAngles(c.euler);
        auto& r = child.add<SpriteRenderer>();
        r.sprite.sprite = sprites::find("quad");
        r.flipX = c.flipX;
        draw();
        expectQuadrants(c.tl, c.tr, c.bl, c.br, c.what);
        // Destroying the parent takes its child along, which leaves the scene with just the camera
        // for the next case.
        t.scene().destroy(parent);
        SceneInternals::applyDestructions(t.scene());
    }
}

TEST_F(Offscreen, ColourAlphaAndTheWhiteMaterial) {
    struct Case {
        const char* what;
        const char* sprite;
        Color color;
        Material material;
        // The expected colour with the case's tint and material. At half alpha over black, 255
        // becomes about 128; the white material turns the same alpha into grey 128, 128, 128.
        Rgb seen;
        Rgb plain;  // the sprite's own colour at that pixel
    } cases[] = {
        {"plain", "red", Color(1, 1, 1, 1), Material::normal(), kRed, kRed},
        {"tinted", "white", Color(0, 1, 0, 1), Material::normal(), kGreen, kWhite},
        {"half alpha over black", "red", Color(1, 1, 1, 0.5f), Material::normal(), {128, 0, 0}, kRed},
        {"invisible", "red", Color(1, 1, 1, 0), Material::normal(), kBlack, kRed},
        {"white flash", "red", Color(1, 1, 1, 1), Material::white(), kWhite, kRed},
        {"white flash ignores the tint", "quad", Color(1, 0, 0, 1), Material::white(), kWhite, kRed},
        {"white flash keeps alpha", "blue", Color(1, 1, 1, 0.5f), Material::white(), {128, 128, 128}, kBlue},
    };
    for (const Case& c : cases) {
        auto& r = sprite("S", c.sprite);
        r.color = c.color;
        r.material = c.material;
        draw();
        // Slightly up and left of the centre, because at (100, 50) the four quadrants of "quad"
        // meet. Here that sprite is plainly red.
        EXPECT_PRED2(near, px(95, 45), c.seen) << c.what << ": " << px(95, 45);
        // Back to normal draws the colours again (the white copy is a separate texture).
        r.material = Material::normal();
        // The tint is reset as well as the material, so the second draw must show the sprite's own
        // colour.
        r.color = Color(1, 1, 1, 1);
        draw();
        EXPECT_PRED2(near, px(95, 45), c.plain) << c.what;
        t.scene().destroy(r.entity());
        SceneInternals::applyDestructions(t.scene());
    }
    // Disabled renderers and inactive entities draw nothing.
    auto& r = sprite("S", "red");
    r.enabled = false;
    draw();
    EXPECT_PRED2(near, px(100, 50), kBlack);
    // Enabled again first, so that a black pixel in the next check can come only from the inactive
    // entity.
    r.enabled = true;
    r.entity().setActive(false);
    draw();
    EXPECT_PRED2(near, px(100, 50), kBlack);
}

TEST_F(Offscreen, PivotPlacesTheSpriteAndMirrorsWithIt) {
    // "corner" is 1 x 0.5 units with its pivot at the bottom left.
    auto& r = sprite("Corner", "corner");
    draw();
    // With its pivot at the screen centre the sprite spans x 100 to 150 and y 25 to 50, so this is
    // its middle. The two black checks look to the left of the pivot and below it.
    EXPECT_PRED2(near, px(125, 37), kGreen);
    EXPECT_PRED2(near, px(75, 37), kBlack);
    EXPECT_PRED2(near, px(125, 62), kBlack);
    r.entity().setEulerAngles({0, 180, 0});
    draw();
    // The half turn about y swings the sprite around its pivot, not around its own middle: it now
    // spans x 50 to 100.
    EXPECT_PRED2(near, px(75, 37), kGreen);
    EXPECT_PRED2(near, px(125, 37), kBlack);
    // Scale comes from the transform.
    r.entity().setEulerAngles({0, 0, 0});
    r.entity().setLocalScale({0.5f, 2.0f, 1.0f});
    draw();
    // Halved in width and doubled in height, it spans x 100 to 125 and y 0 to 50. Pixel (110, 5)
    // is newly covered, while (130, 30) was covered before and no longer is.
    EXPECT_PRED2(near, px(110, 5), kGreen);
    EXPECT_PRED2(near, px(130, 30), kBlack);
}

TEST_F(Offscreen, SpritesLandWhereTheViewMapsTheirPosition) {
    struct Case {
        glm::vec3 view;
        glm::vec3 sprite;
    } cases[] = {{{0, 0, -10}, {1, 0.5f, 0}}, {{0.5f, -0.25f, -10}, {-1, 0, 0}}, {{3, 2, 0}, {2, 2.5f, 0}}};
    auto& r = sprite("Red", "red");
    // Ten pixels square, so it reaches 5 pixels from its centre and the check 8 pixels to the
    // right must find background.
    r.entity().setLocalScale({0.2f, 0.2f, 1});
    for (const Case& c : cases) {
        camera->setPosition(c.view);
        r.entity().setPosition(c.sprite);
        draw();
        // The second case, worked out: the sprite is 1.5 units left of the view and 0.25 above it,
        // so it lands at 100 - 75 = 25 across and 50 - 12.5 = 37.5 down. The z of the view plays
        // no part.
        const glm::vec2 s = view::worldToScreen(c.sprite);
        EXPECT_PRED2(near, at(s), kRed) << s.x << ", " << s.y;
        EXPECT_PRED2(near, at(s + glm::vec2(8, 0)), kBlack);
    }
}

TEST_F(Offscreen, UiImagesTextAndTheDisabledLook) {
    Entity& canvas = t.scene().create("Canvas");
    // The reference resolution equals the screen, so one canvas unit is one pixel. The 80 x 40
    // button then spans x 60 to 140 and y 30 to 70.
    canvas.add<Canvas>().referenceResolution = {200, 100};
    Entity& b = t.scene().create("Button", &canvas);
    auto& rect = b.add<UIRect>();
    rect.size = {80, 40};
    auto& img = b.add<UIImage>();
    img.color = Color(0, 0, 1, 1);
    auto& button = b.add<UIButton>();
    draw();
    EXPECT_PRED2(near, px(100, 50), kBlue);
    EXPECT_PRED2(near, px(55, 50), kBlack);  // outside the 80 x 40 rect
    button.interactable = false;
    draw();
    const Rgb greyed = px(100, 50);
    // The exact shade is left open: the blue must be clearly weaker than the full 255 and yet
    // still visible.
    EXPECT_LT(greyed.b, 200) << greyed;
    EXPECT_GT(greyed.b, 20) << greyed;

    // Text: rendered once, then reused while it stays the same; recolouring is free.
    if (!renderer->setFont(sdl::Renderer::findFont(AUTOGUN_CONTENT))) GTEST_SKIP() << "no UI font in the build";
    Entity& label = t.scene().create("Label", &canvas);
    label.add<UIRect>().size = {200, 100};
    auto& text = label.add<UIText>();
    text.fontSize = 40;
    text.color = Color(1, 1, 0, 1);
    text.setText("88");
    draw();
    // A starting count for the comparisons below, which look at how it grows and not at its
    // absolute value.
    const long renders = renderer->stats().textRenders;
    EXPECT_GE(renders, 1);
    int yellow = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) yellow += nearTol(px(x, y), kYellow, 40);
    EXPECT_GT(yellow, 50) << "the digits are drawn in yellow";
    for (int i = 0; i < 10; ++i) {
        text.setText("88");
        // The number gives the same text as the string "88", so switching between the two
        // overloads must not cause another rendering.
        text.setText(88);
        draw();
    }
    EXPECT_EQ(renderer->stats().textRenders, renders);
    text.color = Color(0, 1, 0, 1);
    draw();
    EXPECT_EQ(renderer->stats().textRenders, renders);
    text.setText("89");
    draw();
    // Exactly one more: the changed text is rendered once.
    EXPECT_EQ(renderer->stats().textRenders, renders + 1);
    text.enabled = false;
    draw();
    int green = 0;
    // Searches for green because the label was recoloured above; a yellow count would be zero even
    // if the label were still drawn.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) green += nearTol(px(x, y), kGreen, 40);
    EXPECT_EQ(green, 0) << "a disabled label is not drawn";
}

TEST_F(Offscreen, ParticlesDrawAtTheirPlaceInTheSortingOrder) {
    ParticleEffectDef def;
    def.sprite = sprites::find("red");
    // One particle, released at time zero. With no speed and a life of ten seconds it stays where
    // it was born for the whole test.
    def.bursts = {ParticleBurst{0.0f, 1}};
    def.lifetime = {10.0f, 10.0f};
    def.speed = {0.0f, 0.0f};
    def.size = {0.4f, 0.4f};  // 20 pixels wide
    auto& blue = sprite("Blue", "blue");
    Entity& e = t.scene().create("Fx");
    e.setPosition({1, 0, 0});
    auto& fx = e.add<ParticleEffect>();
    fx.setEffect(&def);
    fx.play();
    Random rng(3);
    // play alone puts nothing on screen: this small step passes time zero and releases the burst,
    // as the size check confirms.
    fx.update(0.01f, rng);
    ASSERT_EQ(fx.particles().size(), 1u);
    draw();
    EXPECT_PRED2(near, px(150, 50), kRed) << "at world (1, 0)";
    // The particle spans x 140 to 160, so 165 lies just outside.
    EXPECT_PRED2(near, px(165, 50), kBlack) << "20 pixels wide";
    // Over a sprite: the sorting order decides.
    e.setPosition({0, 0, 0});
    // Drops the particle born at the old place, so that play and update release a new one at the
    // origin, over the blue sprite.
    fx.clear();
    fx.play();
    fx.update(0.01f, rng);
    struct Case {
        int fxOrder;
        // A tie at order 0 shows the effect, whose entity was created after the sprite: the same
        // tie rule as between two sprites.
        Rgb seen;
    } cases[] = {{1, kRed}, {0, kRed}, {-1, kBlue}};
    for (const Case& c : cases) {
        fx.sortingOrder = c.fxOrder;
        blue.sortingOrder = 0;
        draw();
        EXPECT_PRED2(near, px(100, 50), c.seen) << "effect order " << c.fxOrder;
    }
    EXPECT_GT(renderer->stats().particleDraws, 0);
    e.setActive(false);  // an inactive effect draws nothing
    draw();
    EXPECT_PRED2(near, px(100, 50), kBlue);
}

// The half-height fixes the scale: pixels per unit are the screen height over twice the
// half-height, 720 / 10 = 72 or 1280 / 10 = 128. The width follows from that, about 17.8 units on
// the wide screen and 5.6 on the upright one.
TEST(ViewMapping, ScreenToWorldAndBackAtTwoShapes) {
    struct Case {
        glm::ivec2 screen;
        glm::vec2 pixel;
        glm::vec2 world;
    } cases[] = {
        // 1280 x 720, half-height 5: 72 pixels per unit.
        {{1280, 720}, {640, 360}, {2, 3}},
        {{1280, 720}, {0, 0}, {2 - 640.0f / 72, 8}},
        {{1280, 720}, {1280, 720}, {2 + 640.0f / 72, -2}},
        // Portrait 720 x 1280: 128 pixels per unit, the same play area height.
        {{720, 1280}, {360, 640}, {2, 3}},
        {{720, 1280}, {0, 0}, {2 - 360.0f / 128, 8}},
        {{720, 1280}, {360, 1280}, {2, -2}},
    };
    for (const Case& c : cases) {
        // This overload takes the view's centre, half-height and screen size as arguments, so no
        // engine has to exist. Pixel y grows downwards and world y upwards: pixel row 0 is 3 + 5 =
        // 8.
        const glm::vec3 w = view::screenToWorld(c.pixel, {2, 3}, 5.0f, c.screen);
        EXPECT_NEAR(w.x, c.world.x, 1e-4f);
        EXPECT_NEAR(w.y, c.world.y, 1e-4f);
        EXPECT_EQ(w.z, 0.0f);
        // Goes back from the computed world point, so the two functions are checked as inverses of
        // each other.
        const glm::vec2 back = view::worldToScreen(w, {2, 3}, 5.0f, c.screen);
        EXPECT_NEAR(back.x, c.pixel.x, 1e-3f);
        EXPECT_NEAR(back.y, c.pixel.y, 1e-3f);
    }
}

TEST(ViewMapping, TheMainViewFollowsItsEntity) {
    TestEngine t{fixture("video"), "", {1280, 720}};
    // Without a view: the origin at the screen centre, 100 pixels per unit.
    EXPECT_EQ(view::main(), nullptr);
    // 100 pixels right of the centre and 100 above it, at 100 pixels per unit, is one unit along
    // each axis.
    glm::vec3 w = view::screenToWorld({740, 260});
    EXPECT_NEAR(w.x, 1.0f, 1e-4f);
    EXPECT_NEAR(w.y, 1.0f, 1e-4f);

    Entity& holder = t.scene().create("Shake");
    Entity& cam = t.scene().create("Camera", &holder);
    cam.add<View>().halfHeight = 5.0f;
    EXPECT_EQ(view::main(), cam.getExact<View>());
    // The offset sits on the parent while the camera's own x and y stay 0, so the mapping has to
    // use the world position. A shaking parent therefore moves the view.
    holder.setPosition({2, 3, 0});
    cam.setLocalPosition({0, 0, -10});
    w = view::screenToWorld({0, 0});
    EXPECT_NEAR(w.x, 2 - 640.0f / 72, 1e-4f);
    EXPECT_NEAR(w.y, 8, 1e-4f);
    // The new size counts from the next call, with no frame run in between.
    t.device->setScreenSize({720, 1280});
    w = view::screenToWorld({0, 0});
    EXPECT_NEAR(w.x, 2 - 360.0f / 128, 1e-4f);
    const glm::vec2 s = view::worldToScreen({2, -2, 0});
    EXPECT_NEAR(s.x, 360, 1e-3f);
    EXPECT_NEAR(s.y, 1280, 1e-3f);

    // Inactive or non-main views are skipped.
    Entity& other = t.scene().create("Other");
    // A new View is a main view unless told otherwise, so it takes over as soon as the camera is
    // inactive. Clearing its main flag then leaves no view at all.
    other.add<View>().halfHeight = 1.0f;
    cam.setActive(false);
    EXPECT_EQ(view::main(), other.getExact<View>());
    other.getExact<View>()->main = false;
    EXPECT_EQ(view::main(), nullptr);
}

TEST(RenderContent, SpriteAndViewComponentsLoad) {
    TestEngine t{fixture("video")};
    // A fatal check, since the rest looks up entities that exist only if the scene was loaded.
    ASSERT_TRUE(t->loadSceneNow("Sprites")) << t->lastLoadError();
    Entity* q = t.scene().find("Quad");
    ASSERT_NE(q, nullptr);
    const SpriteRenderer* r = q->getExact<SpriteRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->sprite.name(), "quad");
    EXPECT_EQ(r->sortingOrder, 3);
    EXPECT_EQ(r->color, Color(1, 1, 1, 0.5f));
    EXPECT_EQ(r->material, Material::white());
    EXPECT_TRUE(r->flipX);
    ASSERT_NE(view::main(), nullptr);
    EXPECT_EQ(view::main()->halfHeight, 1.0f);
    EXPECT_EQ(view::main()->background, Color(0, 0, 0, 1));
}

TEST(RenderContent, BadSpritesAndViewsAreReported) {
    TestEngine t{fixture("video")};
    EXPECT_FALSE(t->loadSceneNow("BadSprites"));
    const std::string& e = t->lastLoadError();
    // One failed load must name all seven problems: the loader gathers its errors and does not
    // stop at the first. The message is searched for fragments, so their order and the text around
    // them stay free.
    for (const char* want : {"\"halfHeight\" must be a positive", "unknown key \"size\"", "no sprite \"nope\"",
                             "\"normal\" or \"white\"", "unknown key \"colour\"", "no sprite \"../sprites/quad\"",
                             "at most one sprite renderer"})
        EXPECT_NE(e.find(want), std::string::npos) << "missing: " << want << "\nin:\n" << e;
}

TEST(RenderContent, TemplatesShareTheirRootRenderer) {
    TestEngine t{fixture("video")};
    const Template* tmpl = t->content().findTemplate("Tinted");
    ASSERT_NE(tmpl, nullptr);
    // The prototype is shared, not a copy: writing through this pointer changes what later spawns
    // start with.
    SpriteRenderer* proto = tmpl->prototype<SpriteRenderer>();
    ASSERT_NE(proto, nullptr) << "made when the engine starts, before any spawn";
    EXPECT_EQ(proto->color, Color(0, 1, 0, 1));
    EXPECT_EQ(proto->sprite.name(), "white");
    // glm::quat takes w first, so this is the identity rotation.
    Entity* first = spawn(*tmpl, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getExact<SpriteRenderer>()->color, Color(0, 1, 0, 1));
    // Recolouring the template recolours later spawns, not earlier ones, and not the children.
    proto->color = Color(1, 0, 0, 1);
    proto->sortingOrder = 9;
    Entity* second = spawn(*tmpl, {1, 0, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getExact<SpriteRenderer>()->color, Color(1, 0, 0, 1));
    EXPECT_EQ(second->getExact<SpriteRenderer>()->sortingOrder, 9);
    // The first spawn owns its values from the moment it was made, so the edit to the prototype
    // does not reach it.
    EXPECT_EQ(first->getExact<SpriteRenderer>()->color, Color(0, 1, 0, 1));
    EXPECT_EQ(second->child("Shadow")->getExact<SpriteRenderer>()->sprite.name(), "red");
    EXPECT_EQ(second->child("Shadow")->getExact<SpriteRenderer>()->color, Color(1, 1, 1, 1));
    // Still the same object after two spawns and an edit, so a caller may hold on to the pointer.
    EXPECT_EQ(t->content().findTemplate("Tinted")->prototype<SpriteRenderer>(), proto) << "one per template";
}

// A frozen frame (pause, game over, a full-screen ad): while game time stands still the world is
// copied from a kept picture, and a frame the screen already shows is not drawn at all; any
// change still shows at once.
TEST_F(Offscreen, AFrozenWorldIsKeptAndEveryChangeStillShows) {
    auto& red = sprite("Red", "red");
    // The fixture's engine clock, which the steps move by hand. No engine frame runs here, so time
    // stands still between draws unless a step changes it.
    Time& time = Engine::get().time();
    time.clock = 5.0;
    struct Step {
        const char* what;
        // Runs just before the draw of its step. The lambdas capture the test's locals by
        // reference.
        std::function<void()> change;
        bool drawn;  // drawScene drew (false: the screen already shows it)
        // A running total, so a step that copies nothing repeats the number of the step before it.
        long kept;   // worlds copied from the kept picture so far
        glm::ivec2 spriteAt;
        Rgb spriteColour;
        glm::ivec2 blackAt;
    };
    // World x 0 and x 1. The sprite is 50 pixels wide, so at either place it covers one of these
    // pixels and leaves the other black.
    const glm::ivec2 centre{100, 50}, right{150, 50};
    // The steps form one sequence and depend on what came before; they cannot be reordered or run
    // alone. The wobble of 0.000001 units is 0.00005 pixels, far too little to be seen, and must
    // not bring about a new draw.
    std::vector<Step> steps = {
        {"time moves", [&] { time.clock += 0.1; }, true, 0, centre, kRed, right},
        {"time stops: drawn, the key seen once", [] {}, true, 0, centre, kRed, right},
        {"the same again: drawn into the picture", [] {}, true, 0, centre, kRed, right},
        {"copied from the picture", [] {}, true, 1, centre, kRed, right},
        {"the screen shows it already", [] {}, false, 1, centre, kRed, right},
        {"still nothing to draw", [] {}, false, 1, centre, kRed, right},
        {"moved while time stands still", [&] { red.entity().setPosition({1, 0, 0}); }, true, 1, right, kRed, centre},
        {"the same twice: kept anew", [] {}, true, 1, right, kRed, centre},
        {"and copied", [] {}, true, 2, right, kRed, centre},
        {"a rounding wobble is no change", [&] { red.entity().setPosition({1.000001f, 0, 0}); }, false, 2, right, kRed,
         centre},
        {"faded out", [&] { red.color = Color(1, 1, 1, 0); }, true, 2, right, kBlack, centre},
        {"time moves again", [&] { red.color = Color(1, 1, 1, 1); time.clock += 0.1; }, true, 2, right, kRed, centre},
        {"the window was uncovered", [&] { renderer->forgetShownFrame(); }, true, 2, right, kRed, centre},
    };
    for (const Step& s : steps) {
        s.change();
        const bool drawn = renderer->drawScene(t.scene(), {200, 100});
        SDL_RenderFlush(sdl);
        EXPECT_EQ(drawn, s.drawn) << s.what;
        EXPECT_EQ(renderer->stats().worldsKept, s.kept) << s.what;
        // Checked after skipped frames too: when drawScene returns false, the surface must still
        // hold the right picture from an earlier draw.
        EXPECT_PRED2(near, px(s.spriteAt.x, s.spriteAt.y), s.spriteColour) << s.what;
        // The place the sprite has left must be background again, which would catch an outdated
        // kept picture being copied.
        EXPECT_PRED2(near, px(s.blackAt.x, s.blackAt.y), kBlack) << s.what;
    }
}

TEST_F(Offscreen, AUiThatMovesOverAFrozenWorldIsDrawnOverTheKeptPicture) {
    sprite("Red", "red", {-1, 0, 0});
    Entity& canvas = t.scene().create("Canvas");
    canvas.add<Canvas>().referenceResolution = {200, 100};
    Entity& b = t.scene().create("Button", &canvas);
    auto& rect = b.add<UIRect>();
    rect.size = {20, 20};
    auto& img = b.add<UIImage>();
    img.color = Color(0, 0, 1, 1);
    // Four draws with the clock at rest are enough for the world to be seen twice, kept and then
    // copied at least once.
    for (int i = 0; i < 4; ++i) renderer->drawScene(t.scene(), {200, 100});
    const long kept = renderer->stats().worldsKept;
    EXPECT_GE(kept, 1);
    // A panel that slides in while time stands still: each frame drawn, over the kept world.
    for (int i = 1; i <= 5; ++i) {
        // Only the interface changes, which must not make the kept world out of date. The button's
        // centre moves to 100 + 10 * i and its edges lie 10 pixels to either side.
        rect.anchoredPosition = {float(i * 10), 0.0f};
        EXPECT_TRUE(renderer->drawScene(t.scene(), {200, 100})) << i;
        SDL_RenderFlush(sdl);
        EXPECT_PRED2(near, px(100 + i * 10, 50), kBlue) << i;
        // One pixel inside the left edge of the button's last position. For i = 1 that is 91:
        // covered before, when the button spanned 90 to 110, and free now that it spans 100 to
        // 120.
        EXPECT_PRED2(near, px(100 + (i - 1) * 10 - 9, 50), kBlack) << i << ": no trail of the last frame";
        EXPECT_PRED2(near, px(50, 50), kRed) << i << ": the world under it";
    }
    // Each of the five frames copied the world once, so not one of them drew it afresh.
    EXPECT_EQ(renderer->stats().worldsKept, kept + 5);
    img.color = Color(0, 1, 0, 1);  // a button pressed
    EXPECT_TRUE(renderer->drawScene(t.scene(), {200, 100}));
    SDL_RenderFlush(sdl);
    EXPECT_PRED2(near, px(150, 50), kGreen);
    // With nothing changed since the last draw, the frame is skipped, so the state of the
    // interface counts as well as that of the world.
    EXPECT_FALSE(renderer->drawScene(t.scene(), {200, 100})) << "then it stands still too";
}

TEST(WorldPicture, KeptOnlyOnceTheSameWorldShowsTwiceWhileTimeStandsStill) {
    using Use = sdl::WorldPicture::Use;
    // The inputs are whether time stands still, a key that stands for the world's content, and
    // whether a picture may be kept at this moment; use is the expected answer.
    struct Step {
        bool still;
        uint64_t key;
        bool canKeep;
        Use use;
    } steps[] = {
        {false, 0, true, Use::Draw},  {true, 7, true, Use::Draw},  {true, 7, true, Use::DrawAndKeep},
        {true, 7, true, Use::Kept},   {true, 7, true, Use::Kept},  {true, 8, true, Use::Draw},
        {true, 9, true, Use::Draw},   {true, 9, true, Use::DrawAndKeep}, {true, 9, false, Use::Draw},
        {true, 9, true, Use::Draw},   {true, 9, true, Use::DrawAndKeep}, {false, 9, true, Use::Draw},
        {true, 9, true, Use::Draw},   {true, 9, true, Use::DrawAndKeep},
    };
    // One object goes through all the steps, so the answers depend on their order. Key 7 gives
    // Draw, DrawAndKeep, Kept; key 8 starts over. A step with canKeep false, or with time moving,
    // also starts over: key 9 then needs two more sightings before it is kept again.
    sdl::WorldPicture p;
    int i = 0;
    for (const Step& s : steps) EXPECT_EQ(int(p.next(s.still, s.key, s.canKeep)), int(s.use)) << "step " << i++;
    // The last step has just kept key 9, so without this call the same key would answer Kept.
    p.forget();
    EXPECT_EQ(int(p.next(true, 9, true)), int(Use::Draw)) << "after forget";
}

// Drawing and touch mapping follow one view rule: a finger put on the pixels where a sprite is
// drawn maps to the sprite's world position, on a 2:1, a long phone and a square screen,
// with the view away from the origin.
TEST(ViewRule, ATouchMapsToTheWorldPointDrawnUnderIt) {
    // The expected pixel follows from these numbers. In the first case, at 50 pixels per unit, the
    // sprite is 0.6 right of the view and 0.5 above it, so it is drawn around (130, 25).
    const struct {
        glm::ivec2 screen;
        glm::vec3 viewAt;
        float halfHeight;
        glm::vec3 spriteAt;
    } cases[] = {{{200, 100}, {0.7f, -0.4f, -10}, 1.0f, {1.3f, 0.1f, 0}},
                 {{234, 108}, {-2.0f, 3.0f, -10}, 1.5f, {-2.2f, 2.1f, 0}},
                 {{150, 150}, {5.0f, 5.0f, 0}, 2.0f, {6.1f, 4.2f, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        // A new engine for each case, because the view and input functions take no engine argument
        // and work on the current one.
        TestEngine t{fixture("video"), "", c.screen};
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, c.screen.x, c.screen.y, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(sdl, nullptr) << SDL_GetError();
        auto renderer = std::make_unique<sdl::Renderer>(sdl);
        Entity& camera = t.scene().create("Camera");
        View& v = camera.add<View>();
        v.halfHeight = c.halfHeight;
        v.background = Color(0, 0, 0, 1);
        camera.setPosition(c.viewAt);
        // A second main view, later in enumeration order, that stood in while the first was
        // inactive: once the first is active again, both drawing and touches go by the first.
        camera.setActive(false);
        Entity& stand = t.scene().create("StandIn");
        // A different scale and an offset centre, so that if drawing or touch went by this view
        // while the other went by the first, the positions would not match.
        stand.add<View>().halfHeight = c.halfHeight * 1.5f;
        stand.setPosition(c.viewAt + glm::vec3(0.5f, 0.3f, 0));
        Entity& dot = t.scene().create("Dot");
        dot.setPosition(c.spriteAt);
        dot.setLocalScale({0.3f, 0.3f, 1});
        dot.add<SpriteRenderer>().sprite.sprite = sprites::find("red");
        EXPECT_EQ(view::main(), stand.getExact<View>());
        camera.setActive(true);
        renderer->drawScene(t.scene(), c.screen);
        SDL_RenderFlush(sdl);

        // The centre of the red pixels.
        glm::vec2 sum{0.0f};
        // The drawn position is measured from the pixels, not computed, which keeps it independent
        // of the mapping under test. Adding a half takes the middle of each pixel instead of its
        // corner.
        int count = 0;
        for (int y = 0; y < c.screen.y; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
            for (int x = 0; x < c.screen.x; ++x)
                if (((row[x] >> 16) & 0xff) > 200 && ((row[x] >> 8) & 0xff) < 50) {
                    sum += glm::vec2(float(x) + 0.5f, float(y) + 0.5f);
                    ++count;
                }
        }
        // Freed before the assertion below, which leaves the test at once when it fails. The order
        // is again from the top layer down.
        renderer.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
        // Also guards the division that follows.
        ASSERT_GT(count, 0) << "the sprite is drawn on screen";
        const glm::vec2 drawnAt = sum / float(count);

        t.device->touch(TouchPhase::Began, drawnAt);
        // The touch is handed to the device; a frame has to run before the input functions report
        // it.
        t.frames(1);
        ASSERT_EQ(input::touchCount(), 1);
        const glm::vec3 touched = view::screenToWorld(input::touch(0).position);
        // The permitted error. In the first case it is 2 * 1 / 100 = 0.02 units, and it grows with
        // the half-height, so it stays one pixel on each screen.
        const float pixel = 2.0f * c.halfHeight / float(c.screen.y);  // one screen pixel in world units
        EXPECT_NEAR(touched.x, c.spriteAt.x, pixel) << "drawn at " << drawnAt.x << ", " << drawnAt.y;
        EXPECT_NEAR(touched.y, c.spriteAt.y, pixel) << "drawn at " << drawnAt.x << ", " << drawnAt.y;
        // The opposite direction: the mapping from world to screen must also hit the measured
        // centre, to within one pixel.
        EXPECT_NEAR(glm::distance(view::worldToScreen(c.spriteAt), drawnAt), 0.0f, 1.0f);
    }
}

// Sprites that meet in the world meet on screen at any scale: a row of one-unit tiles, seen at
// 36.5 pixels a unit, leaves no background column between them.
TEST_F(Offscreen, TilesThatMeetLeaveNoSeamAtAnyScale) {
    camera->get<View>()->halfHeight = 1.37f;
    // Five tiles centred on -2 to 2 cover x from -2.5 to 2.5. Their shared edges fall between
    // whole pixels, for example at 100 + 0.5 * 36.5 = 118.25, where careless rounding would leave
    // a gap.
    for (int i = -2; i <= 2; ++i) sprite(("tile" + std::to_string(i)).c_str(), "white", {float(i), 0, 0});
    draw();
    const float ppu = 50.0f / 1.37f;
    // Stays inside the ends of the row: 2.5 units are about 91.2 pixels, so the row runs from 8.8
    // to 191.2 and the scan from 10 to 190. A partly covered outer column is therefore not taken
    // for a seam.
    const int from = int(std::ceil(100.0f - 2.5f * ppu)) + 1, to = int(std::floor(100.0f + 2.5f * ppu)) - 1;
    int seams = 0;
    for (int x = from; x <= to; ++x) seams += near(px(x, 50), kBlack);
    EXPECT_EQ(seams, 0) << "background columns between " << from << " and " << to;
}
