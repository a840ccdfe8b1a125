// Physics through a real engine: bodies and colliders built in code (or loaded from a small
// content folder), driven one 0.02 s physics step per frame.
#include "platform/base/os.h"
#include "platform/physics/physics.h"

#include "platform/content/content.h"
#include "platform/physics/physics_internal.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/base/log.h"
#include "platform/core/scene.h"
#include "platform/core/scene_internal.h"
#include "platform/core/locals.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace platform;
using platform::physics::raycast;

// A frame of exactly this length runs one physics step, so the frame numbers stored in the events
// can be read as step numbers. The checks of the form "began + 1" depend on this.
constexpr float kStep = 0.02f;

struct PhysicsDir : testing_support::TempDir {
    PhysicsDir() : testing_support::TempDir("autogun-physics-") {}
};

// One hook call as a behaviour saw it.
struct Event {
    // Names and tags are copied as strings, because many tests destroy the other entity before
    // they look at the log. Overlap hooks carry no geometry, so point and normal stay zero for
    // them.
    std::string who;
    std::string kind;
    std::string other;
    std::string otherTag;
    long frame;
    glm::vec2 point{0.0f};
    glm::vec2 normal{0.0f};
};

// Turns each hook call into an Event. The recorders of a test share one log, so it holds the calls
// in the order in which the engine made them, and who_ tells apart several recorders on the same
// entity.
class HookRecorder : public Behaviour {
public:
    HookRecorder(std::vector<Event>* log, std::string who) : log_(log), who_(std::move(who)) {}
    // Runs after recording, inside the hook.
    std::function<void(const std::string& kind, Entity& other)> react;

    void onContactBegin(const Contact& c) override { add("contactBegin", *c.other, c.point, c.normal); }
    void onContactContinue(const Contact& c) override { add("contactContinue", *c.other, c.point, c.normal); }
    void onOverlapBegin(Entity& o) override { add("overlapBegin", o); }
    void onOverlapContinue(Entity& o) override { add("overlapContinue", o); }
    void onOverlapEnd(Entity& o) override { add("overlapEnd", o); }

private:
    void add(const char* kind, Entity& other, glm::vec2 p = {}, glm::vec2 n = {}) {
        log_->push_back({who_, kind, other.name(), other.tag(), Engine::get().time().frame, p, n});
        // Runs after the push, so the event is in the log with its name and tag even when react
        // disables or destroys the other entity.
        if (react) react(kind, other);
    }
    std::vector<Event>* log_;
    std::string who_;
};

// Calls a function at every physics step (a walking enemy, a pusher).
class StepHook : public Behaviour {
public:
    explicit StepHook(std::function<void()> f) : f_(std::move(f)) {}
    // Called before the solver moves the bodies in that step, which is why a position or velocity
    // set by f_ already counts in the same step.
    void onPhysicsStep() override { f_(); }

private:
    std::function<void()> f_;
};

// Base for the tests that need a world. A test builds entities with make(), ball() and box(),
// attaches recorders with rec(), and must then call start() on each root before it advances with
// frames(). What the hooks saw collects in events and is picked out with of() and after().
class PhysicsTest : public ::testing::Test {
protected:
    PhysicsDir dir;
    std::unique_ptr<Engine> engine;
    std::vector<Event> events;

    void SetUp() override {
        // Arena is listed here, but this fixture writes no file for it. A derived fixture supplies
        // it through writeScenes(), and the tests built in code use the engine's scene as it
        // stands after construction.
        dir.write("build.json", R"({"scenes": [{"index": 0, "scene": "Arena"}, {"index": 1, "scene": "Empty"}]})");
        // Ghost and Wall are the one pair that ignores each other; the layer tests rely on both
        // names being defined here.
        dir.write("layers.json", R"({"layers": ["Default", "TransparentFX", "Ignore Raycast", "Water", "UI",
                                               "Player", "Wall", "Ghost"],
                                    "ignore": [["Ghost", "Wall"]]})");
        dir.write("scenes/Empty.json", R"({"entities": []})");
        // Has to come before the engine is built, since the engine reads the folder given in its
        // config. SetUp runs on the complete object, so the override of a derived fixture is the
        // one called.
        writeScenes();
        EngineConfig config;
        config.contentDir = dir.path;
        engine = std::make_unique<Engine>(config, std::make_unique<HeadlessDevice>());
    }
    // The engine goes first, while events still exists. Members are destroyed in reverse order, so
    // without this the log would be gone before the recorders that hold a pointer to it.
    void TearDown() override { engine.reset(); }
    virtual void writeScenes() {}

    Scene& sc() { return *engine->scene(); }
    // The position is local: with a parent it is relative to that parent, without one it is the
    // world position at z = 0. Nothing is started here, so components can still be added before
    // start().
    Entity& make(const std::string& name, glm::vec2 at, const std::string& tag = "Untagged", Entity* parent = nullptr) {
        Entity& e = sc().create(name, parent);
        e.setTag(tag);
        e.setLocalPosition(glm::vec3(at, 0.0f));
        return e;
    }
    // A dynamic ball: fixed rotation, mass 1.
    Body& ball(Entity& e, float radius, bool trigger = false) {
        Body& b = e.add<Body>(Body::Type::Dynamic);
        b.setFixedRotation(true);
        e.add<Collider>(ColliderShape::circle(radius)).setTrigger(trigger);
        return b;
    }
    Collider& box(Entity& e, glm::vec2 size, bool trigger = false) {
        Collider& c = e.add<Collider>(ColliderShape::box(size));
        c.setTrigger(trigger);
        return c;
    }
    HookRecorder& rec(Entity& e, const std::string& who) { return e.add<HookRecorder>(&events, who); }
    // Entities made in code do not have their creation hooks run by make(). A behaviour that has
    // not been through this hears no events, as OnlyStartedLiveBehavioursHearEvents checks.
    void start(Entity& root) { SceneInternals::runCreates(sc(), root); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine->frame(kStep);
    }
    long frame() const { return engine->time().frame; }
    // Empties the scene between the cases of one test. Only roots are destroyed, since children go
    // with their parent, and applyDestructions frees them now and not at the end of a frame, so
    // body counts can be checked straight away.
    void clearScene() {
        for (auto& e : sc().entities())
            if (!e->parent()) sc().destroy(*e);
        SceneInternals::applyDestructions(sc());
    }

    std::vector<Event> of(const std::string& who, const std::string& kind) const {
        std::vector<Event> out;
        for (auto& e : events)
            if (e.who == who && e.kind == kind) out.push_back(e);
        return out;
    }
    // Counts the events strictly later than frameAfter; an event in that very frame does not
    // count.
    size_t after(const std::string& who, long frameAfter) const {
        size_t n = 0;
        for (auto& e : events)
            if (e.who == who && e.frame > frameAfter) ++n;
        return n;
    }
};

// ---------------------------------------------------------------- contacts and overlaps

TEST_F(PhysicsTest, SolidPairBeginsOnceThenContinuesEveryStepWhileTouching) {
    Entity& player = make("Player1", {0, 0}, "Player");
    Body& rb = ball(player, 0.5f);
    rec(player, "player");
    bool push = true;
    // The solver takes the speed away when the ball meets the wall. Setting it again before each
    // step keeps the ball pressed on, so the contact has a reason to last.
    player.add<StepHook>([&] {
        if (push) rb.setVelocity({3, 0});
    });
    Entity& wall = make("Wall", {1.6f, 0}, "Wall");  // left face at x = 1.1
    box(wall, {1, 4});
    rec(wall, "wall");
    start(player);
    start(wall);

    // The ball's edge starts at 0.5 and the wall's face is at 1.1. At 3 * 0.02 = 0.06 a step the
    // gap of 0.6 closes in about 10 steps, well within 20.
    frames(20);
    const auto begins = of("player", "contactBegin");
    ASSERT_EQ(begins.size(), 1u);
    const long began = begins[0].frame;
    EXPECT_EQ(begins[0].other, "Wall");
    EXPECT_NEAR(begins[0].point.x, 1.1f, 0.05f);
    EXPECT_NEAR(begins[0].normal.x, -1.0f, 1e-3f);  // from the wall toward the player
    ASSERT_EQ(of("wall", "contactBegin").size(), 1u);
    EXPECT_EQ(of("wall", "contactBegin")[0].other, "Player1");
    // Each side gets the normal that points from the other toward itself, so the two records of
    // one contact have opposite signs.
    EXPECT_NEAR(of("wall", "contactBegin")[0].normal.x, 1.0f, 1e-3f);

    frames(200);  // 4 s of pushing against the wall
    // The last frame with contact. The ball is moved away after it, so the continues have to stop
    // exactly here.
    const long last = frame();
    push = false;
    rb.setVelocity({0, 0});
    player.setPosition({-10, 0, 0});
    frames(20);

    for (const char* who : {"player", "wall"}) {
        const auto cont = of(who, "contactContinue");
        // One continue for each frame after the begin up to last. If the contact began in frame 10
        // and last were 220, there would be 210 of them, in frames 11 to 220 without a gap.
        ASSERT_EQ(cont.size(), size_t(last - began)) << who;
        for (size_t i = 0; i < cont.size(); ++i) EXPECT_EQ(cont[i].frame, began + 1 + long(i)) << who;
        EXPECT_EQ(of(who, "contactBegin").size(), 1u) << who;
    }
    EXPECT_GE(last - began, 200);
    EXPECT_NEAR(of("player", "contactContinue").back().point.x, 1.1f, 0.05f);
    // With the ball 10 units away the world must have dropped the pair, not just fallen silent
    // about it.
    EXPECT_EQ(physics::stats().pairs, 0u);
}

TEST_F(PhysicsTest, TriggerPairBeginsContinuesAndEndsWithoutStoppingTheBody) {
    Entity& visitor = make("Visitor", {-3, 0}, "Player");
    Body& rb = ball(visitor, 0.25f);
    rb.setVelocity({5, 0});
    rec(visitor, "visitor");
    Entity& area = make("Area", {0, 0}, "Gem");
    box(area, {2, 2}, true);
    rec(area, "area");
    start(visitor);
    start(area);
    // The visitor moves 0.1 a step. Its edge enters the area when its centre passes -1.25 and
    // leaves at 1.25, so begin and end both fall within 60 steps, and it finishes at -3 + 6 = 3.
    frames(60);

    for (const char* who : {"visitor", "area"}) {
        const auto b = of(who, "overlapBegin");
        const auto c = of(who, "overlapContinue");
        const auto e = of(who, "overlapEnd");
        ASSERT_EQ(b.size(), 1u) << who;
        ASSERT_EQ(e.size(), 1u) << who;
        // Continues fill the frames strictly between begin and end. A begin in frame 18 and an end
        // in frame 43 would leave 24 of them; neither the first nor the last step counts as a
        // continue.
        ASSERT_EQ(c.size(), size_t(e[0].frame - b[0].frame - 1)) << who;
        for (size_t i = 0; i < c.size(); ++i) EXPECT_EQ(c[i].frame, b[0].frame + 1 + long(i));
        EXPECT_TRUE(of(who, "contactBegin").empty());
    }
    EXPECT_EQ(of("visitor", "overlapBegin")[0].other, "Area");
    EXPECT_EQ(of("area", "overlapEnd")[0].other, "Visitor");
    // A trigger reports but does not push, so the speed is exactly what it was at the start.
    EXPECT_FLOAT_EQ(rb.velocity().x, 5.0f);
    EXPECT_NEAR(visitor.position().x, -3.0f + 60 * kStep * 5.0f, 1e-3f);
}

// Taking one side of an overlap away: only the partner hears of it, once, at the next step.
TEST_F(PhysicsTest, RemovingOneSideEndsTheOverlapForThePartnerOnly) {
    // Each act takes one side away in a different manner, and the expected events are the same for
    // all of them. That lets a single loop check eight ways of losing a partner.
    struct Case {
        const char* name;
        bool removeVisitor;  // else the trigger area
        std::function<void(Scene&, Entity&)> act;
    };
    // The destroy cases come in two forms. With applyDestructions the entity is already freed when
    // the next step looks for it; without it the entity is still in memory, only marked. The
    // partner must not be able to tell the difference.
    const std::vector<Case> cases = {
        {"disable the area's collider", false, [](Scene&, Entity& e) { e.get<Collider>()->setEnabled(false); }},
        {"disable the visitor's collider", true, [](Scene&, Entity& e) { e.get<Collider>()->setEnabled(false); }},
        {"deactivate the area", false, [](Scene&, Entity& e) { e.setActive(false); }},
        {"deactivate the visitor", true, [](Scene&, Entity& e) { e.setActive(false); }},
        {"destroy the area, freed before the next step", false,
         [](Scene& s, Entity& e) { s.destroy(e); SceneInternals::applyDestructions(s); }},
        {"destroy the visitor, freed before the next step", true,
         [](Scene& s, Entity& e) { s.destroy(e); SceneInternals::applyDestructions(s); }},
        {"destroy the area, freed after the next step", false, [](Scene& s, Entity& e) { s.destroy(e); }},
        {"destroy the visitor, freed after the next step", true, [](Scene& s, Entity& e) { s.destroy(e); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        Entity& visitor = make("Player1", {0, 0}, "Player");
        ball(visitor, 0.25f);
        rec(visitor, "visitor");
        Entity& area = make("Bush", {0, 0}, "bush1");
        box(area, {2, 2}, true);
        rec(area, "area");
        start(visitor);
        start(area);
        // Both entities sit at the origin, so the overlap begins at once and the remaining frames
        // are continues. That gives a running overlap to break.
        frames(5);
        ASSERT_EQ(of("visitor", "overlapBegin").size(), 1u);
        ASSERT_EQ(of("area", "overlapBegin").size(), 1u);

        const long acted = frame();
        Entity& removed = c.removeVisitor ? visitor : area;
        Entity* survivor = c.removeVisitor ? &area : &visitor;
        const std::string survivorLog = c.removeVisitor ? "area" : "visitor";
        const std::string removedLog = c.removeVisitor ? "visitor" : "area";
        // Copied before act, which may free the entity; reading removed afterwards would then use
        // a dangling reference.
        const std::string removedName = removed.name(), removedTag = removed.tag();
        c.act(sc(), removed);
        frames(5);

        const auto ends = of(survivorLog, "overlapEnd");
        ASSERT_EQ(ends.size(), 1u);
        // The end comes in the first step after the removal, not inside the call that caused it.
        EXPECT_EQ(ends[0].frame, acted + 1);
        EXPECT_EQ(ends[0].other, removedName);
        EXPECT_EQ(ends[0].otherTag, removedTag);
        EXPECT_EQ(after(survivorLog, acted + 1), 0u);  // no continues after the end
        // The removed side hears nothing from the moment it was taken away, not even its own end.
        EXPECT_EQ(after(removedLog, acted), 0u);
        EXPECT_EQ(physics::stats().standIns, 0u);
        EXPECT_EQ(physics::stats().pairs, 0u);

        (void)survivor;
        clearScene();
        ASSERT_EQ(physics::stats().bodies, 0u);
    }
}

// The stand-in a partner hears of when the other side was freed before the step is numbered in
// the engine's own handle table, so a reference taken of it in the hook reaches it.
TEST_F(PhysicsTest, AStandInForAFreedEntityIsReachedByReference) {
    Entity& visitor = make("Player1", {0, 0}, "Player");
    ball(visitor, 0.25f);
    Entity& area = make("Bush", {0, 0}, "bush1");
    box(area, {2, 2}, true);
    HookRecorder& heard = rec(area, "area");
    start(visitor);
    start(area);
    frames(5);
    const Entity* standIn = nullptr;
    bool reached = false, sameTable = false;
    heard.react = [&](const std::string& kind, Entity& other) {
        if (kind != "overlapEnd") return;
        standIn = &other;
        reached = EntityRef(other).get() == &other;
        sameTable = other.handleTable() == area.handleTable();
    };
    const EntityRef freed = visitor;
    sc().destroy(visitor);
    SceneInternals::applyDestructions(sc());
    frames(1);
    ASSERT_NE(standIn, nullptr);
    EXPECT_TRUE(reached);
    EXPECT_TRUE(sameTable);
    EXPECT_FALSE(freed);
}

TEST_F(PhysicsTest, AChildColliderReachesItsOwnAndItsBodysBehavioursOnce) {
    Entity& enemy = make("Enemy", {0, 0}, "Enemy");
    Body& rb = enemy.add<Body>(Body::Type::Dynamic);
    rb.setFixedRotation(true);
    rb.setVelocity({4, 0});
    rec(enemy, "enemy");
    // The hit box has no body of its own, so its collider belongs to the body of the enemy above
    // it. Its leading edge is at 0.5 + 0.25 = 0.75 from the enemy's centre.
    Entity& hitbox = make("Hitbox", {0.5f, 0}, "Enemy", &enemy);
    hitbox.add<Collider>(ColliderShape::circle(0.25f));
    rec(hitbox, "hitbox");
    Entity& wall = make("Wall", {3, 0}, "Wall");
    box(wall, {1, 4});
    rec(wall, "wall");
    start(enemy);
    start(wall);
    // The edge has 2.5 - 0.75 = 1.75 to go at 0.08 a step, so it arrives after about 22 steps and
    // the other 18 would show a second begin.
    frames(40);

    // One contact reaches the entity that owns the collider and the one that owns the body, once
    // each. The wall hears of a single contact, with the hit box and not the enemy as the other.
    ASSERT_EQ(of("enemy", "contactBegin").size(), 1u);
    ASSERT_EQ(of("hitbox", "contactBegin").size(), 1u);
    EXPECT_EQ(of("enemy", "contactBegin")[0].other, "Wall");
    EXPECT_EQ(of("hitbox", "contactBegin")[0].other, "Wall");
    ASSERT_EQ(of("wall", "contactBegin").size(), 1u);
    EXPECT_EQ(of("wall", "contactBegin")[0].other, "Hitbox");  // the collider's own entity
    // The hit box led: the body stopped with the child's edge at the wall (x = 2.5).
    EXPECT_NEAR(enemy.position().x + 0.5f + 0.25f, 2.5f, 0.05f);
}

// A hook that breaks the other side inside the event: the other side's own hook of that step
// still runs, whichever of the two is called first.
TEST_F(PhysicsTest, AHookThatDisablesOrDestroysTheOtherDoesNotSwallowItsEvents) {
    struct Case {
        const char* name;
        bool propFirst;     // created first, so its hooks run first
        int stepsPerFrame;  // 3: the prop is still in the scene at the next step
    };
    for (const Case& c : {Case{"player first", false, 1}, Case{"prop first", true, 1},
                          Case{"player first, three steps a frame", false, 3}, Case{"prop first, three steps a frame", true, 3}}) {
        SCOPED_TRACE(c.name);
        events.clear();
        Entity* prop = nullptr;
        Entity* player = nullptr;
        // The two builders fill pointers declared outside, so each case can choose which entity is
        // created first. The order of creation decides whose hook runs first.
        auto makeProp = [&] {
            prop = &make("Bush", {0, 0}, "bush1");
            box(*prop, {1, 1}, true);
            rec(*prop, "prop");
        };
        auto makePlayer = [&] {
            player = &make("Player1", {-5, 0}, "Player");
            ball(*player, 0.25f);
            // The harshest thing a hook can do to its partner: switch the collider off and destroy
            // the entity while the same step is still handing out events.
            rec(*player, "player").react = [&](const std::string& kind, Entity& other) {
                if (kind == "overlapBegin" && other.compareTag("bush1")) {
                    other.get<Collider>()->setEnabled(false);
                    destroy(other);
                }
            };
        };
        if (c.propFirst) makeProp(), makePlayer();
        else makePlayer(), makeProp();
        start(*prop);
        start(*player);
        frames(2);
        // A jump onto the prop, so the overlap begins in the very next step and its frame number
        // is known in advance.
        player->setPosition({0, 0, 0});
        const long moved = frame();
        // A frame of 3 * 0.02 s runs three steps before destroyed entities are freed, so the end
        // is reported while the prop is still in the scene. With one step a frame it has been
        // freed by then.
        for (int i = 0; i < 2; ++i) engine->frame(kStep * float(c.stepsPerFrame));

        ASSERT_EQ(of("player", "overlapBegin").size(), 1u);
        ASSERT_EQ(of("prop", "overlapBegin").size(), 1u);
        EXPECT_EQ(of("prop", "overlapBegin")[0].other, "Player1");
        EXPECT_EQ(of("prop", "overlapBegin")[0].frame, moved + 1);
        const auto ends = of("player", "overlapEnd");
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].other, "Bush");
        EXPECT_EQ(ends[0].otherTag, "bush1");
        // The end belongs to the step after the begin. With one step a frame that is the next
        // frame, moved + 2; with three steps it falls in the same frame as the begin, moved + 1.
        EXPECT_EQ(ends[0].frame, c.stepsPerFrame == 1 ? moved + 2 : moved + 1);
        // The prop was told of the begin, but it is switched off from then on and hears neither a
        // continue nor an end.
        EXPECT_EQ(of("prop", "overlapEnd").size(), 0u);
        EXPECT_EQ(of("prop", "overlapContinue").size(), 0u);
        clearScene();
        ASSERT_EQ(physics::stats().bodies, 0u);
    }
}

TEST_F(PhysicsTest, ABulletDestroyedByWhatItHitStillGetsItsOwnContactBegin) {
    // Run in both orders, because the enemy's hook destroys the bullet: with the enemy first, the
    // bullet's own hook is still due when it is already marked for destruction.
    for (bool bulletFirst : {true, false}) {
        SCOPED_TRACE(bulletFirst ? "bullet first" : "enemy first");
        events.clear();
        Entity* bullet = nullptr;
        Entity* enemy = nullptr;
        auto makeBullet = [&] {
            bullet = &make("Bullet", {-2, 0}, "Bullet1");
            ball(*bullet, 0.1f).setVelocity({20, 0});
            rec(*bullet, "bullet");
        };
        auto makeEnemy = [&] {
            enemy = &make("Enemy", {0, 0}, "Enemy");
            ball(*enemy, 0.5f);
            rec(*enemy, "enemy").react = [](const std::string& kind, Entity& other) {
                if (kind == "contactBegin" && other.compareTag("Bullet1")) destroy(other);
            };
        };
        if (bulletFirst) makeBullet(), makeEnemy();
        else makeEnemy(), makeBullet();
        start(*bullet);
        start(*enemy);
        // The gap is 2 - 0.1 - 0.5 = 1.4 and the bullet covers 0.4 a step, so the hit falls in
        // about the fourth step and the rest of the 20 would show unwanted continues.
        frames(20);
        ASSERT_EQ(of("bullet", "contactBegin").size(), 1u);
        EXPECT_EQ(of("bullet", "contactBegin")[0].other, "Enemy");
        EXPECT_EQ(of("enemy", "contactBegin").size(), 1u);
        EXPECT_EQ(of("enemy", "contactContinue").size(), 0u);  // the bullet left the world with its destruction
        EXPECT_EQ(of("bullet", "contactContinue").size(), 0u);
        clearScene();
        ASSERT_EQ(physics::stats().bodies, 0u);
    }
}

// Turning a child collider rebuilds its shape; the overlap carries on without a new begin.
TEST_F(PhysicsTest, MovingAChildColliderOnItsBodyKeepsTheOverlapGoing) {
    Entity& gunner = make("Gunner", {0, 0}, "EnemyCop");
    gunner.add<Body>(Body::Type::Kinematic);
    Entity& gun = make("Gun", {0, 0}, "Untagged", &gunner);
    // The circle's centre lies 0.5 along the gun's own x axis, so turning the gun swings the area
    // around the gunner. The player at x = 1 with radius 0.25 overlaps while the centres are less
    // than 1.25 apart.
    gun.add<Collider>(ColliderShape::circle(1.0f, {0.5f, 0})).setTrigger(true);
    rec(gun, "gun");
    Entity& player = make("Player1", {1, 0}, "Player");
    ball(player, 0.25f);
    start(gunner);
    start(player);
    frames(3);
    for (int i = 0; i < 20; ++i) {
        // The angle grows to 0.05 * 19 = 0.95 radians. The centre is then near (0.29, 0.41), about
        // 0.82 from the player, so the overlap holds through the whole turn.
        gun.setRight({std::cos(0.05f * float(i)), std::sin(0.05f * float(i)), 0});
        frames(1);
    }
    EXPECT_EQ(of("gun", "overlapBegin").size(), 1u);
    EXPECT_EQ(of("gun", "overlapEnd").size(), 0u);
    // 3 + 20 = 23 steps have run; the first brought the begin and the other 22 a continue each. A
    // rebuild that lost the pair would show as a missing continue or a second begin.
    EXPECT_EQ(of("gun", "overlapContinue").size(), 22u);
    // Turned half a circle, the area's centre now lies left of the gunner: the player is out.
    gun.setRight({-1, 0, 0});
    // The centre is now at (-0.5, 0), which is 1.5 from the player and beyond the 1.25 at which
    // they touch.
    frames(2);
    EXPECT_EQ(of("gun", "overlapEnd").size(), 1u);
}

TEST_F(PhysicsTest, OnlyStartedLiveBehavioursHearEvents) {
    Entity& visitor = make("Player1", {-2, 0}, "Player");
    ball(visitor, 0.25f).setVelocity({5, 0});
    // Created first, so its hook runs first: it switches the area off inside the event.
    rec(visitor, "visitor").react = [](const std::string& kind, Entity& other) {
        if (kind == "overlapBegin") other.setActive(false);
    };
    Entity& area = make("Area", {0, 0}, "Trap");
    box(area, {1, 1}, true);
    rec(area, "area");
    // A second recorder on the same entity, switched off before the start. It shows that being on
    // a live entity is not enough for a behaviour to be called.
    rec(area, "disabled").setEnabled(false);
    start(visitor);
    start(area);
    rec(area, "unstarted");  // never run through a start
    // The visitor covers 0.1 a step from x = -2 and meets the area, whose near face is at -0.5,
    // when its centre passes -0.75, after about 13 steps.
    frames(30);
    EXPECT_EQ(of("visitor", "overlapBegin").size(), 1u);
    // Switching the area off ended the overlap for the visitor, which is still live and so is
    // told.
    EXPECT_EQ(of("visitor", "overlapEnd").size(), 1u);
    // Counting from frame 0 takes in the whole run, so none of the three heard even a begin.
    for (const char* who : {"area", "disabled", "unstarted"}) EXPECT_EQ(after(who, 0), 0u) << who;
}

TEST_F(PhysicsTest, IgnoredLayerPairsNeverTouch) {
    Entity& ghost = make("Ghost", {0, 0});
    ghost.setLayer(layers::id("Ghost"));
    ball(ghost, 0.25f).setVelocity({10, 0});
    rec(ghost, "ghost");
    Entity& wall = make("Wall", {2, 0}, "Wall");
    wall.setLayer(layers::id("Wall"));
    box(wall, {0.5f, 4});
    start(ghost);
    start(wall);
    // 30 steps of 0.2 carry the ghost 6 units, past the wall between 1.75 and 2.25. Reaching more
    // than 4 proves it was not held up, beyond the silence of the hooks.
    frames(30);
    EXPECT_TRUE(events.empty());
    EXPECT_GT(ghost.position().x, 4.0f);
    EXPECT_FALSE(physics::layersCollide(layers::id("Ghost"), layers::id("Wall")));
    EXPECT_TRUE(physics::layersCollide(layers::id("Ghost"), layers::id("Default")));
}

// ---------------------------------------------------------------- ray casts

TEST_F(PhysicsTest, RaycastReportsTheFirstSolidColliderAlongTheRay) {
    Entity& caster = make("Caster", {0, 0}, "Enemy");
    ball(caster, 0.5f);
    Entity& near = make("Near", {3, 0}, "Wall");
    box(near, {1, 1});
    Entity& far = make("Far", {8, 0}, "Player");
    box(far, {1, 1});
    // The holder is at (0, 5) and the child 3 to its right, at (3, 5) in the world. The child's
    // collider hangs on the holder's body, which lets one case ask which of the two entities a hit
    // names.
    Entity& holder = make("Holder", {0, 5});
    holder.add<Body>(Body::Type::Kinematic);
    Entity& child = make("ChildBox", {3, 0}, "Untagged", &holder);
    box(child, {1, 1});
    for (Entity* e : {&caster, &near, &far, &holder}) start(*e);

    // setup changes the scene for one case only. expect names the entity to be hit, or is null for
    // a miss, and x is where the ray should strike, the left face of the target.
    struct Case {
        const char* name;
        std::function<void()> setup;
        glm::vec2 origin, dir;
        const char* expect;  // null: nothing hit
        float x;
    };
    const std::vector<Case> cases = {
        {"first of two", [] {}, {0, 0}, {1, 0}, "Near", 2.5f},
        {"caster's own collider is not reported", [] {}, {0.2f, 0.1f}, {1, 0}, "Near", 2.5f},
        {"unnormalised direction", [] {}, {0, 0}, {7, 0}, "Near", 2.5f},
        {"ignore-ray-cast layer skipped", [&] { near.setLayer(layers::kIgnoreRaycast); }, {0, 0}, {1, 0}, "Far", 7.5f},
        {"trigger skipped", [&] { near.get<Collider>()->setTrigger(true); }, {0, 0}, {1, 0}, "Far", 7.5f},
        {"disabled collider skipped", [&] { near.get<Collider>()->setEnabled(false); }, {0, 0}, {1, 0}, "Far", 7.5f},
        {"inactive entity skipped", [&] { near.setActive(false); }, {0, 0}, {1, 0}, "Far", 7.5f},
        {"nothing that way", [] {}, {0, 0}, {-1, 0}, nullptr, 0},
        {"zero direction", [] {}, {0, 0}, {0, 0}, nullptr, 0},
        {"child collider: its own entity", [] {}, {0, 5}, {1, 0}, "ChildBox", 2.5f},
        {"far beyond the level", [&] { far.setPosition({9000, 0, 0}); near.setActive(false); }, {0, 0}, {1, 0}, "Far", 8999.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes whatever the setup of the case before changed, so the cases do not depend on
        // their order.
        near.setLayer(0);
        near.setActive(true);
        near.get<Collider>()->setTrigger(false);
        near.get<Collider>()->setEnabled(true);
        far.setPosition({8, 0, 0});
        c.setup();
        // One step carries the changed positions over to the physics world before the ray is cast.
        frames(1);
        const physics::RaycastHit hit = raycast(c.origin, c.dir);
        // The shortcut for one target answers as the full search does.
        for (Entity* e : {&near, &far, &child, &caster})
            EXPECT_EQ(physics::raycastReaches(c.origin, c.dir, *e), hit.entity == e) << e->name();
        // On a miss the entity has to be null as well as the flag false, since callers may test
        // either one.
        if (!c.expect) {
            EXPECT_FALSE(hit.hit);
            EXPECT_EQ(hit.entity, nullptr);
            continue;
        }
        ASSERT_TRUE(hit.hit);
        ASSERT_NE(hit.entity, nullptr);
        EXPECT_EQ(hit.entity->name(), c.expect);
        EXPECT_NEAR(hit.point.x, c.x, 1e-2f);
        EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);
        // The distance is in world units whatever the length of the direction: for (7, 0) it is
        // still 2.5, not 2.5 / 7.
        EXPECT_NEAR(hit.distance, c.x - c.origin.x, 1e-2f);
    }
}

// ---------------------------------------------------------------- bullets

TEST_F(PhysicsTest, AFastBulletNeverPassesAThinWall) {
    struct Case {
        const char* name;
        std::function<void(Entity&)> build;
    };
    // Four kinds of obstacle, because a sweep may treat them differently: a thin box, a tile
    // outline, a bare line with no thickness, and a body that can itself move. The last weighs
    // 1000, so the bullet hardly shifts it.
    const std::vector<Case> cases = {
        {"static box 0.05 thick", [](Entity& w) { w.add<Collider>(ColliderShape::box({0.05f, 6})); }},
        {"tile wall", [](Entity& w) { w.add<Collider>(ColliderShape::tileWalls(0.5f, {"#", "#", "#", "#", "#"})); }},
        {"two-sided edge", [](Entity& w) { w.add<Collider>(ColliderShape::edge({{0, -3}, {0, 3}})); }},
        {"heavy moving box 0.05 thick", [](Entity& w) {
             Body& b = w.add<Body>(Body::Type::Dynamic);
             b.setMass(1000);
             b.setFixedRotation(true);
             w.add<Collider>(ColliderShape::box({0.05f, 6}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        // The tile wall hangs down from its entity, with row centres from y = 1 to -1 at a cell of
        // 0.5. Placing the wall at y = 1 puts its middle row in the path of the bullet at y = 0.
        Entity& wall = make("Wall", {5, 1}, "Wall");
        c.build(wall);
        rec(wall, "wall");
        Entity& bullet = make("Bullet", {0, 0}, "Bullet1");
        Body& rb = bullet.add<Body>(Body::Type::Dynamic);
        rb.setDensity(1);
        // At about 955 units a second the bullet would cover 19 in one step, while the wall is 5
        // away. Checking only the end positions of a step would miss the wall; this makes the body
        // sweep.
        rb.setContinuous(true);
        bullet.add<Collider>(ColliderShape::circle(0.1f));
        start(wall);
        start(bullet);
        rb.addImpulse({30, 0});
        EXPECT_GT(rb.velocity().x, 900.0f);  // 30 / (pi * 0.01)
        float maxX = 0;
        for (int i = 0; i < 50; ++i) {
            frames(1);
            // The furthest point is kept over all steps, since a bullet that passed through and
            // came back would look right at the end.
            maxX = std::max(maxX, bullet.position().x);
        }
        EXPECT_LT(maxX, wall.position().x);
        EXPECT_EQ(of("wall", "contactBegin").size(), 1u);
        clearScene();
    }
}

TEST_F(PhysicsTest, ABouncingBulletReboundsFromAWall) {
    Entity& wall = make("Wall", {4, 0}, "Wall");
    // Three cells one above the other, centred at y = 0, -1 and -2. The bullet flies at y = -1 and
    // meets the middle one.
    wall.add<Collider>(ColliderShape::tileWalls(1.0f, {"#", "#", "#"}));
    Entity& bullet = make("Bullet", {0, -1}, "sekenBullet");
    Body& rb = bullet.add<Body>(Body::Type::Dynamic);
    rb.setContinuous(true);
    Collider& c = bullet.add<Collider>(ColliderShape::circle(0.1f));
    // Full restitution and no friction make the rebound an exact reversal, so the speed has one
    // right answer: 10 in, -10 out.
    c.setRestitution(1.0f);
    c.setFriction(0.0f);
    rec(bullet, "bullet");
    start(wall);
    start(bullet);
    rb.addImpulse({10, 0});
    // The face is at 3.5, so the bullet's centre turns back at 3.4 after 17 steps of 0.2. The
    // other 43 steps take it 8.6 to the left, far past its start at x = 0.
    frames(60);
    ASSERT_EQ(of("bullet", "contactBegin").size(), 1u);
    EXPECT_NEAR(rb.velocity().x, -10.0f, 0.1f);
    // The flat face of the outline runs on over the seams between cells, so it gives no sideways
    // kick.
    EXPECT_NEAR(rb.velocity().y, 0.0f, 1e-3f);
    EXPECT_LT(bullet.position().x, 0.0f);
}

// ---------------------------------------------------------------- transforms

TEST_F(PhysicsTest, PositionsSetByTheGameReachTheBodyBeforeTheNextStep) {
    Entity& enemy = make("Enemy", {0, 0}, "Enemy");
    Body& rb = ball(enemy, 0.5f);
    int steps = 0;
    bool walking = true;
    // Moves the entity, not the body. If the position reached the body only after the step, or
    // were overwritten by the body's own, the sum of ten moves would not come out at 1.0.
    enemy.add<StepHook>([&] {
        if (!walking) return;
        enemy.setPosition(enemy.position() + glm::vec3(0.1f, 0, 0));
        ++steps;
    });
    start(enemy);
    frames(10);
    EXPECT_EQ(steps, 10);
    EXPECT_NEAR(rb.position().x, 1.0f, 1e-4f);
    EXPECT_NEAR(enemy.position().x, 1.0f, 1e-4f);
    // Set between frames (a saw's frame hook): the ray finds it there after the next step.
    enemy.setPosition({5, 7, 0});
    frames(1);
    // The hook is still walking, so that frame added another 0.1 and the centre is at 5.1, where
    // this ray goes up. The ball's underside is at 7 - 0.5 = 6.5.
    const auto hit = raycast({5.1f, 0}, {0, 1});
    ASSERT_TRUE(hit.hit);
    EXPECT_NEAR(hit.point.y, 6.5f, 1e-2f);
    walking = false;
    // A teleport into a wall is resolved by the solver: the enemy ends outside it.
    Entity& wall = make("Wall", {10, 7}, "Wall");
    box(wall, {2, 2});
    start(wall);
    // The wall's left face is at x = 9, so the centre is put 0.2 inside. Pushed out, the ball of
    // radius 0.5 rests near 8.5, and the limit of 8.6 leaves the solver a little slack.
    enemy.setPosition({9.2f, 7, 0});
    frames(30);
    EXPECT_LT(enemy.position().x, 8.6f);
}

// A walker moved by position every step, its body sweeping: in open space each step ends
// exactly where the jump would have (its own knock and drift kept), and what is in the way
// stops it instead of it landing inside and being pushed back out.
TEST_F(PhysicsTest, ASweptMoveEndsWhereTheJumpWouldAndStopsAtWhatIsInTheWay) {
    constexpr float kWalk = 1.3f * kStep;  // a walker's step
    // Builds a walker with the same weight, damping and shape each time. Only sweeps differs, so
    // any difference in the result comes from how the move is carried out.
    auto walker = [&](const std::string& name, glm::vec2 at, bool sweeps) -> Body& {
        Entity& e = make(name, at, "Enemy");
        Body& b = e.add<Body>(Body::Type::Dynamic);
        b.setMass(20);
        b.setLinearDamping(8);
        b.setFixedRotation(true);
        b.setSweepMoves(sweeps);
        e.add<Collider>(ColliderShape::circle(0.42f)).setFriction(0.0f);
        return b;
    };
    // Open space: a swept walker and a jumping one, the same moves and the same knock.
    Body& swept = walker("Swept", {0, 0}, true);
    // Twenty units up, far enough that the two cannot touch. The offset is subtracted again before
    // they are compared.
    Body& jumped = walker("Jumped", {0, 20}, false);
    glm::vec2 dir{1, 0};
    Entity* walkers[] = {&swept.entity(), &jumped.entity()};
    // Both hooks hold dir by reference, so changing it once turns both walkers in the same step.
    for (Entity* w : walkers)
        w->add<StepHook>([w, &dir] { w->setPosition(w->position() + glm::vec3(dir * kWalk, 0.0f)); });
    for (Entity* w : walkers) start(*w);
    // The same push for both: the sweep has to carry the move on top of a velocity that is already
    // there and is fading through damping, without adding to it or losing it.
    swept.setVelocity({0.5f, 2});
    jumped.setVelocity({0.5f, 2});
    for (int i = 0; i < 40; ++i) {
        // A turn half way, normalised so that the step keeps its length of 0.026. A sweep that
        // kept something of the old direction would drift from the jump here.
        if (i == 20) dir = glm::normalize(glm::vec2(-1, 3));
        frames(1);
        const glm::vec3 a = swept.entity().position();
        const glm::vec3 b = jumped.entity().position() - glm::vec3(0, 20, 0);
        ASSERT_NEAR(a.x, b.x, 1e-5f) << "step " << i;
        ASSERT_NEAR(a.y, b.y, 1e-5f) << "step " << i;
        ASSERT_NEAR(swept.velocity().x, jumped.velocity().x, 1e-4f) << "the move is not left in the velocity";
        ASSERT_NEAR(swept.velocity().y, jumped.velocity().y, 1e-4f);
    }
    clearScene();

    // A thin wall ahead: the walker stops at it, stays pressed to it, and walks off it at its
    // own speed, with no rebound from having been stopped.
    Entity& wall = make("Wall", {3, 0}, "Wall");
    box(wall, {0.05f, 6});
    start(wall);
    Body& w = walker("Walker", {0, 0}, true);
    Entity& we = w.entity();
    dir = {1, 0};
    we.add<StepHook>([&] { we.setPosition(we.position() + glm::vec3(dir * kWalk, 0.0f)); });
    start(we);
    float furthest = 0;
    // 200 steps of 0.026 would take the walker to 5.2 in the open, well beyond the wall at 3, so
    // it spends the later part of the loop pushing against it.
    for (int i = 0; i < 200; ++i) {
        frames(1);
        furthest = std::max(furthest, we.position().x);
    }
    // The wall's centre less half its thickness and the walker's radius, which is 2.555: where the
    // walker's centre stands when it just touches.
    const float face = 3.0f - 0.025f - 0.42f;
    EXPECT_LT(furthest, face + 0.01f) << "never inside the wall";
    EXPECT_GT(we.position().x, face - 0.02f) << "pressed to it";
    EXPECT_LT(glm::length(w.velocity()), 0.05f);
    dir = {-1, 0};
    const float before = we.position().x;
    // A single step away from the wall. Speed left over from 100 or so blocked moves would make it
    // longer or shorter than 0.026.
    frames(1);
    EXPECT_NEAR(we.position().x, before - kWalk, 0.005f);
    // A move longer than a sweep is a jump, as before: through the wall.
    dir = {0, 0};
    we.setPosition({5, 0, 0});
    frames(1);
    EXPECT_GT(we.position().x, 4.5f);
    clearScene();

    // A kinematic saw on its rail arrives exactly where it is sent, every step.
    Entity& saw = make("Saw", {0, 0}, "trap1");
    Body& sb = saw.add<Body>(Body::Type::Kinematic);
    sb.setSweepMoves(true);
    saw.add<Collider>(ColliderShape::circle(0.5f));
    start(saw);
    for (int i = 1; i <= 10; ++i) {
        const glm::vec3 to{0.1f * float(i), 0.05f * float(i), 0};
        saw.setPosition(to);
        frames(1);
        // Compared for exact equality. Small errors would add up along the rail, and a kinematic
        // body has no solver result that could excuse them.
        ASSERT_EQ(saw.position(), to) << "step " << i;
        ASSERT_EQ(sb.velocity(), glm::vec2(0.0f));
    }
}

TEST_F(PhysicsTest, SimulatedBodiesWriteBackAndKeepTheirZ) {
    Entity& e = make("Ball", {0, 0});
    e.setLocalPosition({0, 0, 3});
    Body& rb = e.add<Body>(Body::Type::Dynamic);
    e.add<Collider>(ColliderShape::box({1, 1}));
    start(e);
    rb.setVelocity({1, 2});
    rb.setAngularVelocity(90);
    // 50 steps of 0.02 make one second, so the velocity can be read off as the distance: (1, 2).
    frames(50);
    EXPECT_NEAR(e.position().x, 1.0f, 1e-3f);
    EXPECT_NEAR(e.position().y, 2.0f, 1e-3f);
    // The simulation knows x and y only. The z of 3 must survive the position being written back
    // after each step.
    EXPECT_FLOAT_EQ(e.position().z, 3.0f);
    EXPECT_GT(rb.angle(), 85.0f);  // 90 degrees a second, less the angular damping of 0.05
    EXPECT_LT(rb.angle(), 90.0f);
    // The turn is written to the entity too, as its z angle in degrees.
    EXPECT_NEAR(e.eulerAngles().z, rb.angle(), 1e-2f);
}

TEST_F(PhysicsTest, TurningAboutTheVerticalAxisKeepsTheAngleAndMirrorsColliders) {
    Entity& player = make("Player1", {0, 0}, "Player");
    player.setLocalEulerAngles({0, 0, 30});
    Body& rb = player.add<Body>(Body::Type::Kinematic);
    player.add<Collider>(ColliderShape::circle(0.25f, {2, 0}));  // an offset on the entity itself
    Entity& gun = make("gun1", {0, 3}, "Untagged", &player);
    gun.add<Collider>(ColliderShape::box({0.5f, 0.5f}));
    start(player);
    frames(1);
    const float a = glm::radians(30.0f);
    // Rotates p by ang radians about the origin. It gives the world places expected for points in
    // the player's own space, worked out apart from the engine's matrices.
    auto at = [](glm::vec2 p, float ang) {
        return glm::vec2(std::cos(ang) * p.x - std::sin(ang) * p.y, std::sin(ang) * p.x + std::cos(ang) * p.y);
    };
    EXPECT_NEAR(rb.angle(), 30.0f, 1e-3f);
    const glm::vec2 offsetBefore = at({2, 0}, a), gunBefore = at({0, 3}, a);
    EXPECT_TRUE(raycast(offsetBefore + glm::vec2(0, -5), {0, 1}).hit);

    // Half a turn about the entity's own y axis flips its x axis and leaves its y axis alone. The
    // z angle stays 30, so the body must not turn; only the shapes on it move.
    player.rotateSelf({0, 180, 0});
    frames(1);
    EXPECT_NEAR(rb.angle(), 30.0f, 1e-3f);
    // The entity's local x now points the other way: the offset collider sits mirrored.
    const glm::vec2 offsetAfter = at({-2, 0}, a);
    const glm::vec2 gunAfter = glm::vec2(player.worldMatrix() * glm::vec4(0, 3, 0, 1));
    EXPECT_NEAR(glm::distance(gunAfter, gunBefore), 0.0f, 1e-4f);  // on the vertical axis: unmoved
    // Casts from 1 below p straight up and asks for a hit within 0.4 of p. The shapes reach 0.25
    // to 0.29 from their centres that way, so a hit there is theirs and not that of another
    // collider.
    auto hitsNear = [](glm::vec2 p) {
        const auto hit = raycast(p + glm::vec2(0, -1), {0, 1});
        return hit.hit && glm::distance(hit.point, p) < 0.4f;
    };
    EXPECT_TRUE(hitsNear(offsetAfter));
    // The place the circle had before the turn must be empty, which shows that it was moved and
    // not added a second time.
    EXPECT_FALSE(hitsNear(offsetBefore));
    EXPECT_TRUE(hitsNear(gunAfter));
}

// ---------------------------------------------------------------- lifetime

TEST_F(PhysicsTest, DeactivatedBodiesLeaveTheWorldAndComeBack) {
    Entity& e = make("Box", {3, 0});
    e.add<Body>(Body::Type::Dynamic);
    box(e, {1, 1});
    start(e);
    frames(1);
    EXPECT_TRUE(raycast({0, 0}, {1, 0}).hit);
    e.setActive(false);
    // No frame runs between setActive and the ray, so leaving the world has to take effect at
    // once, not at the next step. Coming back is held to the same below.
    EXPECT_FALSE(raycast({0, 0}, {1, 0}).hit);
    e.setPosition({6, 0, 0});  // moved while away
    e.setActive(true);
    const auto hit = raycast({0, 0}, {1, 0});
    ASSERT_TRUE(hit.hit);
    // The body returns at the place set while it was away: 6 less half the width is 5.5.
    EXPECT_NEAR(hit.point.x, 5.5f, 1e-3f);
    const size_t bodies = physics::stats().bodies;
    sc().destroy(e);
    // Destruction is only marked by destroy(); the frame applies it, and the body count drops by
    // one.
    frames(1);
    EXPECT_EQ(physics::stats().bodies, bodies - 1);
    EXPECT_FALSE(raycast({0, 0}, {1, 0}).hit);
}

// ---------------------------------------------------------------- move toward, equality

TEST(MoveTowards, ArrivesExactlyAndNeverOvershoots) {
    const glm::vec3 target(1.2345f, -6.789f, 0.0f);
    glm::vec3 p(0.0f);
    int steps = 0;
    // The limit of 1000 turns a move that fails to arrive into a failed check and not an endless
    // loop.
    while (!samePosition(p, target) && steps < 1000) {
        const glm::vec3 next = physics::moveTowards(p, target, 0.1f);
        EXPECT_LE(glm::distance(next, p), 0.1f + 1e-6f);
        EXPECT_LE(glm::distance(next, target), glm::distance(p, target));
        p = next;
        ++steps;
    }
    EXPECT_EQ(p, target);  // exactly, not just within the tolerance
    // The distance is about 6.9003, so 69 steps of 0.1 leave a remainder of about 0.0003 and the
    // 70th step covers it. The last step is cut short to land on the target.
    EXPECT_EQ(steps, int(std::ceil(glm::length(target) / 0.1f)));
    // Already there: the direction has no length, so the function must not divide by it.
    EXPECT_EQ(physics::moveTowards(target, target, 0.5f), target);
    // The distance equals the step, 0.5, and the target itself is returned. In the line below the
    // distance is 5, so one unit along (3, 4) gives (0.6, 0.8).
    EXPECT_EQ(physics::moveTowards(glm::vec2(0, 0), glm::vec2(0.3f, 0.4f), 0.5f), glm::vec2(0.3f, 0.4f));
    EXPECT_EQ(physics::moveTowards(glm::vec2(0, 0), glm::vec2(3, 4), 1.0f), glm::vec2(0.6f, 0.8f));
}

TEST(MoveTowards, EqualityUsesTheSquaredTolerance) {
    const glm::vec3 a(5, 5, 0);
    EXPECT_TRUE(samePosition(a, a + glm::vec3(9e-6f, 0, 0)));   // 8.1e-11
    EXPECT_FALSE(samePosition(a, a + glm::vec3(1.1e-5f, 0, 0)));  // 1.21e-10
    // Each axis is off by 5e-6, and the squares add up to 7.5e-11, still under the limit. The
    // tolerance applies to the whole distance, not axis by axis.
    EXPECT_TRUE(samePosition(a, a + glm::vec3(5e-6f, 5e-6f, 5e-6f)));
}

TEST(MoveTowards, ATargetOffThePlaneIsNeverReached) {
    // A saw moves toward the marker's (x, y) at z = 0; a marker at z != 0 never compares equal.
    const glm::vec3 marker(3, 1, 0.5f);
    glm::vec3 saw(0.0f);
    bool arrived = false;
    // The way in the plane is about 3.16, or 32 steps, so 200 leave no doubt that the saw has long
    // stopped at the marker's x and y while still 0.5 away in z.
    for (int i = 0; i < 200 && !arrived; ++i) {
        saw = physics::moveTowards(saw, glm::vec3(marker.x, marker.y, 0.0f), 0.1f);
        arrived = samePosition(saw, marker);
    }
    EXPECT_FALSE(arrived);
    EXPECT_EQ(saw, glm::vec3(3, 1, 0));
}

// ---------------------------------------------------------------- tile walls

double signedArea(const std::vector<glm::vec2>& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) a += double(p[i].x) * p[(i + 1) % p.size()].y - double(p[(i + 1) % p.size()].x) * p[i].y;
    return a / 2;
}

TEST(TileOutline, SolidRegionsBecomeFewLoopsFacingTheOpenSide) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<int> corners;  // per loop, sorted
        double area;               // sum of signed areas: solid area (holes count negative)
    };
    // The ring covers 5 * 4 = 20 cells with 6 open inside: its outer loop counts 20, the hole -6,
    // and the sum is the 14 solid cells. A wrong direction on the hole would give 26. Straight
    // runs are merged, so a row of five has 4 corners, and cells that meet at a point give two
    // loops, not one.
    const std::vector<Case> cases = {
        {"one cell", {"#"}, {4}, 1},
        {"a row", {"#####"}, {4}, 5},
        {"an L", {"#..", "#..", "###"}, {6}, 5},
        {"a ring around a room", {"#####", "#...#", "#...#", "#####"}, {4, 4}, 14},
        {"diagonal cells stay apart", {"#.", ".#"}, {4, 4}, 2},
        {"two rooms", {"#######", "#..#..#", "#######"}, {4, 4, 4}, 17},
        {"ragged rows", {"##", "#", ""}, {6}, 3},
        {"nothing solid", {"...", "..."}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto loops = physics::outlineTiles(c.rows, 1.0f);
        std::vector<int> corners;
        double area = 0;
        for (auto& l : loops) {
            corners.push_back(int(l.size()));
            area += signedArea(l);
        }
        // The order of the loops is not part of the contract, so only the sorted corner counts are
        // compared.
        std::sort(corners.begin(), corners.end());
        EXPECT_EQ(corners, c.corners);
        EXPECT_NEAR(area, c.area, 1e-4);
        EXPECT_TRUE(ColliderShape::tileWalls(1.0f, c.rows).problem().empty());
    }
    // Cell (col, row) is centred at (col * cell, -row * cell).
    const auto one = physics::outlineTiles({"...", "..#"}, 2.0f);
    ASSERT_EQ(one.size(), 1u);
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (auto p : one[0]) lo = glm::min(lo, p), hi = glm::max(hi, p);
    // Column 2 and row 1 with a cell of 2 put the centre at (4, -2), and half a cell on each side
    // gives the corners (3, -3) and (5, -1).
    EXPECT_EQ(lo, glm::vec2(3, -3));
    EXPECT_EQ(hi, glm::vec2(5, -1));
}

TEST_F(PhysicsTest, BodiesInsideAWalledRoomStayInside) {
    Entity& walls = make("Walls", {0, 0}, "Wall");
    walls.add<Collider>(ColliderShape::tileWalls(1.0f, {"#######", "#.....#", "#.....#", "#.....#", "#######"}));
    start(walls);
    std::vector<Body*> balls;
    for (int i = 0; i < 6; ++i) {
        // The starts run from x = 1 to 5, which is 0.8 apart for balls 0.4 wide, so none touches
        // another or the wall at 5.5 before the first step.
        Entity& b = make("Ball" + std::to_string(i), {1.0f + 0.8f * float(i), -2.0f});
        Body& rb = b.add<Body>(Body::Type::Dynamic);
        rb.setContinuous(true);
        Collider& c = b.add<Collider>(ColliderShape::circle(0.2f));
        c.setRestitution(1.0f);
        c.setFriction(0.0f);
        start(b);
        // A direction from the index gives a different but repeatable heading to each ball. At 60
        // units a second a ball covers 1.2 in a step, more than a wall cell is thick, so the test
        // needs continuous bodies.
        rb.setVelocity({std::cos(float(i)) * 60.0f, std::sin(float(i)) * 60.0f});
        balls.push_back(&rb);
    }
    for (int f = 0; f < 200; ++f) {
        frames(1);
        for (Body* rb : balls) {
            const glm::vec2 p = rb->position();
            // The limits are the inner faces of the wall cells: centres at 0 and 6 moved in by
            // half a cell give 0.5 and 5.5, and likewise -0.5 and -3.5 in y. Checked after each
            // step, so a brief escape counts too.
            ASSERT_GT(p.x, 0.5f);
            ASSERT_LT(p.x, 5.5f);
            ASSERT_GT(p.y, -3.5f);
            ASSERT_LT(p.y, -0.5f);
        }
    }
}

// Chains are solid on one side only; a mirrored wall entity must keep that side outside the room.
TEST_F(PhysicsTest, AMirroredWallOutlineStillHoldsTheRoom) {
    Entity& walls = make("Walls", {0, 0}, "Wall");
    walls.add<Collider>(ColliderShape::tileWalls(1.0f, {"######", "#....#", "#....#", "######"}));
    // Mirroring x reverses the direction in which an outline runs, and with it the side that is
    // solid. The collider has to allow for that, or the ball would go out through the wall.
    walls.rotateSelf({0, 180, 0});  // x mirrored: the room now spans x in [-4.5, -0.5]
    start(walls);
    Entity& ball = make("Ball", {-2.5f, -1.5f});
    Body& rb = ball.add<Body>(Body::Type::Dynamic);
    Collider& c = ball.add<Collider>(ColliderShape::circle(0.2f));
    c.setRestitution(1.0f);
    c.setFriction(0.0f);
    start(ball);
    rb.setVelocity({30, 7});
    for (int f = 0; f < 100; ++f) {
        frames(1);
        const glm::vec2 p = rb.position();
        ASSERT_TRUE(p.x > -4.5f && p.x < -0.5f && p.y > -2.5f && p.y < -0.5f) << p.x << ", " << p.y;
    }
}

// ---------------------------------------------------------------- content

class PhysicsContentTest : public PhysicsTest {
protected:
    // Called by the base SetUp before the engine exists. The tile border leaves a room from 0.5 to
    // 3.5 in x and -1.5 to -0.5 in y, with the ball inside and a trigger area beside it.
    void writeScenes() override {
        dir.write("scenes/Arena.json", R"({
            "tilemaps": [{"rows": ["#####", "#...#", "#####"], "cell": 1,
                          "legend": {"#": {"solid": true}, ".": null}, "wallLayer": "Wall"}],
            "entities": [
              {"name": "Ball", "tag": "Player", "layer": "Player", "position": [2, -1],
               "components": [{"type": "body", "mass": 2, "fixedRotation": true, "continuous": true},
                              {"type": "circleCollider", "radius": 0.25, "restitution": 1, "friction": 0}]},
              {"name": "Area", "position": [1, -1],
               "components": [{"type": "boxCollider", "size": [0.5, 0.5], "trigger": true}]}
            ]})");
    }
};

TEST_F(PhysicsContentTest, ASceneWithTileWallsAndBodiesLoadsIntoTheWorldAndUnloadsFromIt) {
    // Only what this content holds (the game's code also asks for sound files it has not got).
    for (const ContentError& e : engine->content().validate())
        EXPECT_TRUE(e.file != "layers.json" && e.file.rfind("scenes/", 0) != 0) << e.text();
    EXPECT_EQ(physics::stats().bodies, 0u);  // validating builds scenes without touching the world
    ASSERT_TRUE(engine->loadSceneNow("Arena")) << engine->lastLoadError();
    // Starts at the centre of the ball, whose own collider is not reported, and goes on to the
    // inner face of the wall.
    const auto right = raycast({2, -1}, {1, 0});
    ASSERT_TRUE(right.hit);
    // The scene file gives no such name: the entity is made for the tilemap's solid cells and is
    // named and tagged by the loader.
    EXPECT_EQ(right.entity->name(), "Walls");
    EXPECT_EQ(right.entity->tag(), "Wall");
    EXPECT_NEAR(right.point.x, 3.5f, 1e-3f);
    const auto up = raycast({2.5f, -1}, {0, 1});
    ASSERT_TRUE(up.hit);
    EXPECT_NEAR(up.point.y, -0.5f, 1e-3f);
    Entity* ball = sc().find("Ball");
    ASSERT_NE(ball, nullptr);
    Body* rb = ball->get<Body>();
    ASSERT_NE(rb, nullptr);
    EXPECT_FLOAT_EQ(rb->mass(), 2.0f);
    rb->setVelocity({40, 0});
    // At 40 units a second the ball covers 0.8 a step and crosses the room many times, which tests
    // that the walls built from content hold as well as those built in code.
    frames(100);
    EXPECT_GT(ball->position().x, 0.5f);
    EXPECT_LT(ball->position().x, 3.5f);
    // The ball, the area and the walls. The whole outline counts as one collider, not one for each
    // cell.
    EXPECT_EQ(physics::stats().colliders, 3u);

    ASSERT_TRUE(engine->loadSceneNow("Empty"));
    EXPECT_EQ(physics::stats().bodies, 0u);
    EXPECT_EQ(physics::stats().colliders, 0u);
    EXPECT_FALSE(raycast({2, -1}, {1, 0}).hit);
    // Two steps over the emptied world would trip over anything still pointing into the scene that
    // was unloaded.
    frames(2);
}

TEST(PhysicsContent, ABadLayerFileIsAContentError) {
    PhysicsDir dir;
    dir.write("build.json", R"({"scenes": [{"index": 0, "scene": "One"}]})");
    dir.write("layers.json", R"({"layers": ["Default"], "ignore": [["Default", "Nowhere"]]})");
    dir.write("scenes/One.json", R"({"entities": [{"name": "Rock", "components": [{"type": "circleCollider"}]}]})");
    EngineConfig config;
    config.contentDir = dir.path;
    Engine engine(config, std::make_unique<HeadlessDevice>());
    // Counts only the problems of layers.json, because validation may also name other files that
    // this small folder lacks.
    size_t found = 0;
    for (const ContentError& e : engine.content().validate())
        if (e.file == "layers.json") {
            ++found;
            EXPECT_NE(e.message.find("unknown layer \"Nowhere\""), std::string::npos) << e.text();
        }
    EXPECT_EQ(found, 1u);
    // The scene itself is sound; the bad layer file alone is enough to refuse the load.
    EXPECT_FALSE(engine.loadSceneNow("One"));
}

// Each content load reads its own layers.json once: a file fixed (or broken) between two loads of
// the same folder is seen as it is now, by the checks and by the world's matrix alike.
TEST(PhysicsContent, EachLoadReadsTheLayerFileAsItIsNow) {
    PhysicsDir dir;
    dir.write("build.json", R"({"scenes": [{"index": 0, "scene": "One"}]})");
    dir.write("scenes/One.json", R"({"entities": [{"name": "Rock", "components": [{"type": "circleCollider"}]}]})");
    const char* bad = R"({"layers": ["Default", "Ghost"], "ignore": [["Ghost", "Nowhere"]]})";
    const char* good = R"({"layers": ["Default", "Ghost"], "ignore": [["Ghost", "Default"]]})";
    // The same folder goes from bad to good and back to bad, so a result remembered from an
    // earlier load would show in either direction. Comparing text with bad compares pointers,
    // which works because the loop copies those very pointers.
    for (const char* text : {bad, good, bad}) {
        SCOPED_TRACE(text);
        dir.write("layers.json", text);
        EngineConfig config;
        config.contentDir = dir.path;
        Engine engine(config, std::make_unique<HeadlessDevice>());
        size_t problems = 0;
        for (const ContentError& e : engine.content().validate()) problems += e.file == "layers.json";
        EXPECT_EQ(problems, text == bad ? 1u : 0u);
        const layers::File& file = engine.content().layerFile();
        EXPECT_TRUE(file.present);
        // In the bad file the one pair names an unknown layer and is dropped, so Ghost still
        // collides with Default. The good file ignores that pair, and the answer turns to false.
        EXPECT_EQ(file.matrix.collide(layers::id("Ghost"), layers::id("Default")), text == bad);
    }
}

TEST_F(PhysicsTest, LoadersReportEveryBadField) {
    struct Case {
        const char* spec;
        const char* error;  // null: loads cleanly
    };
    // Each of the component types has at least one spec that loads, next to those that fail on a
    // single field. The valid specs keep a loader that refuses everything from passing the test.
    const std::vector<Case> cases = {
        {R"({"type": "body"})", nullptr},
        {R"({"type": "body", "bodyType": "kinematic", "density": 2, "linearDamping": 0.5, "gravityScale": -1,
             "fixedRotation": true, "continuous": true})", nullptr},
        {R"({"type": "body", "bodyType": "floaty"})", "\"dynamic\", \"kinematic\" or \"static\""},
        {R"({"type": "body", "mass": 1, "density": 1})", "not both"},
        {R"({"type": "body", "mass": -1})", "more than 0"},
        {R"({"type": "body", "mass": "heavy"})", "expected a number"},
        {R"({"type": "body", "linearDamping": -0.1})", "0 or more"},
        {R"({"type": "body", "fixedRotation": 1})", "true or false"},
        {R"({"type": "body", "sleep": true})", "unknown key \"sleep\""},
        {R"({"type": "circleCollider", "radius": 0.5, "offset": [1, 2], "trigger": true, "friction": 0, "restitution": 1})", nullptr},
        {R"({"type": "circleCollider", "radius": 0})", "more than 0"},
        {R"({"type": "circleCollider", "offset": [1]})", "expected [x, y]"},
        {R"({"type": "circleCollider", "trigger": "yes"})", "true or false"},
        {R"({"type": "circleCollider", "restitution": -1})", "0 or more"},
        {R"({"type": "circleCollider", "size": [1, 1]})", "unknown key \"size\""},
        {R"({"type": "boxCollider", "size": [2, 0.5]})", nullptr},
        {R"({"type": "boxCollider", "size": [2, -1]})", "size"},
        {R"({"type": "capsuleCollider", "size": [0.5, 2], "direction": "horizontal"})", nullptr},
        {R"({"type": "capsuleCollider", "direction": "diagonal"})", "\"vertical\" or \"horizontal\""},
        {R"({"type": "polygonCollider", "points": [[0, 0], [1, 0], [0, 1]]})", nullptr},
        {R"({"type": "polygonCollider"})", "missing"},
        {R"({"type": "polygonCollider", "points": [[0, 0], [1, 0]]})", "3 to 8 points"},
        {R"({"type": "polygonCollider", "points": [[0,0],[2,0],[2,2],[1,0.5],[0,2]]})", "convex"},
        {R"({"type": "polygonCollider", "points": [[0,0],[1,0],[2,0]]})", "convex"},
        {R"({"type": "polygonCollider", "points": [[0,0],[1,0],[1,1],[0,1],[0.5,-0.1],[1.1,0.5],[0.5,1.1],[-0.1,0.5],[0.2,-0.05]]})", "3 to 8"},
        {R"({"type": "polygonCollider", "points": [[0, 0], [1, "a"], [0, 1]]})", "point 1"},
        {R"({"type": "edgeCollider", "points": [[0, 0], [5, 0], [5, 5]], "loop": true})", nullptr},
        {R"({"type": "edgeCollider", "points": [[0, 0]]})", "at least 2 points"},
        {R"({"type": "edgeCollider", "points": [[0, 0], [0.001, 0]]})", "apart"},
        {R"({"type": "tileWalls", "cell": 1, "rows": ["#.#", " # "]})", nullptr},
        {R"({"type": "tileWalls", "cell": 1, "rows": ["#x#"]})", "'x'"},
        {R"({"type": "tileWalls", "cell": 0.001, "rows": ["#"]})", "more than 0.01"},
        {R"({"type": "tileWalls", "cell": 1, "rows": "###"})", "list of strings"},
        {R"({"type": "tileWalls", "cell": 1, "rows": [3]})", "must be a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        const json spec = json::parse(c.spec);
        // Goes through the same table of kinds that maps a type name to its loader, so the test
        // also covers the registration of each name.
        const ComponentLoader* loader = ComponentKinds::find(spec["type"].get<std::string>());
        ASSERT_NE(loader, nullptr);
        std::vector<ContentError> errors;
        BuildContext ctx;
        ctx.errors = &errors;
        // The loader puts this in front of the field it complains about, which the check that the
        // field starts with the type name relies on.
        ctx.field = spec["type"].get<std::string>();
        Entity& e = sc().create("Thing");
        (*loader)(e, spec, ctx);
        if (!c.error) {
            EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].text());
            EXPECT_TRUE(e.get<Body>() || e.get<Collider>());
        } else {
            ASSERT_FALSE(errors.empty());
            bool found = false;
            // A spec may lead to more than one error, so it is enough that one of them holds the
            // expected words.
            for (auto& err : errors) found = found || err.text().find(c.error) != std::string::npos;
            EXPECT_TRUE(found) << errors[0].text();
            EXPECT_EQ(errors[0].field.rfind(spec["type"].get<std::string>(), 0), 0u) << errors[0].field;
        }
        // Cleared after each case, so the bodies and colliders of one spec do not stay in the
        // world for the next.
        sc().destroy(e);
        SceneInternals::applyDestructions(sc());
    }
    // One body per entity.
    Entity& twice = sc().create("Twice");
    std::vector<ContentError> errors;
    BuildContext ctx;
    ctx.errors = &errors;
    (*ComponentKinds::find("body"))(twice, json::parse(R"({"type": "body"})"), ctx);
    (*ComponentKinds::find("body"))(twice, json::parse(R"({"type": "body"})"), ctx);
    // Both loads share one error list. A single entry shows that the first body was accepted and
    // only the second refused.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find("at most one"), std::string::npos);
}

TEST(LayerFile, ProblemsAreNamedAndGoodPairsStillApply) {
    // No engine runs: what the facility reads is kept in this test's own store.
    Locals store;
    const LendLocals lend(&store);
    // The pairs below name Ghost and Wall, which none of the texts list, so they have to be
    // defined beforehand. The first case shows that a file's own list does not remove layers
    // already known.
    layers::define({"Player", "Wall", "Ghost"});
    struct Case {
        const char* text;
        const char* problem;  // null: none
    };
    const std::vector<Case> cases = {
        {R"({"layers": ["Default"], "ignore": [["Ghost", "Wall"]]})", nullptr},
        {R"({"ignore": [["Ghost", "Nowhere"]]})", "unknown layer \"Nowhere\""},
        {R"({"ignore": [["Ghost"]]})", "pair of layer names"},
        {R"({"ignore": {"Ghost": "Wall"}})", "list of [\"A\", \"B\"]"},
        {R"({"layers": ["A", "A"]})", "listed twice"},
        {R"({"layers": [1]})", "every entry must be a name"},
        {R"({"matrix": []})", "unknown key \"matrix\""},
        {R"({"layers": )", "invalid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new matrix for each case, so an ignored pair from one text cannot influence the next.
        physics::LayerMatrix m;
        std::vector<std::string> problems;
        physics::parseLayerFile(c.text, m, problems);
        if (!c.problem) {
            EXPECT_TRUE(problems.empty());
            EXPECT_FALSE(m.collide(layers::id("Ghost"), layers::id("Wall")));
            // The file gives the pair in one order only, but it has to hold both ways round, while
            // a pair that was not named still collides.
            EXPECT_FALSE(m.collide(layers::id("Wall"), layers::id("Ghost")));
            EXPECT_TRUE(m.collide(layers::id("Ghost"), layers::id("Player")));
        } else {
            // Exactly one problem for each bad text: a mistake is reported once and does not set
            // off further messages.
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
        }
    }
}

}  // namespace
