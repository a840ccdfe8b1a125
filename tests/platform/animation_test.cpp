/*
 * Plays small animation controllers, written as JSON by the fixture, and checks the poses they
 * leave on entities after exact frame times. A test starts the engine, gives an entity an
 * Animator, and reads position, colour, scale or sprite between frames. The clips have round
 * lengths, so each expected value is a simple fraction of the way between two keys. A state
 * entered by a switch or by play() shows its starting pose in that frame and moves on from the
 * next one. The last two tests feed in broken content and look for the message that reports it.
 */
#include "platform/animation/animation.h"

#include <gtest/gtest.h>

#include "platform/content/content.h"
#include "platform/engine/engine.h"
#include "platform/render/render.h"
#include "platform/base/time.h"
#include "platform/ui/ui.h"
#include "content_dir.h"
#include "support.h"
#include "platform/core/registration.h"
#include "platform/core/locals.h"

namespace {

using namespace platform;
using testing_support::ContentDir;
using testing_support::TestEngine;
using nlohmann::json;

// A behaviour holding an override controller by name, as the player holds its second skin.
class SkinHolder : public Behaviour {
public:
    AnimatorOverrideRef skin;
};

}  // namespace

// Makes "skin" a field that scene content can set by name. It stands at file scope, between the
// two parts of the unnamed namespace.
AUTOGUN_BEHAVIOUR(SkinHolder) { c.field("skin", &SkinHolder::skin); }

namespace {

class AnimationTest : public ::testing::Test {
protected:
    // Writes the files only. They are read when a test starts the engine or looks a controller up,
    // so a test can add its own files or scene first.
    void SetUp() override {
        for (const char* s : {"p_idle", "p_walk1", "p_walk2", "q_idle", "q_walk1"}) content.sprite(s);
        // Goes from (0, 0) to (2, 4) and from white to half-clear red in 0.4 s, so each 0.1 s is a
        // quarter of the way.
        content.json("animations/slide.json", {
            {"defaultState", "slide"},
            {"states", {{"slide", {{"loop", false}, {"tracks", {
                {{"property", "position"}, {"keys", {{0, {0, 0}}, {0.4, {2, 4}}}}},
                {{"property", "color"}, {"keys", {{0, {1, 1, 1, 1}}, {0.4, {1, 0, 0, 0.5}}}}}}}}}}}});
        // The walk has keys at 0 and 0.1 but a length of 0.2, which gives the second sprite its
        // own 0.1 s before the pass ends.
        content.json("animations/walker.json", {
            {"parameters", {{"Walking", false}}},
            {"defaultState", "idle"},
            {"states", {
                {"idle", {{"tracks", {{{"property", "sprite"}, {"keys", {{0, "p_idle"}}}}}}}},
                {"walk", {{"length", 0.2}, {"tracks", {{{"property", "sprite"}, {"keys", {{0, "p_walk1"}, {0.1, "p_walk2"}}}}}}}}}},
            {"transitions", {{{"from", "idle"}, {"to", "walk"}, {"when", {{"Walking", true}}}},
                             {{"from", "walk"}, {"to", "idle"}, {"when", {{"Walking", false}}}}}}});
        // Swaps two of the walker's three sprites. Leaving out p_walk2 lets a test see that a
        // frame without a swap stays as it is.
        content.json("animations/walker_q.json", {{"overrideOf", "walker"}, {"sprites", {{"p_idle", "q_idle"}, {"p_walk1", "q_walk1"}}}});
        // In the shake state x grows by 1 for each 0.1 s, so x shows directly how far the state
        // has played.
        content.json("animations/shake.json", {
            {"defaultState", "idle"},
            {"states", {
                {"idle", {{"tracks", {{{"property", "position"}, {"keys", {{0, {0, 0}}}}}}}}},
                {"shake", {{"loop", false}, {"next", "idle"},
                           {"tracks", {{{"property", "position"}, {"keys", {{0, {0, 0}}, {0.4, {4, 0}}}}}}}}}}}});
        // Runs on unscaled time and drives only children of the animated entity, the title's alpha
        // and the panel's scale.
        content.json("animations/fade_ui.json", {
            {"unscaled", true},
            {"defaultState", "fade"},
            {"states", {{"fade", {{"loop", false}, {"tracks", {
                {{"target", "./panel/title"}, {"property", "alpha"}, {"keys", {{0, 1}, {0.4, 0}}}},
                {{"target", "./panel"}, {"property", "scale"}, {"keys", {{0, 1}, {0.4, 2}}}}}}}}}}});
    }

    // Loads the scene "Main", so a test that writes its own version must do so before this call.
    void start() {
        engine = std::make_unique<TestEngine>(content.path());
        ASSERT_TRUE(engine->engine->loadSceneNow("Main")) << engine->engine->lastLoadError();
    }
    const AnimatorController* controller(const char* name) {
        std::vector<std::string> errors;
        const AnimatorController* c = animation::findController(name, content.path(), &errors);
        // The message is built only when the check fails, so front() is never asked of an empty
        // list.
        EXPECT_TRUE(errors.empty()) << errors.front();
        return c;
    }
    // An entity with a sprite renderer and an animator playing `name`.
    Entity& animated(const char* name, Animator*& out) {
        Entity& e = engine->scene().create(name);
        // The renderer is added first, so what the sprite and colour tracks write to is there when
        // the controller is set.
        e.add<SpriteRenderer>();
        out = &e.add<Animator>();
        out->setController(controller(name));
        return e;
    }

    ContentDir content;
    std::unique_ptr<TestEngine> engine;
};

TEST_F(AnimationTest, KeyframesOfPositionAndColourApplyOverFrames) {
    start();
    Animator* a = nullptr;
    Entity& e = animated("slide", a);
    // The clip's position keys have no z, so this value has to survive the whole test.
    e.setLocalPosition({0, 0, 3});
    auto& r = *e.getExact<SpriteRenderer>();

    // Frames of 0.1 s through a 0.4 s clip.
    engine->frames(1, 0.1f);  // a freshly entered state shows its first pose
    EXPECT_NEAR(e.localPosition().x, 0.0f, 1e-5f);
    engine->frames(1, 0.1f);
    // 0.1 s of 0.4 s is a quarter: x is 2 / 4 = 0.5, y is 4 / 4 = 1, green is 1 - 0.25 = 0.75 and
    // alpha is 1 - 0.5 / 4 = 0.875.
    EXPECT_NEAR(e.localPosition().x, 0.5f, 1e-5f);
    EXPECT_NEAR(e.localPosition().y, 1.0f, 1e-5f);
    EXPECT_NEAR(e.localPosition().z, 3.0f, 1e-5f) << "2-component keys keep z";
    EXPECT_NEAR(r.color.g, 0.75f, 1e-5f);
    EXPECT_NEAR(r.color.a, 0.875f, 1e-5f);
    // Brings the clip to 0.4 s, exactly its last key.
    engine->frames(3, 0.1f);
    EXPECT_NEAR(e.localPosition().x, 2.0f, 1e-5f);
    EXPECT_NEAR(r.color.a, 0.5f, 1e-5f);
    engine->frames(4, 0.1f);  // a once state holds its last pose
    EXPECT_NEAR(e.localPosition().x, 2.0f, 1e-5f);
    EXPECT_NEAR(e.localPosition().y, 4.0f, 1e-5f);
    EXPECT_EQ(a->currentState(), "slide");
    EXPECT_NEAR(a->normalizedTime(), 1.0f, 1e-5f);
}

TEST_F(AnimationTest, BoolParameterSwitchesStatesAndSpriteFramesStep) {
    start();
    Animator* a = nullptr;
    Entity& e = animated("walker", a);
    auto& r = *e.getExact<SpriteRenderer>();
    engine->frames(1, 0.05f);
    EXPECT_EQ(r.sprite.name(), "p_idle");

    a->setBool("Walking", true);
    EXPECT_TRUE(a->getBool("Walking"));
    a->setBool("NoSuchParameter", true);  // unknown names change nothing
    EXPECT_FALSE(a->getBool("NoSuchParameter"));

    // Walk frames at 0, 0.05, 0.1, 0.15, 0.2 (end of a pass: last key), 0.25 (second pass).
    const char* expected[] = {"p_walk1", "p_walk1", "p_walk2", "p_walk2", "p_walk2", "p_walk1"};
    // The switch to "walk" takes effect in the first frame after setBool, and that frame shows the
    // clip at time 0.
    for (const char* want : expected) {
        engine->frames(1, 0.05f);
        EXPECT_EQ(a->currentState(), "walk");
        EXPECT_EQ(r.sprite.name(), want);
    }
    a->setBool("Walking", false);
    // The walk is in the middle of a pass here, so the transition does not wait for the end of the
    // clip.
    engine->frames(1, 0.05f);
    EXPECT_EQ(a->currentState(), "idle");
    EXPECT_EQ(r.sprite.name(), "p_idle");
}

TEST_F(AnimationTest, PlayFromNormalisedTimeKeepOrRestart) {
    start();
    Animator* a = nullptr;
    Entity& e = animated("shake", a);
    engine->frames(1, 0.1f);
    EXPECT_EQ(a->currentState(), "idle");

    a->play("shake", 0, 0.25f);  // 0.1 s into a 0.4 s state
    engine->frames(1, 0.1f);
    // The frame after play() shows the asked time itself, 0.1 s, and does not add its own 0.1 s on
    // top.
    EXPECT_NEAR(e.localPosition().x, 1.0f, 1e-5f);
    EXPECT_NEAR(a->normalizedTime(), 0.25f, 1e-5f);
    engine->frames(1, 0.1f);
    EXPECT_NEAR(e.localPosition().x, 2.0f, 1e-5f);

    a->play("shake");  // already playing: goes on where it is
    engine->frames(1, 0.1f);
    // 0.3 s into the state. Had the plain play() restarted it, x would be 0 here.
    EXPECT_NEAR(e.localPosition().x, 3.0f, 1e-5f);

    a->play("shake", 0, 0.0f);  // an explicit time restarts it
    engine->frames(1, 0.1f);
    EXPECT_NEAR(e.localPosition().x, 0.0f, 1e-5f);

    // Unknown states and layers do nothing.
    a->play("noSuchState", 0, 0.5f);
    a->play("shake", 3, 0.5f);
    engine->frames(1, 0.1f);
    EXPECT_EQ(a->currentState(), "shake");
    // One frame on from the restart at 0. A call that had taken effect would have jumped to 0.2 s,
    // giving 2.
    EXPECT_NEAR(e.localPosition().x, 1.0f, 1e-5f);

    // At its end the once state hands over to its "next" state.
    engine->frames(4, 0.1f);
    EXPECT_EQ(a->currentState(), "idle");
    EXPECT_NEAR(e.localPosition().x, 0.0f, 1e-5f);
}

TEST_F(AnimationTest, OverrideSwapsSpriteFramesOnly) {
    start();
    Animator* a = nullptr;
    Entity& e = animated("walker", a);
    auto& r = *e.getExact<SpriteRenderer>();
    std::vector<std::string> errors;
    const AnimatorOverride* skin = animation::findOverride("walker_q", content.path(), &errors);
    ASSERT_NE(skin, nullptr) << errors.front();
    // The override leads to the very same controller object the animator already plays, not to a
    // second copy. Setting it therefore counts as a change of sprites only.
    EXPECT_EQ(skin->base, a->controller());

    a->setOverride(skin);
    engine->frames(1, 0.05f);
    EXPECT_EQ(r.sprite.name(), "q_idle");
    a->setBool("Walking", true);
    engine->frames(1, 0.05f);
    EXPECT_EQ(r.sprite.name(), "q_walk1");
    // Brings the walk to 0.1 s, the key whose sprite has no swap.
    engine->frames(2, 0.05f);
    EXPECT_EQ(r.sprite.name(), "p_walk2") << "frames the override leaves alone stay";
    EXPECT_TRUE(a->getBool("Walking")) << "the same controller keeps its state";

    // Null takes the override off again, and the plain sprite names return.
    a->setOverride(nullptr);
    a->setBool("Walking", false);
    engine->frames(1, 0.05f);
    EXPECT_EQ(r.sprite.name(), "p_idle");

    // An override of another controller replaces the controller.
    Animator* other = nullptr;
    Entity& o = animated("slide", other);
    // This animator plays "slide", which is not the controller the skin was made for, so the
    // walker takes its place and begins in its default state.
    other->setOverride(skin);
    EXPECT_EQ(other->controller(), skin->base);
    engine->frames(1, 0.05f);
    EXPECT_EQ(o.getExact<SpriteRenderer>()->sprite.name(), "q_idle");
}

TEST_F(AnimationTest, SceneContentBuildsAnimatorsAndOverrideFields) {
    // Builds the same things from scene content that the other tests build by hand: an animator
    // naming its controller, a behaviour field naming an override, and tracks whose targets are
    // children.
    content.scene("Main", json::array({
        {{"name", "Hero"},
         {"components", {{{"type", "sprite"}}, {{"type", "animator"}, {"controller", "walker"}}}},
         {"behaviours", {{{"class", "SkinHolder"}, {"fields", {{"skin", "walker_q"}}}}}}},
        {{"name", "Hud"},
         {"components", {{{"type", "animator"}, {"controller", "fade_ui"}}}},
         {"children", {{{"name", "panel"}, {"children", {{{"name", "title"},
                                                           {"components", {{{"type", "ui.image"}}}}}}}}}}}}));
    start();
    Entity* hero = engine->scene().find("Hero");
    ASSERT_NE(hero, nullptr);
    auto* holder = static_cast<SkinHolder*>(hero->behaviour("SkinHolder"));
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(holder->skin);
    // The field and a direct lookup by name give the same object.
    EXPECT_EQ(holder->skin.get(), animation::findOverride("walker_q", content.path()));
    // Reading the field back gives the name again, so the value makes the round trip to JSON.
    EXPECT_EQ(FieldTraits<AnimatorOverrideRef>::get(holder->skin), json("walker_q"));

    hero->getExact<Animator>()->setOverride(holder->skin.get());
    engine->frames(1);
    EXPECT_EQ(hero->getExact<SpriteRenderer>()->sprite.name(), "q_idle");

    // Tracks reach into children; the animated entity itself is not moved.
    Entity* hud = engine->scene().find("Hud");
    Entity* panel = engine->scene().findPath("Hud/panel");
    Entity* title = engine->scene().findPath("Hud/panel/title");
    ASSERT_TRUE(hud && panel && title);
    // The frame above showed the first pose; these two bring the fade to 0.2 s of 0.4 s. Alpha is
    // then 0.5 and the scale 1.5, halfway from 1 to 2.
    engine->frames(2, 0.1f);
    EXPECT_NEAR(title->getExact<UIImage>()->color.a, 0.5f, 1e-5f);
    EXPECT_NEAR(panel->localScale().x, 1.5f, 1e-5f);
    // The scale key is a single number, and z stays at 1.
    EXPECT_NEAR(panel->localScale().z, 1.0f, 1e-5f);
    EXPECT_EQ(hud->localScale(), glm::vec3(1.0f));
}

TEST_F(AnimationTest, TimeScaleZeroFreezesScaledControllersOnly) {
    content.scene("Main", json::array({
        {{"name", "Hud"},
         {"components", {{{"type", "animator"}, {"controller", "fade_ui"}}}},
         {"children", {{{"name", "panel"}, {"children", {{{"name", "title"},
                                                           {"components", {{{"type", "ui.image"}}}}}}}}}}}}));
    start();
    Animator* a = nullptr;
    Entity& e = animated("slide", a);
    Entity* title = engine->scene().findPath("Hud/panel/title");
    engine->frames(2, 0.1f);
    ASSERT_NEAR(e.localPosition().x, 0.5f, 1e-5f);
    // Kept so that the check below tests the change alone and not the absolute value.
    const float alpha = title->getExact<UIImage>()->color.a;

    setTimeScale(0.0f);
    // Two frames of 0.05 s are 0.1 s of unscaled time, a quarter of the 0.4 s fade, so alpha falls
    // by 0.25 while the slide stays put.
    engine->frames(2, 0.05f);
    EXPECT_NEAR(e.localPosition().x, 0.5f, 1e-5f) << "scaled time stands still";
    EXPECT_NEAR(title->getExact<UIImage>()->color.a, alpha - 0.25f, 1e-4f) << "unscaled controllers go on";

    setTimeScale(1.0f);
    engine->frames(1, 0.1f);
    // The slide goes on from 0.1 s to 0.2 s, so x is 1; the frozen frames are not caught up.
    EXPECT_NEAR(e.localPosition().x, 1.0f, 1e-5f);
}

TEST_F(AnimationTest, DisabledAnimatorAndReactivation) {
    start();
    Animator* a = nullptr;
    Entity& e = animated("shake", a);
    a->enabled = false;
    // The call is made while the animator is off. It has to be remembered, but not shown until the
    // animator is on again.
    a->play("shake", 0, 0.5f);
    engine->frames(2, 0.1f);
    EXPECT_NEAR(e.localPosition().x, 0.0f, 1e-5f) << "a disabled animator applies nothing";
    a->enabled = true;
    engine->frames(1, 0.1f);
    // Half of 0.4 s gives x = 2. A larger value would mean that time had run on while the animator
    // was disabled.
    EXPECT_NEAR(e.localPosition().x, 2.0f, 1e-5f);

    // Coming back into play starts from the default state.
    e.setActive(false);
    engine->frames(1, 0.1f);
    e.setActive(true);
    // Read with no frame in between, so the return to the default state happens on activation
    // itself.
    EXPECT_EQ(a->currentState(), "idle");
}

// One broken controller and the words its error must contain.
struct BadContent {
    const char* what;
    // Null stands for a controller file that is not written at all.
    json controller;      // written as animations/bad.json
    const char* target;   // child the animator's entity has
    const char* message;  // part of the expected error
};

TEST_F(AnimationTest, ContentProblemsAreReportedAtSceneLoad) {
    // Each case breaks one rule, so the message found can come only from that fault. The scene has
    // a single child named "child", which makes "./child" a valid target and "./ghost" not.
    const BadContent cases[] = {
        {"missing file", nullptr, "child", "animations/missing.json"},
        {"descending key times",
         {{"states", {{"a", {{"tracks", {{{"property", "alpha"}, {"keys", {{0.5, 1}, {0.2, 0}}}}}}}}}}},
         "child", "ascending"},
        {"unknown property",
         {{"states", {{"a", {{"tracks", {{{"property", "wobble"}, {"keys", {{0, 1}}}}}}}}}}},
         "child", "\"property\" must be one of"},
        {"unknown sprite",
         {{"states", {{"a", {{"tracks", {{{"property", "sprite"}, {"keys", {{0, "nope"}}}}}}}}}}},
         "child", "no sprite \"nope\""},
        {"transition on an unknown parameter",
         {{"states", {{"a", json::object()}, {"b", json::object()}}},
          {"transitions", {{{"from", "a"}, {"to", "b"}, {"when", {{"Running", true}}}}}}},
         "child", "unknown parameter \"Running\""},
        {"target that is not a child",
         {{"states", {{"a", {{"tracks", {{{"target", "./ghost"}, {"property", "position"}, {"keys", {{0, {0, 0}}}}}}}}}}}},
         "child", "\"./ghost\", which is not under this entity"},
        {"colour of an entity with nothing to colour",
         {{"states", {{"a", {{"tracks", {{{"target", "./child"}, {"property", "alpha"}, {"keys", {{0, 1}}}}}}}}}}},
         "child", "has no sprite renderer"},
    };
    for (const BadContent& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh directory and engine for each case, so no controller called "bad" is left over
        // from the case before. The fixture's own content is not used.
        ContentDir dir;
        dir.sprite("p_idle");
        const std::string name = c.controller.is_null() ? "missing" : "bad";
        if (!c.controller.is_null()) dir.json("animations/bad.json", c.controller);
        dir.scene("Main", json::array({{{"name", "Thing"},
                                        {"components", {{{"type", "animator"}, {"controller", name}}}},
                                        {"children", {{{"name", c.target}}}}}}));
        TestEngine t(dir.path());
        // A broken controller fails the whole scene load; it is not left to show up once the
        // animator plays.
        EXPECT_FALSE(t->loadSceneNow("Main"));
        EXPECT_NE(t->lastLoadError().find(c.message), std::string::npos) << t->lastLoadError();
        EXPECT_NE(t->lastLoadError().find("Thing"), std::string::npos) << "names the entity: " << t->lastLoadError();
    }
}

TEST_F(AnimationTest, OverrideProblemsAreReported) {
    // No engine runs: what the facility reads is kept in this test's own store.
    Locals store;
    const LendLocals lend(&store);
    // q_idle is an existing sprite, but the walker never shows it, so a swap for it could never
    // apply.
    content.json("animations/bad_skin.json", {{"overrideOf", "walker"}, {"sprites", {{"q_idle", "p_idle"}}}});
    content.json("animations/orphan_skin.json", {{"overrideOf", "nothing"}});
    std::vector<std::string> errors;
    EXPECT_EQ(animation::findOverride("bad_skin", content.path(), &errors), nullptr);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("not a frame of controller \"walker\""), std::string::npos) << errors.front();
    // Cleared before each lookup, because front() has to be the message of that lookup.
    errors.clear();
    EXPECT_EQ(animation::findOverride("orphan_skin", content.path(), &errors), nullptr);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("\"nothing\""), std::string::npos) << errors.front();
    errors.clear();
    EXPECT_EQ(animation::findController("../walker", content.path(), &errors), nullptr) << "names are never paths";
    EXPECT_FALSE(errors.empty());
}

}  // namespace
