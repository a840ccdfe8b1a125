// The player: joystick, facing, limits, hearts, damage, death, revive and restart.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "game/audio/SoundControlScript.h"
#include "game/common/names.h"
#include "platform/ads/ads.h"
#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "platform/ui/ui.h"
#include "player_support.h"

using namespace platform;
using player_fixture::Level;

namespace {

// Steps the player's scene frame by frame on the headless engine and reads the outcome back from
// entities, animators, settings and the ad and audio records. A test builds a Level, which loads
// the scene at once, and the first frame then runs the start hooks that fill the player's
// references. Touches, tags and fields are written between frames and take effect in the frames
// that follow, so a check comes after at least one more step. Scripted ad readiness and the log
// sink outlive a scene, so the tests that change them put them back at the end.
glm::vec2 xy(glm::vec3 v) { return {v.x, v.y}; }

void expectNear(glm::vec2 got, glm::vec2 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
}

TEST(PlayerStart, SetsUpFromTheSceneAndTheSettings) {
    // The scene is built here but its start hooks have not run yet, so the settings stored next
    // are already in place when the player starts.
    Level f;
    f.store().setInt("hs", 12);
    f.store().setInt("gem", 9);
    f.frames(1);
    game::MovePlayer& p = f.player();
    // rfind with position 0 can match only at the start of the line, so this rejects warnings that
    // begin with the player's name and lets those of other entities pass.
    for (const std::string& w : f.warnings) EXPECT_EQ(w.rfind("Player1:", 0), std::string::npos) << w;
    EXPECT_EQ(p.playerCan, 3);
    EXPECT_EQ(p.gemCount, 9);
    // The default of -1 tells a removed key from the stored 12 and from a run reset to 0.
    EXPECT_EQ(f.store().getInt("hs", -1), -1) << "every level start begins a new run";
    EXPECT_EQ(p.weaponDamage, 2);
    EXPECT_EQ(p.realSpeed, 8.0f);
    EXPECT_TRUE(p.faceRight);
    // Addresses are compared, so the reference must point at this scene's own entity and not at
    // one that merely looks the same.
    EXPECT_EQ(p.kalp2.get(), &f.entity("HUD/PlayerCanIcon2"));
    EXPECT_EQ(p.my_findNear_script.get(), &f.gun());
    EXPECT_EQ(p.keyEscape_script.get(), &f.pause());
    EXPECT_FALSE(f.entity("HUD/takeGunIcon").activeSelf());
    EXPECT_FALSE(f.entity("HUD/GameOver").activeSelf());
    EXPECT_FALSE(f.entity("HUD/OfferPanel").activeSelf());
    // The advertising id comes from the settings, not from the code.
    EXPECT_EQ(p.gameId, "7654321");
    EXPECT_TRUE(ads::initialised());
    EXPECT_EQ(ads::gameId(), "7654321");
}

// One push of the stick and the state expected one frame later, in world units.
struct Stick {
    glm::vec2 finger;  // relative to where the touch began (the ring's centre)
    glm::vec2 knob, ring;
    glm::vec2 velocity;
    bool faceRight;
};

TEST(Joystick, ClampsTheKnobToASquareAndDragsTheRing) {
    // The stick speed is 4, half the starting realSpeed of 8. On a diagonal it is split over both
    // axes, so each gets 4 / sqrt(2), about 2.83.
    const float d = 4.0f / std::sqrt(2.0f);
    const glm::vec2 leftUp = glm::normalize(glm::vec2(-0.5f, 0.5f)) * 4.0f;
    // The knob is limited to 2 on each axis, and the ring follows so that it is at most 1 behind:
    // a knob at 1.5 pulls the ring to 0.5, while one at 0.5 leaves it at 0. The direction comes
    // from the limited knob. A finger at (5, -3) gives a knob at (2, -2) and an exact diagonal,
    // where the raw finger would give about (3.43, -2.06).
    const Stick table[] = {
        {{5, 0}, {2, 0}, {1, 0}, {4, 0}, true},            // stops 2 right, the ring 1 behind it
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}, true},            // at the centre: no speed, still walking
        {{5, -3}, {2, -2}, {1, -1}, {d, -d}, true},        // a square, not a circle
        {{1.5f, 0}, {1.5f, 0}, {0.5f, 0}, {4, 0}, true},   // speed does not depend on the push
        {{-0.5f, 0.5f}, {-0.5f, 0.5f}, {0, 0}, leftUp, false},
    };
    for (const Stick& s : table) {
        SCOPED_TRACE("finger at " + std::to_string(s.finger.x) + ", " + std::to_string(s.finger.y));
        // A new level for each row, because a dragged ring or a turned player would otherwise
        // carry over into the next one.
        Level f;
        f.frames(1);
        f.touch(TouchPhase::Began, {0, 0});
        // The touch needs a frame of its own before it moves: this frame puts the ring under the
        // finger, and the later offsets are measured from there.
        f.frames(1);
        expectNear(xy(f.entity("JoyRing").position()), {0, 0}, "ring placed");
        f.touch(TouchPhase::Moved, s.finger);
        f.frames(1);
        game::MovePlayer& p = f.player();
        expectNear(xy(f.entity("JoyKnob").position()), s.knob, "knob");
        expectNear(xy(f.entity("JoyRing").position()), s.ring, "ring");
        expectNear(p.rb->velocity(), s.velocity, "velocity");
        EXPECT_TRUE(p.anim->getBool("Walking"));
        EXPECT_EQ(p.faceRight, s.faceRight);
        // Facing left is a half turn about the vertical axis, so the flag and the yaw have to
        // agree.
        EXPECT_NEAR(f.entity("Player1").eulerAngles().y, s.faceRight ? 0.0f : 180.0f, 1e-3f);
    }
}

TEST(Joystick, EndStopsAndHidesCancelKeepsGoingSecondFingerIgnored) {
    Level f;
    f.frames(1);
    f.touch(TouchPhase::Began, {0, 0});
    f.frames(1);
    f.touch(TouchPhase::Moved, {0, 3});
    f.frames(1);
    game::MovePlayer& p = f.player();
    // A push of 3 straight up still gives a speed of 4, with nothing on the other axis.
    expectNear(p.rb->velocity(), {0, 4}, "moving up");
    // Cancelling is not the same as lifting the finger: the last velocity stays for all three
    // frames that follow.
    f.touch(TouchPhase::Cancelled, {0, 3});
    f.frames(3);
    expectNear(p.rb->velocity(), {0, 4}, "a cancelled touch changes nothing");
    // The player is still moving, so its position is read again for both the start and the end of
    // this touch.
    f.touch(TouchPhase::Began, xy(f.entity("Player1").position()));
    f.frames(1);
    f.touch(TouchPhase::Ended, xy(f.entity("Player1").position()));
    f.frames(1);
    expectNear(p.rb->velocity(), {0, 0}, "ended");
    EXPECT_FALSE(p.anim->getBool("Walking"));
    // The knob is inactive only in the frame that handles the end of the touch; the next frame
    // activates it again.
    EXPECT_FALSE(f.entity("JoyKnob").activeSelf()) << "hidden for the rest of that frame";
    f.frames(1);
    EXPECT_TRUE(f.entity("JoyKnob").activeSelf()) << "shown again at its last place";
}

TEST(Joystick, WhileTheGunAimsTheStickDoesNotTurnThePlayer) {
    Level f;
    f.frames(1);
    // With its behaviour disabled the gun does not run its own update, so canShoot and the angle
    // stay as set here.
    f.gun().setEnabled(false);
    f.gun().canShoot = true;
    f.entity("Player1/gun1").setEulerAngles({0, 0, 10});  // aiming right
    f.touch(TouchPhase::Began, {0, 0});
    f.frames(1);
    f.touch(TouchPhase::Moved, {-3, 0});
    f.frames(1);
    // An aim of 10 degrees means facing right, and it wins over the leftward push. Only the
    // velocity follows the stick.
    EXPECT_TRUE(f.player().faceRight);
    expectNear(f.player().rb->velocity(), {-4, 0}, "walks left facing right");
}

// A gun angle in degrees with the facing before the frame and after it. The last value holds only
// while the gun can shoot; an idle gun keeps the first.
struct Aim {
    float angle;
    bool before, after;
};

TEST(Facing, FollowsTheAimWhileTheGunCanShoot) {
    // From 0 to 89 the player faces right, from 90 to 268 left, and from 269 on right again. Both
    // sides of each limit are listed, mostly from either starting side, so that a kept facing can
    // be told from a set one.
    const Aim table[] = {
        {0, false, true},    {45, true, true},    {89, false, true},   {89, true, true},
        {89.5f, true, true}, {89.5f, false, false},  // between 89 and 90 the facing stays
        {90, true, false},   {90, false, false},  {180, true, false},  {268, true, false},
        {268, false, false}, {269, true, true},   {269, false, true},  {300, false, true},
        {359, true, true},
    };
    // One level serves all the rows, so each row has to restore its starting side first.
    Level f;
    f.frames(1);
    game::MovePlayer& p = f.player();
    Entity& player = f.entity("Player1");
    Entity& gun = f.entity("Player1/gun1");
    f.gun().setEnabled(false);  // the aim is set by hand
    for (bool canShoot : {true, false}) {
        for (const Aim& a : table) {
            SCOPED_TRACE("angle " + std::to_string(a.angle) + (a.before ? " from right" : " from left") +
                         (canShoot ? "" : ", gun idle"));
            // The flag and the yaw must change together. The half turn is relative, so turning
            // when the flag already matches would leave the player looking the other way from what
            // faceRight says.
            if (p.faceRight != a.before) {
                p.faceRight = a.before;
                player.rotateSelf({0, 180, 0});
            }
            f.gun().canShoot = canShoot;
            gun.setEulerAngles({0, 0, a.angle});
            f.frames(1);
            // An idle gun has no say, so the side the row started with is the one expected.
            const bool want = canShoot ? a.after : a.before;
            EXPECT_EQ(p.faceRight, want);
            EXPECT_NEAR(player.eulerAngles().y, want ? 0.0f : 180.0f, 1e-3f) << "turned with the flag";
        }
    }
}

// Touching an LSide collider clears faceRight and an RSide one sets it, in both cases without
// rotating the player. Other tags and an idle gun leave the flag as it was.
TEST(Facing, SideCollidersSetTheFlagOnlyWhileTheGunCanShoot) {
    struct Row {
        const char* tag;
        bool before, canShoot, after;
    };
    const Row table[] = {{"LSide", true, true, false},  {"RSide", false, true, true},
                         {"LSide", true, false, true},  {"RSide", false, false, false},
                         {"Wall", true, true, true}};
    for (const Row& r : table) {
        SCOPED_TRACE(std::string(r.tag) + (r.canShoot ? ", aiming" : ", idle"));
        Level f("Hurt");
        f.entity("Blocker").setTag(r.tag);
        f.frames(1);
        game::MovePlayer& p = f.player();
        f.gun().setEnabled(false);
        f.gun().canShoot = r.canShoot;
        f.entity("Player1/gun1").setEulerAngles({0, 0, 89.5f});  // no aim rule applies
        // Written after the first frame, so a changed value can only come from the five frames
        // below. The entity is not turned along with it, which is why the yaw is expected at 0 in
        // all rows, even those that start facing left.
        p.faceRight = r.before;
        f.frames(5);
        EXPECT_EQ(p.faceRight, r.after);
        EXPECT_NEAR(f.entity("Player1").eulerAngles().y, 0.0f, 1e-3f) << "the flag alone changes";
    }
}

TEST(Facing, YawSnapClearsTheDriftOfHalfTurns) {
    Level f;
    f.frames(1);
    f.entity("Player1").setEulerAngles({0, 0.003f, 0});
    f.frames(1);
    // An exact comparison, because a yaw of 0.003 must become 0 itself. The 0.01 below must
    // survive, so the window ends somewhere between the two.
    EXPECT_EQ(f.entity("Player1").eulerAngles().y, 0.0f);
    f.entity("Player1").setEulerAngles({0, 0.01f, 0});  // outside the window: left alone
    f.frames(1);
    EXPECT_NEAR(f.entity("Player1").eulerAngles().y, 0.01f, 1e-4f);
}

TEST(Limits, SpeedAndDamageAreRepairedEveryFrame) {
    // The value written to realSpeed, the value left after one frame, the bonus, and the resulting
    // velocity along x.
    struct Speed {
        float set, want;
        int bonus;
        float stickSpeed;  // the frame's joystick speed uses the repaired value
    };
    // realSpeed is held between 4 and 20, and the stick gives half of it plus the bonus. So 25
    // becomes 20 and moves at 10, 3 becomes 4 and moves at 2, and 8 with a bonus of 2 moves at 8 /
    // 2 + 2 = 6.
    const Speed speeds[] = {{25, 20, 0, 10}, {3, 4, 0, 2}, {4, 4, 0, 2}, {20, 20, 0, 10}, {12, 12, 0, 6}, {8, 8, 2, 6}};
    for (const Speed& s : speeds) {
        SCOPED_TRACE("realSpeed " + std::to_string(s.set));
        Level f;
        f.frames(1);
        f.touch(TouchPhase::Began, {0, 0});
        f.frames(1);
        game::MovePlayer& p = f.player();
        // Set while the finger is already down, so a single frame has to repair the value and move
        // the player with it. Using 25 unrepaired would show as 12.5.
        p.realSpeed = s.set;
        p.AddpuMoveSpeed = s.bonus;
        f.touch(TouchPhase::Moved, {3, 0});
        f.frames(1);
        EXPECT_EQ(p.realSpeed, s.want);
        EXPECT_NEAR(p.rb->velocity().x, s.stickSpeed, 1e-4f);
        // The effect follows the bonus alone: a realSpeed of 20 without a bonus does not show it.
        EXPECT_EQ(f.entity("Player1/SpeedFx").activeSelf(), s.bonus != 0);
    }
    // Pairs of the value set and the value wanted. Damage has a floor of 2, and 7 passes
    // unchanged, so no upper limit applies up to there.
    const int damages[][2] = {{1, 2}, {-5, 2}, {2, 2}, {3, 3}, {7, 7}};
    Level f;
    f.frames(1);
    for (auto [set, want] : damages) {
        f.player().weaponDamage = set;
        f.frames(1);
        EXPECT_EQ(f.player().weaponDamage, want) << "weaponDamage " << set;
    }
    // The fire-speed effect shows while the gun has a fire-speed bonus.
    f.gun().setEnabled(false);
    f.gun().PowerUpFireSpeed = 0.2f;
    f.frames(1);
    EXPECT_TRUE(f.entity("Player1/FireFx").activeSelf());
    f.gun().PowerUpFireSpeed = 0.0f;
    f.frames(1);
    EXPECT_FALSE(f.entity("Player1/FireFx").activeSelf());
}

TEST(Hearts, ShowTheCountInColourAndDigits) {
    const glm::vec4 W = game::colors::white, B = game::colors::black;
    // The count written, the colours of the three icons in order, the label, and the count left
    // after the frame.
    struct Row {
        int hearts;
        glm::vec4 a, b, c;
        const char* text;
        int after;
    };
    // Icons go dark from the last one back: 2 hearts leave the first two white and the third
    // black. A count below 0 looks like 0 on the icons and is raised to 0.
    const Row table[] = {{3, W, W, W, "3", 3}, {2, W, W, B, "2", 2}, {1, W, B, B, "1", 1},
                         {0, B, B, B, "0", 0}, {-1, B, B, B, "-1", 0}};
    for (const Row& r : table) {
        SCOPED_TRACE("hearts " + std::to_string(r.hearts));
        Level f;
        f.frames(1);
        f.player().playerCan = r.hearts;
        f.frames(1);
        EXPECT_EQ(f.entity("HUD/PlayerCanIcon").get<UIImage>()->color, Color(r.a));
        EXPECT_EQ(f.entity("HUD/PlayerCanIcon2").get<UIImage>()->color, Color(r.b));
        EXPECT_EQ(f.entity("HUD/PlayerCanIcon3").get<UIImage>()->color, Color(r.c));
        // The label is written before the count is repaired, so -1 shows for one frame.
        EXPECT_EQ(f.entity("HUD/Hearts").get<UIText>()->text(), r.text);
        EXPECT_EQ(f.player().playerCan, r.after);
    }
}

TEST(Damage, OnlySolidContactWithTheFourTagsHurts) {
    struct Row {
        const char* tag;
        bool trigger;
        int hearts;
    };
    // Tags are compared with their case, so "Enemy" hurts and "enemy" does not. The last row uses
    // a hurting tag on a trigger to show that the kind of contact matters as well.
    const Row table[] = {{"Enemy", false, 2},  {"EnemyCop", false, 2}, {"enemyCopBullet", false, 2},
                         {"trap1", false, 2},  {"Wall", false, 3},     {"Untagged", false, 3},
                         {"enemy", false, 3},  {"Bullet1", false, 3},  {"Enemy", true, 3}};
    for (const Row& r : table) {
        SCOPED_TRACE(std::string(r.tag) + (r.trigger ? " (trigger)" : ""));
        Level f("Hurt");
        // Tag and trigger are set before the first frame, so no contact can happen with the values
        // from the scene.
        f.entity("Blocker").setTag(r.tag);
        f.entity("Blocker").get<Collider>()->setTrigger(r.trigger);
        // Ten frames are about 0.17 s, well inside the 1.5 s between two hits, so a hurting
        // contact costs exactly one heart.
        f.frames(10);
        EXPECT_EQ(f.player().playerCan, r.hearts);
        // takeDamage is true while the player can be hurt and false during the pause after a hit.
        EXPECT_EQ(f.player().takeDamage, r.hearts == 3);
    }
}

// Standing against an enemy: a heart at once, then one per 1.5 s; game over at 0 hearts and
// time stopping 0.2 s later; a finished rewarded video brings the player back.
TEST(Damage, FourSecondsAgainstAnEnemyThenReviveByRewardedVideo) {
    Level f("Hurt");
    audio::clearRecorded();
    game::MovePlayer* p = nullptr;
    double drops[3] = {-1, -1, -1};
    int lastHearts = 3;
    bool panelWhenDead = false;
    int deadFrame = -1, stoppedFrame = -1;
    // 240 frames are 4 s. The third heart goes at about 3 s and time stops about 0.2 s later, so
    // the loop normally leaves early, and a stoppedFrame of -1 means the stop never came.
    for (int frame = 1; frame <= 240 && stoppedFrame < 0; ++frame) {
        f.frames(1);
        p = &f.player();
        if (p->playerCan != lastHearts) {
            ASSERT_EQ(p->playerCan, lastHearts - 1) << "one heart per hit";
            // The slot comes from the hearts left: 2 gives slot 0, 1 gives slot 1 and 0 gives slot
            // 2.
            drops[3 - p->playerCan - 1] = gameClock();
            lastHearts = p->playerCan;
            if (lastHearts == 2) {
                EXPECT_EQ(p->cameraForShakeAnimator->currentState(0), "cameraShake");
                EXPECT_EQ(p->anim->currentState(1), "playerTakeDamage");
            }
            if (lastHearts == 0) {
                deadFrame = frame;
                // Read in the very frame of death, since by the end of the loop the panel could
                // also have appeared late.
                panelWhenDead = f.entity("HUD/GameOver").activeSelf();
            }
        }
        if (deadFrame > 0 && timeScale() == 0.0f) stoppedFrame = frame;
    }
    ASSERT_GT(stoppedFrame, 0);
    EXPECT_LT(drops[0], 0.05) << "the first heart goes at once";
    EXPECT_NEAR(drops[1] - drops[0], 1.5, 0.03);
    EXPECT_NEAR(drops[2] - drops[0], 3.0, 0.05);
    EXPECT_TRUE(panelWhenDead);
    EXPECT_EQ(p->gameOverPanelAnimator->currentState(0), "gameOverPanel");
    EXPECT_FALSE(f.entity("JoyRing").activeSelf());
    // 0.2 s are 12 frames, and the tolerance allows one frame more or less.
    EXPECT_NEAR((stoppedFrame - deadFrame) / 60.0, 0.2, 0.025) << "time stops 0.2 s after the panel shows";
    // The sound plays when a contact begins, not on every later hurt.
    int hits = 0;
    // Adds 1 for each matching entry. Three hearts are lost in one unbroken contact, hence a
    // single sound.
    for (const auto& played : audio::recorded()) hits += played.clip == "playerHit";
    EXPECT_EQ(hits, 1);

    // Dead and stopped: one pending stop, however long it lasts.
    f.frames(120);
    EXPECT_EQ(timeScale(), 0.0f);
    // The dead state lasts for all of these frames, yet it must not queue another stop in each of
    // them.
    EXPECT_EQ(p->pendingSequences(), 1u);
    EXPECT_EQ(p->stopTimePending(), 1);

    // A skipped video changes nothing; a finished one refills the hearts.
    ads::setScriptedReady(true);
    ads::setNextResult(ads::AdResult::Skipped);
    ASSERT_TRUE(ui::click(f.entity("HUD/GameOver/RewardHealAD")));
    // Gives the skipped result time to arrive, so the unchanged hearts are not just a result still
    // on its way.
    f.frames(2);
    EXPECT_EQ(p->playerCan, 0);
    EXPECT_EQ(timeScale(), 0.0f);
    ads::setNextResult(ads::AdResult::Finished);
    ASSERT_TRUE(ui::click(f.entity("HUD/GameOver/RewardHealAD")));
    // 0.1 s allows up to six frames, and until returns -1 if the hearts have not come back by
    // then.
    ASSERT_GT(f.until([&] { return p->playerCan == 3; }, 0.1f), 0);
    EXPECT_EQ(timeScale(), 0.0f);
    f.frames(1);  // the next frame sees a living player
    EXPECT_EQ(timeScale(), 1.0f);
    EXPECT_FALSE(f.entity("HUD/GameOver").activeSelf());
    EXPECT_TRUE(f.entity("JoyRing").activeSelf());
    // The stop left waiting from the dead state ends within 0.2 s; time runs on after it.
    f.frames(20);
    EXPECT_EQ(timeScale(), 1.0f);
    EXPECT_EQ(p->pendingSequences(), 0u);
    EXPECT_EQ(p->playerCan, 3) << "still invulnerable for the rest of the cool-down";
    ads::clearScriptedReady();
}

TEST(RewardedVideo, ButtonAndResults) {
    Level f;
    f.frames(1);
    game::MovePlayer& p = f.player();
    UIButton& button = *f.entity("HUD/GameOver/RewardHealAD").get<UIButton>();
    std::vector<std::string> infos;
    f.warnings.clear();
    // Replaces the sink set by the Level. Warnings still go to its list, and lines of other levels
    // are kept apart in infos.
    log::setSink([&](log::Level level, std::string_view line) {
        (level == log::Level::Warning ? f.warnings : infos).emplace_back(line);
    });

    // Not ready: the button goes dead and nothing is shown.
    ads::setScriptedReady(false);
    p.ShowRewardedVideo();
    EXPECT_FALSE(button.interactable);
    EXPECT_FALSE(ads::fullscreen().active);
    // A failed video warns and heals nothing.
    ads::setScriptedReady(true);
    // Below the full count, so healing by mistake would be visible.
    p.playerCan = 2;
    p.onAdFinished("rewardedHealAD", ads::AdResult::Failed);
    EXPECT_EQ(p.playerCan, 2);
    ASSERT_EQ(f.warnings.size(), 1u);
    EXPECT_EQ(f.warnings[0], "The ad did not finish due to an error.");
    // Any finished ad heals, whatever its placement.
    p.onAdFinished("video", ads::AdResult::Finished);
    EXPECT_EQ(p.playerCan, 3);
    // Ready: the button comes back and the video shows.
    ads::setNextResult(ads::AdResult::Finished);
    p.playerCan = 1;
    p.ShowRewardedVideo();
    EXPECT_TRUE(button.interactable);
    // The result of the video arrives during a frame, not inside the call that shows it.
    f.frames(1);
    EXPECT_EQ(p.playerCan, 3);

    // The interstitial: shown when ready, an information line when not.
    ads::setScriptedReady(false);
    p.ShowInterstitialAd();
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0], "Interstitial ad not ready at the moment! Please try again later!");
    ads::clearScriptedReady();
    // The sink refers to infos, which is destroyed before the Level is, so it is removed here
    // without waiting for the Level's destructor.
    log::setSink(nullptr);
}

TEST(Restart, ReloadsTheStoryLevelOrDrawsASurvivalLevel) {
    Level f;
    f.frames(1);
    f.player().playerCan = 0;
    f.frames(1);
    // Stored after the start hooks have run, so only the restart can account for its absence
    // below.
    f.store().setInt("hs", 4);
    ASSERT_TRUE(ui::click(f.entity("HUD/GameOver/Restart")));
    f.frames(2);
    EXPECT_EQ(activeSceneIndex(), 1);
    EXPECT_EQ(f.player().playerCan, 3);
    EXPECT_EQ(timeScale(), 1.0f);
    EXPECT_EQ(f.store().getInt("hs", -1), -1);

    f.load("Level22");
    // With an even draw, 40 restarts miss one of the three levels with a chance of about 3 in 10
    // million, so the set can be compared exactly.
    std::set<int> drawn;
    for (int i = 0; i < 40; ++i) {
        f.frames(1);
        ASSERT_TRUE(f.player().survival);
        // The player is looked up again on each pass because a restart replaces the scene. Each
        // draw starts from the level drawn before, so all three must count as survival levels.
        f.player().RestartButton();
        f.frames(1);
        drawn.insert(activeSceneIndex());
    }
    EXPECT_EQ(drawn, (std::set<int>{21, 22, 23})) << "24 is never drawn";
}

}  // namespace
