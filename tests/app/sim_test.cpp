// The headless runner driven in-process, on a fixture scene whose behaviour class only this
// test program registers (the `autogun` binary's own scripts live in tests/sim/).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <vector>
#include <string>

#include "app/app.h"
#include "app/sim.h"
#include "platform/ads/ads.h"
#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "platform/core/input.h"
#include "platform/base/log.h"
#include "platform/base/os.h"
#include "platform/store/settings.h"
#include "platform/core/registration.h"
#include "platform/render/render.h"
#include "support.h"

#include <nlohmann/json.hpp>

namespace {

using namespace platform;
using ::testing::HasSubstr;

// Records what the runner feeds it and exposes one field of every kind the runner prints.
class SimProbe : public Behaviour, public ads::Listener {
public:
    // The defaults below hold only where the scene gives no value. Probe1 starts with label "one",
    // count 2 and speed 0.5 in these tests, so what the scene sets replaces them before the first
    // step runs.
    std::string label;
    int count = 0;
    float speed = 0.0f;
    bool flag = false;
    // A reference left unset prints as null rather than as an empty name, which is how Probe2's
    // `other` and `look` read in the first test.
    EntityRef other;
    TemplateRef spawn;
    SpriteRef look;
    Color tint;
    // Goes up once for each onFrame call, so for a probe that is live all through it equals the
    // number of frames run.
    int frames = 0;
    int touches = 0;
    // Written only in a frame that has a touch, and never cleared. It therefore still says "ended"
    // some frames after the touch is gone, and a test can run on before it reads it.
    std::string lastPhase;
    glm::vec2 lastTouch{0.0f};
    int escapes = 0;
    // Holds the last finished ad as "placement:result"; a later ad overwrites it.
    std::string adResult;

    // The ads service reports results to its listeners, so without this call onAdFinished would
    // not be reached and adResult would stay empty.
    void onStart() override { ads::addListener(this); }
    // The view is copied into a std::string first, because the + that follows needs a string to
    // append to. A skipped rewarded ad gives "rewardedHealAD:skipped".
    void onAdFinished(std::string_view placement, ads::AdResult result) override {
        adResult = std::string(placement) + ":" + ads::resultName(result);
    }
    // Polls the input once a frame, as a game script would, so a touch or key step shows up in the
    // fields only after a frame has run.
    void onFrame() override {
        ++frames;
        // keyDown holds for the frame in which the key goes down, not for as long as it is held,
        // so one key step adds one here however many frames follow.
        if (input::keyDown(Key::Escape)) ++escapes;
        if (input::touchCount() > 0) {
            // Counts frames that had a touch, not separate touches: a finger that goes down and
            // rests for two more frames makes this 3.
            ++touches;
            // Index 0 exists only because the count was checked above. Further fingers in the same
            // frame are ignored.
            const Touch& t = input::touch(0);
            lastTouch = t.position;
            // Indexed by the numeric value of the phase, so the names must stay in the order of
            // the enum. A phase added to the enum without a name here would read past the end of
            // the array.
            static const char* names[] = {"began", "moved", "stationary", "ended", "cancelled"};
            lastPhase = names[int(t.phase)];
        }
    }
    void Bump() { ++count; }
    // The one registered method with an argument; the tests use it to check how the runner passes
    // "arg", including a negative one, and what it says when "arg" is left out.
    void Add(int n) { count += n; }
    // Goes through the platform log, so the runner can collect it: with label "one" and count 2
    // the "log" query shows "info: probe one says 2".
    void Say() { log::info("probe " + label + " says " + std::to_string(count)); }
    // Stands for game code that fails while a valid script calls it. The runner reports that with
    // status 1, apart from the 2 it gives for a faulty script.
    void Boom() { throw std::runtime_error("probe exploded"); }
    // Makes the whole entity inactive, which changes what an "@SimProbe" path picks and what
    // "count.Probe" counts.
    void Hide() { entity().setActive(false); }
    void Quit() { engine().quit(); }
    // The entity must carry an AudioOutput, since the result of get is dereferenced unchecked. The
    // 0.8 is the volume of this one shot; the sounds test reads 0.4 for it on Probe2, so the
    // printed figure is not this argument alone.
    void Beep() { audio::playOneShot(*entity().get<AudioOutput>(), audio::loadClip("beep"), 0.8f); }
    // Nothing here resumes the audio, so a script that calls this stays paused for its remaining
    // steps.
    void Pause() { audio::setPaused(true); }
    // Initialises first, then moves the banner from its bottomCenter default before showing it, so
    // the ads query can tell a position that was set from one that was merely left alone.
    void Banner() {
        ads::initialise("1234567", true);
        ads::setBannerPosition(ads::BannerPosition::TopCenter);
        ads::showBanner("bannerAD");
    }
    // Returns before the ad is over. The outcome comes later through onAdFinished, so a script has
    // to run frames between this call and a read of adResult.
    void ShowAd() { ads::show("rewardedHealAD"); }
    // Another process takes the store's write lock while the game runs, and keeps it.
    void LockStore() {
        // Opens a second connection to the settings file the engine is using. BEGIN IMMEDIATE
        // takes SQLite's write lock at once, where a plain BEGIN would wait for the first write,
        // so later writes by the engine fail with "database is locked" until this transaction
        // ends.
        if (sqlite3_open(engine().settings().path().c_str(), &lockHolder) != SQLITE_OK ||
            sqlite3_exec(lockHolder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot lock the store");
    }
    // Static because the lock must outlive the probe and the engine: the test releases it only
    // after the run has returned. Null means that no lock is held. Whoever calls LockStore has to
    // roll back, close the handle and set this to null again.
    static inline sqlite3* lockHolder = nullptr;
};

// Ties the strings that scenes and scripts use to the members of the class. A member missing from
// this list cannot be reached from a script: the runner answers that SimProbe has no such field or
// method. A new probe field therefore needs a line here as well.
AUTOGUN_BEHAVIOUR(SimProbe) {
    c.field("label", &SimProbe::label);
    c.field("count", &SimProbe::count);
    c.field("speed", &SimProbe::speed);
    c.field("flag", &SimProbe::flag);
    c.field("other", &SimProbe::other);
    c.field("spawn", &SimProbe::spawn);
    c.field("look", &SimProbe::look);
    c.field("tint", &SimProbe::tint);
    c.field("frames", &SimProbe::frames);
    c.field("touches", &SimProbe::touches);
    c.field("lastPhase", &SimProbe::lastPhase);
    c.field("lastTouch", &SimProbe::lastTouch);
    c.field("escapes", &SimProbe::escapes);
    c.field("adResult", &SimProbe::adResult);
    // Methods take either nothing or one int. The runner checks the call against that shape, and
    // refuses an "arg" given to Bump just as it refuses a missing one for Add.
    c.method("Bump", &SimProbe::Bump);
    c.method("Add", &SimProbe::Add);
    c.method("Say", &SimProbe::Say);
    c.method("Boom", &SimProbe::Boom);
    c.method("Hide", &SimProbe::Hide);
    c.method("Quit", &SimProbe::Quit);
    c.method("Beep", &SimProbe::Beep);
    c.method("Pause", &SimProbe::Pause);
    c.method("Banner", &SimProbe::Banner);
    c.method("ShowAd", &SimProbe::ShowAd);
    c.method("LockStore", &SimProbe::LockStore);
}

// What a shell would see of one run. In these tests status 0 is a good run, 1 a failure while
// running, 2 a bad script or option and 3 content that does not build; `out` holds the print lines
// and `err` the messages.
struct Result {
    int status;
    std::string out;
    std::string err;
};

// Runs one script from start to end in this process, with string streams in place of the standard
// ones. The strings are taken by value so that they can be moved into the options.
Result runSim(const std::string& script, std::string scene = "Probe", std::string extraSeed = "1",
              std::string store = "") {
    // Options not set here keep their defaults, among them the frame time, which the tests see as
    // 0.016666668 seconds, a sixtieth.
    autogun::app::SimOptions o;
    o.store = std::move(store);
    o.content = testing_support::fixture("sim");
    o.scene = std::move(scene);
    // The dash makes the runner read the script from the input stream passed to sim, so no test
    // has to write a script file.
    o.script = "-";
    o.seed = std::move(extraSeed);
    std::istringstream in(script);
    std::ostringstream out, err;
    // The run has to be over before the streams are copied into the result, so the status is kept
    // in a variable first.
    const int status = autogun::app::sim(o, out, err, in);
    return {status, out.str(), err.str()};
}

using nlohmann::json;

// Whether `actual` matches `expected`: objects with the same members (with `subset`, expected may
// leave members out), arrays element by element, numbers within a millionth of each other.
::testing::AssertionResult matches(const json& actual, const json& expected, bool subset) {
    // Integers and floats are compared alike, as doubles. The tolerance is absolute up to 1 and
    // relative above it: 0.1 may be off by 0.000001, 712 by 0.000712. This lets a float that was
    // printed and parsed again match the decimal written in a test.
    if (expected.is_number() && actual.is_number()) {
        const double a = actual.get<double>(), e = expected.get<double>();
        if (std::fabs(a - e) <= 1e-6 * std::max(1.0, std::fabs(e))) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << a << " is not " << e;
    }
    if (expected.is_object() && actual.is_object()) {
        // Equal sizes, together with every expected key being found below, prove that both objects
        // have the same keys, so extra members need no search of their own.
        if (!subset && actual.size() != expected.size())
            return ::testing::AssertionFailure() << actual.dump() << " has other members than " << expected.dump();
        for (auto& [k, v] : expected.items()) {
            // Must come before the lookup on the next line: `actual` is const, and operator[] on a
            // const json object may not be given a key that is absent.
            if (!actual.contains(k)) return ::testing::AssertionFailure() << actual.dump() << " lacks " << k;
            // Each level adds its key as the failure travels outwards, so a message reads from the
            // inside out, such as "3 is not 2 (in count) (in values)".
            if (auto r = matches(actual[k], v, subset); !r) return r << " (in " << k << ")";
        }
        return ::testing::AssertionSuccess();
    }
    if (expected.is_array() && actual.is_array()) {
        // Lengths must agree even when `subset` is set; only members of objects may be left out.
        // The check also keeps the index below within both arrays.
        if (actual.size() != expected.size())
            return ::testing::AssertionFailure() << actual.dump() << " is not as long as " << expected.dump();
        // `subset` is handed down, so an object inside an array may still be compared in part.
        for (size_t i = 0; i < expected.size(); ++i)
            if (auto r = matches(actual[i], expected[i], subset); !r) return r << " (at " << i << ")";
        return ::testing::AssertionSuccess();
    }
    // Strings, booleans and nulls end up here, and so do values of different kinds, such as null
    // against a string, which are unequal and give the failure below.
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.dump() << " is not " << expected.dump();
}

// The print lines of a run's output, read as JSON; a line that is not JSON reads as null.
std::vector<json> printLines(const std::string& out) {
    std::vector<json> lines;
    std::istringstream in(out);
    // The last argument turns exceptions off, so a broken line does not end the test with a throw.
    // It still takes a place in the list, so it counts as a line and then fails to match the
    // object expected there.
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line, nullptr, false));
    return lines;
}

// Every line as expected, and no other.
::testing::AssertionResult linesAre(const std::string& out, const json& expected) {
    // `expected` is an array with one element for each print step, in the order of the steps.
    // Empty output gives no lines and so matches an empty array.
    const std::vector<json> lines = printLines(out);
    if (lines.size() != expected.size())
        return ::testing::AssertionFailure() << lines.size() << " lines, expected " << expected.size() << ":\n" << out;
    // The false asks for a full match: a field that appears in the output but not in the
    // expectation is a failure too.
    for (size_t i = 0; i < lines.size(); ++i)
        if (auto r = matches(lines[i], expected[i], false); !r) return r << " in line " << i;
    return ::testing::AssertionSuccess();
}

// Some line holds what `expected` names (members left out are not compared).
::testing::AssertionResult someLineHolds(const std::string& out, const json& expected) {
    // The first match is enough, so this says nothing about where the line stands or whether
    // others match as well. The reasons single lines did not match are dropped, and the failure
    // shows the whole output instead.
    for (const json& line : printLines(out))
        if (matches(line, expected, true)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no line holds " << expected.dump() << ":\n" << out;
}

// Fixes the printed form of each kind: references print as the name of what they point at or as
// null, a colour as four numbers and a vector as two. There is no run step, so the frame and the
// time are still 0.
TEST(Sim, FieldsOfEveryKindPrintAsJson) {
    const Result r = runSim(R"({"steps": [{"print": ["Probe1:SimProbe.label", "Probe1:SimProbe.count",
        "Probe1:SimProbe.speed", "Probe1:SimProbe.flag", "Probe1:SimProbe.other", "Probe1:SimProbe.spawn",
        "Probe1:SimProbe.look", "Probe1:SimProbe.tint", "Probe1:SimProbe.lastTouch", "Probe2:SimProbe.other",
        "Probe2:SimProbe.look"]}]})");
    // Stops the test when the run failed, and shows the runner's own message, since the output
    // checks below would only add noise.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(linesAre(r.out, json::parse(R"([{"frame": 0, "time": 0, "values": {
        "Probe1:SimProbe.label": "one", "Probe1:SimProbe.count": 2, "Probe1:SimProbe.speed": 0.5,
        "Probe1:SimProbe.flag": false, "Probe1:SimProbe.other": "Target", "Probe1:SimProbe.spawn": "ProbeThing",
        "Probe1:SimProbe.look": "dot", "Probe1:SimProbe.tint": [1, 0, 0, 0.5], "Probe1:SimProbe.lastTouch": [0, 0],
        "Probe2:SimProbe.other": null, "Probe2:SimProbe.look": null}}])")));
}

// Steps take effect one after another without a frame between them, so the print sees the calls as
// well: 40, then 41 after Bump, then 36 after Add with -5.
TEST(Sim, SetAndCallGoThroughTheRegistry) {
    const Result r = runSim(R"({"steps": [
        {"set": "Probe2:SimProbe.count", "value": 40},
        {"set": "Probe2:SimProbe.speed", "value": 0.1},
        {"set": "Probe2:SimProbe.other", "value": "Probe1"},
        {"set": "Probe2:SimProbe.spawn", "value": "ProbeThing"},
        {"set": "Probe2:SimProbe.look", "value": "box"},
        {"set": "Probe2:SimProbe.tint", "value": "#00ff00"},
        {"call": "Probe2:SimProbe.Bump"},
        {"call": "Probe2:SimProbe.Add", "arg": -5},
        {"print": ["Probe2:SimProbe.count", "Probe2:SimProbe.speed", "Probe2:SimProbe.other",
                   "Probe2:SimProbe.spawn", "Probe2:SimProbe.look", "Probe2:SimProbe.tint"]},
        {"set": "Probe2:SimProbe.other", "value": null},
        {"print": ["Probe2:SimProbe.other"]}]})");
    ASSERT_EQ(r.status, 0) << r.err;
    // The colour was given as "#00ff00" without an alpha, and reads back with an alpha of 1.
    EXPECT_TRUE(someLineHolds(r.out, json::parse(R"({"values": {"Probe2:SimProbe.count": 36,
        "Probe2:SimProbe.speed": 0.1, "Probe2:SimProbe.other": "Probe1", "Probe2:SimProbe.spawn": "ProbeThing",
        "Probe2:SimProbe.look": "box", "Probe2:SimProbe.tint": [0, 1, 0, 1]}})")));
    // Matched as text, closing brace included, so that it can only be the second print: in the
    // first one `other` is followed by more fields.
    EXPECT_THAT(r.out, HasSubstr("\"Probe2:SimProbe.other\": null}"));
}

// An "@Class" path means the first live behaviour of that class, and "#1" the one after it,
// counting from zero. Hiding and spawning probes shows that the choice is made afresh at each
// step.
TEST(Sim, ClassPathsPickLiveBehaviours) {
    const Result r = runSim(R"({"steps": [
        {"print": ["@SimProbe:SimProbe.label", "@SimProbe#1:SimProbe.label", "@SimProbe.tag"]},
        {"call": "@SimProbe:SimProbe.Hide"},
        {"print": ["@SimProbe:SimProbe.label", "Probe1.active", "Probe1:SimProbe.label", "count.Probe"]},
        {"spawn": "ProbeThing", "at": [1, 2, 0], "name": "Spawned"},
        {"print": ["@SimProbe#1:SimProbe.label", "Spawned:SimProbe.label", "count.Probe"]}]})");
    ASSERT_EQ(r.status, 0) << r.err;
    // Comparing the raw text also checks the order: values are printed as they were asked for, not
    // sorted by name.
    EXPECT_THAT(r.out, HasSubstr("\"@SimProbe:SimProbe.label\": \"one\", \"@SimProbe#1:SimProbe.label\": \"two\", "
                                 "\"@SimProbe.tag\": \"Probe\""));
    // Probe1 hidden: the first live one is Probe2 now, and Probe1 is still readable.
    EXPECT_THAT(r.out, HasSubstr("\"@SimProbe:SimProbe.label\": \"two\", \"Probe1.active\": false, "
                                 "\"Probe1:SimProbe.label\": \"one\", \"count.Probe\": 1"));
    // The live probes are now Probe2 and Spawned, so "#1" has moved on to the new one. The count
    // is 2 and not 3 because the hidden Probe1 is left out.
    EXPECT_THAT(r.out, HasSubstr("\"@SimProbe#1:SimProbe.label\": \"thing\", \"Spawned:SimProbe.label\": \"thing\", "
                                 "\"count.Probe\": 2"));
}

// Live behaviours come first, but a scene without one must not turn the path into an error: the
// inactive entity is used, and its `active` reads false.
TEST(Sim, ClassPathFallsBackToAnInactiveEntity) {
    const Result r = runSim(R"({"steps": [{"print": ["@SimProbe.active", "@SimProbe:SimProbe.label"]}]})", "Sleepy");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("{\"@SimProbe.active\": false, \"@SimProbe:SimProbe.label\": \"asleep\"}"));
}

TEST(Sim, TouchesKeysAndFrames) {
    // The main view sits at (2, 1) with a half-height of 5 on a 1280x720 screen: 72 pixels a unit.
    const Result r = runSim(R"({"steps": [
        {"touch": {"phase": "began", "x": 100, "y": 200}},
        {"run": 1},
        {"print": ["Probe1:SimProbe.lastPhase", "Probe1:SimProbe.lastTouch", "Probe1:SimProbe.touches"]},
        {"run": 2},
        {"print": ["Probe1:SimProbe.lastPhase", "Probe1:SimProbe.touches"]},
        {"touch_world": {"phase": "moved", "x": 3, "y": 0}},
        {"key": "escape"},
        {"run": 1},
        {"print": ["Probe1:SimProbe.lastPhase", "Probe1:SimProbe.lastTouch", "Probe1:SimProbe.escapes"]},
        {"touch": {"phase": "ended", "x": 5, "y": 6}},
        {"run": 3},
        {"print": ["Probe1:SimProbe.lastPhase", "Probe1:SimProbe.touches", "Probe1:SimProbe.escapes",
                   "Probe1:SimProbe.frames"]}]})");
    ASSERT_EQ(r.status, 0) << r.err;
    // The touch step alone changes nothing the probe can see. It is delivered in the frame that
    // follows, hence frame 1 and a time of one sixtieth of a second.
    EXPECT_TRUE(someLineHolds(r.out, json::parse(R"({"frame": 1, "time": 0.016666668, "values": {
        "Probe1:SimProbe.lastPhase": "began", "Probe1:SimProbe.lastTouch": [100, 200], "Probe1:SimProbe.touches": 1}})")));
    // A touch stays down until a step ends it. The two frames without a touch step report it as
    // stationary, which brings the count from 1 to 3.
    EXPECT_THAT(r.out, HasSubstr("{\"Probe1:SimProbe.lastPhase\": \"stationary\", \"Probe1:SimProbe.touches\": 3}"));
    // World (3, 0) is one unit right of the view's centre and one below it. Screen y grows
    // downwards, so the touch lands at 640 + 72 = 712 and 360 + 72 = 432.
    EXPECT_THAT(r.out, HasSubstr("{\"Probe1:SimProbe.lastPhase\": \"moved\", \"Probe1:SimProbe.lastTouch\": [712, 432], "
                                 "\"Probe1:SimProbe.escapes\": 1}"));
    // The touch ended in the first of the three frames; the key went down in one frame only.
    EXPECT_THAT(r.out, HasSubstr("\"frame\": 7, \"time\": "));
    // Five touched frames: one began, two stationary, one moved, one ended. The seven frames are 1
    // + 2 + 1 + 3.
    EXPECT_THAT(r.out, HasSubstr("{\"Probe1:SimProbe.lastPhase\": \"ended\", \"Probe1:SimProbe.touches\": 5, "
                                 "\"Probe1:SimProbe.escapes\": 1, \"Probe1:SimProbe.frames\": 7}"));
}

// Sets its options by hand because runSim has no parameter for the frame time.
TEST(Sim, RunSecondsCountsFrameTime) {
    autogun::app::SimOptions o;
    o.content = testing_support::fixture("sim");
    o.scene = "Probe";
    o.script = "-";
    // With 0.05 seconds a frame, one second is 20 frames. The 0.01 seconds asked for later are
    // less than one frame and still run a whole one, which makes 21.
    o.dt = "0.05";
    std::istringstream in(R"({"steps": [{"run_seconds": 1}, {"print": ["Probe1:SimProbe.frames"]},
                                         {"run_seconds": 0.01}, {"print": ["Probe1:SimProbe.frames"]}]})");
    std::ostringstream out, err;
    ASSERT_EQ(autogun::app::sim(o, out, err, in), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("\"frame\": 20, "));
    EXPECT_THAT(out.str(), HasSubstr("{\"Probe1:SimProbe.frames\": 20}"));
    EXPECT_THAT(out.str(), HasSubstr("\"frame\": 21, "));
}

// Printing "log" empties it: each print shows only what was logged since the one before, and an
// empty list when there was nothing.
TEST(Sim, LogLinesSinceTheLastPrint) {
    const Result r = runSim(R"({"steps": [
        {"call": "Probe1:SimProbe.Say"},
        {"call": "Probe2:SimProbe.Say"},
        {"print": ["log"]},
        {"print": ["log"]},
        {"call": "Probe1:SimProbe.Bump"},
        {"call": "Probe1:SimProbe.Say"},
        {"print": ["log"]}]})");
    ASSERT_EQ(r.status, 0) << r.err;
    // The one test that compares the output to the last character, so it also fixes the spacing,
    // the order of the members and the newline after each line.
    EXPECT_EQ(r.out,
              "{\"frame\": 0, \"time\": 0, \"values\": {\"log\": [\"info: probe one says 2\", \"info: probe two says 0\"]}}\n"
              "{\"frame\": 0, \"time\": 0, \"values\": {\"log\": []}}\n"
              "{\"frame\": 0, \"time\": 0, \"values\": {\"log\": [\"info: probe one says 3\"]}}\n");
    EXPECT_EQ(r.err, "");  // the game's log stays off stderr
}

// Quitting ends the frames, not the script: the run of 5 adds none, while the print after it is
// still carried out and the status is 0.
TEST(Sim, AQuitGameRunsNoMoreFrames) {
    const Result r = runSim(R"({"steps": [{"run": 2}, {"call": "Probe1:SimProbe.Quit"}, {"run": 5},
                                           {"print": ["Probe1:SimProbe.frames"]}]})");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("\"frame\": 2, "));
    EXPECT_THAT(r.out, HasSubstr("{\"Probe1:SimProbe.frames\": 2}"));
}

// A click waits for the next frame, as a touch does, so the first print still reads 0. "Go" and
// "Canvas/Go" name the same button, and each click on it adds 10 to Probe2's count.
TEST(Sim, ClicksGoThroughTheUiToolkitInTheNextFrame) {
    const Result r = runSim(R"({"steps": [
        {"click": "Go"},
        {"print": ["Probe2:SimProbe.count", "Go.interactable", "Locked.interactable", "Canvas/Go/Label.text"]},
        {"run": 1},
        {"print": ["Probe2:SimProbe.count"]},
        {"click": "Locked"}, {"click": "Gone"}, {"click": "Canvas/Go"}, {"run": 1},
        {"print": ["Probe2:SimProbe.count", "Gone.active"]}]})");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("{\"Probe2:SimProbe.count\": 0, \"Go.interactable\": true, "
                                 "\"Locked.interactable\": false, \"Canvas/Go/Label.text\": \"Go\"}"));
    EXPECT_TRUE(someLineHolds(r.out, json::parse(R"({"frame": 1, "time": 0.016666668, "values": {"Probe2:SimProbe.count": 10}})")));
    // Not interactable and hidden buttons do nothing; the visible one fires once more.
    EXPECT_THAT(r.out, HasSubstr("{\"Probe2:SimProbe.count\": 20, \"Gone.active\": false}"));
}

// Like "log", the "sounds" query hands over what has gathered since the last print and then starts
// anew. A sound played while the audio is paused does not show up at all.
TEST(Sim, SoundsHeardSinceTheLastPrint) {
    const Result r = runSim(R"({"steps": [
        {"call": "Probe2:SimProbe.Beep"}, {"call": "Probe2:SimProbe.Beep"},
        {"print": ["sounds"]},
        {"print": ["sounds"]},
        {"call": "Probe2:SimProbe.Pause"}, {"call": "Probe2:SimProbe.Beep"},
        {"print": ["sounds"]}]})");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(linesAre(r.out, json::parse(R"([
        {"frame": 0, "time": 0, "values": {"sounds": [["beep", 0.4], ["beep", 0.4]]}},
        {"frame": 0, "time": 0, "values": {"sounds": []}},
        {"frame": 0, "time": 0, "values": {"sounds": []}}])")));
}

// The ads step decides how later ads will end, so it has to come before the ShowAd call it is
// meant for. The order of the steps covers an ad in progress, one that ends as skipped, and one
// that fails because none is ready.
TEST(Sim, AdsAreScriptedAndReported) {
    const Result r = runSim(R"({"steps": [
        {"print": ["ads"]},
        {"ads": {"ready": true, "result": "skipped"}},
        {"call": "Probe1:SimProbe.Banner"},
        {"run": 1},
        {"call": "Probe1:SimProbe.ShowAd"},
        {"print": ["ads"]},
        {"run": 2},
        {"print": ["ads", "Probe1:SimProbe.adResult"]},
        {"ads": {"ready": false}},
        {"call": "Probe1:SimProbe.ShowAd"},
        {"run": 1},
        {"print": ["ads", "Probe1:SimProbe.adResult"]}]})");
    ASSERT_EQ(r.status, 0) << r.err;
    // The state before anything was initialised: no placement, nothing visible, and the default
    // position.
    EXPECT_THAT(r.out, HasSubstr("{\"ads\": {\"banner\": {\"placement\": null, \"position\": \"bottomCenter\", "
                                 "\"visible\": false}, \"showing\": null}}"));
    // Printed straight after the ShowAd call with no frame between, which is why the ad still
    // counts as showing.
    EXPECT_THAT(r.out, HasSubstr("{\"ads\": {\"banner\": {\"placement\": \"bannerAD\", \"position\": \"topCenter\", "
                                 "\"visible\": true}, \"showing\": {\"kind\": \"rewarded\", \"placement\": \"rewardedHealAD\"}}}"));
    // Two frames later the ad is over and the probe has heard the scripted result.
    EXPECT_THAT(r.out, HasSubstr("\"showing\": null}, \"Probe1:SimProbe.adResult\": \"rewardedHealAD:skipped\"}"));
    // With "ready" false the same call ends in "failed", which replaces the earlier "skipped" in
    // the probe's field.
    EXPECT_THAT(r.out, HasSubstr("\"showing\": null}, \"Probe1:SimProbe.adResult\": \"rewardedHealAD:failed\"}"));
}

// Each bad script: its exit status and what stderr must say (the step's index included).
TEST(Sim, BadScriptsSayWhatIsWrong) {
    // `message` is only a part of what stderr has to contain, so a case may leave out the step
    // prefix or the end of a long message.
    struct Case {
        const char* script;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {R"({"steps": [{"run": 1}, {"print": ["Probe1:SimProbe.nope"]}]})", 2, "steps[1] (print): SimProbe has no field \"nope\""},
        {R"({"steps": [{"call": "Probe1:SimProbe.Nope"}]})", 2, "steps[0] (call): SimProbe has no method \"Nope\""},
        {R"({"steps": [{"call": "Probe1:SimProbe.Add"}]})", 2, "steps[0] (call): SimProbe.Add takes an int: give \"arg\""},
        {R"({"steps": [{"call": "Probe1:SimProbe.Bump", "arg": 1}]})", 2, "SimProbe.Bump takes no argument"},
        {R"({"steps": [{"call": "Target:SimProbe.Bump"}]})", 2, "steps[0] (call): entity \"Target\" (from \"Target\") has no behaviour SimProbe"},
        {R"({"steps": [{"call": "Nobody:SimProbe.Bump"}]})", 2, "steps[0] (call): no entity at path \"Nobody\""},
        {R"({"steps": [{"set": "Probe1:SimProbe.count", "value": "three"}]})", 2, "steps[0] (set): SimProbe.count: expected an int"},
        {R"({"steps": [{"set": "Probe1:SimProbe.other", "value": "Nobody"}]})", 2, "steps[0] (set): SimProbe.other: no entity at path \"Nobody\""},
        {R"({"steps": [{"set": "Probe1:SimProbe.spawn", "value": "NoTemplate"}]})", 2, "steps[0] (set): SimProbe.spawn:"},
        {R"({"steps": [{"set": "Probe1:SimProbe.count"}]})", 2, "steps[0] (set): a set step needs \"value\""},
        {R"({"steps": [{"print": ["Probe1:SimProbe"]}]})", 2, "expected \"PATH:Class.field\""},
        {R"({"steps": [{"print": ["Probe1:Nope.x"]}]})", 2, "unknown class \"Nope\""},
        {R"({"steps": [{"print": [3]}]})", 2, "each query is a string"},
        {R"({"steps": [{"run": 1, "extra": 2}]})", 2, "steps[0] (run): unknown key \"extra\""},
        {R"({"steps": [{}]})", 2, "steps[0]: unknown step (empty object)"},
        {R"({"steps": [{"key": "space"}]})", 2, "steps[0] (key): unknown key \"space\""},
        {R"({"steps": [{"load": 9}]})", 2, "steps[0] (load): no scene at build index 9"},
        {R"({"step": []})", 2, "unknown key \"step\""},
        {R"({"steps": [{"print": ["Target.text"]}]})", 2, "steps[0] (print): entity \"Target\" has no UI text"},
        {R"({"steps": [{"print": ["Canvas/Go/Label.interactable"]}]})", 2, "has no UI button"},
        {R"({"steps": [{"click": "Nobody"}]})", 2, "steps[0] (click): no entity at path \"Nobody\""},
        {R"({"steps": [{"ads": {"result": "won"}}]})", 2, "steps[0] (ads): \"result\" must be"},
        {R"({"steps": [{"ads": {"ready": 1}}]})", 2, "steps[0] (ads): \"ready\" must be true or false"},
        {R"({"steps": [{"call": "Probe1:SimProbe.Boom"}]})", 1, "steps[0] (call) failed: probe exploded"},
    };
    // Every case gets a run of its own, so nothing one bad script did can reach the next.
    for (const Case& c : cases) {
        const Result r = runSim(c.script);
        EXPECT_EQ(r.status, c.status) << c.script << "\n" << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.message)) << c.script;
        // Nothing may be printed before the error. In the first case the run step is good and only
        // the print fails, and it must not leave half a line behind.
        EXPECT_EQ(r.out, "") << c.script;
    }
}

// A scene that is found but cannot be built has a status of its own, 3, so that broken content can
// be told from a broken script, which gives 2.
TEST(Sim, ASceneThatDoesNotBuildIsAContentError) {
    const Result r = runSim(R"({"steps": [{"load": "Broken"}]})");
    EXPECT_EQ(r.status, 3);
    // The message leads to the spot: the file, then the entity, then the component type.
    EXPECT_THAT(r.err, HasSubstr("scenes/Broken.json: Bad [noSuchComponent]: unknown component type \"noSuchComponent\"\n"));
    // The count is 2, so loading does not stop at the first problem but gathers them and reports
    // them together.
    EXPECT_THAT(r.err, HasSubstr("cannot be loaded: 2 content problems"));
}

// Values the store still cannot take when the run ends are a failure that says how many were
// lost, where and why, never a quiet exit 0; once the store is free the same run saves them.
TEST(Sim, AStoreThatCannotSaveAtTheEndSaysSoAndFails) {
    // A fresh folder keeps this run away from other stores. An empty string means that it could
    // not be made.
    const std::string store = platform::os::makeTempFolder("autogun-sim-store-");
    ASSERT_FALSE(store.empty());
    // The lock is taken before the store step, so neither `hs` nor `rateUs` can reach the disk.
    // Those are the two values the message has to count.
    const std::string locked = R"({"steps": [{"run": 1}, {"call": "Probe1:SimProbe.LockStore"},
        {"store": {"int": {"hs": 7}, "string": {"rateUs": "openSurvive"}}}, {"run": 3}]})";
    Result r = runSim(locked, "Probe", "1", store);
    // If the handle were still null the lock was never taken, and the checks below would prove
    // nothing.
    ASSERT_NE(SimProbe::lockHolder, nullptr);
    EXPECT_EQ(r.status, autogun::app::kSimFailed);
    EXPECT_THAT(r.err, HasSubstr("autogun sim: 2 stored values could not be saved to \"" + store +
                                 "/settings.db\": database is locked")) << r.err;
    // The transaction is ended before the connection is closed. Until then nobody else could write
    // to the store, and the second run would fail as the first did.
    sqlite3_exec(SimProbe::lockHolder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(SimProbe::lockHolder);
    SimProbe::lockHolder = nullptr;
    {
        // Kept in a block of its own, so that this reader is gone before the next run opens the
        // same store.
        StoredSettings after(store);
        // The second argument is what comes back when the key is absent, so -1 shows that `hs` was
        // not stored; a saved value would read 7.
        EXPECT_EQ(after.getInt("hs", -1), -1) << "nothing was saved, as the message says";
    }

    // With the store free the same values are saved and the run ends well.
    r = runSim(R"({"steps": [{"store": {"int": {"hs": 7}, "string": {"rateUs": "openSurvive"}}}, {"run": 3}]})", "Probe",
               "1", store);
    EXPECT_EQ(r.status, autogun::app::kSimOk) << r.err;
    {
        // A new reader, so the values come from what the run left on disk and not from anything
        // kept in memory.
        StoredSettings again(store);
        EXPECT_EQ(again.getInt("hs"), 7);
        EXPECT_EQ(again.getString("rateUs"), "openSurvive");
    }
    // With an error code remove_all does not throw, so a folder that cannot be deleted does not
    // fail the test.
    std::error_code ec;
    std::filesystem::remove_all(store, ec);
}

// Both runs happen in the same process, so equal output also means that the first leaves nothing
// behind that changes the second.
TEST(Sim, SameSeedSameOutput) {
    const std::string script = R"({"steps": [{"touch": {"phase": "began", "x": 10, "y": 20}}, {"run": 30},
        {"spawn": "ProbeThing", "at": [0.1, 0.2, 0]}, {"run_seconds": 0.25},
        {"print": ["Probe1:SimProbe.frames", "Probe1:SimProbe.lastTouch", "time.clock", "count.Probe"]}]})";
    const Result a = runSim(script), b = runSim(script);
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
    // The 30 frames asked for, and 0.25 seconds at 60 frames a second, which is 15 more.
    EXPECT_THAT(a.out, HasSubstr("\"frame\": 45, "));
}

}  // namespace

namespace {

// Scripts that could never finish, values beyond every range, a value nested without end: each
// is refused before any frame runs, with the step named.
TEST(Sim, HostileScriptsAreRefusedBeforeTheyRun) {
    // 200,000 characters that a recursive parser would follow 100,000 levels down. The runner
    // stops at 100 levels and says so.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    struct Case {
        // A std::string here, since one script is put together at run time around `deep`.
        std::string script;
        const char* message;
    };
    // The numbers sit where a conversion would go wrong: 18446744073709551615 is the largest
    // unsigned 64-bit value, -2147483649 is one below the smallest int, and 4294967297 is 2^32 +
    // 1, which cut down to 32 bits would pass as a harmless 1. 1e39 is above the largest float,
    // about 3.4e38.
    const Case cases[] = {
        {R"({"steps": [{"run": 4611686018427387904}]})", "steps[0] (run): expected a whole number of frames from 0 to 10000000"},
        {R"({"steps": [{"run": 18446744073709551615}]})", "steps[0] (run): expected a whole number of frames"},
        {R"({"steps": [{"run_seconds": 1e12}]})", "steps[0] (run_seconds): more than 10000000 frames"},
        {R"({"steps": [{"set": "Probe1:SimProbe.count", "value": 18446744073709551615}]})", "steps[0] (set): SimProbe.count: integer out of range"},
        {R"({"steps": [{"set": "Probe1:SimProbe.count", "value": -2147483649}]})", "SimProbe.count: integer out of range"},
        {R"({"steps": [{"set": "Probe1:SimProbe.speed", "value": 1e39}]})", "the number 1e+39 at \"value\" is beyond the range of a float"},
        {R"({"steps": [{"store": {"int": {"hs": 18446744073709551615}}}]})", "int \"hs\" must be a whole number in the 32-bit range"},
        {R"({"steps": [{"call": "Probe1:SimProbe.Add", "arg": 4294967297}]})", "\"arg\" must be a whole number in the 32-bit range"},
        {R"({"steps": [{"load": 4294967297}]})", "no build index 4294967297"},
        {R"({"steps": [{"set": "Probe1:SimProbe.label", "value": )" + deep + "}]}", "the script is not valid JSON: nested more than 100 levels deep"},
    };
    for (const Case& c : cases) {
        const Result r = runSim(c.script);
        // Only the start of the script is shown on failure, or the nested case would flood the
        // test log.
        EXPECT_EQ(r.status, 2) << c.script.substr(0, 200) << "\n" << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.message)) << c.script.substr(0, 200);
        // The message must not repeat its input: quoting the nested value in full would take
        // 200,000 characters.
        EXPECT_LT(r.err.size(), 1000u);
    }
}

// Standard input that never ends (a device, a pipe held open) is read only up to the cap.
TEST(Sim, AScriptOnStandardInputIsReadOnlyUpToTheCap) {
    // A stream buffer that never reports the end of its input. It hands out the same block of
    // blanks again and again, so it takes no memory however much is read.
    struct Endless : std::streambuf {
        char spaces[4096];
        Endless() {
            // Blanks are legal before any JSON value, so a parser has no reason to stop early, and
            // only the cap can end the read.
            std::fill(std::begin(spaces), std::end(spaces), ' ');
            // Start, current position and end of the readable part: the buffer begins full.
            setg(spaces, spaces, std::end(spaces));
        }
        // Called when the block has been used up. Moving the position back to the start makes it
        // readable again, and returning a character instead of end of file keeps the stream going.
        // Reaching 64 MiB takes 16,384 blocks of 4096.
        int_type underflow() override {
            setg(spaces, spaces, std::end(spaces));
            return ' ';
        }
    } endless;
    std::istream in(&endless);
    autogun::app::SimOptions o;
    o.content = testing_support::fixture("sim");
    o.scene = "Probe";
    o.script = "-";
    std::ostringstream out, err;
    // Without the cap this call would not return at all, so a regression here shows as a test that
    // hangs.
    EXPECT_EQ(autogun::app::sim(o, out, err, in), 2);
    EXPECT_THAT(err.str(), HasSubstr("--script -: more than 64 MiB"));
}

// Zero would never move the clock, 1e-40 is below the smallest normal float, and 0.00001 is an
// ordinary number that is still too small. All three must be refused.
TEST(Sim, ATinyFrameDeltaIsRefused) {
    for (const char* dt : {"1e-40", "0.00001", "0"}) {
        autogun::app::SimOptions o;
        o.content = testing_support::fixture("sim");
        o.scene = "Probe";
        o.dt = dt;
        std::istringstream in;
        std::ostringstream out, err;
        EXPECT_EQ(autogun::app::sim(o, out, err, in), 2) << dt;
        // Naming the option proves that the frame time was the reason, and not the empty input
        // stream.
        EXPECT_THAT(err.str(), HasSubstr("--dt")) << dt;
    }
}

// One rule for every subcommand: a bad command line exits 2 with a message; help exits 0.
TEST(CommandLine, ABadCommandLineExits2WithAMessageForEverySubcommand) {
    // The same few mistakes tried on several subcommands: unknown options, words left over,
    // numbers that are negative, not finite or followed by other characters, values that are empty
    // or blank, and an option with no value after it.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"}, {"play", "--bogus"}, {"play", "Level1", "extra"}, {"sim", "--bogus"}, {"sim", "Main", "extra"},
        {"check", "--bogus"}, {"check", "extra"}, {"--quit-after", "-1"}, {"--quit-after", "nan"},
        {"play", "--quit-after", "inf"}, {"--quit-after", ""}, {"--seed", "-1"}, {"play", "--seed", "12x"},
        {"--store", ""}, {"play", "--content", ""}, {"sim", "--dt", ""}, {"sim", "--seed", ""}, {"sim", "--script", ""},
        {"check", "--content", ""}, {"--quit-after"}, {"nosuchcommand", "x"}, {"--store", " "}, {"sim", "--store", "\t"},
    };
    for (const auto& args : bad) {
        std::vector<std::string> words = {"autogun"};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of `words`, so the list must be complete before they
        // are taken and must stay untouched until main returns.
        for (auto& w : words) argv.push_back(w.data());
        std::string line;
        // The quotes make an empty or blank argument visible in a failure message.
        for (auto& a : args) line += "'" + a + "' ";
        ::testing::internal::CaptureStderr();
        const int status = autogun::app::main(int(argv.size()), argv.data());
        // Ends the capture started above. gtest allows one capture of a stream at a time, so each
        // pass has to finish its own.
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2) << line;
        EXPECT_THAT(err, HasSubstr("autogun: ")) << line;
    }
    std::string help = "--help", self = "autogun";
    // Nothing is left of a bad command line: " " made a folder of that name.
    EXPECT_FALSE(std::filesystem::exists(" "));
    // Built from named strings because main takes pointers to writable characters, and these have
    // to live as long as the call.
    char* argv[] = {self.data(), help.data()};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(autogun::app::main(2, argv), 0);
    EXPECT_THAT(::testing::internal::GetCapturedStdout(), HasSubstr("Usage"));
}

// A scene the build does not have, named on the command line, never opens a window: the
// mistyped subcommand or scene is named with the nearest real one. Every subcommand refuses a
// content folder that is not there the same way.
TEST(CommandLine, AnUnknownSceneOrContentExits2WithTheNearestName) {
    const std::string sim = testing_support::fixture("sim");
    // Every entry of `said` must turn up in the message, in any order: usually the name that was
    // not found, then the suggestion.
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> said;
    };
    // The cases with the fixture folder look for the nearest scene, those without it for a
    // subcommand that was meant. A bare number such as 7 is taken as a build index and gets a
    // message of its own.
    const Case cases[] = {
        {{"chek"}, {"no scene named \"chek\"", "did you mean the subcommand `autogun check`?"}},
        {{"help"}, {"no scene named \"help\"", "`autogun --help`"}},
        {{"play", "playtest"}, {"no scene named \"playtest\"", "`autogun playtest`"}},
        {{"/dev/null"}, {"no scene named \"/dev/null\""}},
        {{"Secnd", "--content", sim}, {"no scene named \"Secnd\"", "did you mean \"Second\"?"}},
        {{"play", "Zebra", "--content", sim}, {"no scene named \"Zebra\""}},
        {{"7", "--content", sim}, {"no scene at build index 7"}},
        {{"sim", "Secnd", "--content", sim}, {"no scene named \"Secnd\"", "did you mean \"Second\"?"}},
        {{"check", "--content", "/nonexistent"}, {"--content \"/nonexistent\": no such folder or content archive"}},
        {{"sim", "--content", "/nonexistent"}, {"--content \"/nonexistent\": no such folder or content archive"}},
        {{"playtest", "--content", "/nonexistent"}, {"--content \"/nonexistent\": no such folder or content archive"}},
        {{"play", "--content", "/nonexistent"}, {"--content \"/nonexistent\": no such folder or content archive"}},
    };
    for (const Case& c : cases) {
        // Were the scene taken, the window would close again after a second, and the status be 0.
        std::vector<std::string> words = {"autogun"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        // The first word decides: it is either one of these three subcommands, which are left as
        // they are, or it is `play` or a scene name, which would open a window if it were
        // accepted.
        if (c.args[0] != "check" && c.args[0] != "sim" && c.args[0] != "playtest") words.insert(words.end(), {"--quit-after", "1"});
        std::vector<char*> argv;
        std::string line;
        // `words` has stopped growing by now, so the pointers taken here stay valid for the call.
        for (auto& w : words) {
            argv.push_back(w.data());
            line += "'" + w + "' ";
        }
        ::testing::internal::CaptureStderr();
        const int status = autogun::app::main(int(argv.size()), argv.data());
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2) << line << "\n" << err;
        for (const std::string& s : c.said) EXPECT_THAT(err, HasSubstr(s)) << line;
    }
    // The names that are meant are taken, and a slip is told from another word.
    EXPECT_EQ(autogun::app::nearestName("chek", {"check", "sim", "play"}), "check");
    // "Level9" and "Level19" are each one edit away from "Level99"; the one listed first is the
    // answer expected.
    EXPECT_EQ(autogun::app::nearestName("Level99", {"Level9", "Level19", "MainMenu"}), "Level9");
    // When no candidate is close enough the answer is an empty string, so a caller can leave the
    // suggestion out rather than offer a word that has nothing to do with the typed one.
    EXPECT_EQ(autogun::app::nearestName("zzzz", {"check", "sim", "play"}), "");
}

}  // namespace
