/*
 * Checks sound playback through both backends. The AudioTest fixture runs the headless one, which
 * records each request with its clip, volume and whether it was heard, so tests compare that list
 * with the number of voices in use. Requests that play nothing are recorded too. The last test
 * builds its own engine on the SDL2_mixer backend, which records nothing, and judges by voices
 * alone.
 */
#include "platform/audio/audio.h"

#include <gtest/gtest.h>

#include "content_dir.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/base/log.h"
#include "support.h"

namespace {

using namespace platform;
using testing_support::ContentDir;
using testing_support::TestEngine;
using nlohmann::json;

// Gives each test a "Main" scene with one output at volume 0.5, a short clip, a long clip and a
// file that is not a WAV. The sounds are written before the engine starts. A failed ASSERT in
// SetUp skips the test body, so tests may use output without a null check.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        content.sound("shot", 0.25);
        content.sound("long", 10.0);
        content.write("sounds/notwav.wav", "this is not a wave file at all");
        content.scene("Main", json::array({{{"name", "Sound"}, {"components", {{{"type", "audioOutput"}, {"volume", 0.5}}}}}}));
        engine = std::make_unique<TestEngine>(content.path());
        ASSERT_TRUE(engine->engine->loadSceneNow("Main")) << engine->engine->lastLoadError();
        output = engine->scene().find("Sound")->getExact<AudioOutput>();
        ASSERT_NE(output, nullptr);
        // Starts each test with an empty list, so recorded()[0] is its own first request.
        audio::clearRecorded();
    }

    ContentDir content;
    // Declared after content, so it is destroyed first, while the folder still exists.
    std::unique_ptr<TestEngine> engine;
    // Borrowed from the entity in "Main"; a test that loads another scene has to make its own
    // output.
    AudioOutput* output = nullptr;
};

TEST_F(AudioTest, ClipsLoadOnceByNameAndKnowTheirLength) {
    AudioClip* shot = audio::loadClip("shot");
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->name, "shot");
    EXPECT_NEAR(shot->seconds, 0.25f, 1e-4f);
    EXPECT_EQ(audio::loadClip("shot"), shot) << "cached for the process";

    std::vector<std::string> warnings;
    log::setSink([&](log::Level, std::string_view m) { warnings.emplace_back(m); });
    EXPECT_EQ(audio::loadClip("missing"), nullptr);
    EXPECT_EQ(audio::loadClip("notwav"), nullptr);
    // Four failing calls give two warnings: the repeat of "missing" adds none, and neither does
    // the refused path.
    EXPECT_EQ(audio::loadClip("missing"), nullptr);
    EXPECT_EQ(audio::loadClip("../sounds/shot"), nullptr) << "names are never paths";
    log::setSink(nullptr);
    ASSERT_EQ(warnings.size(), 2u) << "each bad clip is reported once";
    EXPECT_NE(warnings[0].find("sounds/missing.wav"), std::string::npos);
    EXPECT_NE(warnings[1].find("not a RIFF/WAVE file"), std::string::npos);
}

// With the output at 0.5, a scale of 0.3 gives 0.15, 4 gives 2 and is clamped to 1, and -1 gives
// -0.5 and is clamped to 0. The record keeps the scale as it was passed, unclamped.
TEST_F(AudioTest, VolumeIsTheOutputsTimesTheScale) {
    const AudioClip* shot = audio::loadClip("shot");
    struct Case {
        float scale;
        float volume;
    } cases[] = {{1.0f, 0.5f}, {0.3f, 0.15f}, {0.2f, 0.1f}, {0.1f, 0.05f}, {4.0f, 1.0f}, {-1.0f, 0.0f}};
    for (const Case& c : cases) audio::playOneShot(*output, shot, c.scale);
    const auto& rec = audio::recorded();
    ASSERT_EQ(rec.size(), std::size(cases));
    for (size_t i = 0; i < rec.size(); ++i) {
        EXPECT_EQ(rec[i].clip, "shot");
        EXPECT_FLOAT_EQ(rec[i].volumeScale, cases[i].scale);
        EXPECT_NEAR(rec[i].volume, cases[i].volume, 1e-6f) << "clamped to 0..1";
        // Even the request clamped to volume 0 counts as heard and takes a voice, hence as many
        // voices as cases below.
        EXPECT_TRUE(rec[i].heard);
    }
    EXPECT_EQ(audio::voicesInUse(), int(std::size(cases))) << "one-shots overlap";
}

TEST_F(AudioTest, GlobalPauseSilencesAskedSoundsAcrossSceneLoads) {
    const AudioClip* shot = audio::loadClip("shot");
    audio::setPaused(true);
    audio::playOneShot(*output, shot, 1.0f);
    ASSERT_TRUE(engine->engine->loadSceneNow("Other"));
    EXPECT_TRUE(audio::paused()) << "the pause outlives the scene";
    // The first output belonged to the scene just replaced, so the new scene gets its own. The
    // clip pointer stays usable because clips are cached for the process.
    Entity& e = engine->scene().create("Sound2");
    AudioOutput& out2 = e.add<AudioOutput>();
    audio::playOneShot(out2, shot, 1.0f);
    engine->frames(30);
    EXPECT_EQ(audio::voicesInUse(), 0) << "nothing queued for later";
    audio::setPaused(false);
    engine->frames(1);
    EXPECT_EQ(audio::voicesInUse(), 0) << "sounds asked for while paused never start";
    audio::playOneShot(out2, shot, 1.0f);

    const auto& rec = audio::recorded();
    // The list runs on across the scene load: one request before it, one after it while paused,
    // and one after the pause is lifted.
    ASSERT_EQ(rec.size(), 3u);
    EXPECT_FALSE(rec[0].heard);
    EXPECT_FALSE(rec[1].heard);
    EXPECT_TRUE(rec[2].heard);
}

TEST_F(AudioTest, MutedOutputsAndMissingClipsPlayNothing) {
    const AudioClip* shot = audio::loadClip("shot");
    output->mute = true;
    audio::playOneShot(*output, shot, 1.0f);
    output->mute = false;
    // A null clip is a valid request: it is recorded with an empty name and takes no voice.
    audio::playOneShot(*output, nullptr, 1.0f);
    const auto& rec = audio::recorded();
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_FALSE(rec[0].heard);
    EXPECT_EQ(rec[1].clip, "");
    EXPECT_FALSE(rec[1].heard);
    EXPECT_EQ(audio::voicesInUse(), 0);
}

TEST_F(AudioTest, FullVoicesDropTheNewSoundNotAPlayingOne) {
    const AudioClip* longClip = audio::loadClip("long");
    const AudioClip* shot = audio::loadClip("shot");
    // Takes every voice with ten-second clips; no frame runs in between, so none can end before
    // the extra request.
    for (int i = 0; i < audio::kVoices; ++i) audio::playOneShot(*output, longClip, 1.0f);
    EXPECT_EQ(audio::voicesInUse(), audio::kVoices);
    audio::playOneShot(*output, shot, 1.0f);
    EXPECT_FALSE(audio::recorded().back().heard);
    EXPECT_EQ(audio::voicesInUse(), audio::kVoices);
    for (int i = 0; i < audio::kVoices; ++i) EXPECT_TRUE(audio::recorded()[size_t(i)].heard);

    // Voices come free when their clips end (real time: sounds play on while the game is stopped).
    setTimeScale(0.0f);
    // 610 frames of 1/60 s are about 10.17 s, just past the clip's 10 s. With the time scale at 0,
    // voices can only have aged by unscaled time.
    engine->frames(61 * 10, 1.0f / 60.0f);
    EXPECT_EQ(audio::voicesInUse(), 0);
    audio::playOneShot(*output, shot, 1.0f);
    EXPECT_TRUE(audio::recorded().back().heard);
}

// A volume outside 0..1 in content refuses the whole scene, unlike a scale passed to playOneShot,
// which is clamped.
TEST_F(AudioTest, OutputSettingsFromContentAreChecked) {
    ContentDir bad;
    bad.scene("Main", json::array({{{"name", "S"}, {"components", {{{"type", "audioOutput"}, {"volume", 2}}}}}}));
    TestEngine t(bad.path());
    EXPECT_FALSE(t->loadSceneNow("Main"));
    EXPECT_NE(t->lastLoadError().find("\"volume\" must be a number in 0..1"), std::string::npos) << t->lastLoadError();
}

}  // namespace

namespace {

// The SDL2_mixer backend, on SDL's dummy sound driver (set for every test program).
TEST(MixerAudio, MixesUpToTheVoiceCountWithoutCuttingSounds) {
    ContentDir content;
    content.sound("long", 5.0);
    EngineConfig config;
    config.contentDir = content.path();
    // Selects the mixer backend, although the device passed below is still the headless one.
    config.headless = false;
    Engine engine(config, std::make_unique<HeadlessDevice>());
    ASSERT_TRUE(engine.loadSceneNow("Main"));
    AudioOutput& out = engine.scene()->create("Sound").add<AudioOutput>();
    const AudioClip* clip = audio::loadClip("long");
    ASSERT_NE(clip, nullptr);
    audio::playOneShot(out, clip, 0.5f);
    // The first sound doubles as a probe: if it got no voice there is no device to test on, so the
    // test is skipped rather than failed.
    if (audio::voicesInUse() == 0) GTEST_SKIP() << "no sound device, not even SDL's dummy driver";
    EXPECT_NE(clip->chunk, nullptr) << "decoded on first play";
    // Starts at 1 because the probe already holds a voice: kVoices + 4 requests in all, four more
    // than fit.
    for (int i = 1; i < audio::kVoices + 4; ++i) audio::playOneShot(out, clip, 1.0f);
    EXPECT_EQ(audio::voicesInUse(), audio::kVoices) << "extra sounds are dropped, none is cut";
    EXPECT_TRUE(audio::recorded().empty()) << "only the headless backend records";

    audio::setPaused(true);
    EXPECT_EQ(audio::voicesInUse(), audio::kVoices) << "paused sounds hold their voices";
    // The pause is not tied to a scene, so it is lifted again before the test ends.
    audio::setPaused(false);
}

}  // namespace
