// The engine's frame, lifecycle, scheduling, lookups and content loading.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/base/random.h"
#include "platform/core/registration.h"
#include "platform/core/scene_internal.h"
#include "support.h"

using namespace platform;
using testing_support::fixture;
using testing_support::TestEngine;

namespace {
// Shared log of the hooks and calls that ran, in order, each as "what label". OrderScene empties
// it before every test; a test outside that fixture finds whatever earlier tests left.
std::vector<std::string> g_events;

// Records each hook it receives in g_events, so that a test can prove an order by comparing
// positions in the log. The registered members can be filled from scene content; the ones after
// `things` are set or read by the tests directly.
class Probe : public Behaviour {
public:
    std::string label;
    int count = 0;
    float speed = 0.0f;
    bool flag = false;
    EntityRef other;
    TemplateRef spawn;
    std::vector<EntityRef> things;

    bool spawnOnFrame = false;
    bool destroyOtherOnFrame = false;
    int calls = 0;
    int lastArg = -1;

    // The label is read at the moment of the call, so relabelling a probe changes the text of its
    // later events only.
    void note(const std::string& what) { g_events.push_back(what + " " + label); }
    void onCreate() override { note("create"); }
    void onStart() override { note("start"); }
    void onPhysicsStep() override { note("physics"); }
    void onFrame() override {
        note("frame");
        // The switch is cleared first, so the spawn happens in one frame only. The call is
        // qualified because the member `spawn` hides the function of that name inside this class.
        if (spawnOnFrame && spawn) {
            spawnOnFrame = false;
            platform::spawn(*spawn.tmpl, {5, 5, 0}, glm::quat(1, 0, 0, 0));
        }
        if (destroyOtherOnFrame && other) {
            destroyOtherOnFrame = false;
            platform::destroy(*other);
        }
    }
    void onLateFrame() override { note("late"); }
    void onDestroy() override { note("destroy"); }
    void Ping() {
        ++calls;
        note("ping");
    }
    void PingArg(int a) { lastArg = a; }
    // Logs one mark before, between and after two waits of half a second, so the log shows how far
    // a sequence has come.
    Sequence Waiter() {
        note("seq-begin");
        co_await waitSeconds(0.5f);
        note("seq-mid");
        co_await waitSeconds(0.5f);
        note("seq-end");
    }
};

// The order of the fields here is what FieldsInDeclaredOrderWithKinds compares against; adding,
// moving or retyping one means changing the list there too.
AUTOGUN_BEHAVIOUR(Probe) {
    c.field("label", &Probe::label);
    c.field("count", &Probe::count);
    c.field("speed", &Probe::speed);
    c.field("flag", &Probe::flag);
    c.field("other", &Probe::other);
    c.field("spawn", &Probe::spawn);
    c.field("things", &Probe::things);
    c.method("Ping", &Probe::Ping);
    c.method("PingArg", &Probe::PingArg);
    c.method("Waiter", &Probe::Waiter);
}

// Googletest builds a new fixture object for each test, so each one gets its own engine with the
// scene of build index 1 freshly loaded.
struct OrderScene : ::testing::Test {
    TestEngine t;
    void SetUp() override {
        // Cleared before the load, not after it, so that events logged while the scene is being
        // built stay in the log.
        g_events.clear();
        ASSERT_TRUE(t->loadSceneNow(1)) << t->lastLoadError();
    }
    // The path must name an entity that has a Probe, since both results are dereferenced
    // unchecked. Inactive entities are found too.
    Probe& probe(const char* path) { return *t.scene().findPathAny(path)->get<Probe>(); }
    // Position of the first matching event, or SIZE_MAX if it was never logged. As SIZE_MAX is
    // larger than any real position, "x before y" also holds when y is missing, so a test has to
    // check separately that the last event of a chain is there.
    size_t indexOf(const std::string& e) {
        auto it = std::find(g_events.begin(), g_events.end(), e);
        return it == g_events.end() ? SIZE_MAX : size_t(it - g_events.begin());
    }
};
}  // namespace

TEST(Registry, FieldsInDeclaredOrderWithKinds) {
    const ClassInfo* info = Registry::find("Probe");
    ASSERT_NE(info, nullptr);
    std::vector<std::pair<std::string, FieldKind>> got;
    // Name and kind are copied into pairs so that one comparison covers order, number and type of
    // the fields.
    for (auto& f : info->fields) got.emplace_back(f.name, f.kind);
    const std::vector<std::pair<std::string, FieldKind>> want = {
        {"label", FieldKind::String}, {"count", FieldKind::Int},       {"speed", FieldKind::Float},
        {"flag", FieldKind::Bool},    {"other", FieldKind::Entity},    {"spawn", FieldKind::Template},
        {"things", FieldKind::List}};
    EXPECT_EQ(got, want);
    ASSERT_NE(info->method("PingArg"), nullptr);
    EXPECT_TRUE(info->method("PingArg")->takesInt);
    EXPECT_FALSE(info->method("Ping")->takesInt);
    // An unknown method name gives null rather than an error.
    EXPECT_EQ(info->method("Pong"), nullptr);
}

TEST_F(OrderScene, SceneValuesAndReferencesAreSet) {
    Probe& a = probe("A");
    EXPECT_EQ(a.count, 3);
    EXPECT_FLOAT_EQ(a.speed, 1.5f);
    EXPECT_TRUE(a.flag);
    ASSERT_TRUE(a.other);
    // B/C is inactive in this scene, as LookupsSkipInactiveEntities shows, yet a reference set
    // from content still resolves to it.
    EXPECT_EQ(a.other->path(), "B/C");
    ASSERT_TRUE(a.spawn);
    EXPECT_EQ(a.spawn->name(), "Thing");
    ASSERT_EQ(a.things.size(), 2u);
    EXPECT_EQ(a.things[0]->name(), "B");
    // A template instance: overrides on top, relative references inside the instance.
    Probe& t2 = probe("Thing2");
    EXPECT_EQ(t2.label, "T2");
    ASSERT_TRUE(t2.other);
    // The path goes through the instance's own name, Thing2, which shows that the reference was
    // bound inside this copy.
    EXPECT_EQ(t2.other->path(), "Thing2/Inner");
    EXPECT_EQ(t2.entity().tag(), "Thing");
    EXPECT_EQ(t2.entity().position(), glm::vec3(1, 2, 0));
}

TEST_F(OrderScene, OneFrameRunsItsPhasesInOrder) {
    Probe& a = probe("A");
    // A delay of 0 does not run the call on the spot: it comes due within the next frame, after
    // the frame hooks and before the late ones.
    a.invoke("Ping", 0.0f);
    t.frames(1, 0.02f);  // exactly one physics step
    const size_t start = indexOf("start A"), physics = indexOf("physics A"), frame = indexOf("frame A"),
                 ping = indexOf("ping A"), late = indexOf("late A");
    // This one check covers the whole chain: if late is a real position, then ping, being smaller,
    // is real as well, and so on back to start.
    ASSERT_NE(late, SIZE_MAX);
    EXPECT_LT(start, physics);
    EXPECT_LT(physics, frame);
    EXPECT_LT(frame, ping);
    EXPECT_LT(ping, late);
    // Created before any start, and every start before any physics step.
    EXPECT_LT(indexOf("create T2"), indexOf("start A"));
    EXPECT_LT(indexOf("start T2"), physics);
}

TEST_F(OrderScene, PhysicsStepsFollowScaledTime) {
    // Counts from the start of the test, so each expected number below includes the steps before
    // it.
    auto steps = [&] { return std::count(g_events.begin(), g_events.end(), "physics A"); };
    t.frames(1, 0.05f);  // 0.05 s: two steps due, 0.01 carried over
    EXPECT_EQ(steps(), 2);
    t.frames(1, 0.01f);  // the carry makes a third
    EXPECT_EQ(steps(), 3);
    // At full speed these ten frames add up to 0.5 s, which would be 25 steps of 0.02 s.
    setTimeScale(0.0f);
    t.frames(10, 0.05f);
    EXPECT_EQ(steps(), 3) << "no physics step at time scale 0";
    setTimeScale(1.0f);
    t.frames(1, 2.0f);  // a stall is capped: at most five steps
    // 3 from before plus the 5 allowed for one frame; without the cap, 2 s would ask for 100.
    EXPECT_EQ(steps(), 8);
}

TEST_F(OrderScene, SpawnedAndActivatedBehavioursStartBeforeTheirFirstFrame) {
    Probe& a = probe("A");
    // A spawns its template from inside its own frame hook, while the engine is in the middle of
    // running the hooks of that frame.
    a.spawnOnFrame = true;
    t.frames(1);
    EXPECT_EQ(indexOf("frame thing") , SIZE_MAX) << "a spawn gets no frame hook in the frame it was made";
    t.frames(1);
    ASSERT_NE(indexOf("start thing"), SIZE_MAX);
    EXPECT_LT(indexOf("start thing"), indexOf("frame thing"));

    // A behaviour on an inactive entity starts when the entity is activated.
    Entity* c = t.scene().findPathAny("B/C");
    auto& late = c->add<Probe>();
    // Labelled before the next frame runs, so that its start and frame events can be told from
    // those of the other probes.
    late.label = "C";
    t.frames(2);
    EXPECT_FALSE(late.started());
    // Activation alone is not expected to log the start; the test runs one more frame and then
    // looks for the start ahead of the first frame hook.
    c->setActive(true);
    t.frames(1);
    EXPECT_TRUE(late.started());
    EXPECT_LT(indexOf("start C"), indexOf("frame C"));
}

TEST_F(OrderScene, DestructionTakesEffectAtTheEndOfTheFrame) {
    Probe& a = probe("A");
    Entity* b = t.scene().find("B");
    ASSERT_NE(b, nullptr);
    // Points A at the parent B instead of B/C, so that destroying one entity also tests what
    // becomes of its child.
    a.other = EntityRef(b);
    EntityRef child(t.scene().findPathAny("B/C"));
    a.destroyOtherOnFrame = true;
    t.frames(1);
    // Asked for in a frame hook; gone once the frame has ended.
    EXPECT_FALSE(a.other) << "reference reads as empty";
    EXPECT_FALSE(child) << "children go with the parent";
    EXPECT_EQ(t.scene().find("B"), nullptr);
    // Destroying a destroyed entity does nothing.
    Entity* thing = t.scene().find("Thing2");
    // Both calls are made before another frame runs. The raw pointer is still good for the second
    // one because destruction waits for the end of the frame; the count of 1 below shows that
    // onDestroy ran once.
    destroy(*thing);
    destroy(*thing);
    t.frames(1);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "destroy T2"), 1);
}

TEST_F(OrderScene, DelayedDestructionUsesScaledTimeAndTheEarliestRequest) {
    Entity* thing = t.scene().find("Thing2");
    EntityRef ref(thing);
    // The earliest time is put in the middle, so the test would fail if either the first or the
    // last request won.
    destroy(*thing, 1.0f);
    destroy(*thing, 0.5f);
    destroy(*thing, 2.0f);
    t.frames(27, 0.0166f);  // about 0.45 s
    EXPECT_TRUE(ref);
    setTimeScale(0.0f);
    // About 2 s of frames, far beyond the 0.5 s deadline, but none of it counts as scaled time.
    t.frames(120);
    EXPECT_TRUE(ref) << "frozen at time scale 0";
    setTimeScale(1.0f);
    // Six more frames bring the scaled time from about 0.45 s to about 0.55 s: past the 0.5 s
    // request, well short of the 1 s one.
    t.frames(6, 0.0166f);
    EXPECT_FALSE(ref);
}

TEST_F(OrderScene, ScheduledCallsFreezeAtTimeScaleZeroAndDieWithTheirEntity) {
    Probe& a = probe("A");
    a.invoke("Ping", 0.1f);
    a.invoke("PingArg", 0.1f, 7);
    setTimeScale(0.0f);
    t.frames(60);
    EXPECT_EQ(a.calls, 0);
    setTimeScale(1.0f);
    // Seven frames are about 0.117 s, just past the delay of 0.1 s, which shows that the frozen
    // frames neither ran the calls nor used up their delay.
    t.frames(7);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.lastArg, 7);

    // Due at once, but time stands still: it waits for time to run again.
    a.invoke("Ping", 0.0f);
    setTimeScale(0.0f);
    t.frames(3);
    EXPECT_EQ(a.calls, 1);
    setTimeScale(1.0f);
    t.frames(1);
    EXPECT_EQ(a.calls, 2);

    a.invoke("Ping", 0.1f);
    destroy(a.entity());
    t.frames(20);
    // Counted in the log and not in a.calls, because the probe must not be read after its entity
    // is gone. The 2 are the calls that ran earlier in this test.
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "ping A"), 2) << "never run once the entity is gone";
}

TEST_F(OrderScene, SequencesWaitScaledTimeAndEndWithTheirBehaviour) {
    Probe& a = probe("A");
    t.frames(1);
    a.startSequence(a.Waiter());
    EXPECT_NE(indexOf("seq-begin A"), SIZE_MAX) << "runs at once up to its first wait";
    // The first wait ends at 0.5 s: 29 frames stop just short of it, and the two after them carry
    // the time to about 0.52 s.
    t.frames(29);  // ~0.48 s
    EXPECT_EQ(indexOf("seq-mid A"), SIZE_MAX);
    t.frames(2);
    EXPECT_NE(indexOf("seq-mid A"), SIZE_MAX);
    setTimeScale(0.0f);
    t.frames(100);
    EXPECT_EQ(indexOf("seq-end A"), SIZE_MAX);
    setTimeScale(1.0f);
    // The second wait is counted from the moment the sequence resumed, so it needs another half
    // second of scaled time; 31 frames give about 0.52 s.
    t.frames(31);
    EXPECT_NE(indexOf("seq-end A"), SIZE_MAX);
    // A sequence that has run to its end is no longer held by the behaviour.
    EXPECT_EQ(a.pendingSequences(), 0u);

    // A sequence still waiting is dropped with its entity.
    Probe& t2 = probe("Thing2");
    t2.startSequence(t2.Waiter());
    destroy(t2.entity());
    // About 1.5 s, enough for both waits to have ended had the sequence lived on.
    t.frames(90);
    EXPECT_EQ(indexOf("seq-mid T2"), SIZE_MAX);
}

TEST_F(OrderScene, LookupsSkipInactiveEntities) {
    Scene& s = t.scene();
    EXPECT_EQ(s.find("C"), nullptr);
    EXPECT_EQ(s.findPath("B/C"), nullptr);
    EXPECT_NE(s.findPathAny("B/C"), nullptr);
    // A and B/C both carry the tag "T"; C is left out of the lookup and the count until it is
    // activated below.
    EXPECT_EQ(s.findWithTag("T"), s.find("A"));
    EXPECT_EQ(s.countWithTag("T"), 1u);
    s.findPathAny("B/C")->setActive(true);
    EXPECT_EQ(s.countWithTag("T"), 2u);
    EXPECT_EQ(s.findPath("B/C")->root(), s.find("B"));
    // Only B is switched off. C drops out of the count because activity depends on the parents as
    // well as on the entity itself.
    s.find("B")->setActive(false);
    EXPECT_EQ(s.countWithTag("T"), 1u) << "a child of an inactive parent is inactive";
    int probes = 0;
    for (Probe* p : s.all<Probe>()) {
        (void)p;
        ++probes;
    }
    EXPECT_EQ(probes, 2);  // A and Thing2
}

TEST(Transform, EulerFacingAndRightDirection) {
    TestEngine t;
    Entity& player = t.scene().create("P");
    Entity& gun = t.scene().create("G", &player);
    gun.setLocalPosition({0.5f, 0, 0});
    // Half a turn about the y axis takes the child's offset from x = 0.5 to x = -0.5.
    player.rotateSelf({0, 180, 0});
    EXPECT_NEAR(player.eulerAngles().y, 180.0f, 1e-3);
    EXPECT_NEAR(gun.position().x, -0.5f, 1e-5) << "children mirror with a turned parent";
    player.rotateSelf({0, 180, 0});
    // Two half turns read as 0, not 360. The player is now back to facing forward, so the angles
    // tested next are not affected by it.
    EXPECT_NEAR(player.eulerAngles().y, 0.0f, 1e-3);

    struct Case {
        glm::vec3 dir;
        float z;
    };
    // Straight down is expected as 270 and not -90, so angles are read in the range from 0 up to
    // 360. The last case is not of unit length: setRight takes a direction of another length too.
    for (Case c : {Case{{1, 0, 0}, 0}, Case{{0, 1, 0}, 90}, Case{{-1, 0, 0}, 180}, Case{{0, -1, 0}, 270},
                   Case{{1, 1, 0}, 45}}) {
        gun.setRight(c.dir);
        EXPECT_NEAR(gun.eulerAngles().z, c.z, 1e-3) << c.dir.x << "," << c.dir.y;
        EXPECT_NEAR(glm::dot(gun.right(), glm::normalize(c.dir)), 1.0f, 1e-5);
    }
    // Setting the right direction under a turned parent still points the gun where asked.
    player.rotateSelf({0, 180, 0});
    // The gun's local rotation has to make up for the parent's half turn, since the direction
    // asked for is in world space.
    gun.setRight({0, 1, 0});
    EXPECT_NEAR(gun.right().y, 1.0f, 1e-5);
    EXPECT_NEAR(gun.eulerAngles().z, 90.0f, 1e-3);
}

TEST(RandomSource, IntRollNeverYieldsMaxAndFloatRollReachesBothEnds) {
    Random r(42);
    int seen[3] = {0, 0, 0};
    for (int i = 0; i < 30000; ++i) {
        const int v = r.range(21, 24);
        ASSERT_GE(v, 21);
        ASSERT_LT(v, 24);
        ++seen[v - 21];
    }
    // An even spread gives about 10000 for each of the three values; the bound leaves room for
    // chance, and the fixed seed makes each run repeat the same rolls.
    for (int n : seen) EXPECT_GT(n, 9000);
    // An empty range (5, 5) and a reversed one (7, 3) both give back the first argument.
    EXPECT_EQ(r.range(5, 5), 5);
    EXPECT_EQ(r.range(7, 3), 7);
    bool low = false, high = false;
    // Hitting an end exactly is rare for a float, hence the high limit; the loop stops as soon as
    // both ends have come up. The exact comparisons are meant: a value merely near the end does
    // not count.
    for (int i = 0; i < 8000000 && !(low && high); ++i) {
        const float v = r.range(1.0f, 4.0f);
        ASSERT_GE(v, 1.0f);
        ASSERT_LE(v, 4.0f);
        low |= v == 1.0f;
        high |= v == 4.0f;
    }
    EXPECT_TRUE(low);
    EXPECT_TRUE(high);
    Random a(7), b(7);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.next(), b.next()) << "same seed, same sequence";
}

TEST(ContentCheck, EveryErrorClassIsReportedWithFileEntityAndField) {
    TestEngine t(fixture("broken"));
    // All problems are expected from one call, so validation must carry on after the first error.
    const auto errors = t->content().validate();
    std::vector<std::string> texts;
    for (auto& e : errors) texts.push_back(e.text());
    auto has = [&](const std::string& needle) {
        return std::any_of(texts.begin(), texts.end(), [&](auto& s) { return s.find(needle) != std::string::npos; });
    };
    // Every message joined together, printed when an expectation fails so that the actual wording
    // can be seen.
    std::string all;
    for (auto& s : texts) all += s + "\n";
    EXPECT_TRUE(has("duplicate build index 0")) << all;
    EXPECT_TRUE(has("scenes/Bad.json: E1: unknown behaviour \"NoSuchBehaviour\"")) << all;
    EXPECT_TRUE(has("scenes/Bad.json: E2 [Probe.nope]: unknown field")) << all;
    EXPECT_TRUE(has("scenes/Bad.json: E3 [Probe.count]: expected an int, got string")) << all;
    EXPECT_TRUE(has("scenes/Bad.json: E4 [Probe.other]: no entity at path \"Nobody/Here\"")) << all;
    EXPECT_TRUE(has("scenes/Bad.json: E5 [Probe.spawn]: no template named \"NoTemplate\"")) << all;
    EXPECT_TRUE(has("no template named \"AlsoMissing\"")) << all;
    EXPECT_TRUE(has("E7 [noSuchComponent]: unknown component type")) << all;
    EXPECT_TRUE(has("scenes/Missing.json: no scene file")) << all;
    EXPECT_TRUE(has("templates/Broken.json: Broken [Probe.other]: no entity at path \"./Nope\"")) << all;

    // A scene that fails to build leaves the current one in place and says why.
    EXPECT_FALSE(t->loadSceneNow(1));
    EXPECT_NE(t->lastLoadError().find("Missing"), std::string::npos);
    EXPECT_FALSE(t->loadSceneNow(99));
}

namespace {
// Hook dispatch goes only to classes that override a hook: through a base class, a private
// override and an unregistered class included.
struct FrameCounter : Behaviour {
    int frames = 0;
    void onFrame() override { ++frames; }
};
// Inherits onFrame without redeclaring it, so the hook has to be found through the base class.
struct DerivedCounter : FrameCounter {
    int lates = 0;
    void onLateFrame() override { ++lates; }
};
class PrivateCounter : public Behaviour {
public:
    int steps = 0;

private:
    void onPhysicsStep() override { ++steps; }
};
struct Silent : Behaviour {};
}  // namespace

TEST(HookDispatch, OnlyOverriddenHooksAreListedAndEachStillRuns) {
    // The masks are worked out at compile time, so a wrong one stops the build instead of failing
    // a run.
    static_assert(behaviourHooks<Silent>() == 0);
    static_assert(behaviourHooks<FrameCounter>() == kHookFrame);
    static_assert(behaviourHooks<DerivedCounter>() == (kHookFrame | kHookLateFrame));
    // Only the physics bit is asked for, not an exact mask as for the classes above.
    static_assert((behaviourHooks<PrivateCounter>() & kHookPhysicsStep) != 0);
    static_assert((behaviourHooks<Probe>() & kHookDestroy) != 0);
    TestEngine t;
    Entity& e = t.scene().create("hooks");
    auto& a = e.add<FrameCounter>();
    auto& b = e.add<DerivedCounter>();
    auto& c = e.add<PrivateCounter>();
    e.add<Silent>();
    // The entity was put together by hand with create() and add(), so its create step is also run
    // by hand before the first frame.
    SceneInternals::runCreates(t.scene(), e);
    t.frames(3);
    EXPECT_EQ(a.frames, 3);
    EXPECT_EQ(b.frames, 3);
    EXPECT_EQ(b.lates, 3);
    // Three default frames are about 0.05 s, which holds two physics steps of 0.02 s.
    EXPECT_GE(c.steps, 2);
    // FrameCounter and DerivedCounter are in the frame list, DerivedCounter alone in the late list
    // and PrivateCounter alone in the physics list. Silent is in none of them but still counts
    // among the four behaviours.
    EXPECT_EQ(SceneInternals::frameHooks(t.scene()).size(), 2u);
    EXPECT_EQ(SceneInternals::lateFrameHooks(t.scene()).size(), 1u);
    EXPECT_EQ(SceneInternals::physicsStepHooks(t.scene()).size(), 1u);
    EXPECT_EQ(SceneInternals::behaviours(t.scene()).size(), 4u);
    destroy(e);
    t.frames(1);
    // The lists must let go of the behaviours along with the entity, or the next frame would call
    // into destroyed objects. From here on a, b and c must not be used.
    EXPECT_TRUE(SceneInternals::frameHooks(t.scene()).empty());
    EXPECT_TRUE(SceneInternals::behaviours(t.scene()).empty());
}

TEST(SceneArgument, DigitsNameABuildIndexAndAnythingElseASceneName) {
    // Leading zeros are allowed ("007" is 7), while a sign or a leading space, which std::stoi
    // would accept, makes the text a name.
    const struct {
        const char* text;
        std::optional<int> index;
    } cases[] = {{"0", 0}, {"3", 3}, {"007", 7}, {"Level1", std::nullopt}, {"", std::nullopt},
                 {"-1", std::nullopt}, {"+2", std::nullopt}, {"2a", std::nullopt}, {" 2", std::nullopt},
                 {"99999999999", std::nullopt}};  // too big for an index: a (missing) scene name, not a crash
    for (const auto& c : cases) EXPECT_EQ(buildIndexArgument(c.text), c.index) << '"' << c.text << '"';
}

// The one reading of a scene argument, as the command line and the sim's scripts use it: digits
// too large for an index are told apart from a name.
TEST(SceneArgument, DigitsThatDoNotFitAnIndexAreNeitherIndexNorName) {
    // The limit is that of a 32-bit int: 2147483647 is still an index and one more is too large.
    // The 0 in the rows of the other kinds is only a filler and is not compared.
    const struct {
        const char* text;
        SceneArgument::Kind kind;
        int index;
    } cases[] = {{"0", SceneArgument::kBuildIndex, 0},
                 {"2147483647", SceneArgument::kBuildIndex, 2147483647},
                 {"2147483648", SceneArgument::kIndexTooLarge, 0},
                 {"99999999999999999999999", SceneArgument::kIndexTooLarge, 0},
                 {"Level1", SceneArgument::kName, 0},
                 {"1e3", SceneArgument::kName, 0},
                 {"-0", SceneArgument::kName, 0},
                 {"", SceneArgument::kName, 0}};
    for (const auto& c : cases) {
        const SceneArgument a = readSceneArgument(c.text);
        EXPECT_EQ(a.kind, c.kind) << '"' << c.text << '"';
        if (c.kind == SceneArgument::kBuildIndex) {
            EXPECT_EQ(a.index, c.index) << '"' << c.text << '"';
        }
    }
}
