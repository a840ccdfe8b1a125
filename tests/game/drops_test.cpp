// Random drops (the enemy death effect and the drop entity), fresh gems, and the four breakable
// props, on the headless engine with real overlaps.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/props/BeachBallController.h"
#include "game/props/BushDestroy.h"
#include "game/props/CardBoxController.h"
#include "game/props/DroppedPickup.h"
#include "game/props/EnemyDeadEffDestroy.h"
#include "game/props/RandomItemSpawnScript.h"
#include "game/props/WoodBoxController.h"
#include "platform/audio/audio.h"
#include "platform/content/content.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "player_support.h"

using namespace platform;
using player_fixture::Level;

namespace {

// The Props scene with one frame already run, so its entities have started and every prop holds
// its roll before a test reads or overwrites it. A test that needs unbroken props again builds a
// new World.
struct World : Level {
    explicit World(const std::string& scene = "Props") : Level(scene) { frames(1); }
    Entity* spawn(const std::string& tmpl, glm::vec3 at) {
        // The local t hides the engine member of the same name, hence this->t. The entity returned
        // has not started yet: its roll waits for the next step, so a caller can still set fields
        // such as destroyTime first.
        const Template* t = this->t->content().findTemplate(tmpl);
        EXPECT_NE(t, nullptr) << tmpl;
        return platform::spawn(*t, at, glm::quat(1, 0, 0, 0));
    }
    // Live entities of that name, with their positions.
    std::vector<glm::vec3> all(const std::string& name) {
        std::vector<glm::vec3> out;
        // An entity marked for destruction can still be in the scene's list, so it is left out
        // here; otherwise a finished effect or pickup would be counted as present.
        for (const auto& e : t.scene().entities())
            if (e->name() == name && !e->destroying()) out.push_back(e->position());
        return out;
    }
    bool exists(const std::string& name) { return t.scene().findPathAny(name) != nullptr; }
    // One frame per physics step, so a count of steps is also a time: at 0.02 s a step, 5 steps
    // are 0.1 s.
    void steps(int n) { t.frames(n, Time::kPhysicsStep); }
    // Only moves the entity. The overlap is noticed by the physics of the next step, so a steps
    // call has to follow.
    void bring(const std::string& what, const std::string& onto = "Player1") {
        entity(what).setPosition(entity(onto).position());
    }
};

// What each roll drops, and after how long.
struct Expect {
    std::string pickup;  // "" for nothing
    float delay;
};

// Of the 55 rolls, 0 to 2 give fire, 3 and 4 give move, 5 to 16 give the six guns two rolls each,
// and 17 to 54 give nothing. Roll 5 or 6 is (0 or 1) / 2 + 1 = DropGun1; roll 16 is 11 / 2 + 1 =
// DropGun6. That makes nine rows with the empty one.
Expect enemyDrop(int r) {
    if (r < 3) return {"DropPuFire", 0.1f};
    if (r < 5) return {"DropPuMove", 0.6f};
    if (r < 17) return {"DropGun" + std::to_string((r - 5) / 2 + 1), 0.6f};
    return {"", 0};
}
// For the 15 rolls 0 to 14 there is no empty row. Guns begin at 4: rolls 4 and 5 give DropGun1, 12
// and 13 give DropGun5, and 14 alone gives DropGun6. With fire and move that makes eight rows.
Expect boxDrop(int r) {
    if (r < 2) return {"DropPuFire", 0.1f};
    if (r < 4) return {"DropPuMove", 0.6f};
    return {"DropGun" + std::to_string(std::min((r - 4) / 2 + 1, 6)), 0.6f};
}

// Many drop entities in a row: each roll must give its table's pickup, at its delay, where the
// entity stands when the spawn runs; every row of the table must come up.
template <class Drop>
void checkTable(const char* tmpl, int rolls, Expect (*table)(int), size_t rows) {
    World w;
    const int n = 300;
    std::vector<EntityRef> drops;
    for (int i = 0; i < n; ++i) drops.emplace_back(w.spawn(tmpl, {i * 2.0f, 100, 0}));
    w.steps(1);  // start: roll and schedule
    std::map<std::string, int> seen;
    std::vector<Expect> want(n);
    for (int i = 0; i < n; ++i) {
        Drop* d = drops[i]->get<Drop>();
        ASSERT_GE(d->randomItemNumber, 0);
        ASSERT_LT(d->randomItemNumber, rolls);
        want[i] = table(d->randomItemNumber);
        ++seen[want[i].pickup];
        drops[i]->setPosition({i * 2.0f, 200, 0});  // the spawn goes where the entity is then
    }
    EXPECT_EQ(seen.size(), rows) << "every row of the table came up";
    // Each pickup is collected as soon as it is seen, as a player would, so that no kind piles
    // up past what a scene keeps of uncollected drops.
    std::map<std::string, std::set<int>> collected;
    auto spawned = [&] {
        for (const auto& e : w.t.scene().entities()) {
            if (e->destroying() || !seen.count(e->name()) || e->name().empty()) continue;
            const glm::vec3 p = e->position();
            EXPECT_FLOAT_EQ(p.y, 200.0f) << e->name();
            collected[e->name()].insert(int(p.x / 2.0f + 0.5f));
            platform::destroy(*e);
        }
        return collected;
    };
    auto check = [&](float seconds) {
        auto got = spawned();
        for (int i = 0; i < n; ++i) {
            const bool due = !want[i].pickup.empty() && want[i].delay <= seconds;
            EXPECT_EQ(got[want[i].pickup].count(i) == 1, due)
                << "drop " << i << " roll " << drops[i]->get<Drop>()->randomItemNumber << " at " << seconds;
        }
        size_t total = 0;
        for (auto& [name, at] : got) total += at.size();
        return total;
    };
    w.steps(4);
    EXPECT_EQ(check(0.05f), 0u) << "nothing before 0.1 s";
    w.steps(3);
    check(0.1f);
    w.steps(20);
    check(0.5f);
    w.steps(8);
    const size_t dropped = check(0.6f);
    EXPECT_EQ(dropped, size_t(n - seen[""]));
    EXPECT_TRUE(drops[0]);
    w.steps(25);
    for (auto& d : drops) EXPECT_FALSE(d) << "gone after its lifetime, drop or not";
    w.steps(50);
    EXPECT_EQ(check(2.0f), dropped) << "each rolls once";
}

TEST(RandomDrops, EnemyDeathEffectTable) {
    checkTable<game::EnemyDeadEffDestroy>("DeadEff", 55, enemyDrop, 9);
}

TEST(RandomDrops, DropEntityTableAlwaysDrops) {
    checkTable<game::RandomItemSpawnScript>("DropBox", 15, boxDrop, 8);
}

TEST(RandomDrops, ALifetimeShorterThanTheDelayLosesTheDrop) {
    World w;
    std::vector<EntityRef> drops;
    for (int i = 0; i < 60; ++i) {
        Entity* e = w.spawn("DropBox", {i * 2.0f, 100, 0});
        // Set before the first step, where the lifetime is scheduled. 0.3 s lies between the two
        // delays, so fire at 0.1 s still comes while everything at 0.6 s is lost.
        e->get<game::RandomItemSpawnScript>()->destroyTime = 0.3f;
        drops.emplace_back(e);
    }
    w.steps(1);
    int fire = 0;
    // Counted now, since the components are gone once the lifetime has passed.
    for (auto& d : drops) fire += d->get<game::RandomItemSpawnScript>()->randomItemNumber < 2;
    w.steps(60);
    EXPECT_EQ(int(w.all("DropPuFire").size()), fire) << "0.1 s comes before the end";
    EXPECT_TRUE(w.all("DropPuMove").empty());
    for (int g = 1; g <= 6; ++g) EXPECT_TRUE(w.all("DropGun" + std::to_string(g)).empty());
}

TEST(Gems, AFreshGemCannotBeCollectedInItsFirstSecond) {
    World w;
    // Spawned right on the player, so the two overlap from the start and only the gem's own delay
    // can hold the pickup back.
    w.spawn("FreshGem", w.entity("Player1").position());
    const int frames = w.until([&] { return w.player().gemCount == 1; }, 2.0f);
    ASSERT_GT(frames, 0);
    EXPECT_GE(frames / 60.0, 1.0) << "not in its first second";
    EXPECT_LE(frames / 60.0, 1.1) << "collected once its collider is back";
    EXPECT_FALSE(w.exists("FreshGem"));
}

// The drop each prop decided at start, set by hand so that every case is seen.
struct PropCase {
    // The name serves both as the entity in the Props scene and as the label of the trace.
    const char* prop;
    float effectsAt;  // 0: in the touch itself
    std::vector<const char*> effects;
    // The state the animator must be in right after the touch; null for a prop whose animation is
    // not checked.
    const char* anim;
};
const PropCase kProps[] = {
    {"Bush", 0, {}, nullptr},
    {"CardBox", 0.19f, {"BreakFx1", "BreakFx2"}, "cardBoxAnim"},
    {"WoodBox", 0.25f, {"BreakFx1"}, "WoodBoxAnim"},
    {"BeachBall", 0.25f, {"BreakFx1", "BreakFx2", "BreakFx3", "BreakFx4"}, "beachBallAnim"},
};

// Returns a reference to the live field, so tests can force a roll as well as read it. The entity
// must carry one of the four controllers: the last lookup is used without a test.
int& rollOf(Entity& e) {
    if (auto* b = e.get<game::BushDestroy>()) return b->randomItemNumber;
    if (auto* b = e.get<game::CardBoxController>()) return b->randomItemNumber;
    if (auto* b = e.get<game::WoodBoxController>()) return b->randomItemNumber;
    return e.get<game::BeachBallController>()->randomItemNumber;
}

TEST(Props, BreakWithAnimationEffectsAndTheirDrop) {
    for (const PropCase& c : kProps) {
        for (int roll : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.prop) + " roll " + std::to_string(roll));
            // A new scene for each case, because the break removes the prop.
            World w;
            Entity& prop = w.entity(c.prop);
            int& r = rollOf(prop);
            EXPECT_GE(r, 0);
            EXPECT_LE(r, 2);
            // Overwritten before the touch, since the break reads the roll when it drops. 0 means
            // DropA, 2 means DropB and 1 means nothing.
            r = roll;
            const glm::vec3 at = w.entity("Player1").position();
            w.bring(c.prop);
            w.steps(1);  // the touch
            if (c.anim) {
                EXPECT_EQ(prop.get<Animator>()->currentState(0), c.anim);
            }
            // Rounded to whole steps: 0.25 s gives 12.5 + 0.5 = 13. The Bush has 0, skips the
            // waiting below and must have dropped in the touch step itself.
            const int due = int(c.effectsAt / Time::kPhysicsStep + 0.5f);
            if (due > 1) {
                // With due at 13, the touch step and these 11 make 12, one short of the effects;
                // the 3 further steps bring the count to 15, which is past them.
                w.steps(due - 2);
                for (const char* fx : c.effects) EXPECT_TRUE(w.all(fx).empty()) << fx << " too early";
                EXPECT_TRUE(w.all("DropA").empty() && w.all("DropB").empty());
                w.steps(3);
            }
            for (const char* fx : c.effects) {
                ASSERT_EQ(w.all(fx).size(), 1u) << fx;
                EXPECT_TRUE(samePosition(w.all(fx)[0], at));
            }
            EXPECT_EQ(w.all("DropA").size(), roll == 0 ? 1u : 0u);
            EXPECT_EQ(w.all("DropB").size(), roll == 2 ? 1u : 0u);
            // Has to be read before the next steps, because r refers into the prop's component and
            // the prop is about to be removed.
            EXPECT_EQ(r, 1) << "reads as nothing once dropped";
            w.steps(10);
            EXPECT_FALSE(w.exists(c.prop)) << "the player's handling removed it";
        }
    }
}

// The game's four prop templates, many of each: every one decides at start, and the first drop,
// nothing and the second drop come up equally often.
TEST(Props, EachDecidesAtStartFirstDropNothingOrSecondDropEqually) {
    // Runs on the game's own content instead of the test fixture, so it is the shipped templates
    // that are rolled.
    testing_support::TestEngine t(AUTOGUN_SOURCE_CONTENT);
    ASSERT_TRUE(t->loadSceneNow(1)) << t->lastLoadError();
    t.frames(1);
    constexpr int kEach = 600;
    for (const char* name : {"Bush", "CardBox", "WoodBox", "BeachBall"}) {
        SCOPED_TRACE(name);
        const Template* tmpl = t->content().findTemplate(name);
        ASSERT_NE(tmpl, nullptr);
        std::vector<EntityRef> props;
        for (int i = 0; i < kEach; ++i)
            props.emplace_back(platform::spawn(*tmpl, {i * 2.0f, 1000.0f, 0}, glm::quat(1, 0, 0, 0)));
        t.frames(1);
        int seen[3] = {0, 0, 0};
        for (auto& e : props) {
            const int r = rollOf(*e);
            ASSERT_GE(r, 0);
            ASSERT_LE(r, 2);
            ++seen[r];
        }
        for (int r = 0; r < 3; ++r) {
            // A third each: 200, give or take four standard deviations.
            EXPECT_GT(seen[r], 150) << "roll " << r;
            // The standard deviation is the root of 600 * 1/3 * 2/3, about 11.5; four of them are
            // 46, rounded up to 50 on either side of 200.
            EXPECT_LT(seen[r], 250) << "roll " << r;
        }
        for (auto& e : props) platform::destroy(*e);
        // Lets the destruction go through before the next kind is spawned at the same places.
        t.frames(1);
    }
}

TEST(Props, BreakOnceWhateverTouchesThemAgain) {
    World w;
    // Not the player: nothing happens.
    w.bring("CardBox", "Walker");
    // Longer than the 0.19 s after which a broken CardBox would show its effects, so their absence
    // means that no break began.
    w.steps(20);
    EXPECT_TRUE(w.exists("CardBox"));
    EXPECT_EQ(w.entity("CardBox").get<Animator>()->currentState(0), "idle");
    EXPECT_TRUE(w.all("BreakFx1").empty());

    // The player's touch disables the collider: walking off and on again breaks nothing more.
    rollOf(w.entity("WoodBox")) = 0;
    // The first touch falls in the first of these steps. The two returns to the prop come at most
    // 8 steps later, before its effects are due at 0.25 s, so a second break would add to the
    // counts below.
    w.bring("WoodBox");
    w.steps(2);
    const glm::vec3 home = w.entity("Player1").position();
    w.entity("Player1").setPosition(home + glm::vec3(3, 0, 0));
    w.steps(2);
    w.entity("Player1").setPosition(home);
    w.steps(2);
    w.entity("Player1").setPosition(home + glm::vec3(3, 0, 0));
    w.steps(2);
    w.entity("Player1").setPosition(home);
    w.steps(20);
    EXPECT_EQ(w.all("BreakFx1").size(), 1u);
    EXPECT_EQ(w.all("DropA").size(), 1u);
    int blows = 0;
    for (const auto& p : audio::recorded()) blows += p.clip == "blowPowerUp";
    EXPECT_EQ(blows, 1);

    // A prop whose collider stayed on (touched again before it is gone): the break plays again
    // and the effects come again, the drop does not.
    World v;
    // InstantiateEffect is called directly, twice, to stand for two breaks. The first call drops
    // DropB and turns the roll into 1, so the second has nothing left to drop.
    Entity& ball = v.entity("BeachBall");
    auto& b = *ball.get<game::BeachBallController>();
    b.randomItemNumber = 2;
    b.InstantiateEffect();
    b.InstantiateEffect();
    EXPECT_EQ(v.all("BreakFx4").size(), 2u);
    EXPECT_EQ(v.all("DropB").size(), 1u);
}

// A player who never collects: only the newest few drops of each kind stay, the oldest beyond
// them fades out first (untouchable while it goes), and the scene stops growing.
namespace uncollected {

constexpr int kKept = game::DroppedPickup::kKeptPerKind;

struct Field : World {
    game::RandomItemSpawnScript* drop = nullptr;
    EntityRef dropper;
    Field() {
        dropper = EntityRef(spawn("DropBox", {0, 100, 0}));
        drop = dropper->get<game::RandomItemSpawnScript>();
        drop->destroyTime = 1e6f;  // a dropper that stays, spawning by hand
        drop->gun1.tmpl = t->content().findTemplate("FadingPickup");
        steps(1);
    }
    // Drops `n` of gun1's kind, one frame apart, at x = first, first + 1, ...
    void dropGuns(int n, int first = 0) {
        for (int i = 0; i < n; ++i) {
            dropper->setPosition({float(first + i), 100, 0});
            drop->gun1Up();
            frames(1);
        }
    }
    std::vector<Entity*> pickups(const std::string& name) {
        std::vector<Entity*> out;
        for (const auto& e : t.scene().entities())
            if (e->name() == name && !e->destroying()) out.push_back(e.get());
        return out;
    }
};

TEST(UncollectedDrops, TheOldestOfAKindFadesOutPastTheLimitAndOtherKindsStay) {
    Field f;
    for (int i = 0; i < 3; ++i) f.drop->puFireSpeed();
    const int extra = 4;
    f.dropGuns(kKept + extra);
    std::vector<Entity*> guns = f.pickups("FadingPickup");
    ASSERT_EQ(guns.size(), size_t(kKept + extra)) << "a fading pickup is still there";
    for (Entity* g : guns) {
        const bool oldest = g->position().x < extra;
        SCOPED_TRACE(g->position().x);
        auto* d = g->get<game::DroppedPickup>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->fading(), oldest);
        EXPECT_EQ(g->get<Collider>()->enabled(), !oldest) << "a going pickup cannot be taken";
        const float alpha = g->children()[0]->get<SpriteRenderer>()->color.a;
        if (oldest) {
            EXPECT_LT(alpha, 1.0f);
        } else {
            EXPECT_EQ(alpha, 1.0f);
        }
    }
    f.frames(int(game::DroppedPickup::kFadeSeconds * 60) + 2);
    guns = f.pickups("FadingPickup");
    ASSERT_EQ(guns.size(), size_t(kKept));
    for (Entity* g : guns) EXPECT_GE(g->position().x, float(extra)) << "the newest stay";
    EXPECT_EQ(f.pickups("DropPuFire").size(), 3u) << "another kind is not touched";
}

TEST(UncollectedDrops, CollectedDropsDoNotCount) {
    Field f;
    f.dropGuns(kKept);
    for (Entity* g : f.pickups("FadingPickup"))
        if (g->position().x < 3) platform::destroy(*g);  // taken by the player
    f.dropGuns(3, kKept);
    for (Entity* g : f.pickups("FadingPickup")) EXPECT_FALSE(g->get<game::DroppedPickup>()->fading());
    EXPECT_EQ(f.pickups("FadingPickup").size(), size_t(kKept));
}

// Hours of enemy deaths compressed: thousands of death effects, nothing collected; the scene
// holds no more than the kept drops of the eight kinds, the fading ones and the live effects.
TEST(UncollectedDrops, TheSceneStopsGrowingWhenNothingIsCollected) {
    World w;
    const size_t before = w.t.scene().entities().size();
    size_t most = 0;
    for (int i = 0; i < 3000; ++i) {
        w.spawn(i % 2 ? "DeadEff" : "DropBox", {float(i % 40) * 2.0f, 100, 0});
        w.t.frames(1);
        most = std::max(most, w.t.scene().entities().size());
    }
    const size_t liveDroppers = 62;  // one a frame, each living 1 s
    const size_t fading = 31;        // at most one drop a frame, each fading 0.5 s
    EXPECT_LE(most, before + 8 * kKept + fading + liveDroppers);
}

}  // namespace uncollected

}  // namespace
