// The auto-aim gun: range, target choice, bullet colour, clamps, fire timer and the shot itself.
#include <gtest/gtest.h>

#include <vector>

#include "combat_support.h"
#include "game/common/names.h"
#include "platform/render/render.h"

using namespace platform;
using combat::Fixture;

namespace {

constexpr float kDt = 1.0f / 16.0f;  // exact in binary: the fire timer's sums carry no rounding

// The tolerance applies to each axis on its own, and the label is what tells several calls in one
// test apart when one fails.
void expectNear(glm::vec3 a, glm::vec3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// A quaternion and its negation describe the same rotation, so the dot product is compared by
// magnitude; without the absolute value, equal rotations of opposite sign would fail. Both inputs
// must be unit length. The margin lets through a difference of about half a degree.
bool sameRotation(glm::quat a, glm::quat b) { return std::abs(glm::dot(a, b)) > 1.0f - 1e-5f; }

// GoogleTest builds a fresh fixture object for each test, so the gun fields, template colours and
// enemies that one test changes do not reach the next.
struct GunScene : ::testing::Test {
    Fixture f{"Gun"};
    void SetUp() override { f.frames(1, 1.0f / 60.0f); }  // starts
    // Wakes a named scene entity and moves it, rather than spawning a new one. It stays active
    // until the caller switches it off through the returned reference, so a loop over cases must
    // either deactivate it or place it again.
    Entity& place(const char* name, glm::vec3 at) {
        Entity& e = f.entity(name);
        e.setActive(true);
        e.setPosition(at);
        return e;
    }
};

TEST_F(GunScene, RangeIsASquaredDistanceBelowDistance) {
    struct Case {
        glm::vec3 at;
        bool inRange;
    } cases[] = {
        {{4.4f, 0, 0}, true},     // 19.36
        {{4.5f, 0, 0}, false},    // 20.25
        {{4, 2, 0}, false},       // exactly 20: out
        {{0, -4.4f, 0}, true},
        {{4.2f, 0, 1}, true},     // 17.64 + 1: the gun measures in 3D
        {{4.4f, 0, 1}, false},    // 19.36 + 1
    };
    // Time stands still: no physics step sets the enemy back on the plane (z = 0), while frame
    // hooks, and so the gun's search, still run.
    f.t->time().scale = 0.0f;
    for (const Case& c : cases) {
        Entity& e = place("E1", c.at);
        f.frames(1, 1.0f / 60.0f);
        Entity& gun = f.entity("Player1/gun1");
        EXPECT_EQ(f.gun().canShoot, c.inRange) << c.at.x << "," << c.at.y << "," << c.at.z;
        if (c.inRange) {
            const glm::vec3 r = gun.right();
            // Compares headings in the x-y plane only. For the target at (4.2, 0, 1) the expected
            // angle is therefore 0, although its z counted towards the range.
            EXPECT_NEAR(std::atan2(r.y, r.x), std::atan2(c.at.y, c.at.x), 1e-4f);
        } else {
            // With no target in range the gun must have gone back to the player's rotation, not
            // kept its last aim.
            EXPECT_TRUE(sameRotation(gun.rotation(), f.entity("Player1").rotation()));
        }
        // A frame without the enemy returns the gun to idle, so a hit in one case cannot pass for
        // a hit in the next.
        e.setActive(false);
        f.frames(1, 1.0f / 60.0f);
    }
}

// The first two cases put both enemies at squared distance 9 and swap their places, so only
// enumeration order can decide: the aim follows E1 each time. The last two set 16 against 4, with
// the nearer enemy once second and once first, so order must not beat distance.
TEST_F(GunScene, NearestWinsAndTheFirstEnumeratedKeepsATie) {
    struct Case {
        glm::vec3 first, second;  // E1 is enumerated before E2
        glm::vec3 aim;
    } cases[] = {
        {{3, 0, 0}, {0, 3, 0}, {1, 0, 0}},
        {{0, 3, 0}, {3, 0, 0}, {0, 1, 0}},
        {{4, 0, 0}, {0, -2, 0}, {0, -1, 0}},
        {{0, -2, 0}, {4, 0, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        place("E1", c.first);
        place("E2", c.second);
        f.frames(1, 1.0f / 60.0f);
        EXPECT_TRUE(f.gun().canShoot);
        expectNear(f.entity("Player1/gun1").right(), c.aim, "aim");
    }
}

TEST_F(GunScene, IdleGunTakesThePlayersRotation) {
    Entity& player = f.entity("Player1");
    Entity& gun = f.entity("Player1/gun1");
    Entity& e = place("E1", {0, 3, 0});
    // The gun is first turned upwards, so the idle check below proves that its rotation was
    // written again and not merely left alone.
    f.frames(1, kDt);
    expectNear(gun.right(), {0, 1, 0}, "aiming up");
    // Half a turn about y maps right from +x to -x, which is the direction expected of the idle
    // gun.
    player.rotateSelf({0, 180, 0});  // the player faces left
    e.setActive(false);
    f.frames(1, kDt);
    EXPECT_FALSE(f.gun().canShoot);
    EXPECT_TRUE(sameRotation(gun.rotation(), player.rotation()));
    expectNear(gun.right(), {-1, 0, 0}, "points the way the player faces");
}

TEST_F(GunScene, ExactlyOneFlagChoosesTheBulletColour) {
    game::FindNear& gun = f.gun();
    ASSERT_NE(gun.bulletRenderer, nullptr) << "the bullet template's own sprite renderer";
    // Pointer equality matters: the gun holds the template's own renderer, so a colour written
    // through it shows on bullets spawned later.
    EXPECT_EQ(gun.bulletRenderer, f.tmpl("Bullet").prototype<SpriteRenderer>());
    EXPECT_EQ(gun.bulletRenderer->color, Color(1, 1, 1, 1)) << "white at start";
    const Color seken = f.tmpl("SekenBullet").prototype<SpriteRenderer>()
                            ? f.tmpl("SekenBullet").prototype<SpriteRenderer>()->color
                            : Color(1, 1, 1, 1);

    // Powers of two let one integer hold any combination of flags, such as W | R = 3.
    enum Flag { W = 1, R = 2, Y = 4, B = 8, M = 16, C = 32 };
    const Color red(1, 0, 0, 1);
    struct Case {
        int flags;
        Color expected;  // the colour after one frame, starting from red
    } cases[] = {
        {W, Color(1, 1, 1, 1)},
        {R, red},
        {Y, Color(1, 235.0f / 255.0f, 4.0f / 255.0f, 1)},
        {B, Color(0, 0, 1, 1)},
        {M, Color(1, 0, 1, 1)},
        {C, Color(0, 1, 1, 1)},
        {0, red},
        {W | R, red},
        {R | C, red},
        {Y | B | M, red},
    };
    // Writes all six flags every time, so nothing is left set from the case before.
    auto set = [&](int flags) {
        gun.white = flags & W;
        gun.red = flags & R;
        gun.yellow = flags & Y;
        gun.blue = flags & B;
        gun.magenta = flags & M;
        gun.cyan = flags & C;
    };
    for (const Case& c : cases) {
        set(R);
        // A frame with only red set gives each case a known starting colour. Red after no flag or
        // several flags then means the colour was left as it was: Y | B | M stays red, while C
        // alone turns cyan.
        f.frames(1, kDt);
        set(c.flags);
        f.frames(1, kDt);
        EXPECT_EQ(gun.bulletRenderer->color, c.expected) << "flags " << c.flags;
        if (const SpriteRenderer* p = f.tmpl("SekenBullet").prototype<SpriteRenderer>()) {
            EXPECT_EQ(p->color, seken) << "never recoloured";
        }
    }

    // Every bullet spawned afterwards wears the template's colour; the bouncing one does not.
    set(B);
    place("E1", {3, 0, 0});
    f.frames(1, kDt);
    std::vector<Entity*> bullets = f.t.scene().findAllWithTag("Bullet1");
    ASSERT_EQ(bullets.size(), 1u);
    EXPECT_EQ(bullets[0]->get<SpriteRenderer>()->color, Color(0, 0, 1, 1));
    gun.IsSekenBullet = true;
    // The shot just fired restarted the timer; 10 s is far past the delay, so the next frame fires
    // the bouncing bullet.
    gun.fireElapsedTime = 10.0f;
    f.frames(1, kDt);
    bullets = f.t.scene().findAllWithTag("sekenBullet");
    ASSERT_EQ(bullets.size(), 1u);
    EXPECT_EQ(bullets[0]->get<SpriteRenderer>()->color, seken);
}

// Rows 0.1 and -0.05 show the order. The delay is 0.7 - 0.1 = 0.6 and 0.7 + 0.05 = 0.75, though
// the power-up ends the frame at 0 in both; clamping first would give 0.7 twice.
TEST_F(GunScene, ClampsActAfterTheEffectiveDelayIsTaken) {
    struct Case {
        float fireDelay, powerUp;
        float realFireDelay, fireDelayAfter, powerUpAfter;
    } cases[] = {
        {0.7f, 0.1f, 0.6f, 0.7f, 0.0f},   // 0.1 is cleared to 0, not kept
        {0.7f, 0.2f, 0.5f, 0.7f, 0.2f},
        {0.7f, 0.8f, 0.1f, 0.7f, 0.6f},   // -0.1 floored at 0.1
        {0.7f, -0.05f, 0.75f, 0.7f, 0.0f},
        {0.05f, 0.0f, 0.1f, 0.1f, 0.0f},
        {1.3f, 0.0f, 1.3f, 1.3f, 0.0f},
        {0.3f, 0.4f, 0.1f, 0.3f, 0.4f},
    };
    game::FindNear& gun = f.gun();
    for (const Case& c : cases) {
        // Both inputs are set again for each case because the gun writes the clamped values back
        // into these same fields.
        gun.fireDelay = c.fireDelay;
        gun.PowerUpFireSpeed = c.powerUp;
        f.frames(1, kDt);
        EXPECT_NEAR(gun.realFireDelay, c.realFireDelay, 1e-6f) << c.fireDelay << " - " << c.powerUp;
        EXPECT_NEAR(gun.fireDelay, c.fireDelayAfter, 1e-6f) << c.fireDelay;
        EXPECT_NEAR(gun.PowerUpFireSpeed, c.powerUpAfter, 1e-6f) << c.powerUp;
    }
    // A pickup that sets 4: the frame that first sees it still fires at 4, the next at 1.3.
    gun.fireDelay = 4.0f;
    gun.PowerUpFireSpeed = 0.0f;
    f.frames(1, kDt);
    EXPECT_FLOAT_EQ(gun.realFireDelay, 4.0f);
    EXPECT_FLOAT_EQ(gun.fireDelay, 1.3f);
    f.frames(1, kDt);
    EXPECT_FLOAT_EQ(gun.realFireDelay, 1.3f);
}

TEST_F(GunScene, FirstShotAtOnceThenAtTheCadence) {
    game::FindNear& gun = f.gun();
    EXPECT_FLOAT_EQ(gun.fireDelay, 0.7f);
    EXPECT_FLOAT_EQ(gun.bulletForce, 15.0f);
    EXPECT_FLOAT_EQ(gun.distance, 20.0f);
    // The starting frame has already run, so the timer is measured from its present value and not
    // from zero.
    const float before = gun.fireElapsedTime;
    f.frames(16, kDt);  // a second with nothing in range
    EXPECT_FALSE(gun.canShoot);
    EXPECT_FLOAT_EQ(gun.fireElapsedTime, before + 1.0f) << "the timer runs while idle";
    EXPECT_EQ(f.played("playerGunSound"), 0);

    place("E1", {3, 0, 0});
    std::vector<long> shots;
    for (int i = 0; i < 40; ++i) {
        const int heard = f.played("playerGunSound");
        f.frames(1, kDt);
        // Records the frames in which the sound count rose. The idle second leaves the timer past
        // 0.7, hence a shot in frame 0. The even spacing of 12 shows that the timer restarts from
        // zero: carrying over the spare 0.05 s would bring the third shot to frame 23.
        if (f.played("playerGunSound") > heard) shots.push_back(i);
    }
    // 0.7 s at 1/16 s a frame: 11 frames make 0.6875, 12 make 0.75.
    EXPECT_EQ(shots, (std::vector<long>{0, 12, 24, 36}));
}

TEST_F(GunScene, ShotLeavesTheMuzzleAlongTheAim) {
    game::FindNear& gun = f.gun();
    gun.fireElapsedTime = 10.0f;
    Entity& target = place("E1", {0, 3, 0});
    f.frames(1, kDt);
    std::vector<Entity*> bullets = f.t.scene().findAllWithTag("Bullet1");
    ASSERT_EQ(bullets.size(), 1u);
    ASSERT_EQ(f.count("MuzzleFx"), 1u);
    Entity& gunEntity = f.entity("Player1/gun1");
    Entity& bullet = *bullets[0];
    Entity& flash = *f.t.scene().findWithTag("MuzzleFx");
    // Read after the frame, when the gun has already turned upwards, so this is the muzzle's
    // position at the aimed rotation.
    const glm::vec3 muzzle = f.entity("Player1/gun1/firePoint").position();
    expectNear(bullet.position(), muzzle, "bullet at the muzzle");
    expectNear(flash.position(), muzzle, "flash at the muzzle");
    EXPECT_TRUE(sameRotation(bullet.rotation(), gunEntity.rotation()));
    EXPECT_TRUE(sameRotation(flash.rotation(), gunEntity.rotation()));
    EXPECT_EQ(f.played("playerGunSound"), 1);
    const Animator& anim = *f.entity("Player1/gun1").get<Animator>();
    EXPECT_EQ(anim.currentState(0), "FireGun");
    EXPECT_GE(anim.normalizedTime(0), 0.15f) << "played from 0.15";

    // These references test false once their entity is destroyed, which the plain references above
    // cannot do. They are taken while both entities still exist.
    EntityRef shot(bullet), muzzleFlash(flash);
    target.setActive(false);  // no more shots
    // Two frames make 0.125 s, enough to outlast the flash and to let the impulse show as
    // velocity.
    f.frames(2, kDt);
    // Impulse = right (0, 1) × 15 on a body of mass 1.5.
    const glm::vec2 v = shot->get<Body>()->velocity();
    EXPECT_NEAR(v.x, 0.0f, 1e-3f);
    EXPECT_NEAR(v.y, 10.0f, 1e-3f);
    EXPECT_FALSE(muzzleFlash) << "the flash lasts 0.1 s";
    f.frames(41, kDt);  // 2.6875 s after the shot
    EXPECT_TRUE(shot);
    f.frames(6, kDt);  // 3.0625 s
    EXPECT_FALSE(shot) << "a bullet lasts 3 s";
}

TEST_F(GunScene, BouncingGunFiresTheBouncingTemplate) {
    game::FindNear& gun = f.gun();
    gun.IsSekenBullet = true;
    // The template starts white, so finding it red afterwards proves that recolouring goes on
    // while the other template is being fired.
    gun.red = true;
    gun.fireElapsedTime = 10.0f;
    place("E1", {3, 0, 0});
    f.frames(1, kDt);
    EXPECT_EQ(f.count("sekenBullet"), 1u);
    EXPECT_EQ(f.count("Bullet1"), 0u);
    ASSERT_NE(gun.bulletRenderer, nullptr);
    EXPECT_EQ(gun.bulletRenderer->color, Color(1, 0, 0, 1)) << "the ordinary template is still recoloured";
}

}  // namespace
