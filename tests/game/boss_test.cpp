// The chapter boss on the enemies fixture (tests/fixtures/game_enemies, scene Boss): asleep until
// the player comes near, a warning before each attack, the three attacks in turn, the health
// bar, and a death that takes its walkers with it and opens the gate.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "game/enemies/Boss.h"
#include "game/enemies/Enemy.h"
#include "platform/audio/audio.h"
#include "platform/content/content.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"
#include "support.h"

using namespace platform;

namespace {

struct BossRoom {
    testing_support::TestEngine t{testing_support::fixture("game_enemies")};
    EntityRef bossEntity;
    game::Boss* boss = nullptr;
    game::Enemy* body = nullptr;

    BossRoom() {
        const bool loaded = t->loadSceneNow("Boss");
        EXPECT_TRUE(loaded) << t->lastLoadError();
        audio::clearRecorded();
        bossEntity = &at("Boss");
        boss = at("Boss").get<game::Boss>();
        body = at("Boss").get<game::Enemy>();
    }
    Entity& at(std::string_view path) {
        Entity* e = t.scene().findPathAny(path);
        EXPECT_NE(e, nullptr) << path;
        return *e;
    }
    void frames(int n) { t.frames(n, 0.02f); }
    size_t count(std::string_view tag) { return t.scene().countWithTag(tag); }
    int played(std::string_view clip) {
        int n = 0;
        for (const auto& p : audio::recorded()) n += p.clip == clip;
        return n;
    }
    // Runs frames until the boss reaches `phase` (at most `limit` frames); false if it never does.
    bool until(int phase, int limit = 300) {
        for (int i = 0; i < limit && bossEntity && boss->phase != phase; ++i) frames(1);
        return bossEntity && boss->phase == phase;
    }
    glm::vec2 bossAt() { return {at("Boss").position().x, at("Boss").position().y}; }
};

TEST(Boss, SleepsThenWarnsBeforeEachOfItsThreeAttacksInTurn) {
    BossRoom r;
    ASSERT_NE(r.boss, nullptr);
    Entity& bar = r.at("Boss/Bar");
    Entity& warning = r.at("Boss/warning");

    // Out of its reach: nothing happens, and the bar is hidden.
    r.frames(60);
    EXPECT_EQ(r.boss->phase, game::Boss::Asleep);
    EXPECT_FALSE(bar.activeSelf());
    EXPECT_EQ(r.played("bossWarn"), 0);

    // Near: it wakes, roars and shows its bar with its name.
    r.at("Player1").setPosition({4, 0, 0});
    r.frames(1);
    EXPECT_EQ(r.boss->phase, game::Boss::Resting);
    EXPECT_TRUE(bar.activeSelf());
    EXPECT_EQ(r.at("Boss/Bar/Title").get<UIText>()->text(), "TEST BOSS");
    EXPECT_EQ(r.played("bossRoar"), 1);

    // The charge: warned for its whole telegraph, standing still, then a dash along the line
    // to where the player stood when the warning began (stepping aside dodges it).
    ASSERT_TRUE(r.until(game::Boss::Warning));
    EXPECT_EQ(r.boss->attack, game::Boss::Charge);
    EXPECT_EQ(r.played("bossWarn"), 1);
    r.at("Player1").setPosition({4, 4, 0});
    bool signShown = false;
    const glm::vec2 before = r.bossAt();
    int warnFrames = 0;
    while (r.boss->phase == game::Boss::Warning) {
        signShown = signShown || warning.activeSelf();
        EXPECT_NEAR(glm::distance(r.bossAt(), before), 0.0f, 1e-3f) << "it moves only once the warning is over";
        r.frames(1);
        ++warnFrames;
    }
    EXPECT_TRUE(signShown);
    EXPECT_GE(warnFrames, 24) << "0.5 s of warning at 0.02 s a frame";
    EXPECT_EQ(r.boss->phase, game::Boss::Attacking);
    ASSERT_TRUE(r.until(game::Boss::Resting));
    const glm::vec2 after = r.bossAt();
    EXPECT_GT(after.x, 2.0f) << "dashed toward the player's old place";
    EXPECT_NEAR(after.y, 0.0f, 0.05f) << "not toward where the player went";
    EXPECT_FALSE(warning.activeSelf());

    // The burst: no bullet before its warning ends, then two rings of eight.
    ASSERT_TRUE(r.until(game::Boss::Warning));
    EXPECT_EQ(r.boss->attack, game::Boss::Burst);
    EXPECT_EQ(r.played("bossWarn"), 2);
    while (r.boss->phase == game::Boss::Warning) {
        EXPECT_EQ(r.count("enemyCopBullet"), 0u);
        r.frames(1);
    }
    r.frames(1);
    EXPECT_EQ(r.count("enemyCopBullet"), 8u);
    ASSERT_TRUE(r.until(game::Boss::Resting));
    r.frames(1);
    EXPECT_EQ(r.count("enemyCopBullet"), 16u);

    // The summon: two walkers beside it, counted by the gate like any enemy.
    ASSERT_TRUE(r.until(game::Boss::Warning));
    EXPECT_EQ(r.boss->attack, game::Boss::Summon);
    EXPECT_EQ(r.count("Enemy"), 1u);
    ASSERT_TRUE(r.until(game::Boss::Resting));
    r.frames(1);
    EXPECT_EQ(r.count("Enemy"), 3u);
    EXPECT_EQ(r.boss->minionsAlive(), 2);
    // Called in on the boss's far side from the player, never dropped beside the player.
    const glm::vec2 toPlayer = glm::vec2(r.at("Player1").position()) - r.bossAt();
    for (Entity* e : r.t.scene().findAllWithTag("Enemy"))
        if (e != r.bossEntity.get()) {
            EXPECT_LT(glm::dot(glm::vec2(e->position()) - r.bossAt(), toPlayer), 0.0f) << e->name();
        }

    // And round again, starting with the charge.
    ASSERT_TRUE(r.until(game::Boss::Warning));
    EXPECT_EQ(r.boss->attack, game::Boss::Charge);
}

TEST(Boss, TheBarFollowsItsHealthAndItsDeathTakesItsWalkersAndOpensTheGate) {
    BossRoom r;
    ASSERT_NE(r.boss, nullptr);
    r.at("Player1").setPosition({-4, 0, 0});
    r.frames(1);
    // Through the charge and the burst to its walkers.
    for (int attack = 0; attack < 3; ++attack) {
        ASSERT_TRUE(r.until(game::Boss::Warning));
        ASSERT_TRUE(r.until(game::Boss::Resting));
    }
    r.frames(1);
    EXPECT_EQ(r.count("Enemy"), 3u);
    EXPECT_TRUE(r.at("Barrier").activeSelf());

    UIRect& fill = *r.at("Boss/Bar/Frame/Fill").get<UIRect>();
    EXPECT_FLOAT_EQ(fill.size.x, 200.0f);
    r.body->health = 4;
    r.frames(1);
    EXPECT_FLOAT_EQ(fill.size.x, 80.0f);

    // Below half health it rests for half as long (enragedRest 0.5).
    ASSERT_TRUE(r.until(game::Boss::Warning));
    ASSERT_TRUE(r.until(game::Boss::Resting));
    int rest = 0;
    while (r.boss->phase == game::Boss::Resting) {
        r.frames(1);
        ++rest;
    }
    EXPECT_NEAR(rest * 0.02f, 0.25f, 0.03f);

    r.body->health = 0;
    r.frames(1);
    EXPECT_FALSE(r.bossEntity) << "the Enemy's own death";
    EXPECT_EQ(r.played("bossDown"), 1);
    r.frames(1);
    EXPECT_EQ(r.count("Enemy"), 0u) << "its walkers went with it";
    r.frames(1);
    EXPECT_FALSE(r.at("Barrier").activeSelf()) << "the gate is open";
    EXPECT_EQ(r.at("Left").get<UIText>()->text(), "0");
}

TEST(Boss, FieldsThatCannotWorkAreContentErrorsAtTheirField) {
    BossRoom r;
    std::vector<ContentError> errors;
    Scene scratch("BadBoss", -1);
    EXPECT_FALSE(r.t->content().buildScene("BadBoss", scratch, errors));
    std::vector<std::string> found;
    for (const ContentError& e : errors) found.push_back(e.entity + " [" + e.field + "] " + e.message);
    const std::vector<std::string> expected = {
        "NoEnemy [Boss.title] a boss needs an Enemy on its own entity: its health, hits and death are the Enemy's",
        "NoEnemy [Boss.warning] not set: nothing shows before an attack",
        "NoEnemy [Boss.bar] not set: the boss has no health bar",
        "NoEnemy [Boss.barFill] not set: the health bar has nothing to fill",
        "Bad [Boss.restSeconds] must be at least 0.1, is -1",
        "Bad [Boss.telegraphSeconds] must be at least 0.3, is 0.1",
        "Bad [Boss.chargeSeconds] must be at least 0.05, is 0",
        "Bad [Boss.burstBullets] must be 0 to 48, is 99",
        "Bad [Boss.bullet] the bullet's template must be tagged \"enemyCopBullet\" to hurt the player",
        "Bad [Boss.maxMinions] must be at least 1, is 0",
        "Bad [Boss.minion] the walker's template must be tagged \"Enemy\", so that the gate waits for it",
        "Bad [Boss.warning] not set: nothing shows before an attack",
        "Bad [Boss.bar] not set: the boss has no health bar",
        "Bad [Boss.barFill] not set: the health bar has nothing to fill",
    };
    for (const std::string& e : expected)
        EXPECT_NE(std::find(found.begin(), found.end(), e), found.end()) << "missing: " << e << "\nin " << testing::PrintToString(found);
    EXPECT_EQ(found.size(), expected.size()) << testing::PrintToString(found);
    for (const ContentError& e : errors) EXPECT_EQ(e.file, "scenes/BadBoss.json");
}

}  // namespace

namespace {

// A charge that meets the player ends there: one hit, not a push across the room.
TEST(Boss, AChargeEndsOnThePlayerItRunsInto) {
    BossRoom r;
    ASSERT_NE(r.boss, nullptr);
    r.at("Player1").setPosition({3, 0, 0});
    ASSERT_TRUE(r.until(game::Boss::Warning));
    ASSERT_EQ(r.boss->attack, game::Boss::Charge);
    ASSERT_TRUE(r.until(game::Boss::Attacking));
    int frames = 0;
    while (r.boss->phase == game::Boss::Attacking && frames < 100) {
        r.frames(1);
        ++frames;
    }
    EXPECT_EQ(r.boss->phase, game::Boss::Resting);
    EXPECT_LT(frames, 20) << "0.5 s of charge would be 25 frames; the player stood 1.8 away at 6 a second";
    EXPECT_LT(r.bossAt().x, 2.2f) << "stopped at the player, did not carry on through";
}

}  // namespace
