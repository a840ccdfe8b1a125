// The sound player: names, volume scales, and what plays nothing.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "game/audio/SoundControlScript.h"
#include "platform/audio/audio.h"
#include "platform/content/content.h"
#include "platform/engine/engine.h"
#include "player_support.h"

using namespace platform;
using game::SoundControlScript;
using player_fixture::Level;

namespace {

// Plays sounds by name through the static sound player and checks the engine's record of what was
// played. Output and clips are ready only after a scene with a sound player has run its first
// frame, so the tests load one and step once before playing. The record builds up across calls and
// scene loads, which is why it is cleared before anything is counted.
TEST(Sound, EveryNamePlaysItsClipAtItsScale) {
    struct Row {
        const char* name;
        const char* clip;  // nullptr: plays nothing
        float scale;
    };
    // A name must match in full and in case: a shorter or longer one, a trailing space and an
    // empty string all play nothing. The name used in the call can differ from the clip, so "fire"
    // plays playerGunSound while "playerGunSound" itself is unknown.
    const Row table[] = {
        {"fire", "playerGunSound", 1.0f},     {"deathRobots", "deathRobots", 1.0f},
        {"enemyDead", "enemyDead", 1.0f},     {"pickUpGem", "pickUpGem", 1.0f},
        {"enemyHit", "enemyHit", 0.2f},       {"robotFire", "robotFire", 0.3f},
        {"playerHit", "playerHit", 1.0f},     {"blowPowerUp", "blowPowerUp", 0.1f},
        {"randomBoxOpen", "randomBoxOpen", 1.0f}, {"powerUp", "powerUp", 1.0f},
        {"buttonClick", "buttonClick", 1.0f},     {"enemyKill", "enemyKill", 0.8f},
        {"enemyKil", nullptr, 0}, {"enemyKills", nullptr, 0}, {"playerGunSound", nullptr, 0}, {"Fire", nullptr, 0}, {"", nullptr, 0}, {"fire ", nullptr, 0},
        {"fir", nullptr, 0}, {"enemyhit", nullptr, 0}, {"robotFirf", nullptr, 0}, {"randomBoxOpen2", nullptr, 0},
    };
    Level f("MainMenu");
    f.frames(1);
    // Without an output nothing would play, and the rows that expect silence would pass for the
    // wrong reason.
    ASSERT_NE(SoundControlScript::output(), nullptr);
    for (const Row& r : table) {
        SCOPED_TRACE(std::string("\"") + r.name + "\"");
        audio::clearRecorded();
        SoundControlScript::PlaySound(r.name);
        if (!r.clip) {
            EXPECT_TRUE(audio::recorded().empty());
            continue;
        }
        // Stops the test on a wrong count, since the lines below read the first entry.
        ASSERT_EQ(audio::recorded().size(), 1u);
        EXPECT_EQ(audio::recorded()[0].clip, r.clip);
        EXPECT_FLOAT_EQ(audio::recorded()[0].volumeScale, r.scale);
        EXPECT_TRUE(audio::recorded()[0].heard);
    }
}

TEST(Sound, TwoCallsInOneFrameBothPlay) {
    Level f("MainMenu");
    f.frames(1);
    audio::clearRecorded();
    SoundControlScript::PlaySound("fire");
    SoundControlScript::PlaySound("fire");
    SoundControlScript::PlaySound("enemyHit");
    ASSERT_EQ(audio::recorded().size(), 3u);
    for (const auto& p : audio::recorded()) {
        EXPECT_TRUE(p.heard);
        // All three calls fall in one frame, so this shows that the plain call neither merges
        // equal sounds nor delays them.
        EXPECT_EQ(p.frame, audio::recorded()[0].frame);
    }
}

TEST(Sound, NothingPlaysWithoutALiveOutput) {
    Level f("Unbound");  // a sound player on an entity without an output
    f.frames(1);
    audio::clearRecorded();
    SoundControlScript::PlaySound("fire");
    EXPECT_TRUE(audio::recorded().empty());

    // The output of an unloaded scene is gone until the next scene's sound player starts.
    f.load("MainMenu");
    f.frames(1);
    ASSERT_NE(SoundControlScript::output(), nullptr);
    // Replaces the scene that owned the output. The static pointer must then read as null and not
    // keep pointing at the old output.
    f.load("Silent");
    f.frames(1);
    audio::clearRecorded();
    SoundControlScript::PlaySound("fire");
    EXPECT_EQ(SoundControlScript::output(), nullptr);
    EXPECT_TRUE(audio::recorded().empty());
    f.load("MainMenu");
    f.frames(1);
    SoundControlScript::PlaySound("fire");
    // The record was last cleared in the silent scene, so a count of 1 also shows that the call
    // made there left nothing behind.
    EXPECT_EQ(audio::recorded().size(), 1u);
}

TEST(Sound, OncePerFrameIsOncePerNamePerFrame) {
    Level f("MainMenu");
    f.frames(1);
    // Counts by clip, not by the name used in the call, so "fire" is looked up as playerGunSound.
    auto played = [](std::string_view clip) {
        int n = 0;
        for (const auto& p : audio::recorded()) n += p.clip == clip;
        return n;
    };
    // The second pass shows that the limit is lifted when a new frame begins.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        audio::clearRecorded();
        for (int i = 0; i < 3; ++i) SoundControlScript::PlaySoundOncePerFrame("enemyKill");
        SoundControlScript::PlaySoundOncePerFrame("fire");
        SoundControlScript::PlaySoundOncePerFrame("fire");
        SoundControlScript::PlaySoundOncePerFrame("nosuchSound");
        SoundControlScript::PlaySound("enemyKill");  // the plain call is not held back
        // Three limited calls give one sound and the plain call adds another. With the one for
        // "fire" that makes three in all, as the unknown name adds none.
        EXPECT_EQ(played("enemyKill"), 2);
        EXPECT_EQ(played("playerGunSound"), 1);
        EXPECT_EQ(audio::recorded().size(), 3u);
        f.frames(1);  // the next frame plays each again
    }
}

TEST(Sound, LoadsTheTwelveClipsAndAsksTheCheckForThem) {
    Level f("MainMenu");
    f.frames(1);
    const std::pair<const char*, AudioClip*> clips[] = {
        {"playerGunSound", SoundControlScript::playerGunSound}, {"deathRobots", SoundControlScript::deathRobots},
        {"enemyDead", SoundControlScript::enemyDead},           {"pickUpGem", SoundControlScript::pickUpGem},
        {"enemyHit", SoundControlScript::enemyHit},             {"robotFire", SoundControlScript::robotFire},
        {"playerHit", SoundControlScript::playerHit},           {"blowPowerUp", SoundControlScript::blowPowerUp},
        {"randomBoxOpen", SoundControlScript::randomBoxOpen},   {"powerUp", SoundControlScript::powerUp},
        {"buttonClick", SoundControlScript::buttonClick},       {"enemyKill", SoundControlScript::enemyKill},
    };
    for (auto [name, clip] : clips) {
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_EQ(clip->name, name);
        // The clip's name is also its file name, so one string gives both the expected name and
        // the path.
        const std::string rel = std::string("sounds/") + name + ".wav";
        bool required = false;
        // One entry with this path and this owner is enough, wherever it stands in the list.
        for (const auto& [path, who] : resources::required()) required |= path == rel && who == "SoundControlScript";
        EXPECT_TRUE(required) << rel;
    }
}

}  // namespace
