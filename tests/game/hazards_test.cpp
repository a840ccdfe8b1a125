// Gunners, turrets, saws, ambushes, the door gate and the survival spawner, through the engine
// with real physics on the enemies fixture (tests/fixtures/game_enemies).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "game/enemies/EnemyTurretGun.h"
#include "game/enemies/OpenDoor.h"
#include "game/enemies/PoliceGun.h"
#include "game/enemies/Spawn.h"
#include "game/enemies/TurretChargeCue.h"
#include "game/enemies/TurretFire.h"
#include "game/enemies/TurretFireTopDown.h"
#include "game/enemies/cSawMove.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/content/content.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/base/random.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"
#include "support.h"

using namespace platform;

namespace {

// A turret's fire timer, whatever its kind.
float timer(Entity& turret) {
    // Finds the field by name through the class information, so one helper serves turrets of
    // different classes. The first behaviour that has the field supplies the value.
    for (Behaviour* b : turret.behaviours())
        if (const FieldInfo* f = b->classInfo()->field("fireElapsedTime")) return f->get(*b).get<float>();
    // Records a failure without ending the test; -1 merely gives the caller something to go on
    // with.
    ADD_FAILURE() << turret.name() << " has no fire timer";
    return -1.0f;
}

struct HazardWorld {
    testing_support::TestEngine t{testing_support::fixture("game_enemies")};

    explicit HazardWorld(std::string_view scene) {
        const bool loaded = t->loadSceneNow(scene);
        EXPECT_TRUE(loaded) << t->lastLoadError();
        audio::clearRecorded();
    }
    Entity& at(std::string_view path) {
        Entity* e = t.scene().findPathAny(path);
        EXPECT_NE(e, nullptr) << path;
        return *e;
    }
    void frames(int n, float dt = 0.02f) { t.frames(n, dt); }
    // Runs 0.02 s frames until `seconds` of game clock have passed since `from`.
    void runTo(double from, double seconds) {
        while (t->time().clock < from + seconds - 1e-6) t.frames(1, 0.02f);
    }
    double clock() { return t->time().clock; }
    size_t count(std::string_view tag) { return t.scene().countWithTag(tag); }
    int played(std::string_view clip) {
        int n = 0;
        for (const auto& p : audio::recorded()) n += p.clip == clip;
        return n;
    }
    void moveTo(std::string_view path, glm::vec2 p) { at(path).setPosition({p.x, p.y, 0.0f}); }
};

// ---------------------------------------------------------------- police gunner

TEST(PoliceGunner, FireCycleHaltsBlinksShootsOnceAndWalksOn) {
    struct Case {
        const char* name;
        glm::vec2 player;     // where the player stands
        bool chasing;         // the body has seen the player
        bool leaveAfterStart; // the player steps out once the cycle has begun
        bool fires;
    } cases[] = {
        {"inside and chasing", {3, 0}, true, false, true},
        {"leaves after the cycle starts", {3, 0}, true, true, true},
        {"inside but never seen", {3, 0}, false, false, false},
        {"seen but outside the area", {9, 0}, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HazardWorld w("Gunner");
        w.moveTo("Player1", c.player);
        w.frames(1);
        auto& gun = *w.at("Gunner/gun").get<game::PoliceGun>();
        auto& body = *w.at("Gunner").get<game::Enemy>();
        Entity& warning = w.at("Gunner/gun/warning");
        EXPECT_TRUE(body.doRandomWalk) << "the gun sets the body wandering at start";
        body.doRandomWalk = !c.chasing;
        const double start = w.clock();

        // Charging: 2 s of the player inside while the body chases.
        w.runTo(start, 1.9);
        EXPECT_EQ(body.speed, 0.0f);
        EXPECT_FALSE(warning.activeSelf());
        if (!c.fires) {
            w.runTo(start, 6.0);
            EXPECT_EQ(w.played("robotFire"), 0);
            EXPECT_EQ(w.count("enemyCopBullet"), 0u);
            EXPECT_FALSE(warning.activeSelf());
            EXPECT_EQ(gun.fireElapsedTime, 0.0f) << "the timer stands still";
            // The gun keeps pointing at the player all the same.
            const glm::vec3 toPlayer = glm::normalize(w.at("Player1").position() - w.at("Gunner/gun").position());
            EXPECT_GT(glm::dot(w.at("Gunner/gun").right(), toPlayer), 0.999f);
            continue;
        }
        body.speed = 0.7f;  // the cycle halts whatever speed it finds
        double cycle = 0.0;
        while (w.clock() < start + 2.2 && cycle == 0.0) {
            w.frames(1);
            if (body.speed == 0.0f) cycle = w.clock();
        }
        ASSERT_NE(cycle, 0.0) << "no cycle started";
        EXPECT_NEAR(cycle - start, 2.0, 0.021);
        EXPECT_EQ(gun.fireElapsedTime, 0.0f);
        // Far enough that the bullet flies its whole life in the open.
        if (c.leaveAfterStart) w.moveTo("Player1", {40, 0});

        struct Probe {
            double at;
            bool warning;
            size_t shots;
            float speed;
        } probes[] = {{0.1, true, 0, 0.0f},  {0.3, false, 0, 0.0f}, {0.5, true, 0, 0.0f},
                      {0.65, false, 0, 0.0f}, {0.75, false, 1, 0.0f}, {0.95, false, 1, 0.0f},
                      {1.05, false, 1, 1.5f}};
        for (const Probe& p : probes) {
            w.runTo(cycle, p.at);
            SCOPED_TRACE(testing::Message() << "at cycle + " << p.at);
            EXPECT_EQ(warning.activeSelf(), p.warning);
            EXPECT_EQ(size_t(w.played("robotFire")), p.shots);
            EXPECT_EQ(body.speed, p.speed);
        }
        // One bullet, flying at where the player stood when it was fired.
        std::vector<Entity*> bullets = w.t.scene().findAllWithTag("enemyCopBullet");
        ASSERT_EQ(bullets.size(), 1u);
        const glm::vec2 v = bullets[0]->get<Body>()->velocity();
        ASSERT_GT(glm::length(v), 0.0f);
        const glm::vec3 aim = w.at("Player1").position() - w.at("Gunner/gun").position();
        EXPECT_GT(glm::dot(glm::normalize(v), glm::normalize(glm::vec2(aim))), 0.99f);
        EXPECT_EQ(w.played("robotFire"), 1);
        if (c.leaveAfterStart) {
            // Fired at cycle + 0.7 s; destroyed 3 s later.
            w.runTo(cycle, 0.7 + 2.95);
            EXPECT_EQ(w.count("enemyCopBullet"), 1u);
            w.runTo(cycle, 0.7 + 3.05);
            EXPECT_EQ(w.count("enemyCopBullet"), 0u);
            EXPECT_EQ(w.played("robotFire"), 1) << "no cycle while the player is away";
        }
    }
}

TEST(PoliceGunner, TheChargeFreezesWhileWanderingOrAwayAndResumesFromThere) {
    HazardWorld w("Gunner");
    w.frames(1);
    auto& gun = *w.at("Gunner/gun").get<game::PoliceGun>();
    auto& body = *w.at("Gunner").get<game::Enemy>();
    body.doRandomWalk = false;
    w.runTo(w.clock(), 1.2);
    const float charged = gun.fireElapsedTime;
    EXPECT_NEAR(charged, 1.2f, 0.03f);

    body.doRandomWalk = true;  // as after touching a wall
    w.frames(30);
    EXPECT_EQ(gun.fireElapsedTime, charged) << "held, not reset";
    body.doRandomWalk = false;
    w.moveTo("Player1", {9, 0});  // seen again, but out of the area
    w.frames(30);
    EXPECT_EQ(gun.fireElapsedTime, charged);
    EXPECT_EQ(w.played("robotFire"), 0);

    w.moveTo("Player1", {3, 0});
    w.frames(1);  // the overlap begins in this frame's step
    const double back = w.clock();
    body.speed = 0.7f;
    while (body.speed != 0.0f && w.clock() < back + 2.0) w.frames(1);
    EXPECT_NEAR(w.clock() - back, 2.0 - charged, 0.045) << "the cycle comes when the rest has run";
}

// ---------------------------------------------------------------- turrets

TEST(Turrets, EachKindFiresOnlyWhileThePlayerIsInsideAtItsCadence) {
    struct Case {
        const char* turret;
        glm::vec2 inside;
        glm::vec2 direction;  // of the shot
        const char* animation;
        bool sound;
    } cases[] = {
        {"Aim", {0, 2}, {0, 1}, nullptr, false},
        {"Fixed", {30, -2}, {0, 1}, "turret1", true},
        {"TopDown", {60, -2}, {0, -1}, "turretTopDown", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turret);
        HazardWorld w("Turrets");
        w.frames(50);  // the player is far away: nothing fires
        EXPECT_EQ(w.count("enemyCopBullet"), 0u);

        w.moveTo("Player1", c.inside);
        w.frames(1);
        const double entered = w.clock();
        // One shot per 0.5 s of presence: the first when the first 0.5 s are full.
        w.runTo(entered, 0.4);
        EXPECT_EQ(w.count("enemyCopBullet"), 0u);
        w.runTo(entered, 0.56);
        ASSERT_EQ(w.count("enemyCopBullet"), 1u);
        if (c.animation) {
            EXPECT_EQ(w.at(c.turret).get<Animator>()->currentState(0), c.animation);
        }
        EXPECT_EQ(w.played("robotFire"), c.sound ? 1 : 0);
        Entity& bullet = *w.t.scene().findWithTag("enemyCopBullet");
        EXPECT_GT(glm::dot(glm::normalize(bullet.get<Body>()->velocity()), c.direction), 0.999f);
        w.runTo(entered, 1.04);
        EXPECT_EQ(w.count("enemyCopBullet"), 2u);

        // Out with most of the next charge done, back later: fired on once the rest has run.
        w.runTo(entered, 1.4);
        w.moveTo("Player1", {0, -30});
        w.frames(1);
        const float held = timer(w.at(c.turret));
        EXPECT_NEAR(held, 0.4f, 0.03f);
        w.frames(25);
        EXPECT_EQ(w.count("enemyCopBullet"), 2u) << "nothing while away";
        EXPECT_EQ(timer(w.at(c.turret)), held) << "the timer neither runs nor resets";
        w.moveTo("Player1", c.inside);
        const double back = w.clock();
        while (w.count("enemyCopBullet") == 2 && w.clock() < back + 1.0) w.frames(1);
        EXPECT_NEAR(w.clock() - back, 0.5 - held, 0.021);
        EXPECT_EQ(w.count("enemyCopBullet"), 3u);
    }
}

TEST(Turrets, FireAnimationStartsPartWayAndBulletsLiveTheirKindsLife) {
    struct Case {
        const char* turret;
        glm::vec2 inside;
        const char* animation;
        float from;  // normalised time the fire animation starts at
        double life;
    } cases[] = {
        {"Aim", {0, 2}, nullptr, 0.0f, 3.0},
        {"Fixed", {30, -2}, "turret1", 0.2f, 8.0},
        {"TopDown", {60, -2}, "turretTopDown", 0.15f, 8.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turret);
        HazardWorld w("Turrets");
        w.moveTo("Player1", c.inside);
        const double entered = w.clock();
        while (w.count("enemyCopBullet") == 0 && w.clock() < entered + 1.0) w.frames(1);
        ASSERT_EQ(w.count("enemyCopBullet"), 1u);
        const double shot = w.clock();
        if (c.animation) {
            Animator& anim = *w.at(c.turret).get<Animator>();
            EXPECT_EQ(anim.currentState(0), c.animation);
            // Played in this frame's hooks; at most this frame's 0.02 s of the 0.3 s state on top.
            EXPECT_GE(anim.normalizedTime(0), c.from - 1e-4f);
            EXPECT_LE(anim.normalizedTime(0), c.from + 0.02f / 0.3f + 1e-4f);
        }
        w.moveTo("Player1", {0, -30});  // no more shots: the one bullet runs out its life
        w.runTo(shot, c.life - 0.05);
        EXPECT_EQ(w.count("enemyCopBullet"), 1u);
        w.runTo(shot, c.life + 0.05);
        EXPECT_EQ(w.count("enemyCopBullet"), 0u);
    }
}

TEST(Turrets, ChargeIsHowFarIntoTheLastLeadBeforeTheShot) {
    struct Case {
        bool armed;
        float elapsed, delay, lead, charge;
    } cases[] = {
        {true, 0.0f, 0.5f, 0.3f, 0.0f},    // just fired
        {true, 0.2f, 0.5f, 0.3f, 0.0f},    // exactly the lead left: not yet
        {true, 0.35f, 0.5f, 0.3f, 0.5f},   // half-way through the lead
        {true, 0.5f, 0.5f, 0.3f, 1.0f},    // due
        {true, 0.7f, 0.5f, 0.3f, 1.0f},    // overdue (a delay lowered mid-charge)
        {false, 0.45f, 0.5f, 0.3f, 0.0f},  // the player away: the held timer shows nothing
        {true, 0.45f, 0.5f, 0.0f, 0.0f},   // no lead, no cue
        {true, 0.0f, 0.2f, 0.3f, 1.0f / 3.0f},  // a delay shorter than the lead starts part-way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.elapsed << " of " << c.delay << ", lead " << c.lead);
        EXPECT_NEAR(game::turretCharge(c.armed, c.elapsed, c.delay, c.lead), c.charge, 1e-5f);
    }
}

TEST(Turrets, ChargeGlowSwellsBeforeEachShotAndTheShotsComeWhenTheyWouldWithoutIt) {
    struct Case {
        const char* turret;
        glm::vec2 inside;
    } cases[] = {{"Aim", {0, 2}}, {"Fixed", {30, -2}}, {"TopDown", {60, -2}}};
    constexpr float kLead = 0.3f, kAlpha = 0.8f, kFull = 2.0f, dt = 0.02f;
    struct Frame {
        bool shot, inside;
        float charge, alpha, scale;
        bool shown;
    };
    // In for 1.3 s, away for 0.5 s, back for 1.2 s: the cue has to follow a held timer too.
    auto run = [&](const Case& c, bool cue) {
        HazardWorld w("Turrets");
        Entity& glow = w.at(std::string(c.turret) + "/charge");
        if (!cue) glow.setActive(false);
        std::vector<Frame> out;
        size_t shots = 0;
        for (int i = 0; i < 150; ++i) {
            const bool inside = i < 65 || i >= 90;
            w.moveTo("Player1", inside ? c.inside : glm::vec2(0, -30));
            w.frames(1, dt);
            const size_t now = w.count("enemyCopBullet");
            const SpriteRenderer& sprite = *glow.get<SpriteRenderer>();
            out.push_back({now > shots, inside, glow.get<game::TurretChargeCue>()->charge, sprite.color.a,
                           glow.localScale().x, sprite.enabled});
            shots = now;
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turret);
        const std::vector<Frame> on = run(c, true), off = run(c, false);
        int shots = 0;
        for (size_t i = 0; i < on.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "frame " << i);
            EXPECT_EQ(on[i].shot, off[i].shot) << "the glow must not move a shot";
            shots += on[i].shot;
            EXPECT_NEAR(on[i].alpha, kAlpha * on[i].charge, 1e-5f);
            EXPECT_EQ(on[i].shown, on[i].charge > 0.0f);
            if (on[i].shown) {
                EXPECT_NEAR(on[i].scale, kFull * (0.35f + 0.65f * on[i].charge), 1e-5f);
            }
            if (on[i].shot || !on[i].inside) {
                EXPECT_EQ(on[i].charge, 0.0f) << "fired or away: no glow";
            }
            // Frames to the next shot, while the player stays in.
            size_t next = i + 1;
            while (next < on.size() && !on[next].shot && on[next].inside) ++next;
            const bool coming = next < on.size() && on[next].shot && on[i].inside && !on[i].shot;
            const float left = float(next - i) * dt;
            if (!coming) continue;
            // Frames are 0.02 s apart, so the edge of the lead is allowed a frame either way.
            if (left < kLead - dt) {
                EXPECT_GT(on[i].charge, 0.0f) << left << " s before a shot";
            }
            if (left > kLead + dt) {
                EXPECT_EQ(on[i].charge, 0.0f) << left << " s before a shot";
            }
            if (i > 0 && on[i - 1].inside && !on[i - 1].shot && on[i - 1].charge > 0.0f) {
                EXPECT_GT(on[i].charge, on[i - 1].charge) << "it swells towards the shot";
            }
        }
        // 1.3 s in: 2 shots; then, back with 0.4 s charged, one at 0.1 s and two more in 1.2 s.
        EXPECT_EQ(shots, 5);
    }
}

TEST(Turrets, AimingTurretFollowsThePlayerOutsideItsArea) {
    HazardWorld w("Turrets");
    for (glm::vec2 p : {glm::vec2(10, 0), glm::vec2(-5, -5), glm::vec2(0, 12)}) {
        w.moveTo("Player1", p);
        w.frames(1);
        EXPECT_GT(glm::dot(glm::vec2(w.at("Aim").right()), glm::normalize(p)), 0.9999f);
    }
    EXPECT_EQ(w.count("enemyCopBullet"), 0u);
}

TEST(Turrets, ZeroDelayFiresEveryFrameInside) {
    HazardWorld w("Turrets");
    w.at("Fixed").get<game::TurretFire>()->realFireDelay = 0.0f;
    w.moveTo("Player1", {30, -2});
    w.frames(2);  // the first step notices the player
    const size_t before = w.count("enemyCopBullet");
    w.frames(5);
    EXPECT_EQ(w.count("enemyCopBullet"), before + 5);
}

// ---------------------------------------------------------------- saws and ambushes

TEST(Saw, ShuttlesBetweenItsMarkers) {
    HazardWorld w("Hazards");
    auto& saw = *w.at("Saw").get<game::cSawMove>();
    Entity& e = w.at("Saw");
    // 0.2 units a frame from x = 0: the left end in frame 10, which already steps back; the right
    // end in frame 29, which does not; the left end again in frame 49.
    struct Probe {
        int frame;  // of 0.05 s
        float x;
        bool onL;
    } probes[] = {{5, -1.0f, false}, {10, -1.8f, true}, {11, -1.6f, true}, {29, 2.0f, false},
                  {30, 1.8f, false}, {49, -1.8f, true}, {50, -1.6f, true}};
    int done = 0;
    for (const Probe& p : probes) {
        w.frames(p.frame - done, 0.05f);
        done = p.frame;
        SCOPED_TRACE(p.frame);
        EXPECT_NEAR(e.position().x, p.x, 1e-4f);
        EXPECT_EQ(e.position().y, 0.0f);
        EXPECT_EQ(saw.onL, p.onL);
        EXPECT_EQ(saw.onR, !p.onL);
    }
}

TEST(Saw, NoSpeedOrAMarkerOffThePlane) {
    {
        HazardWorld w("Hazards");
        w.at("Saw").get<game::cSawMove>()->speed = 0.0f;
        w.frames(100, 0.05f);
        EXPECT_EQ(w.at("Saw").position(), glm::vec3(0.0f));
    }
    {
        HazardWorld w("Hazards");
        auto& saw = *w.at("Saw").get<game::cSawMove>();
        saw.leftPoint = &w.at("High");
        w.frames(100, 0.05f);
        EXPECT_EQ(w.at("Saw").position(), glm::vec3(-2.0f, 0.0f, 0.0f)) << "reached in x and y, never recognised";
        EXPECT_TRUE(saw.onR);
    }
}

TEST(Ambush, SwitchesItsGroupOn1_9SecondsAfterTheEntryOnce) {
    HazardWorld w("Hazards");
    w.frames(5);
    EXPECT_EQ(w.count("Enemy"), 0u) << "a hidden group counts for nothing";
    w.moveTo("Player1", {0, 10});
    w.frames(1);  // the overlap begins in this frame's step
    const double entered = w.clock() - 0.02;
    w.frames(10);
    w.moveTo("Player1", {0, -30});  // out again well within 1.9 s
    w.runTo(entered, 1.86);
    EXPECT_FALSE(w.at("Group").activeSelf());
    w.runTo(entered, 1.94);
    EXPECT_TRUE(w.at("Group").activeSelf());
    EXPECT_EQ(w.count("Enemy"), 2u);

    // Back in: one more switch-on of an active group changes nothing.
    w.moveTo("Player1", {0, 10});
    w.frames(150);
    EXPECT_EQ(w.count("Enemy"), 2u);

    // Paused, the pending switch-on waits.
    w.at("Group").setActive(false);
    w.moveTo("Player1", {0, -30});
    w.frames(2);
    w.moveTo("Player1", {0, 10});
    w.frames(2);
    setTimeScale(0.0f);
    w.frames(200);
    EXPECT_FALSE(w.at("Group").activeSelf());
    setTimeScale(1.0f);
    w.frames(100);
    EXPECT_TRUE(w.at("Group").activeSelf());
}

// ---------------------------------------------------------------- door gate

TEST(DoorGate, CountsActiveEnemiesAndOpensWhenTheLastFalls) {
    HazardWorld w("Gate");
    EntityRef blocker = &w.at("Blocker");
    auto& door = *w.at("Door").get<game::OpenDoor>();
    Entity& barrier = w.at("Barrier");
    UIText& label = *w.at("Left").get<UIText>();
    w.frames(1);
    EXPECT_EQ(door.howmanyenemy, 3);
    EXPECT_EQ(door.howmanyrobot, 1);
    EXPECT_EQ(label.text(), "4") << "the hidden one is not counted";
    EXPECT_TRUE(barrier.activeSelf());
    w.frames(1);
    EXPECT_FALSE(blocker) << "removed as soon as an enemy is present";

    for (const char* name : {"A", "B", "C"}) destroy(w.at(name));
    w.frames(2);
    EXPECT_EQ(label.text(), "1");
    EXPECT_TRUE(barrier.activeSelf());
    destroy(w.at("Cop"));
    w.frames(1);  // freed at the end of this frame
    w.frames(1);
    EXPECT_EQ(label.text(), "0");
    EXPECT_FALSE(barrier.activeSelf());

    // Not latched: a group switched on later closes the way again.
    w.at("Hidden").setActive(true);
    w.frames(1);
    EXPECT_EQ(label.text(), "1");
    EXPECT_TRUE(barrier.activeSelf());
}

TEST(DoorGate, ALevelWithoutEnemiesOpensAtOnceAndKeepsTraps2) {
    HazardWorld w("GateEmpty");
    w.frames(3);
    EXPECT_FALSE(w.at("Barrier").activeSelf());
    EXPECT_EQ(w.at("Left").get<UIText>()->text(), "0");
    EXPECT_NE(w.t.scene().findPath("Blocker"), nullptr);
}

// ---------------------------------------------------------------- survival spawner

struct SurvivalRun {
    HazardWorld w{"Survival"};
    // Looks the spawner up on every call and keeps no pointer, which would dangle once a scene is
    // loaded again.
    game::Spawn& spawn() { return *w.at("Spawner").get<game::Spawn>(); }
    std::vector<Entity*> all(std::string_view tag) { return w.t.scene().findAllWithTag(tag); }
    // Runs until the frame whose clock first passes 2 s; nothing may spawn before it.
    void toTheFirstSpawningFrame() {
        // Steps of 0.1 s cover most of the wait and the loop below goes on in 0.02 s steps, so the
        // first spawning frame is met closely. A failed ASSERT leaves only this function, so
        // callers wrap it in ASSERT_NO_FATAL_FAILURE.
        while (w.clock() < 1.9) {
            w.frames(1, 0.1f);
            ASSERT_EQ(w.count("Enemy") + w.count("EnemyCop"), 0u) << "at " << w.clock();
        }
        for (;;) {
            w.frames(1, 0.02f);
            // The hooks of this frame have already run with a clock above 2, so on return the
            // first newcomers are in the scene.
            if (w.clock() > 2.0) return;
            ASSERT_EQ(w.count("Enemy") + w.count("EnemyCop"), 0u) << "at " << w.clock();
        }
    }
};

// The edges belong to the area, and z must be exactly 0. The two areas do not overlap in x, so a
// position counts for one of them at most.
bool inArea1(glm::vec3 p) { return p.x >= -10 && p.x <= -5 && p.y >= 0 && p.y <= 5 && p.z == 0; }
bool inArea2(glm::vec3 p) { return p.x >= 5 && p.x <= 10 && p.y >= 0 && p.y <= 5 && p.z == 0; }

TEST(Survival, FillsOnePerFrameAfterTwoSecondsUpToFiveWalkersAndFourGunners) {
    SurvivalRun r;
    ASSERT_NO_FATAL_FAILURE(r.toTheFirstSpawningFrame());
    // The helper has already run spawning frame 1, so the counts are checked before the next frame
    // is run. Walkers go 1 to 5 and stay; gunners go 1 to 4, because a count of 3 still admits one
    // more.
    for (size_t frame = 1; frame <= 8; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(r.w.count("Enemy"), std::min<size_t>(frame, 5));
        EXPECT_EQ(r.w.count("EnemyCop"), std::min<size_t>(frame, 4)) << "spawning goes on while 3 or fewer";
        r.w.frames(1);
    }
    for (Entity* cop : r.all("EnemyCop")) EXPECT_TRUE(inArea1(cop->position())) << "gunners come in area 1";
    for (Entity* walker : r.all("Enemy"))
        EXPECT_TRUE(inArea1(walker->position()) || inArea2(walker->position()));
    // The value is unchanged after many spawns: it is a threshold the clock passes once, not the
    // time of the next spawn.
    EXPECT_EQ(r.spawn().nextSpawn, 2.0f);

    // The clock is the application's, not the level's: a survival level entered later spawns
    // from its first frame, and its own cap starts again at 5.
    r.w.runTo(0.0, 20.0);
    // By 20 s the first level's cap had already risen to 8. The reloaded one must stop at 5 again,
    // though the clock runs on.
    ASSERT_TRUE(r.w.t->loadSceneNow("Survival")) << r.w.t->lastLoadError();
    // Here a frame is run before each check, as loading by itself spawns nobody.
    for (size_t frame = 1; frame <= 6; ++frame) {
        r.w.frames(1);
        SCOPED_TRACE(testing::Message() << "reloaded, frame " << frame);
        EXPECT_EQ(r.w.count("Enemy"), std::min<size_t>(frame, 5));
        EXPECT_EQ(r.w.count("EnemyCop"), std::min<size_t>(frame, 4));
    }
}

// Replays the spawner's draws from a copy of the engine's random source (nothing else in the
// fixture rolls): every roll in its order, and nothing drawn by a block that is full.
TEST(Survival, EachBlockDrawsItsRollsInOrderAndPlacesTheNewcomerByThem) {
    SurvivalRun r;
    // Each flag records that one kind of frame occurred, so the test cannot pass without having
    // met the wait, a full walker block and a full gunner block.
    bool sawEarly = false, sawWalkerSkip = false, sawGunnerSkip = false;
    // Forty frames of 0.1 s reach 4 s: two of waiting, then enough to fill both blocks. The cap's
    // first rise comes only at 15 s, so the limit of 5 below holds throughout.
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE(testing::Message() << "clock " << r.w.clock());
        // A copy by value, taken before the frame, so drawing from it repeats the spawner's
        // numbers without disturbing the engine's source.
        Random replay = platform::random();
        std::vector<EntityRef> before;
        for (Entity* e : r.all("Enemy")) before.push_back(e);
        for (Entity* e : r.all("EnemyCop")) before.push_back(e);
        // Counted before the frame, because the spawner decides by the enemies present when its
        // hook runs and not by those it adds.
        const size_t walkers = r.w.count("Enemy"), gunners = r.w.count("EnemyCop");
        // Frame hooks see the clock this frame has moved on to.
        const bool spawning = r.w.clock() + double(0.1f) > 2.0;
        sawEarly |= !spawning;
        r.w.frames(1, 0.1f);
        game::Spawn& s = r.spawn();
        std::vector<glm::vec3> expected;
        if (walkers < 5) {
            // The upper bound of a whole-number roll is excluded: (1, 3) gives 1 or 2, (0, 14)
            // gives 0 to 13, and (2, 3) can only give 2 but still uses up a roll. Both points are
            // drawn whichever area wins.
            const int area = replay.range(1, 3);
            const int next = replay.range(2, 3);
            const int which = replay.range(0, 14);
            // Drawn in separate declarators, which run from left to right. As arguments of one
            // constructor call the order would be unspecified and the replay could swap x and y.
            const float x = replay.range(-10.0f, -5.0f), y = replay.range(0.0f, 5.0f);
            const float x2 = replay.range(5.0f, 10.0f), y2 = replay.range(0.0f, 5.0f);
            EXPECT_EQ(s.randomPos, area);
            EXPECT_EQ(next, 2);
            EXPECT_EQ(s.randomEnemy, which);
            EXPECT_EQ(s.pos2X, x2);
            EXPECT_EQ(s.pos2Y, y2);
            EXPECT_EQ(s.pos2, glm::vec2(x2, y2));
            // The rolls are drawn during the first two seconds as well; only the placing waits for
            // the clock.
            if (spawning) expected.push_back(area == 1 ? glm::vec3(x, y, 0) : glm::vec3(x2, y2, 0));
        } else {
            sawWalkerSkip = true;
        }
        // Gunners have no area roll to choose by: their point comes from the first area alone.
        if (gunners <= 3) {
            replay.range(2, 3);
            const int which = replay.range(0, 3);
            const float x = replay.range(-10.0f, -5.0f), y = replay.range(0.0f, 5.0f);
            EXPECT_EQ(s.randomFireEnemy, which);
            EXPECT_EQ(s.posX, x);
            EXPECT_EQ(s.posY, y);
            EXPECT_EQ(s.pos, glm::vec2(x, y));
            if (spawning) expected.push_back(glm::vec3(x, y, 0));
        } else {
            sawGunnerSkip = true;
        }
        EXPECT_EQ(s.nextSpawn, 2.0f);
        // Equal next values mean that both sources stand at the same place in the sequence. The
        // check takes one number from the engine's source too, which does no harm because the next
        // turn copies it afresh.
        EXPECT_EQ(replay.next(), platform::random().next()) << "the spawner drew more or fewer rolls";
        std::vector<glm::vec3> arrived;
        // Walkers are collected before gunners, the order in which the expected positions were
        // added, since the lists are compared element by element.
        for (const char* tag : {"Enemy", "EnemyCop"})
            for (Entity* e : r.all(tag))
                if (std::find(before.begin(), before.end(), EntityRef(e)) == before.end())
                    arrived.push_back(e->position());
        EXPECT_EQ(arrived, expected);
    }
    EXPECT_TRUE(sawEarly && sawWalkerSkip && sawGunnerSkip);
}

TEST(Survival, AFallenEnemyIsReplacedInTheNextFrameInEitherArea) {
    SurvivalRun r;
    ASSERT_NO_FATAL_FAILURE(r.toTheFirstSpawningFrame());
    // Ten frames fill both blocks, so each kill below opens exactly one walker's place.
    r.w.frames(10);
    int area1 = 0, area2 = 0;
    for (int kill = 0; kill < 40; ++kill) {
        // References to the five present walkers, so the replacement can be told apart as the one
        // not among them.
        std::vector<EntityRef> before;
        for (Entity* e : r.all("Enemy")) before.push_back(e);
        ASSERT_EQ(before.size(), 5u);
        destroy(*before[0]);  // killed in this frame: still counted by its frame hooks
        r.w.frames(1);
        ASSERT_EQ(r.w.count("Enemy"), 4u);
        r.w.frames(1);
        ASSERT_EQ(r.w.count("Enemy"), 5u);
        for (Entity* e : r.all("Enemy")) {
            if (std::find(before.begin(), before.end(), EntityRef(e)) != before.end()) continue;
            area1 += inArea1(e->position());
            area2 += inArea2(e->position());
        }
    }
    // Each of the 40 replacements has to lie in one of the two areas. About 20 are expected in
    // each, so more than 8 is a loose bound that leaves room for chance.
    EXPECT_EQ(area1 + area2, 40);
    EXPECT_GT(area1, 8);
    EXPECT_GT(area2, 8);
    destroy(*r.all("EnemyCop")[0]);
    // One frame to free the fallen gunner and one to replace it.
    r.w.frames(2);
    EXPECT_EQ(r.w.count("EnemyCop"), 4u);
}

TEST(Survival, TheCapRisesInWavesFromTheSpawnersStart) {
    SurvivalRun r;
    r.w.frames(1, 0.1f);  // the spawner starts in this frame, after the clock has moved on
    // The waves are counted from the spawner's own start and not from clock zero, so the probes
    // are offset by this moment.
    const double start = r.w.clock();
    struct Probe {
        // Seconds after the spawner's start. The cap goes from 5 to 8 at 15 s and then grows by 2
        // every 10 s until it is 20 at 75 s; the probe at 120 s shows that it stops there.
        double at;
        int cap;
    } probes[] = {{14.95, 5}, {15.05, 8}, {24.95, 8}, {25.05, 10}, {35.05, 12}, {45.05, 14},
                  {55.05, 16}, {65.05, 18}, {74.95, 18}, {75.05, 20}, {120.0, 20}};
    bool checkedArrivals = false;
    for (const Probe& p : probes) {
        while (r.w.clock() < start + p.at - 1e-6) {
            // Read before the frame, so the frame that raises the cap can be caught by comparing
            // it with the value after.
            const int cap = r.spawn().howManyEnemy;
            r.w.frames(1, 0.05f);
            if (!checkedArrivals && cap == 5 && r.spawn().howManyEnemy == 8) {
                // Raised after this frame's hooks: three more walkers over the next three frames.
                checkedArrivals = true;
                EXPECT_EQ(r.w.count("Enemy"), 5u);
                // The fourth value repeats 8 to show that arrivals stop at the new cap. These
                // extra frames carry the clock to about 15.2 s, still well before the next rise at
                // 25 s.
                for (size_t expected : {6u, 7u, 8u, 8u}) {
                    r.w.frames(1, 0.05f);
                    EXPECT_EQ(r.w.count("Enemy"), expected);
                }
            }
        }
        EXPECT_EQ(r.spawn().howManyEnemy, p.cap) << "at " << p.at;
    }
    EXPECT_TRUE(checkedArrivals);
    EXPECT_EQ(r.w.count("Enemy"), 20u);
    // Only the walkers' cap grows; the gunners' limit is the same after two minutes.
    EXPECT_EQ(r.w.count("EnemyCop"), 4u);
}

// ---------------------------------------------------------------- content check

TEST(ContentRules, ShortSpawnListsWrongTagsAndMissingPartsAreContentErrors) {
    HazardWorld w("Survival");
    std::vector<ContentError> errors;
    Scene scratch("BadSpawn", -1);
    EXPECT_FALSE(w.t->content().buildScene("BadSpawn", scratch, errors));
    std::vector<std::string> found;
    for (const ContentError& e : errors) found.push_back(e.entity + " [" + e.field + "] " + e.message);
    const std::vector<std::string> expected = {
        "Spawner [Spawn.enemy] holds 13 templates; indices 0 to 13 are drawn, so it needs at least 14",
        "Spawner [Spawn.enemy[12]] template \"DummyCop\" is tagged \"EnemyCop\", not \"Enemy\": the count would never reach the cap",
        "Spawner [Spawn.enemyCop[1]] template \"Dummy\" is tagged \"Enemy\", not \"EnemyCop\": the count would never reach the cap",
        "Group/Nested/gun [PoliceGun.my_enemyChild] the root of the gun's hierarchy (\"Group\") has no Enemy; a gunner must be a root entity",
        "Turret [EnemyTurretGun.findPlayer] not set: the turret has nothing to aim at",
        "Turret [EnemyTurretGun.enemyCopFirePoint] not set: the turret has no muzzle to fire from",
        "Fixed [TurretFire.bulletPolice] not set: the turret has no bullet to fire",
        "Fixed [TurretFire.myTCFScript] not set: no sensor tells the turret when to fire",
        "Saw [cSawMove.rightPoint] not set: the saw has no end to travel to",
        "Trap [SpawnTrapEnemies.spawnTrap] not set: the ambush has no hidden group to switch on",
        "Door [OpenDoor.traps] not set: there is no barrier to hold",
    };
    for (const std::string& e : expected)
        EXPECT_NE(std::find(found.begin(), found.end(), e), found.end()) << "missing: " << e << "\nin " << testing::PrintToString(found);
    EXPECT_EQ(found.size(), expected.size()) << testing::PrintToString(found);
    for (const ContentError& e : errors)
        EXPECT_EQ(e.file, e.field.starts_with("PoliceGun") ? "templates/Gunner.json" : "scenes/BadSpawn.json");

    // The fixture's own scenes pass; so does every template on its own, references to a scene
    // left for the scenes to tell.
    for (const char* name : {"Survival", "Gunner", "Turrets", "Hazards", "Gate"}) {
        errors.clear();
        Scene good(name, -1);
        EXPECT_TRUE(w.t->content().buildScene(name, good, errors)) << name << ": " << errors.size();
    }
    const std::vector<ContentError> all = w.t->content().validate();
    EXPECT_TRUE(all.empty()) << all.front().text();
}

}  // namespace
