// What a level tells the player without words: its title at the start, the counter that
// matters in the HUD, and the cue when the door gate opens.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/audio.h"
#include "platform/base/time.h"
#include "platform/ui/ui.h"
#include "support.h"

using namespace platform;
using testing_support::fixture;
using testing_support::TestEngine;

namespace {

// Runs small scenes frame by frame and compares what is shown and heard with what the level should
// convey. Fixture tests start with scene 0 loaded; they move, hide or destroy entities, advance
// some frames so the game code can react, then read active flags, texts and the recorded clips.
// References from a lookup belong to the loaded scene, so tests that load another look their
// entities up again. The market test at the end builds its own engine on the game's real content
// instead.
struct Cues : ::testing::Test {
    TestEngine t{fixture("game_cues")};
    void SetUp() override { ASSERT_TRUE(t->loadSceneNow(0)) << t->lastLoadError(); }
    Entity& at(const char* path) { return *t.scene().findPathAny(path); }
    int heard(const char* clip) {
        int n = 0;
        for (const auto& p : audio::recorded()) n += p.clip == clip;
        return n;
    }
};

TEST_F(Cues, TitleShowsTheLevelThenFadesAndGoesInScaledTime) {
    t.frames(1);
    EXPECT_EQ(at("Canvas/Title").get<UIText>()->text(), "LEVEL 7");
    EXPECT_EQ(at("Canvas/Subtitle").get<UIText>()->text(), "Turret Alley");
    // At 60 frames a second, 200 frames last over 3 s, longer than the title's whole life. It can
    // only survive them if its timer follows scaled time.
    setTimeScale(0.0f);
    t.frames(200);
    EXPECT_TRUE(at("Canvas").activeSelf()) << "a paused start keeps the title";
    setTimeScale(1.0f);
    t.frames(75);  // 1.25 s: into the fade
    const float a = at("Canvas/Title").get<UIText>()->color.a;
    EXPECT_GT(a, 0.0f);
    EXPECT_LT(a, 1.0f);
    // That makes 105 frames, or 1.75 s, since time resumed. By then the whole canvas must be
    // switched off, not merely transparent.
    t.frames(30);
    EXPECT_FALSE(at("Canvas").activeSelf());
}

TEST_F(Cues, StoryHudShowsEnemiesLeftAndSurvivalTheScore) {
    t.frames(1);
    EXPECT_FALSE(at("Canvas/Score").activeSelf());
    EXPECT_FALSE(at("Canvas/ScoreCaption").activeSelf());
    EXPECT_TRUE(at("Canvas/EnemiesLeft").activeSelf());
    ASSERT_TRUE(t->loadSceneNow(21));
    t.frames(1);
    EXPECT_TRUE(at("Canvas/Score").activeSelf());
    EXPECT_FALSE(at("Canvas/EnemiesLeft").activeSelf());
}

TEST_F(Cues, OpeningTheDoorChimesAndPointsAtTheExitUntilItClosesOrTimesOut) {
    Entity& door = at("Door");
    Entity& arrow = at("Cue/Arrow");
    t.frames(2);
    EXPECT_FALSE(arrow.activeSelf()) << "nothing while the door stays shut";
    // Counts below are totals from here on, so the second opening is expected to give 2, not 1.
    audio::clearRecorded();
    door.setActive(false);
    t.frames(1);
    EXPECT_EQ(heard("powerUp"), 1);
    ASSERT_TRUE(arrow.activeSelf());
    EXPECT_NEAR(arrow.position().x, 1.3f, 1e-4f) << "beside the player, toward the exit";
    EXPECT_NEAR(arrow.position().y, 0.0f, 1e-4f);
    // The arrow stays 1.3 units from the player along the line to the exit. Directly below the
    // exit, that line points up: a turn of 90 degrees, and y = -5 + 1.3 = -3.7.
    at("Player1").setPosition({10, -5, 0});  // the exit is now straight up
    t.frames(1);
    EXPECT_NEAR(arrow.eulerAngles().z, 90.0f, 0.01f);
    EXPECT_NEAR(arrow.position().y, -5.0f + 1.3f, 1e-4f);

    door.setActive(true);  // an ambush closes it again
    t.frames(1);
    EXPECT_FALSE(arrow.activeSelf());
    door.setActive(false);
    t.frames(1);
    EXPECT_EQ(heard("powerUp"), 2) << "every opening chimes";
    // 242 frames is just over 4 s. The chime count must not move meanwhile, which shows that the
    // cue answers the change to open and not the open state.
    t.frames(4 * 60 + 2);
    EXPECT_FALSE(arrow.activeSelf()) << "gone after its few seconds";
    EXPECT_EQ(heard("powerUp"), 2) << "an open door stays quiet";
}

}  // namespace

namespace {

TEST_F(Cues, TutorialHintsShowWhereTheyApplyAndGoOnceDone) {
    Entity& player = at("Player1");
    t.frames(1);
    EXPECT_TRUE(at("Canvas/HintMove").activeSelf()) << "anywhere, from the start";
    EXPECT_FALSE(at("Canvas/HintGun").activeSelf()) << "only near the gun";
    player.setPosition({1.5f, 0, 0});
    t.frames(1);
    EXPECT_TRUE(at("Canvas/HintMove").activeSelf()) << "not yet walked far enough";
    // This spot both completes the walk and lies within reach of the gun, so the two hints swap in
    // a single frame.
    player.setPosition({0, 2, 0});
    t.frames(1);
    EXPECT_FALSE(at("Canvas/HintMove").activeSelf());
    EXPECT_TRUE(at("Canvas/HintGun").activeSelf());
    player.setPosition({0, -3, 0});
    t.frames(1);
    EXPECT_TRUE(at("Canvas/HintMove").get<UIText>() != nullptr);
    EXPECT_FALSE(at("Canvas/HintMove").activeSelf()) << "done stays done";
    EXPECT_FALSE(at("Canvas/HintGun").activeSelf()) << "out of its radius";
    // Coming back shows the gun hint again: it follows distance for as long as the gun exists,
    // while the move hint never returns.
    player.setPosition({0, 3, 0});
    t.frames(1);
    ASSERT_TRUE(at("Canvas/HintGun").activeSelf());
    destroy(at("Gun"));
    t.frames(2);
    EXPECT_FALSE(at("Canvas/HintGun").activeSelf()) << "the gun was taken";
    t.frames(60);
    EXPECT_FALSE(at("Canvas/HintRead").activeSelf()) << "read for its second";
}

TEST_F(Cues, MusicLoopsAcrossLoadsIsHeldByThePauseAndSilencedByTheSoundSwitch) {
    t.frames(1);
    EXPECT_EQ(audio::music(), "loop");
    EXPECT_TRUE(audio::musicAudible());
    audio::holdMusic(true);
    EXPECT_FALSE(audio::musicAudible());
    // The hold is released before the sound switch is tried, so each is seen to silence the music
    // by itself.
    audio::holdMusic(false);
    audio::setPaused(true);
    EXPECT_FALSE(audio::musicAudible()) << "the sound switch silences music too";
    audio::setPaused(false);
    ASSERT_TRUE(t->loadSceneNow(0));
    t.frames(1);
    EXPECT_EQ(audio::music(), "loop") << "the same track plays on";
    // A missing track, and a WAV under the music's name (music/wav.ogg), play nothing.
    for (const char* bad : {"missing", "wav"}) {
        audio::playMusic(bad);
        EXPECT_EQ(audio::music(), "") << bad;
    }
    audio::stopMusic();
}

}  // namespace

namespace {

TEST_F(Cues, WavesComeInWhenTheFieldThinsOut) {
    ASSERT_TRUE(t->loadSceneNow(1));
    t.frames(1);
    EXPECT_FALSE(at("Second").activeSelf());
    EXPECT_FALSE(at("Third").activeSelf());
    // The number in play runs 4, 3, 2, back to 4 when the second wave joins, then 2 again. A wave
    // enters at two left, not at three.
    destroy(at("First/A"));
    t.frames(2);
    EXPECT_FALSE(at("Second").activeSelf()) << "three left (a gunner counts): not yet";
    destroy(at("First/B"));
    t.frames(2);  // gone at the end of the first
    EXPECT_TRUE(at("Second").activeSelf()) << "two left: the next wave";
    t.frames(1);
    EXPECT_FALSE(at("Third").activeSelf()) << "four in play again";
    destroy(at("First/C"));
    destroy(at("First/D"));
    t.frames(2);
    EXPECT_TRUE(at("Third").activeSelf());
}

}  // namespace

// The market has no door gate, so its HUD shows neither the enemies-left number nor its caption.
TEST(MarketHud, ShowsNoEnemiesLeftCounter) {
    TestEngine t(AUTOGUN_SOURCE_CONTENT);
    ASSERT_TRUE(t->loadSceneNow("NewMarket")) << t->lastLoadError();
    t.frames(1);
    Entity* caption = t.scene().findPathAny("HUD/Canvas/EnemiesCaption");
    Entity* label = t.scene().findPathAny("HUD/Canvas/EnemiesLeft");
    // Both entities must exist and be inactive. A renamed path would otherwise look the same as a
    // hidden counter.
    ASSERT_TRUE(caption && label);
    EXPECT_FALSE(caption->activeSelf());
    EXPECT_FALSE(label->activeSelf());
}
