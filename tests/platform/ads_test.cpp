/*
 * Runs the ads service through whole engine frames and checks when placements become ready, when a
 * full-screen ad stops the game and which callbacks follow. A show is mostly asked for from inside
 * a frame hook by AdButton, and Recorder stamps each callback with the hook count and thread it
 * arrived on. Under AdsTest the engine is headless and an ad ends by itself at the next frame
 * start; under WindowedAdsTest it stays until a control is pressed. Both need the same order:
 * configuration written, engine started, listener added, ads initialised, then frames until the
 * load delay has passed.
 */
#include "platform/ads/ads.h"

#include <gtest/gtest.h>

#include <thread>

#include "content_dir.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/core/scene.h"
#include "platform/core/scene_internal.h"
#include "platform/base/time.h"
#include "support.h"

namespace {

using namespace platform;
using testing_support::ContentDir;
using testing_support::TestEngine;
using nlohmann::json;

int g_frameHooks = 0;  // frame hooks run so far, to place each callback in the frame

// One callback as it arrived. The text is the placement, or the message for an error; result means
// something only for "finished" and otherwise keeps its default.
struct Call {
    std::string kind;
    std::string text;
    ads::AdResult result = ads::AdResult::Finished;
    // Value of g_frameHooks at the time of the call. If it equals the count read before a frame,
    // the callback came ahead of that frame's hooks.
    int hooksBefore = 0;
    long frame = 0;
    bool mainThread = false;
};

// Set in AdsTest::SetUp, before any callback can come. WindowedAdsTest neither sets it nor checks
// the thread.
std::thread::id g_mainThread;

// Keeps the callbacks in order of arrival, so tests can check both the order and the count. Tests
// clear the list between steps to look at one show alone.
class Recorder : public ads::Listener {
public:
    std::vector<Call> calls;
    void onAdReady(std::string_view p) override { add("ready", p); }
    void onAdStarted(std::string_view p) override { add("started", p); }
    void onAdError(std::string_view m) override { add("error", m); }
    void onAdFinished(std::string_view p, ads::AdResult r) override { add("finished", p, r); }
    // The calls of a show (ready calls left out: a placement with no load delay is ready again
    // at once).
    std::vector<Call> shows() const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.kind != "ready") out.push_back(c);
        return out;
    }
    size_t count(const std::string& kind) const {
        return size_t(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.kind == kind; }));
    }

private:
    void add(const char* kind, std::string_view text, ads::AdResult r = ads::AdResult::Finished) {
        calls.push_back({kind, std::string(text), r, g_frameHooks, time().frame, std::this_thread::get_id() == g_mainThread});
    }
};

// Shows a placement from inside a frame hook, as the game's buttons and portals do.
class AdButton : public Behaviour {
public:
    std::string placement;
    size_t callsDuringShow = 0;
    Recorder* recorder = nullptr;
    void onFrame() override {
        // Counted before the early return, so frames in which no ad is asked for move the count on
        // as well.
        ++g_frameHooks;
        if (placement.empty()) return;
        const size_t before = recorder->calls.size();
        ads::show(placement);
        // Compares the list before and after show(): anything above zero means that the service
        // called back while the hook was still running.
        callsDuringShow = recorder->calls.size() - before;
        // Makes the request a one-time one; otherwise the next frame would show the ad again.
        placement.clear();
    }
};

// A behaviour that listens and is destroyed without removing itself.
class ListeningBehaviour : public Behaviour, public ads::Listener {
public:
    int heard = 0;
    void onAdReady(std::string_view) override { ++heard; }
};

class AdsTest : public ::testing::Test {
protected:
    // Only writes the configuration. The engine starts later in start(), so a test can still
    // replace config.json first.
    void SetUp() override {
        g_mainThread = std::this_thread::get_id();
        g_frameHooks = 0;
        content.json("config.json", {{"ads", {{"gameId", "1111111"}, {"loadDelay", 0.25}}}});
    }
    // Must run before the ads calls of a test. A failed ASSERT in here leaves this helper only,
    // not the test that called it.
    void start() {
        engine = std::make_unique<TestEngine>(content.path());
        ASSERT_TRUE(engine->engine->loadSceneNow("Main"));
        Entity& holder = engine->scene().create("Button");
        button = &holder.add<AdButton>();
        button->recorder = &recorder;
        SceneInternals::runCreates(engine->scene(), holder);
        engine->frames(1);
        // Added after the first frame, so the recorder holds nothing from the setup.
        ads::addListener(&recorder);
    }
    void becomeReady() {
        ads::initialise(ads::configuredGameId(), ads::configuredTestMode());
        // 30 frames of 0.05 s are 1.5 s, well past the 0.25 s load delay.
        engine->frames(30, 0.05f);
        ASSERT_TRUE(ads::isReady("rewardedHealAD"));
        // Drops the ready callbacks, so a test starts with an empty list.
        recorder.calls.clear();
    }

    ContentDir content;
    std::unique_ptr<TestEngine> engine;
    Recorder recorder;
    AdButton* button = nullptr;
};

TEST_F(AdsTest, PlacementsBecomeReadyAfterTheLoadDelay) {
    start();
    EXPECT_FALSE(ads::isReady("video")) << "nothing is ready before initialise";
    // 0.5 s is twice the load delay, yet nothing loads: the delay counts from initialise, not from
    // the engine's start.
    engine->frames(10, 0.05f);
    EXPECT_FALSE(ads::isReady("video"));
    EXPECT_TRUE(recorder.calls.empty());

    EXPECT_EQ(ads::configuredGameId(), "1111111");
    ads::initialise(ads::configuredGameId(), true);
    EXPECT_TRUE(ads::initialised());
    EXPECT_EQ(ads::gameId(), "1111111");
    engine->frames(4, 0.05f);  // 0.2 s
    EXPECT_FALSE(ads::isReady("video"));
    EXPECT_FALSE(ads::isReady());
    EXPECT_TRUE(recorder.calls.empty());
    engine->frames(2, 0.05f);  // 0.3 s
    EXPECT_TRUE(ads::isReady("video"));
    EXPECT_TRUE(ads::isReady()) << "the default placement";
    EXPECT_TRUE(ads::isReady("rewardedHealAD"));
    EXPECT_TRUE(ads::isReady("bannerAD"));
    EXPECT_FALSE(ads::isReady("noSuchPlacement"));
    ASSERT_EQ(recorder.count("ready"), 3u) << "one ready callback per placement";
    for (const Call& c : recorder.calls) EXPECT_TRUE(c.mainThread);

    // Initialising again (every level start does) changes nothing.
    ads::initialise("2222222", false);
    // Another 0.5 s, long enough for a second round of loading to show up as more than three ready
    // callbacks.
    engine->frames(10, 0.05f);
    EXPECT_EQ(ads::gameId(), "1111111");
    EXPECT_TRUE(ads::isReady("video"));
    EXPECT_EQ(recorder.count("ready"), 3u);
}

TEST_F(AdsTest, EachResultReachesTheListenerBetweenFrames) {
    struct Case {
        const char* placement;
        ads::AdResult result;
    } cases[] = {{"rewardedHealAD", ads::AdResult::Finished},
                 {"rewardedHealAD", ads::AdResult::Skipped},
                 {"video", ads::AdResult::Finished}};
    start();
    becomeReady();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.placement) + " " + ads::resultName(c.result));
        recorder.calls.clear();
        // A shown placement has to load again, so each case first waits 1.5 s and then drops the
        // ready callback that this brings.
        engine->frames(30, 0.05f);  // ready again after the previous show
        ASSERT_TRUE(ads::isReady(c.placement));
        recorder.calls.clear();
        ads::setNextResult(c.result);
        button->placement = c.placement;
        // The hook asks for the ad within this frame. The checks below see the state in between:
        // the ad is up, the game is suspended and no callback has been made.
        engine->frames(1);
        EXPECT_EQ(button->callsDuringShow, 0u) << "never called back from inside show()";
        EXPECT_TRUE(recorder.calls.empty());
        EXPECT_TRUE(engine->engine->suspended()) << "the game stands still under a full-screen ad";
        EXPECT_TRUE(ads::fullscreen().active);
        // Read between the two frames. The callbacks of the next frame must carry this same
        // number, or a hook ran ahead of them.
        const int hooks = g_frameHooks;
        engine->frames(1);  // headless: the ad ends at the next frame start
        ASSERT_EQ(recorder.calls.size(), 2u);
        EXPECT_EQ(recorder.calls[0].kind, "started");
        EXPECT_EQ(recorder.calls[0].text, c.placement);
        EXPECT_EQ(recorder.calls[1].kind, "finished");
        EXPECT_EQ(recorder.calls[1].text, c.placement);
        EXPECT_EQ(recorder.calls[1].result, c.result);
        for (const Call& call : recorder.calls) {
            EXPECT_EQ(call.hooksBefore, hooks) << "delivered before any frame hook of the frame";
            EXPECT_TRUE(call.mainThread);
        }
        EXPECT_FALSE(engine->engine->suspended());
        EXPECT_FALSE(ads::fullscreen().active);
        // The new load has only just begun, so its 0.25 s cannot have passed.
        EXPECT_FALSE(ads::isReady(c.placement)) << "a shown placement loads again";
    }
}

TEST_F(AdsTest, ShowsThatCannotHappenFail) {
    start();
    button->placement = "video";  // before initialise
    // Two frames are needed: the hook calls show() in the first, and the error and the failed
    // finish are delivered in the second.
    engine->frames(2);
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0].kind, "error");
    EXPECT_EQ(recorder.calls[1].kind, "finished");
    EXPECT_EQ(recorder.calls[1].result, ads::AdResult::Failed);

    ads::initialise("1111111", true);
    struct Case {
        const char* placement;
        const char* message;
    } cases[] = {{"video", "not ready"}, {"nowhere", "no placement"}};
    // Initialise has just been called, so "video" exists but is still loading, while "nowhere" is
    // not known at all. Both end in Failed, and the message tells them apart.
    for (const Case& c : cases) {
        recorder.calls.clear();
        button->placement = c.placement;
        engine->frames(2);
        ASSERT_EQ(recorder.calls.size(), 2u) << c.placement;
        EXPECT_NE(recorder.calls[0].text.find(c.message), std::string::npos) << recorder.calls[0].text;
        EXPECT_EQ(recorder.calls[1].result, ads::AdResult::Failed);
        EXPECT_FALSE(engine->engine->suspended());
    }
}

TEST_F(AdsTest, FailSettingMakesEveryShowFail) {
    // Replaces the file from SetUp, which works only because the engine has not started yet. With
    // no load delay one frame is enough to become ready.
    content.json("config.json", {{"ads", {{"loadDelay", 0}, {"fail", true}}}});
    start();
    ads::initialise("1111111", true);
    engine->frames(1);
    ASSERT_TRUE(ads::isReady("rewardedHealAD"));
    recorder.calls.clear();
    // Asks for a good result on purpose, to show that the fail setting wins over it.
    ads::setNextResult(ads::AdResult::Finished);
    button->placement = "rewardedHealAD";
    engine->frames(1);
    EXPECT_FALSE(engine->engine->suspended());
    engine->frames(1);
    // With a load delay of 0 a ready callback may stand among the others, so only the calls of the
    // show are counted.
    const auto shows = recorder.shows();
    ASSERT_EQ(shows.size(), 2u);
    EXPECT_EQ(shows[0].kind, "error");
    EXPECT_EQ(shows[1].kind, "finished");
    EXPECT_EQ(shows[1].result, ads::AdResult::Failed);
}

TEST_F(AdsTest, RemovedAndDeadListenersHearNothing) {
    start();
    Recorder other;
    ads::addListener(&other);
    ads::addListener(&other);  // once only
    ads::removeListener(&recorder);
    Entity& e = engine->scene().create("Listener");
    // The behaviour is registered as a listener and then destroyed with its entity. Its counter
    // cannot be read afterwards; a service that still held it would be calling into a destroyed
    // object.
    auto& dead = e.add<ListeningBehaviour>();
    ads::addListener(&dead);
    destroy(e);
    engine->frames(1);  // the entity is freed at the end of this frame
    ads::initialise("1111111", true);
    engine->frames(10, 0.05f);
    EXPECT_TRUE(recorder.calls.empty());
    // One call for each of the three placements, although the listener was added twice.
    EXPECT_EQ(other.count("ready"), 3u);
    // The recorder is a local of this test and the engine outlives it, so it has to be taken off
    // the list here.
    ads::removeListener(&other);
}

TEST_F(AdsTest, ScriptedReadiness) {
    start();
    ads::initialise("1111111", true);
    ads::setScriptedReady(false);
    // A full second, four times the load delay, so only the scripted value can be holding the
    // placements back.
    engine->frames(20, 0.05f);
    EXPECT_FALSE(ads::isReady("video")) << "held not ready past the load delay";
    EXPECT_EQ(recorder.count("ready"), 0u);
    ads::setScriptedReady(true);
    EXPECT_TRUE(ads::isReady("video"));
    // isReady answers true as soon as the script allows it, but the callbacks wait for the next
    // frame.
    engine->frames(1);
    EXPECT_EQ(recorder.count("ready"), 3u);
    ads::setNextResult(ads::AdResult::Skipped);
    ads::show("video");
    engine->frames(1);
    EXPECT_EQ(recorder.calls.back().result, ads::AdResult::Skipped);
    EXPECT_TRUE(ads::isReady("video")) << "stays ready while scripted";
    ads::show("video");
    engine->frames(1);
    // No result was set for this second show, so it falls back to Finished instead of repeating
    // Skipped.
    EXPECT_EQ(recorder.calls.back().result, ads::AdResult::Finished) << "the scripted result is for one ad";
}

TEST_F(AdsTest, BannerShowsOnceReadyAndHidesKeepingItLoaded) {
    start();
    ads::initialise("1111111", true);
    ads::setBannerPosition(ads::BannerPosition::BottomCenter);
    ads::showBanner("bannerAD");
    EXPECT_FALSE(ads::banner().visible) << "not ready: nothing shown";
    engine->frames(10, 0.05f);
    // Asked for again, now that 0.5 s have passed and the banner has loaded.
    ads::showBanner("bannerAD");
    EXPECT_TRUE(ads::banner().visible);
    EXPECT_EQ(ads::banner().placement, "bannerAD");
    EXPECT_EQ(ads::banner().position, ads::BannerPosition::BottomCenter);
    EXPECT_FALSE(engine->engine->suspended()) << "a banner never stops the game";
    ads::hideBanner();
    EXPECT_FALSE(ads::banner().visible);
    EXPECT_TRUE(ads::isReady("bannerAD"));
    // No frame runs between hiding and showing, so the banner can be visible again only because it
    // stayed loaded.
    ads::showBanner("bannerAD");
    EXPECT_TRUE(ads::banner().visible);
    ads::setBannerPosition(ads::BannerPosition::TopCenter);
    EXPECT_EQ(ads::banner().position, ads::BannerPosition::TopCenter);
    ASSERT_TRUE(engine->engine->loadSceneNow("Other"));
    EXPECT_TRUE(ads::banner().visible) << "only a hide takes the banner away";

    ads::hideBanner();
    ads::showBanner("video");  // not a banner placement
    EXPECT_FALSE(ads::banner().visible);
}

// The service as it runs in a window: full-screen ads wait for their controls.
class WindowedAdsTest : public ::testing::Test {
protected:
    // Sets headless to false but hands the engine a headless device: ads then wait for their
    // controls without a real window. With both delays at 0, the rewarded countdown is the only
    // wait left, and each test picks its length.
    void start(double rewardedSeconds) {
        content.json("config.json", {{"ads", {{"loadDelay", 0}, {"closeDelay", 0}, {"rewardedSeconds", rewardedSeconds}}}});
        EngineConfig config;
        config.contentDir = content.path();
        config.headless = false;
        engine = std::make_unique<Engine>(config, std::make_unique<HeadlessDevice>());
        ASSERT_TRUE(engine->loadSceneNow("Main"));
        ads::addListener(&recorder);
        ads::initialise("1111111", true);
        engine->frame(1.0f / 60.0f);
        ASSERT_TRUE(ads::isReady("video"));
        ASSERT_TRUE(ads::isReady("rewardedHealAD"));
        recorder.calls.clear();
    }
    // Runs before the members are destroyed. The recorder is declared after the engine and so goes
    // first, and must be off the list by then.
    void TearDown() override { ads::removeListener(&recorder); }

    ContentDir content;
    std::unique_ptr<Engine> engine;
    Recorder recorder;
};

TEST_F(WindowedAdsTest, InterstitialClosesAndRewardedSkips) {
    // An hour of countdown cannot run out during the test, so the rewarded ad stays in its
    // skippable part.
    start(3600.0);
    ads::show("video");
    EXPECT_TRUE(ads::fullscreen().active);
    EXPECT_EQ(ads::fullscreen().kind, ads::FullscreenKind::Interstitial);
    const double clock = engine->time().clock;
    const long frames = engine->time().frame;
    for (int i = 0; i < 5; ++i) engine->frame(1.0f / 60.0f);
    EXPECT_EQ(engine->time().frame, frames) << "the game loop is suspended";
    EXPECT_EQ(engine->time().clock, clock);
    EXPECT_TRUE(ads::fullscreen().canClose);
    EXPECT_FALSE(ads::fullscreen().canSkip);
    ads::pressSkip();  // not offered: ignored
    EXPECT_TRUE(ads::fullscreen().active);
    ads::pressClose();
    EXPECT_FALSE(ads::fullscreen().active);
    EXPECT_FALSE(engine->suspended());
    // Closing lets the game go on at once, but the callbacks are read only after the next frame.
    engine->frame(1.0f / 60.0f);
    ASSERT_EQ(recorder.shows().size(), 2u);
    EXPECT_EQ(recorder.shows()[1].result, ads::AdResult::Finished);

    recorder.calls.clear();
    ads::show("rewardedHealAD");
    engine->frame(1.0f / 60.0f);
    EXPECT_EQ(ads::fullscreen().kind, ads::FullscreenKind::Rewarded);
    EXPECT_TRUE(ads::fullscreen().canSkip);
    EXPECT_FALSE(ads::fullscreen().canClose);
    EXPECT_GT(ads::fullscreen().secondsLeft, 3000.0f);
    ads::pressClose();  // no close control during the countdown
    EXPECT_TRUE(ads::fullscreen().active);
    ads::pressSkip();
    engine->frame(1.0f / 60.0f);
    ASSERT_EQ(recorder.shows().size(), 2u);
    EXPECT_EQ(recorder.shows()[1].kind, "finished");
    EXPECT_EQ(recorder.shows()[1].result, ads::AdResult::Skipped);
}

TEST_F(WindowedAdsTest, RewardedWatchedToTheEndFinishes) {
    // A countdown of 0 is over at once: close is offered instead of skip, and closing counts as
    // watched to the end.
    start(0.0);
    ads::show("rewardedHealAD");
    engine->frame(1.0f / 60.0f);
    EXPECT_EQ(ads::fullscreen().secondsLeft, 0.0f);
    EXPECT_FALSE(ads::fullscreen().canSkip);
    EXPECT_TRUE(ads::fullscreen().canClose);
    ads::pressClose();
    engine->frame(1.0f / 60.0f);
    ASSERT_EQ(recorder.shows().size(), 2u);
    EXPECT_EQ(recorder.shows()[1].result, ads::AdResult::Finished);
}

}  // namespace
