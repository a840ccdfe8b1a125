// What the bullets of both sides do when they strike something, by the other side's tag.
#include <gtest/gtest.h>

#include <string>

#include "combat_support.h"

using namespace platform;
using combat::Fixture;

namespace {

struct Reaction {
    std::string tag;        // of the struck entity
    bool bouncingGun;       // the player holds the bouncing gun
    bool destroyed;
    bool effect;
};

// A bullet flies at 10 units per second into the box "Target" (its face at x = 2.5).
void strike(const char* bulletTemplate, const char* effectTag, const Reaction& r) {
    SCOPED_TRACE(std::string(bulletTemplate) + " into \"" + r.tag + "\"" + (r.bouncingGun ? " (bouncing gun)" : ""));
    Fixture f("Bullets");
    f.entity("Target").setTag(r.tag);
    f.frames(1, 0.02f);
    f.gun().IsSekenBullet = r.bouncingGun;
    EntityRef bullet = f.spawn(bulletTemplate, {0, 0}, {10, 0});
    f.until([&] { return !bullet || f.count(effectTag) > 0; }, 0.5f);
    f.frames(1, 0.02f);  // a destruction asked for in the contact takes effect at the end of a frame
    EXPECT_EQ(!bullet, r.destroyed);
    ASSERT_EQ(f.count(effectTag), r.effect ? 1u : 0u);
    if (r.effect) {
        // At the point of the strike, facing the bullet's way, for 0.3 s.
        Entity* fx = f.t.scene().findWithTag(effectTag);
        EXPECT_GT(fx->position().x, 2.0f);  // a bouncing bullet is already on its way back
        EXPECT_LT(fx->position().x, 2.45f);
        EXPECT_NEAR(fx->position().y, 0.0f, 1e-3f);
        f.frames(12, 0.02f);
        EXPECT_EQ(f.count(effectTag), 1u);
        f.frames(4, 0.02f);
        EXPECT_EQ(f.count(effectTag), 0u);
    }
}

TEST(PlayerBullet, ReactsByTheTagItStrikes) {
    const Reaction table[] = {
        {"Enemy", false, false, true},      // the enemy removes it
        {"EnemyCop", false, false, true},
        {"Wall", false, true, true},
        {"Player", false, false, false},
        {"Bullet1", false, true, true},
        {"enemyCopBullet", false, true, true},
        {"Untagged", false, false, false},
        {"sekenBullet", false, false, false},
        // While the bouncing gun is held no player bullet reacts at all.
        {"Wall", true, false, false},
        {"Enemy", true, false, false},
    };
    for (const Reaction& r : table) strike("Bullet", "HitFx", r);
    strike("SekenBullet", "HitFx", {"Wall", true, false, false});
    strike("SekenBullet", "HitFx", {"Wall", false, true, true});
}

TEST(EnemyBullet, ReactsByTheTagItStrikes) {
    const Reaction table[] = {
        {"Wall", false, true, true},
        {"Player", false, true, true},
        {"Bullet1", false, true, true},
        {"sekenBullet", false, false, false},
        {"Enemy", false, false, false},
        {"EnemyCop", false, false, false},
        {"enemyCopBullet", false, false, false},
    };
    for (const Reaction& r : table) strike("EnemyBullet", "EnemyHitFx", r);
}

TEST(Bullets, PlayerAndEnemyBulletsThatMeetBothEnd) {
    struct Case {
        const char* player;
        bool bothEnd;
    } cases[] = {{"Bullet", true}, {"SekenBullet", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player);
        Fixture f("Bullets");
        f.frames(1, 0.02f);
        // The bouncing bullet meets the enemy bullet while the bouncing gun is held.
        f.gun().IsSekenBullet = !c.bothEnd;
        EntityRef mine = f.spawn(c.player, {-1, 0}, {10, 0});
        EntityRef theirs = f.spawn("EnemyBullet", {1, 0}, {-10, 0});
        f.frames(15, 0.02f);
        EXPECT_EQ(!mine, c.bothEnd);
        EXPECT_EQ(!theirs, c.bothEnd);
        EXPECT_EQ(f.count("HitFx") + f.count("EnemyHitFx"), c.bothEnd ? 2u : 0u);
    }
}

}  // namespace
