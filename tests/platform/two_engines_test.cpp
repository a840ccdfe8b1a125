// Two engines in one process, with different content and settings, keep apart: each has its own
// layers, random source, physics world, registries of live animators and effects, sprite folder,
// sound clips and recording, settings file values, advertising settings and UI layout.
#include <algorithm>

#include <gtest/gtest.h>

#include "platform/ads/ads.h"
#include "platform/animation/animation.h"
#include "platform/services/app_services.h"
#include "platform/audio/audio.h"
#include "platform/content/content.h"
#include "platform/engine/engine.h"
#include "platform/particles/particles.h"
#include "platform/physics/physics.h"
#include "platform/base/random.h"
#include "platform/render/render.h"
#include "platform/core/scene_internal.h"
#include "platform/ui/ui.h"
#include "content_dir.h"
#include "support.h"

namespace {

using namespace platform;
using testing_support::ContentDir;
using testing_support::TestEngine;

// Content whose layers.json adds `extra` after the five built-in layers, and a 0.4 s animation
// that slides its entity from (0, 0) to (2, 4).
void writeContent(const ContentDir& c, const char* extra) {
    c.json("layers.json", {{"layers", {"Default", "TransparentFX", "Ignore Raycast", "Water", "UI", extra}}});
    c.json("animations/slide.json", {
        {"defaultState", "slide"},
        {"states", {{"slide", {{"loop", false}, {"tracks", {
            {{"property", "position"}, {"keys", {{0, {0, 0}}, {0.4, {2, 4}}}}}}}}}}}});
}

template <class T>
bool holds(const std::vector<T*>& list, const T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

class TwoEngines : public ::testing::Test {
protected:
    void SetUp() override {
        writeContent(contentA, "Wall");
        writeContent(contentB, "Ghost");
        contentA.sprite("OnlyInA", 40, 20);
        contentB.sprite("OnlyInB", 10, 30);
        contentA.json("config.json", {{"store", {{"host", "a.example"}}}, {"ads", {{"gameId", "1111111"}}}});
        contentB.json("config.json", {{"store", {{"host", "b.example"}}}, {"ads", {{"gameId", "2222222"}}}});
        a = std::make_unique<TestEngine>(contentA.path(), "", glm::ivec2{1280, 720}, 7);
        b = std::make_unique<TestEngine>(contentB.path(), "", glm::ivec2{800, 600}, 99);
        ASSERT_TRUE((*a)->loadSceneNow("Main")) << (*a)->lastLoadError();
        ASSERT_TRUE((*b)->loadSceneNow("Main")) << (*b)->lastLoadError();
    }

    ContentDir contentA, contentB;
    std::unique_ptr<TestEngine> a, b;
};

TEST_F(TwoEngines, EachNamesItsOwnLayers) {
    a->frames(1);
    EXPECT_EQ(layers::id("Wall"), 5);
    EXPECT_EQ(layers::id("Ghost"), -1) << "the other engine's layer";
    b->frames(1);
    EXPECT_EQ(layers::id("Ghost"), 5) << "the same place in this engine's own list";
    EXPECT_EQ(layers::id("Wall"), -1);
}

TEST_F(TwoEngines, EachDrawsFromItsOwnSeededSource) {
    // What a lone engine with seed 7 draws.
    std::vector<int> alone;
    {
        TestEngine lone(contentA.path(), "", glm::ivec2{1280, 720}, 7);
        for (int i = 0; i < 5; ++i) alone.push_back(platform::random().range(0, 1000));
    }
    a->frames(1);
    std::vector<int> drawn;
    for (int i = 0; i < 5; ++i) {
        drawn.push_back(platform::random().range(0, 1000));
        b->frames(1);
        platform::random().range(0, 1000);  // the other engine's draws leave this one's sequence alone
        a->frames(1);
    }
    EXPECT_EQ(drawn, alone);
}

TEST_F(TwoEngines, EachStepsOnlyItsOwnPhysicsWorld) {
    a->frames(1);  // engine A is current: its spawns join its world
    Entity& ball = a->scene().create("Ball");
    Body& body = ball.add<Body>(Body::Type::Dynamic);
    ball.add<Collider>(ColliderShape::circle(0.5f));
    SceneInternals::runCreates(a->scene(), ball);
    body.setVelocity({6.0f, 0.0f});
    b->frames(30);
    EXPECT_FLOAT_EQ(ball.position().x, 0.0f) << "the other engine's steps moved this engine's body";
    a->frames(30);
    EXPECT_GT(ball.position().x, 2.0f) << "this engine's steps must move it";
}

TEST_F(TwoEngines, EachAdvancesAndListsOnlyItsOwnAnimatorsAndEffects) {
    a->frames(1);
    Entity& slider = a->scene().create("Slider");
    slider.add<SpriteRenderer>();
    Animator& animator = slider.add<Animator>();
    std::vector<std::string> errors;
    animator.setController(animation::findController("slide", contentA.path(), &errors));
    ASSERT_TRUE(errors.empty()) << errors.front();
    SceneInternals::runCreates(a->scene(), slider);
    ParticleEffect& effect = a->scene().create("Sparks").add<ParticleEffect>();
    a->frames(1);
    EXPECT_TRUE(holds(animation::all(), &animator));
    EXPECT_TRUE(holds(particles::all(), &effect));

    b->frames(10, 0.1f);
    EXPECT_FALSE(holds(animation::all(), &animator)) << "listed in the other engine";
    EXPECT_FALSE(holds(particles::all(), &effect)) << "listed in the other engine";
    EXPECT_FLOAT_EQ(slider.localPosition().x, 0.0f) << "the other engine's frames played this engine's animation";

    a->frames(2, 0.1f);
    EXPECT_GT(slider.localPosition().x, 0.0f) << "this engine's frames must play it";
}

TEST_F(TwoEngines, EachFindsSpritesInItsOwnContent) {
    a->frames(1);
    const Sprite* onlyA = sprites::find("OnlyInA");
    ASSERT_NE(onlyA, nullptr) << "this engine's own sprite";
    EXPECT_EQ(onlyA->sizePixels, glm::vec2(40, 20));
    EXPECT_EQ(sprites::find("OnlyInB"), nullptr) << "found in the other engine's folder";
    b->frames(1);
    EXPECT_EQ(sprites::find("OnlyInA"), nullptr) << "found in the other engine's folder";
    ASSERT_NE(sprites::find("OnlyInB"), nullptr);
    a->frames(1);
    EXPECT_EQ(sprites::find("OnlyInA"), onlyA) << "loaded once for this engine";
}

TEST_F(TwoEngines, EachRecordsOnlyTheSoundsPlayedInIt) {
    a->frames(1);
    audio::clearRecorded();
    AudioOutput& out = a->scene().create("Speaker").add<AudioOutput>();
    audio::playOneShot(out, nullptr, 0.5f);
    ASSERT_EQ(audio::recorded().size(), 1u) << "this engine's recording";
    EXPECT_FLOAT_EQ(audio::recorded()[0].volumeScale, 0.5f);
    b->frames(1);
    for (const audio::Played& p : audio::recorded())
        EXPECT_NE(p.volumeScale, 0.5f) << "a sound played in the other engine was recorded here";
    a->frames(1);
    EXPECT_EQ(audio::recorded().size(), 1u);
}

TEST_F(TwoEngines, EachKeepsItsOwnSpritesPastTheOther) {
    // One folder for both: each engine reads the sprite itself (its renderer keys its textures
    // by the sprite), and the other engine going frees none of this one's.
    b->frames(1);
    const size_t heldByB = sprites::loadedCount();
    a->frames(1);
    sprites::setFolder(files::join(contentA.path(), "sprites"));
    const Sprite* inA = sprites::find("OnlyInA");
    b->frames(1);
    EXPECT_EQ(sprites::loadedCount(), heldByB) << "the other engine's sprite is held here";
    sprites::setFolder(files::join(contentA.path(), "sprites"));
    const Sprite* inB = sprites::find("OnlyInA");
    ASSERT_NE(inA, nullptr);
    ASSERT_NE(inB, nullptr);
    EXPECT_NE(inA, inB) << "the other engine's sprite";
    a.reset();
    EXPECT_EQ(inB->sizePixels, glm::vec2(40, 20)) << "this engine's sprite outlives the other engine";
    EXPECT_EQ(sprites::find("OnlyInA"), inB) << "loaded once per engine";
}

TEST_F(TwoEngines, EachLoadsItsOwnSoundClipsAndKeepsThemPastTheOther) {
    // One content folder for both: a clip cache shared by the process would hand the second
    // engine the first one's clip, decoded for the first one's mixer and freed with it.
    contentA.sound("beep", 0.25);
    a->frames(1);
    const AudioClip* inA = audio::loadClip("beep", contentA.path());
    ASSERT_NE(inA, nullptr);
    b->frames(1);
    const AudioClip* inB = audio::loadClip("beep", contentA.path());
    ASSERT_NE(inB, nullptr);
    EXPECT_NE(inA, inB) << "the other engine's clip";
    a.reset();
    EXPECT_FLOAT_EQ(inB->seconds, 0.25f) << "this engine's clip outlives the other engine";
    EXPECT_EQ(audio::loadClip("beep", contentA.path()), inB) << "loaded once per engine";
}

TEST_F(TwoEngines, EachReadsItsOwnSettingsFile) {
    a->frames(1);
    EXPECT_EQ(app::storeHost(), "a.example");
    EXPECT_EQ(ads::configuredGameId(), "1111111");
    b->frames(1);
    EXPECT_EQ(app::storeHost(), "b.example");
    EXPECT_EQ(ads::configuredGameId(), "2222222");
    a->frames(1);
    EXPECT_EQ(app::storeHost(), "a.example") << "the other engine's settings";
}

TEST_F(TwoEngines, EachKeepsItsOwnUiLayout) {
    a->frames(1);
    Entity& canvas = a->scene().create("Canvas");
    canvas.add<Canvas>().referenceResolution = {1280, 720};
    Entity& button = a->scene().create("Button", &canvas);
    button.add<UIRect>().size = {200, 100};
    button.add<UIImage>();
    button.add<UIButton>();
    const std::vector<ui::DrawItem>& laidOut = ui::layout(a->scene(), {1280, 720});
    const size_t items = laidOut.size();
    ASSERT_GT(items, 0u);
    EXPECT_EQ(ui::buttonAt(a->scene(), {640, 360}, {1280, 720}), &button);
    b->frames(1);
    EXPECT_TRUE(ui::layout(b->scene(), {800, 600}).empty()) << "the other engine's scene has no UI";
    EXPECT_EQ(laidOut.size(), items) << "laying out the other engine's scene replaced this engine's layout";
}

// Each engine reads the files it uses itself: one made after a content file was fixed sees the
// fixed file, while the engine made before keeps what it read.
TEST(TwoEnginesOneFolder, EachReadsTheAnimationAndEffectFilesItself) {
    ContentDir content;
    writeContent(content, "Wall");
    content.sprite("spark");
    content.json("animations/broken.json", {{"states", 3}});
    content.json("particles/broken.json", {{"sprite", "spark"}, {"rate", "fast"}});
    TestEngine first(content.path());
    std::vector<std::string> errors, effectErrors;
    EXPECT_EQ(animation::findController("broken", content.path(), &errors), nullptr);
    particles::findEffect("broken", content.path(), &effectErrors);
    EXPECT_FALSE(errors.empty());
    EXPECT_FALSE(effectErrors.empty());

    content.json("animations/broken.json", {{"defaultState", "idle"}, {"states", {{"idle", nlohmann::json::object()}}}});
    content.json("particles/broken.json", {{"sprite", "spark"}, {"rate", 5}});
    TestEngine second(content.path());
    errors.clear();
    EXPECT_NE(animation::findController("broken", content.path(), &errors), nullptr) << "read again by this engine";
    EXPECT_NE(particles::findEffect("broken", content.path(), &errors), nullptr);
    EXPECT_TRUE(errors.empty()) << errors.front();

    first.frames(1);  // the first engine current again: what it read stays
    errors.clear();
    EXPECT_EQ(animation::findController("broken", content.path(), &errors), nullptr);
    EXPECT_FALSE(errors.empty());
}

TEST_F(TwoEngines, EachNumbersItsEntitiesInItsOwnHandleTable) {
    b->frames(1);
    const EntityRef first = b->scene().create("First");
    a->frames(1);
    std::vector<EntityRef> many;
    for (int i = 0; i < 100; ++i) many.emplace_back(a->scene().create("Many"));
    b->frames(1);
    Entity& second = b->scene().create("Second");
    EXPECT_NE(second.handleTable(), many.front()->handleTable());
    EXPECT_EQ(second.slot(), first->slot() + 1) << "the other engine's entities took slots in this one's table";

    a->frames(1);
    for (const EntityRef& r : many) ASSERT_TRUE(r);
    destroy(*many.front());
    a->frames(1);
    EXPECT_FALSE(many.front());
    EXPECT_EQ(first.get(), b->scene().find("First")) << "freed by the other engine";

    const EntityRef survivor = many.back();
    a.reset();
    EXPECT_FALSE(survivor) << "a handle outliving its engine must read as empty";
    EXPECT_EQ(b->scene().find("Second"), &second);
    EXPECT_EQ(first.get(), b->scene().find("First"));
}

TEST_F(TwoEngines, DestroyingOneLeavesTheOtherCurrentAndWhole) {
    Entity& keep = b->scene().create("Keep");
    Animator& animator = keep.add<Animator>();
    a.reset();
    ASSERT_TRUE(Engine::exists());
    EXPECT_EQ(&Engine::get(), b->engine.get());
    EXPECT_TRUE(holds(animation::all(), &animator));
    b->frames(3);
    EXPECT_EQ(scene().find("Keep"), &keep);
}

}  // namespace

namespace {

// Content read with no engine running (a tool, `autogun check`): the folders give the same layer
// number and sprite name to different things.
void writeToolContent(const ContentDir& c, const char* layer, int w, int h) {
    writeContent(c, layer);
    c.sprite("Hero", w, h);
    c.scene("Main", {{{"name", "Hero"}, {"layer", layer}, {"components", {{{"type", "sprite"}, {"sprite", "Hero"}}}}}});
}

const Sprite* heroSprite(const Scene& s) {
    const Entity* e = s.find("Hero");
    return e && e->getExact<SpriteRenderer>() ? e->getExact<SpriteRenderer>()->sprite.sprite : nullptr;
}

}  // namespace

TEST(TwoContentsWithoutAnEngine, EachKeepsItsOwnLayersAndSprites) {
    ASSERT_FALSE(Engine::exists());
    ContentDir dirA, dirB;
    writeToolContent(dirA, "Wall", 40, 20);
    writeToolContent(dirB, "Ghost", 10, 30);
    Content contentA(dirA.path());
    Content contentB(dirB.path());
    std::vector<ContentError> errors;
    Scene a1("Main", 0), b1("Main", 0), a2("Main", 0);
    ASSERT_TRUE(contentA.buildScene("Main", a1, errors));
    ASSERT_TRUE(contentB.buildScene("Main", b1, errors));
    ASSERT_TRUE(contentA.buildScene("Main", a2, errors));
    ASSERT_TRUE(errors.empty()) << errors.front().text();

    // Each folder's own layer comes after the five built-in ones.
    EXPECT_EQ(a1.find("Hero")->layer(), 5);
    EXPECT_EQ(b1.find("Hero")->layer(), 5) << "numbered after the other content's layers";
    EXPECT_EQ(a2.find("Hero")->layer(), 5);

    const Sprite* fromA = heroSprite(a1);
    ASSERT_NE(fromA, nullptr);
    ASSERT_NE(heroSprite(b1), nullptr);
    EXPECT_EQ(fromA->sizePixels, glm::vec2(40, 20));
    EXPECT_EQ(heroSprite(b1)->sizePixels, glm::vec2(10, 30)) << "the other content's sprite";
    EXPECT_EQ(heroSprite(a2), fromA) << "read again after the other content was read";
}

// Scenes made with no engine (content checks, tools) number their entities in tables of their
// own, and a reference into one that is gone reads as empty, whatever is numbered later.
TEST(ScenesWithoutAnEngine, EachNumbersItsEntitiesInATableOfItsOwn) {
    ASSERT_FALSE(Engine::exists());
    auto one = std::make_unique<Scene>("One", 0);
    Scene two("Two", 1);
    const EntityRef inOne = one->create("A");
    one->create("B");
    Entity& inTwo = two.create("C");
    EXPECT_NE(inTwo.handleTable(), inOne->handleTable());
    EXPECT_EQ(inTwo.slot(), inOne->slot()) << "numbered after the other scene's entities";

    one.reset();
    EXPECT_FALSE(inOne) << "a handle outliving its scene must read as empty";
    Scene three("Three", 2);
    three.create("A");
    EXPECT_FALSE(inOne) << "named an entity of a later scene";
    EXPECT_EQ(EntityRef(inTwo).get(), &inTwo);
}

// A facility driven with neither an engine nor content (a test of one facility) keeps its state
// in a store its user lends it; two such users keep apart, and one that lends none is stopped
// rather than handed a store shared by the whole process.
TEST(FacilitiesWithoutAnEngine, EachKeepsItsStateInTheStoreItsUserLends) {
    ASSERT_FALSE(Engine::exists());
    Locals first, second;
    {
        const LendLocals lend(&first);
        layers::define({"Wall"});
        EXPECT_EQ(layers::id("Wall"), 5);
    }
    {
        const LendLocals lend(&second);
        EXPECT_EQ(layers::id("Wall"), -1) << "the other user's layer";
        layers::define({"Ghost"});
        EXPECT_EQ(layers::id("Ghost"), 5) << "the same place in this store's own list";
    }
    const LendLocals lend(&first);
    EXPECT_EQ(layers::id("Wall"), 5);
    EXPECT_EQ(layers::id("Ghost"), -1);
}

TEST(FacilitiesWithoutAnEngineDeathTest, OneThatLendsNoStoreIsStopped) {
    ASSERT_FALSE(Engine::exists());
    ASSERT_EQ(lentLocals(), nullptr);
    EXPECT_DEATH(layers::define({"Wall"}), "no store lent");
}

// Lendings end in any order: the newest one still alive is the store in use.
TEST(LentStores, TheNewestLendingAliveIsInUseWhicheverEndsFirst) {
    ASSERT_EQ(lentLocals(), nullptr);
    Locals a, b;
    auto first = std::make_unique<LendLocals>(&a);
    auto middle = std::make_unique<LendLocals>(&b);
    auto last = std::make_unique<LendLocals>(&a);
    EXPECT_EQ(lentLocals(), &a);
    first.reset();
    EXPECT_EQ(lentLocals(), &a) << "the newest lending, of the same store, is still alive";
    last.reset();
    EXPECT_EQ(lentLocals(), &b);
    const LendLocals nothing(nullptr);
    EXPECT_EQ(lentLocals(), &b) << "a guard of no store lends nothing";
    middle.reset();
    EXPECT_EQ(lentLocals(), nullptr);
}

// Engines going in any order: when the current one goes, the newest one left is current.
TEST(ManyEngines, TheNewestLeftIsCurrentWhenTheCurrentGoes) {
    ASSERT_FALSE(Engine::exists());
    auto a = std::make_unique<TestEngine>();
    auto b = std::make_unique<TestEngine>();
    auto c = std::make_unique<TestEngine>();
    EXPECT_EQ(&Engine::get(), c->engine.get()) << "the engine built last";
    c.reset();
    EXPECT_EQ(&Engine::get(), b->engine.get());
    auto d = std::make_unique<TestEngine>();
    a->frames(1);
    b.reset();
    EXPECT_EQ(&Engine::get(), a->engine.get()) << "another engine going leaves the current one current";
    a.reset();
    EXPECT_EQ(&Engine::get(), d->engine.get());
    d.reset();
    EXPECT_FALSE(Engine::exists());
}
