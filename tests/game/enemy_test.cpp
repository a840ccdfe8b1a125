// The walking enemy: fade-in and flashes, bullet damage, death and the run score, the danger
// zone, the radar's facing, wandering and the end of a chase.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "combat_support.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

using namespace platform;
using combat::Fixture;

namespace {

// Puts walkers into a small physics scene and checks how they appear, take damage, die, score and
// chase. Most tests spawn a walker, set its public fields directly, step the engine and read back
// health, material, stored score, recorded sounds and effect counts. Frames of 0.02 s hold one
// physics step, so a test can tell one step from the next; longer frames pack several in. A walker
// may be destroyed during a step, so tests that outlive it hold an EntityRef, which then reads as
// false.
struct EnemyScene : ::testing::Test {
    Fixture f{"Enemies"};
    void SetUp() override { f.frames(1, 0.02f); }
    // A walker at `at`, started and past its spawn flash.
    game::Enemy& settled(glm::vec2 at, int health = 6) {
        game::Enemy& e = f.enemy(f.spawn("Walker", at));
        e.health = health;
        // Fifty frames of 0.02 s make 1 s, longer than the 0.8 s flash.
        f.frames(50, 0.02f);
        return e;
    }
};

TEST_F(EnemyScene, FadesInAndFlashesWhiteAfterSpawning) {
    // A sixteenth is exact in binary, so the progress per frame, 0.09375, adds up without rounding
    // error.
    constexpr float dt = 1.0f / 16.0f;
    Entity& e = f.spawn("Walker", {0, 0});
    game::Enemy& enemy = f.enemy(e);
    const SpriteRenderer& sprite = *e.get<SpriteRenderer>();
    f.frames(1, dt);
    const double started = f.t->time().clock;
    // The alpha of each frame is the progress before it advances by 1.5 per second.
    for (int frame = 1; frame <= 14; ++frame) {
        // Frame 3 shows 2 * 0.09375 = 0.1875. Frame 11 shows 0.9375 while progress passes 1 in
        // that same frame, which ends the fade. Full alpha is therefore never applied, and the
        // check stops at frame 11.
        const float expected = std::min(float(frame - 1) * dt * 1.5f, 1.0f);
        if (frame <= 11) {
            EXPECT_NEAR(sprite.color.a, expected, 1e-6f) << "frame " << frame;
        }
        EXPECT_EQ(enemy.invisible, frame * dt * 1.5f < 1.0f) << "frame " << frame;
        // The clock stands (frame - 1) / 16 s after the start: 0.75 s at frame 13, still white,
        // and 0.8125 s at frame 14, back to normal.
        const bool flashing = f.t->time().clock < started + 0.8 - 1e-6;
        EXPECT_EQ(sprite.material, flashing ? Material::white() : Material::normal()) << "frame " << frame;
        f.frames(1, dt);
    }
    EXPECT_EQ(enemy.t, 1.0f);
    EXPECT_NEAR(sprite.color.a, 10 * dt * 1.5f, 1e-6f) << "the last alpha applied stays";
}

TEST_F(EnemyScene, BulletHitTakesTheCopiedDamageAndFlashesFromTheNextStep) {
    struct Case {
        int health, weaponDamage, after;
    } cases[] = {{5, 2, 3}, {5, 3, 2}, {9, 4, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weaponDamage);
        // Set before the walker and the bullet exist, so a copy taken when either starts already
        // holds this case's value. In the first case 5 health less 2 leaves 3.
        f.player().weaponDamage = c.weaponDamage;
        Entity& e = f.spawn("Walker", {0, 0});
        game::Enemy& enemy = f.enemy(e);
        enemy.health = c.health;
        f.frames(50, 0.02f);  // the spawn flash is over
        const SpriteRenderer& sprite = *e.get<SpriteRenderer>();
        audio::clearRecorded();
        EntityRef bullet = f.spawn("Bullet", {-1.5f, 0}, {10, 0});
        // Stops at the frame in which health changes, so the material checks below count their
        // steps from the hit itself.
        ASSERT_TRUE(f.until([&] { return enemy.health != c.health; }, 1.0f));
        EXPECT_EQ(enemy.health, c.after);
        EXPECT_EQ(f.played("enemyHit"), 1);
        EXPECT_FALSE(bullet) << "the enemy destroys an ordinary bullet";
        EXPECT_EQ(sprite.material, Material::normal()) << "white only from the next physics step";
        // Five steps of 0.02 s keep the sprite white for 0.1 s; two frames later it must be normal
        // again.
        for (int step = 1; step <= 5; ++step) {
            f.frames(1, 0.02f);
            EXPECT_EQ(sprite.material, Material::white()) << "step " << step;
        }
        f.frames(2, 0.02f);
        EXPECT_EQ(sprite.material, Material::normal());
        destroy(e);
        f.frames(1, 0.02f);
    }
}

TEST_F(EnemyScene, BouncingBulletDamagesOnEveryTouch) {
    game::Enemy& enemy = settled({0, 0}, 10);
    f.gun().IsSekenBullet = true;
    // Between the enemy and the wall at x = -2.5 the bullet comes back again and again.
    EntityRef bullet = f.spawn("SekenBullet", {-1.5f, 0}, {10, 0});
    std::vector<int> healths;
    // Notes health only when it differs from the last value, so the list holds one entry per hit
    // however many frames lie between. Two hits of 2 give 10, 8, 6.
    f.until([&] {
        if (healths.empty() || healths.back() != enemy.health) healths.push_back(enemy.health);
        return healths.size() == 3;
    }, 3.0f);
    EXPECT_EQ(healths, (std::vector<int>{10, 8, 6}));
    EXPECT_TRUE(bullet) << "a bouncing bullet keeps flying";
    EXPECT_EQ(f.played("enemyHit"), 2);
}

TEST_F(EnemyScene, DeathCountsOnceHoweverManyStepsTheFrameHolds) {
    struct Case {
        bool byBullet;
        bool robot;
        const char* sound;
    } cases[] = {{true, false, "enemyDead"}, {false, false, "enemyDead"}, {true, true, "deathRobots"},
                 {false, true, "deathRobots"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound);
        game::Enemy& enemy = settled({0, 0}, 2);
        // The stored score and the walker's own count must agree, because outside survival a
        // living walker writes its count to the store. From 4, a single death gives 5.
        f.t->settings().setInt("hs", 4);
        enemy.gemCount = 4;
        enemy.imRobot = c.robot;
        EntityRef e(enemy.entity());
        audio::clearRecorded();
        if (c.byBullet) f.spawn("Bullet", {-0.55f, 0}, {10, 0});  // touches in the first step
        else enemy.health = 0;
        // The walker dies in an early step but the frame still has steps to run. Score, sounds and
        // effects must not repeat in those.
        f.frames(1, 0.1f);  // five physics steps
        EXPECT_FALSE(e);
        EXPECT_EQ(f.hs(), 5);
        EXPECT_EQ(f.played(c.sound), 1);
        EXPECT_EQ(f.played("enemyKill"), 1);
        EXPECT_EQ(f.count("DeadFx"), 1u);
        EXPECT_EQ(f.count("BlowFx"), 1u);
        // Effects outlive the walker. Left in place, they would spoil the next case's count of
        // one.
        for (Entity* fx : f.t.scene().findAllWithTag("DeadFx")) destroy(*fx);
        for (Entity* fx : f.t.scene().findAllWithTag("BlowFx")) destroy(*fx);
        f.frames(1, 0.02f);
    }
}

TEST_F(EnemyScene, TwoDeathsInOneStepOfASurvivalLevelRaiseTheScoreByTwo) {
    // Set before the walkers spawn, because they look up the score label only in a survival level.
    f.player().survival = true;
    game::Enemy& a = f.enemy(f.spawn("Walker", {0, 5}));
    game::Enemy& b = f.enemy(f.spawn("Walker", {5, 5}));
    f.frames(2, 0.02f);
    const UIText& label = *f.entity("Score").get<UIText>();
    EXPECT_EQ(a.gemCountText.get(), &label);
    // In survival the store leads: the walkers' count and the label take their value from it, the
    // reverse of the ordinary level.
    f.t->settings().setInt("hs", 7);
    f.frames(1, 0.02f);
    EXPECT_EQ(a.gemCount, 7);
    EXPECT_EQ(label.text(), "7") << "the label follows the stored score";
    a.health = 0;
    // Health below zero kills like zero does, and still counts as one death.
    b.health = -3;
    f.frames(1, 0.02f);  // one physics step
    // The second death must add to what the first one stored. If each added to its own copy of 7,
    // the result would be 8.
    EXPECT_EQ(f.hs(), 9);
    EXPECT_EQ(label.text(), "9");
    EXPECT_EQ(f.count("Enemy"), 0u);
}

TEST_F(EnemyScene, ACrowdKilledInOneFrameIsOneKillSoundEachKeepsItsDeathSound) {
    struct Case {
        int together;  // killed in the same frame
    } cases[] = {{1}, {2}, {5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.together);
        std::vector<game::Enemy*> crowd;
        for (int i = 0; i < c.together; ++i) crowd.push_back(&settled({float(i) * 3.0f, 6.0f}));
        audio::clearRecorded();
        // No frame runs between these writes, so the whole crowd dies in the same one.
        for (game::Enemy* e : crowd) e->health = 0;
        f.frames(1, 0.02f);
        EXPECT_EQ(f.count("Enemy"), 0u);
        EXPECT_EQ(f.played("enemyDead"), c.together);
        EXPECT_EQ(f.played("enemyKill"), 1);
        // A kill in the next frame is heard again.
        game::Enemy& late = settled({0, 6});
        // Cleared only after settling, which itself runs fifty frames.
        audio::clearRecorded();
        late.health = 0;
        f.frames(1, 0.02f);
        EXPECT_EQ(f.played("enemyKill"), 1);
        for (Entity* fx : f.t.scene().findAllWithTag("DeadFx")) destroy(*fx);
        for (Entity* fx : f.t.scene().findAllWithTag("BlowFx")) destroy(*fx);
        f.frames(1, 0.02f);
    }
}

TEST_F(EnemyScene, OutsideSurvivalTheScoreIsWrittenAndNoLabelLookedUp) {
    game::Enemy& a = settled({0, 5});
    EXPECT_FALSE(a.gemCountText);
    // No one dies here: the walker's count reaches the store simply by being alive for a frame.
    a.gemCount = 4;
    f.frames(1, 0.02f);
    EXPECT_EQ(f.hs(), 4);
    EXPECT_EQ(f.entity("Score").get<UIText>()->text(), "");
}

TEST_F(EnemyScene, DangerZoneRemovesWithoutScoreSoundOrEffects) {
    f.t->settings().setInt("hs", 3);
    Entity& e = f.spawn("Walker", {0, 19.2f});  // already into the zone's lower face
    // Matches the stored 3, so the walker's regular write cannot change the score and hide or fake
    // a point.
    f.enemy(e).gemCount = 3;
    EntityRef ref(e);
    audio::clearRecorded();
    f.frames(3, 0.02f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(f.hs(), 3);
    EXPECT_EQ(f.played("enemyDead") + f.played("deathRobots") + f.played("enemyKill"), 0);
    EXPECT_EQ(f.count("DeadFx") + f.count("BlowFx"), 0u);
}

TEST_F(EnemyScene, RadarTurnsTheEnemyOncePerSide) {
    f.gun().setEnabled(false);
    Entity& player = f.entity("Player1");
    player.setPosition({2, 0, 0});
    Entity& e = f.spawn("Walker", {0, 0});
    game::Enemy& enemy = f.enemy(e);
    int turns = 0;
    bool facing = enemy.faceRight;
    // Counts flips of the facing flag between frames. The total and the last facing carry over to
    // the second call, which is why it expects 2.
    auto watch = [&](float seconds) {
        for (float s = 0; s < seconds; s += 0.02f) {
            f.frames(1, 0.02f);
            if (enemy.faceRight != facing) ++turns;
            facing = enemy.faceRight;
        }
    };
    watch(8.0f);  // more than two sweeps of the radar over the player
    EXPECT_EQ(turns, 1);
    EXPECT_FALSE(enemy.faceRight) << "the player to its right clears the flag";
    EXPECT_NEAR(e.right().x, -1.0f, 1e-4f) << "turned 180 degrees about its vertical axis";
    EXPECT_TRUE(enemy.ifollowplayer);
    EXPECT_FALSE(enemy.doRandomWalk);

    player.setPosition({-2, 0, 0});
    watch(8.0f);
    EXPECT_EQ(turns, 2);
    EXPECT_TRUE(enemy.faceRight);
    EXPECT_NEAR(e.right().x, 1.0f, 1e-4f);
}

TEST_F(EnemyScene, ChaseLastsUntilAWall) {
    Entity& player = f.entity("Player1");
    player.setPosition({2, 0, 0});
    f.gun().setEnabled(false);
    Entity& e = f.spawn("Walker", {0, 0});
    game::Enemy& enemy = f.enemy(e);
    enemy.speed = 1.0f;
    ASSERT_TRUE(f.until([&] { return !enemy.doRandomWalk; }, 4.0f)) << "the radar finds the player";
    // The player was on the right and is now far left. In 0.4 s at speed 1 the walker covers about
    // 0.4 units, so passing -0.2 shows it heading for the player's present position without seeing
    // it.
    player.setPosition({-10, 0, 0});  // behind the wall, out of the ray
    f.frames(20, 0.02f);
    EXPECT_FALSE(enemy.doRandomWalk) << "still chasing";
    EXPECT_LT(e.position().x, -0.2f);
    ASSERT_TRUE(f.until([&] { return enemy.doRandomWalk; }, 3.0f)) << "the wall ends the chase";
    EXPECT_FALSE(enemy.ifollowplayer);
}

TEST(EnemyRadar, ARayThatMeetsNothingKeepsTheWalkerWhereItIsAndTheStepGoesOn) {
    Fixture f("Gun");  // nothing there for the radar to meet
    f.frames(1, 0.02f);
    f.gun().setEnabled(false);
    Entity& e = f.spawn("Walker", {1, 1});
    game::Enemy& enemy = f.enemy(e);
    enemy.speed = 3.0f;
    // At speed 3, 1.2 s of walking would cover 3.6 units, so an unchanged position means it did
    // not walk at all.
    f.frames(60, 0.02f);
    EXPECT_NEAR(e.position().x, 1.0f, 1e-4f);
    EXPECT_NEAR(e.position().y, 1.0f, 1e-4f);
    // Death is handled in the same step as the radar, so this shows that a ray without a hit does
    // not cut the step short.
    enemy.health = 0;
    EntityRef ref(e);
    f.frames(1, 0.02f);
    EXPECT_FALSE(ref) << "death still runs";
    EXPECT_EQ(f.count("DeadFx"), 1u);
}

}  // namespace
