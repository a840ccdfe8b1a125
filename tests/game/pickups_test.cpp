// The player's pickups: gems, the gun-part box, portals, power-ups, props, the tutorial gun and
// the six special guns, with real overlaps on the headless engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game/audio/SoundControlScript.h"
#include "game/loot/ItemInfoControl.h"
#include "platform/ads/ads.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "platform/core/registry.h"
#include "platform/render/render.h"
#include "platform/store/settings.h"
#include "platform/ui/ui.h"
#include "player_support.h"

using namespace platform;
using player_fixture::Level;

namespace {

// Loads the Pickups scene and runs one frame, so the objects have started before a test acts.
// Clips played up to then are dropped, which lets the first call of sounds() report just what the
// test caused. Tests usually move a parked pickup onto the player, advance by physics steps or by
// frames, and then read the player, the gun and the scene.
struct Pickups : Level {
    Pickups() : Level("Pickups") {
        frames(1);
        audio::clearRecorded();
    }
    // Puts a parked entity onto the player; the overlap begins at the next physics step.
    void bring(const std::string& name) { entity(name).setPosition(entity("Player1").position()); }
    bool exists(const std::string& name) { return t.scene().findPathAny(name) != nullptr; }
    // Entities already marked for destruction are left out, so an object on its way out is not
    // counted as a second copy.
    int count(const std::string& name) {
        int n = 0;
        for (const auto& e : t.scene().entities())
            if (e->name() == name && !e->destroying()) ++n;
        return n;
    }
    // Reading also empties the record: each call returns the clips since the one before, and a
    // second call straight after gives an empty list.
    std::vector<std::string> sounds() {
        std::vector<std::string> out;
        for (const auto& p : audio::recorded()) out.emplace_back(p.clip);
        audio::clearRecorded();
        return out;
    }
    // The fixture's gun-part offer stays disabled: it would roll, and clear the request, in the
    // frame that raised it.
    game::ItemInfoControl& offer() { return *entity("ItemInfo").get<game::ItemInfoControl>(); }
    // Frames of exactly one physics step each.
    void steps(int n) { t.frames(n, Time::kPhysicsStep); }
};

// Each row drops one pickup on the player and checks its sound, its effect, the change it makes
// and when it leaves the scene. The last two rows are objects the player must ignore: no sound, no
// effect and no removal.
TEST(Pickups, OverlapBeginsByTag) {
    struct Row {
        const char* name;
        std::vector<std::string> sounds;
        const char* spawned;   // effect template spawned where the pickup was
        float removedAfter;    // < 0: stays; 0: with this frame; else scaled seconds
        // Runs right after the step that begins the overlap, before the removal is checked. A null
        // check means the row has nothing more to test.
        std::function<void(Pickups&)> check;
    };
    const Row table[] = {
        {"Gem", {"pickUpGem"}, "GemFx", 0, [](Pickups& f) {
             EXPECT_EQ(f.player().gemCount, 1);
             // The count changes with the overlap, but the HUD text and the counter's animation
             // are read only after one more frame.
             f.frames(1);
             EXPECT_EQ(f.entity("HUD/Gems").get<UIText>()->text(), "1") << "the HUD counter follows";
             EXPECT_EQ(f.player().objGemAnimator->currentState(0), "GemCountAnim");
             // Started 0.15 of the way in, then at most two frames' worth of its 0.3 s.
             EXPECT_GE(f.player().objGemAnimator->normalizedTime(0), 0.149f);
             EXPECT_LE(f.player().objGemAnimator->normalizedTime(0), 0.3f);
         }},
        {"Box", {"randomBoxOpen"}, nullptr, 0, [](Pickups& f) {
             EXPECT_TRUE(f.offer().isActive);
             EXPECT_TRUE(f.entity("HUD/OfferPanel").activeSelf());
             EXPECT_FALSE(f.entity("StatsButton").activeSelf());
             EXPECT_EQ(f.player().stopTimePending(), 1);
         }},
        {"PuMove", {"powerUp"}, "PuMoveFx", 0, [](Pickups& f) {
             EXPECT_EQ(f.player().AddpuMoveSpeed, 2);
             EXPECT_TRUE(f.entity("Player1/SpeedFx").activeSelf());
         }},
        {"PuFire", {"powerUp"}, "PuFireFx", 0, [](Pickups& f) {
             EXPECT_FLOAT_EQ(f.gun().PowerUpFireSpeed, 0.2f);
             EXPECT_TRUE(f.entity("Player1/FireFx").activeSelf());
         }},
        {"PuDamage", {"powerUp"}, nullptr, 0, [](Pickups& f) { EXPECT_EQ(f.player().weaponDamage, 3); }},
        {"Bush", {"blowPowerUp"}, "LeafFx", 0, nullptr},
        {"CardBox", {"blowPowerUp"}, nullptr, 0.25f, nullptr},
        {"WoodBox", {"blowPowerUp"}, nullptr, 0.3f, nullptr},
        {"BeachBall", {"blowPowerUp"}, nullptr, 0.25f, nullptr},
        {"TutGun", {}, "RainbowFx", 0, [](Pickups& f) { EXPECT_TRUE(f.entity("Looks/tutorialGun").activeSelf()); }},
        {"Stranger", {}, nullptr, -1, nullptr},
        {"WallPiece", {}, nullptr, -1, nullptr},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.name);
        // A fresh scene for each row keeps one pickup's bonus out of the next row's numbers, such
        // as the weapon damage of exactly 3.
        Pickups f;
        f.frames(10);  // past the tutorial gun's hiding
        EXPECT_FALSE(f.entity("Looks/tutorialGun").activeSelf());
        const int hearts = f.player().playerCan;
        Collider* collider = f.entity(r.name).get<Collider>();
        // Off the player's centre and turned, so an effect spawned at the player, or unturned,
        // is told from one spawned where the pickup is.
        Entity& pickup = f.entity(r.name);
        const glm::vec3 at = f.entity("Player1").position() + glm::vec3(0.3f, -0.2f, 0.0f);
        pickup.setPosition(at);
        pickup.setEulerAngles({0.0f, 0.0f, 30.0f});
        // A single physics step begins the overlap. Running more here would use up part of the
        // delay that is measured below.
        f.steps(1);
        EXPECT_EQ(f.sounds(), r.sounds);
        if (r.spawned) {
            EXPECT_EQ(f.count(r.spawned), 1);
            EXPECT_TRUE(samePosition(f.entity(r.spawned).position(), at));
            EXPECT_NEAR(f.entity(r.spawned).eulerAngles().z, 30.0f, 1e-3f);
        }
        if (r.check) r.check(f);
        // Bush is named separately because it goes at once, like a gem, so its removal time alone
        // does not mark it as a prop.
        const bool prop = r.removedAfter > 0 || std::string_view(r.name) == "Bush";
        if (prop) {
            EXPECT_FALSE(collider->enabled()) << "a prop breaks once";
        }
        if (r.removedAfter == 0) {
            EXPECT_FALSE(f.exists(r.name));
        } else if (r.removedAfter > 0) {
            // Rounds the delay to whole steps of 0.02 s. For 0.25 s that is 12.5 + 0.5, so 13: the
            // prop must still exist after 11 steps and be gone after 14. For 0.3 s it is 15,
            // checked at 13 and 16.
            const int frames = int(r.removedAfter / Time::kPhysicsStep + 0.5f);
            f.steps(frames - 2);
            EXPECT_TRUE(f.exists(r.name));
            f.steps(3);  // the last step's clock may fall a hair short of the due time
            EXPECT_FALSE(f.exists(r.name));
        } else {
            f.steps(5);
            EXPECT_TRUE(f.exists(r.name));
        }
        EXPECT_EQ(f.player().playerCan, hearts) << "no pickup hurts";
    }
}

// Watches 40 frames for one with the time scale at 0 and requires the very next frame to bring it
// back to 1. It relies on the disabled offer, which would otherwise clear the request before a
// stop could be seen.
TEST(Pickups, GunPartBoxStopsTimeForAFrameAtMost) {
    Pickups f;
    f.bring("Box");
    bool stopped = false;
    for (int i = 0; i < 40; ++i) {
        f.frames(1);
        if (timeScale() == 0.0f) {
            stopped = true;
            f.frames(1);
            EXPECT_EQ(timeScale(), 1.0f) << "the living player runs time again at once";
        }
    }
    // Without this check the test would also pass if time had not stopped at all, since the
    // expectation in the loop would not run.
    EXPECT_TRUE(stopped);
}

TEST(Portals, LevelPortalWithAndWithoutTheInterstitialAndTheMarketPortal) {
    struct Row {
        const char* portal;
        bool reklamOynat;
        // With -1 the row leaves the ad service unscripted and expects neither an interstitial nor
        // the line saying that one is not ready.
        int ready;  // -1 no ad asked for, 0 not ready, 1 ready
        int sceneANumber;
        const char* scene;   // where the player ends
        const char* notice;  // the menu's notice, when the build has no such scene
    };
    const Row table[] = {
        {"Exit", true, 1, 2, "Hurt", nullptr},
        {"Exit", true, 0, 2, "Hurt", nullptr},
        {"Exit", false, -1, 3, "Silent", nullptr},
        {"Exit", false, -1, 9, "Pickups", "no scene at build index 9"},
        {"Market", true, -1, 2, "NewMarket", nullptr},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(std::string(r.portal) + " to " + r.scene);
        Pickups f;
        std::vector<std::string> infos;
        // Collects the info lines, because a missing ad shows up only as a log line while the
        // portal still changes the scene.
        log::setSink([&](log::Level level, std::string_view line) {
            if (level == log::Level::Info) infos.emplace_back(line);
        });
        f.player().reklamOynat = r.reklamOynat;
        f.player().sceneANumber = r.sceneANumber;
        if (r.ready >= 0) ads::setScriptedReady(r.ready == 1);
        f.bring(r.portal);
        f.steps(1);
        // The ad is read straight after the step that begins the overlap, before the two frames
        // that let the scene load take effect.
        const bool shown = ads::fullscreen().active;
        const bool interstitial = ads::fullscreen().kind == ads::FullscreenKind::Interstitial;
        f.frames(2);
        // The sink holds a reference to infos, which is destroyed before f at the end of the pass.
        // It has to be removed first, or a line logged while the engine shuts down would write to
        // a dead vector.
        log::setSink(nullptr);
        EXPECT_EQ(activeSceneName(), r.scene);
        EXPECT_EQ(shown, r.ready == 1) << "the interstitial plays over the scene change";
        EXPECT_EQ(interstitial, r.ready == 1);
        const bool notReadyLine =
            std::find(infos.begin(), infos.end(), "Interstitial ad not ready at the moment! Please try again later!") !=
            infos.end();
        EXPECT_EQ(notReadyLine, r.ready == 0);
        // Build index 9 has no scene, so the player stays in Pickups and the device gets exactly
        // one notice. The other rows must leave none.
        if (r.notice) {
            ASSERT_EQ(f.t.device->notices.size(), 1u);
            EXPECT_EQ(f.t.device->notices[0], r.notice);
        } else {
            EXPECT_TRUE(f.t.device->notices.empty());
        }
        // Drops the scripted answer so that a following row with -1 really starts without one.
        ads::clearScriptedReady();
    }
}

// The state a special gun must leave on the player and his gun once the frame that takes it is
// over. Values that the frame itself corrects are listed as corrected, not as the pickup sets
// them.
struct GunRow {
    const char* pickup;
    const char* look;
    bool white, red, yellow, blue, cyan, seken;
    int damageAfterFrame;  // the frame hook raises anything below 2
    float fireDelayAfterFrame;  // the gun keeps its delay within 0.1 .. 1.3
    float bulletForce, distance, realSpeed;
};
// Other tests pick rows by position: 1 is Blue and 4 is Sniper. Add new guns at the end or change
// those indexes too. Sniper and Seken both set white, and only the seken flag tells them apart.
const GunRow kGuns[] = {
    {"Yellow", "yellowGun", false, false, true, false, false, false, 2, 0.4f, 15, 20, 8},
    {"Blue", "blueGun", false, false, false, true, false, false, 4, 0.7f, 20, 20, 11},
    {"Red", "redGun", false, true, false, false, false, false, 2, 0.3f, 2, 80, 12},
    {"Cyan", "cyanGun", false, false, false, false, true, false, 3, 0.2f, 30, 12, 8},
    {"Sniper", "sniperGun", true, false, false, false, false, false, 10, 1.3f, 25, 65, 7.5f},
    {"Seken", "sekenGun", true, false, false, false, false, true, 4, 0.8f, 15, 55, 9},
};

// Checks the complete state, including what must be off, so anything left over from an earlier gun
// shows up. No row uses magenta, so it has to be false for each gun.
void expectGun(Pickups& f, const GunRow& g) {
    game::FindNear& gun = f.gun();
    EXPECT_EQ(gun.white, g.white);
    EXPECT_EQ(gun.red, g.red);
    EXPECT_EQ(gun.yellow, g.yellow);
    EXPECT_EQ(gun.blue, g.blue);
    EXPECT_FALSE(gun.magenta);
    EXPECT_EQ(gun.cyan, g.cyan);
    EXPECT_EQ(gun.IsSekenBullet, g.seken);
    EXPECT_EQ(f.player().weaponDamage, g.damageAfterFrame);
    EXPECT_FLOAT_EQ(gun.fireDelay, g.fireDelayAfterFrame);
    EXPECT_FLOAT_EQ(gun.bulletForce, g.bulletForce);
    EXPECT_FLOAT_EQ(gun.distance, g.distance);
    EXPECT_FLOAT_EQ(f.player().realSpeed, g.realSpeed);
    // Exactly the look named in the row may be active; the other five must be hidden.
    for (const char* look : {"yellowGun", "blueGun", "redGun", "cyanGun", "sniperGun", "sekenGun"})
        EXPECT_EQ(f.entity(std::string("Looks/") + look).activeSelf(), std::string_view(look) == g.look) << look;
    // The parts of the player's ordinary gun have to disappear, or they would be drawn together
    // with the special one.
    for (const char* part : {"dipcik", "gunbody", "muzzle"})
        EXPECT_FALSE(f.entity(std::string("Player1/gun1/") + part).activeSelf()) << part;
}

// Walks each gun through the edge of the hold time in single physics steps: the overlap begins,
// the first held step counts 0.02, exactly 2 is refused and the step after it takes the gun.
TEST(SpecialGuns, TakenAfterAHoldOfMoreThanTwoSeconds) {
    // 1.98 + one step is exactly 2: that hold is not enough, the next step is.
    static_assert(1.98f + Time::kPhysicsStep == 2.0f);
    for (const GunRow& g : kGuns) {
        SCOPED_TRACE(g.pickup);
        Pickups f;
        // Something else first, so the gun's values are really replaced.
        f.gun().IsSekenBullet = !g.seken;
        f.gun().magenta = true;
        f.bring(g.pickup);
        f.steps(1);  // the overlap begins: no hold yet
        EXPECT_EQ(f.player().takeGun, 0.0f);
        EXPECT_FALSE(f.entity("HUD/takeGunIcon").activeSelf());
        f.steps(1);
        EXPECT_FLOAT_EQ(f.player().takeGun, 0.02f);
        EXPECT_TRUE(f.entity("HUD/takeGunIcon").activeSelf()) << "the icon shows from the first held step";
        // Sets the hold directly instead of simulating two seconds. It also avoids the rounding
        // that a hundred additions of 0.02 would gather, so the comparison with 2.0 below can be
        // exact.
        f.player().takeGun = 1.98f;
        f.steps(1);
        EXPECT_EQ(f.player().takeGun, 2.0f);
        EXPECT_TRUE(f.exists(g.pickup)) << "held 2 s is not yet taken";
        EXPECT_TRUE(f.entity("Player1/gun1/dipcik").activeSelf());
        // This call also empties the record, so the sound expected after the next step can only
        // come from taking the gun.
        EXPECT_EQ(f.sounds(), std::vector<std::string>{});
        f.steps(1);
        EXPECT_FALSE(f.exists(g.pickup));
        EXPECT_EQ(f.sounds(), std::vector<std::string>{"randomBoxOpen"});
        EXPECT_EQ(f.count("RainbowFx"), 1);
        expectGun(f, g);
        // Removing the taken pickup ends its overlap: the hold starts over.
        f.steps(2);
        EXPECT_EQ(f.player().takeGun, 0.0f);
        EXPECT_FALSE(f.entity("HUD/takeGunIcon").activeSelf());
    }
}

TEST(SpecialGuns, RealHoldAndStepOff) {
    Pickups f;
    f.bring("Blue");
    // Sixty frames are about 1 s, less than the hold needs, so the gun is still there. The bound
    // of 0.9 leaves room for the step that begins the overlap.
    f.frames(60);  // about a second
    EXPECT_GT(f.player().takeGun, 0.9f);
    // Stepping off clears the hold and the icon.
    f.entity("Blue").setPosition({10, 30, 0});
    // Three frames cover about 0.05 s, enough for at least one physics step of 0.02 s to notice
    // that the overlap has ended.
    f.frames(3);
    EXPECT_EQ(f.player().takeGun, 0.0f);
    EXPECT_FALSE(f.entity("HUD/takeGunIcon").activeSelf());
    f.bring("Blue");
    const int frames = f.until([&] { return !f.exists("Blue"); }, 3.0f);
    // Allows 117 to 123 frames. If the first second of holding had been kept, the gun would be
    // taken after only about 60.
    EXPECT_NEAR(frames / 60.0, 2.0, 0.06) << "a fresh hold of just over 2 s";
    expectGun(f, kGuns[1]);
}

TEST(SpecialGuns, TwoAtOnceAndASecondOneWhileTheHoldIsStillFull) {
    Pickups f;
    f.bring("Red");
    f.bring("Cyan");
    // The first step only begins both overlaps. In the second each gun adds 0.02, which makes
    // 0.04.
    f.steps(1);
    f.steps(1);
    EXPECT_FLOAT_EQ(f.player().takeGun, 0.04f) << "both add to the hold in the same step";
    const int frames = f.until([&] { return !f.exists("Red") || !f.exists("Cyan"); }, 2.0f);
    // Two guns fill the hold at twice the speed, so passing 2 takes about one second instead of
    // two.
    EXPECT_NEAR(frames / 60.0, 1.0, 0.06);
    EXPECT_FALSE(f.exists("Red"));
    EXPECT_FALSE(f.exists("Cyan")) << "taken in the same step";
    int looks = 0;
    // Adds up the active flags, so the test does not depend on which of the two guns is handled
    // last.
    for (const char* look : {"redGun", "cyanGun"}) looks += f.entity(std::string("Looks/") + look).activeSelf();
    EXPECT_EQ(looks, 1) << "one special-gun look at a time";

    // A hold that is still above 2 (no gun overlap has ended) takes a gun at its first held step.
    Pickups g;
    // Starts above the limit, yet the step that begins the overlap must not take the gun. Only the
    // held step after it does.
    g.player().takeGun = 2.5f;
    g.bring("Sniper");
    g.steps(1);
    EXPECT_TRUE(g.exists("Sniper"));
    g.steps(1);
    EXPECT_FALSE(g.exists("Sniper"));
    expectGun(g, kGuns[4]);
}

// Each pickup adds 2 and takes back its own 2 later. A timer shared by the three, or one restarted
// by each pickup, would fail the counts below.
TEST(PowerUps, ThreeMoveSpeedsStackAndRunOutOneByOne) {
    Pickups f;
    const char* ups[] = {"PuMove", "PuMove2", "PuMove3"};
    for (const char* up : ups) {
        f.bring(up);
        f.frames(60);  // a second apart
    }
    EXPECT_EQ(f.player().AddpuMoveSpeed, 6);
    // Taken at about 0, 1 and 2 s; each reversal comes 5 s after its own pickup.
    f.frames(120);  // ~5 s after the first
    // By now 180 + 120 = 300 frames have run, just 5 s. The first overlap began slightly after the
    // start, so its bonus is still there; ten frames later it is gone.
    EXPECT_EQ(f.player().AddpuMoveSpeed, 6);
    f.frames(10);
    EXPECT_EQ(f.player().AddpuMoveSpeed, 4);
    // Moves to frame 370, past the second reversal at about 6 s. The next 60 frames reach 430,
    // past the third at about 7 s.
    f.frames(60);
    EXPECT_EQ(f.player().AddpuMoveSpeed, 2);
    EXPECT_TRUE(f.entity("Player1/SpeedFx").activeSelf());
    f.frames(60);
    EXPECT_EQ(f.player().AddpuMoveSpeed, 0);
    EXPECT_FALSE(f.entity("Player1/SpeedFx").activeSelf());
}

TEST(PowerUps, FireSpeedWithinTheGunsLimitsAndTheReversalsWaitForTime) {
    Pickups f;
    // With a delay of 0.7 and a lower limit of 0.1, at most 0.6 of bonus can count. Four bonuses
    // of 0.2 would make 0.8, so the cap has to act.
    f.gun().fireDelay = 0.7f;
    for (const char* up : {"PuFire", "PuFire2", "PuFire3", "PuFire4"}) f.bring(up);
    f.frames(3);
    EXPECT_FLOAT_EQ(f.gun().PowerUpFireSpeed, 0.6f) << "four bonuses, capped by the gun";
    EXPECT_NEAR(f.gun().realFireDelay, 0.1f, 1e-5f);
    // Paused, nothing runs out.
    f.pause().gamePause = true;
    setTimeScale(0.0f);
    // About 6.7 s of frames, longer than the 6 s allowed for the bonus to end once time runs
    // again. A reversal that ignored the time scale would show here.
    f.frames(400);
    EXPECT_FLOAT_EQ(f.gun().PowerUpFireSpeed, 0.6f);
    f.pause().ContGame();
    // The return value is not used; if the wait runs out, the next expectation fails instead.
    f.until([&] { return f.gun().PowerUpFireSpeed == 0.0f; }, 6.0f);
    EXPECT_EQ(f.gun().PowerUpFireSpeed, 0.0f) << "the four reversals do not leave it below 0";
    f.frames(1);
    EXPECT_FALSE(f.entity("Player1/FireFx").activeSelf());
}

TEST(Tutorial, GunHiddenAtStartShownWhenCollectedAndTheSkinSwap) {
    Pickups f;
    EXPECT_TRUE(f.entity("Looks/tutorialGun").activeSelf());
    // With the fixture's own first frame this makes 8 frames, about 0.13 s.
    f.frames(7);  // past 0.1 s after start
    EXPECT_FALSE(f.entity("Looks/tutorialGun").activeSelf());
    f.player().GoTosSkin();
    ASSERT_NE(f.player().anim->overrideController(), nullptr);
    f.player().DontTakeGun();  // bound to nothing, does nothing
    EXPECT_EQ(f.player().takeGun, 0.0f);
}

// The game's own player: the skin its template names is drawn, every pose of it, once taken on.
TEST(Tutorial, TheSecondSkinDressesThePlayerOfARealLevel) {
    // Uses the game's real content instead of the test fixture, so a pose missing from the shipped
    // skin fails here.
    testing_support::TestEngine t(AUTOGUN_SOURCE_CONTENT);
    ASSERT_TRUE(t->loadSceneNow(1)) << t->lastLoadError();
    t.frames(2);
    Entity* player = t.scene().find("Player1");
    ASSERT_NE(player, nullptr);
    game::MovePlayer& p = *player->get<game::MovePlayer>();
    const AnimatorOverride* skin = p.TosSkin.get();
    ASSERT_NE(skin, nullptr) << "the player template names its second skin";
    ASSERT_TRUE(p.anim);
    EXPECT_EQ(skin->base, p.anim->controller()) << "a skin of the player's own controller";
    // The two tables are matched by index. This stops the test before the loop could read past the
    // end of the shorter one.
    ASSERT_EQ(skin->spriteTable.size(), skin->base->spriteTable.size());
    for (size_t i = 0; i < skin->spriteTable.size(); ++i) {
        SCOPED_TRACE(skin->base->spriteTable[i]->name);
        EXPECT_NE(skin->spriteTable[i], skin->base->spriteTable[i]) << "no pose keeps the first look";
        // Searching backwards from position 0 can only match at the very start, so this tests the
        // prefix of the name.
        EXPECT_EQ(skin->spriteTable[i]->name.rfind("player_tos_", 0), 0u);
    }
    SpriteRenderer& look = *player->getExact<SpriteRenderer>();
    EXPECT_EQ(look.sprite.name(), "player_idle");

    p.GoTosSkin();
    t.frames(1);
    EXPECT_EQ(p.anim->overrideController(), skin);
    EXPECT_EQ(look.sprite.name(), "player_tos_idle");
    p.anim->setBool("Walking", true);
    std::set<std::string> walk;
    // Half a second of walking collects each sprite name that is shown. The set must hold exactly
    // the two walking poses, so a frame drawn in the first skin would fail it.
    for (int i = 0; i < 30; ++i) {
        t.frames(1);
        walk.emplace(look.sprite.name());
    }
    EXPECT_EQ(walk, (std::set<std::string>{"player_tos_walk1", "player_tos_walk2"}));
    p.anim->play("playerTakeDamage");
    t.frames(1);
    EXPECT_EQ(look.sprite.name(), "player_tos_hurt");
}

// The first part switches the button off with no video ready and on again through the service's
// report. The second clicks it for real, once for each result an ad can have.
TEST(RewardedVideo, ButtonComesBackWhenTheHealVideoIsReady) {
    Pickups f;
    game::MovePlayer& p = f.player();
    UIButton& button = *f.entity("HUD/GameOver/RewardHealAD").get<UIButton>();
    ads::setScriptedReady(false);
    p.ShowRewardedVideo();
    EXPECT_FALSE(button.interactable);
    p.onAdReady("video");  // another placement: no change
    EXPECT_FALSE(button.interactable);
    ads::setScriptedReady(true);  // the service reports every placement ready at the next frame
    f.frames(1);
    EXPECT_TRUE(button.interactable);
    // The three results once more, through the button of a dead player whose time has stopped.
    p.playerCan = 0;
    // Gives the game over time to stop the clock; the cases below need the scale at 0 to show that
    // only a revival starts it again.
    f.frames(20);
    ASSERT_EQ(timeScale(), 0.0f);
    struct Case {
        ads::AdResult result;
        int hearts;
        std::vector<std::string> warnings;
    };
    // Finished has to come last: it revives the player with 3 hearts, while the other two results
    // need him still dead and the button still on screen.
    const Case cases[] = {{ads::AdResult::Skipped, 0, {}},
                          {ads::AdResult::Failed, 0, {"The ad did not finish due to an error."}},
                          {ads::AdResult::Finished, 3, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(ads::resultName(c.result));
        // Each case compares the full list, so a warning from the case before must not remain.
        f.warnings.clear();
        ads::setNextResult(c.result);
        ASSERT_TRUE(ui::click(f.entity("HUD/GameOver/RewardHealAD")));
        f.frames(2);
        EXPECT_EQ(p.playerCan, c.hearts);
        EXPECT_EQ(f.warnings, c.warnings);
        EXPECT_EQ(timeScale(), c.hearts ? 1.0f : 0.0f) << "a revived player's next frame runs time again";
        EXPECT_EQ(f.entity("HUD/GameOver").activeSelf(), c.hearts == 0);
    }
    ads::clearScriptedReady();
}

// Follows the gem count through each place it has to survive: the running game, the stored
// settings, a level load and a second engine on the same store.
TEST(Gems, KeptAcrossALevelLoadAndASecondProcess) {
    const std::string store = ::testing::TempDir() + "/gems_store";
    // Removes what an aborted earlier run may have left, since an old count would break the
    // expected 1.
    std::filesystem::remove_all(store);
    std::filesystem::create_directories(store);
    {
        testing_support::TestEngine t(testing_support::fixture("game_player"), store);
        ASSERT_TRUE(t->loadSceneNow("Pickups"));
        t.frames(1);
        Entity* player = t.scene().find("Player1");
        t.scene().find("Gem")->setPosition(player->position());
        t.frames(3);
        EXPECT_EQ(player->get<game::MovePlayer>()->gemCount, 1);
        // The default of -1 cannot be mistaken for a real count, so a missing key fails instead of
        // passing as a number.
        EXPECT_EQ(t->settings().getInt("gem", -1), 1);
        {
            // Committed with the frame, not at a clean exit: a process killed now keeps it.
            StoredSettings beside(store);
            EXPECT_EQ(beside.getInt("gem", -1), 1);
        }
        // Another writer (the market spends 5 a roll): stored by the end of that frame.
        player->get<game::MovePlayer>()->gemCount += 6;
        t.frames(1);
        EXPECT_EQ(t->settings().getInt("gem", -1), 7);
        ASSERT_TRUE(t->loadSceneNow("Pickups"));
        t.frames(1);
        // Looks the player up again, because the earlier pointer belongs to the scene that was
        // just replaced.
        EXPECT_EQ(t.scene().find("Player1")->get<game::MovePlayer>()->gemCount, 7) << "after a level load";
    }
    // The first engine is gone by the end of the block above, so the 7 can reach this one only
    // through the store.
    testing_support::TestEngine again(testing_support::fixture("game_player"), store);
    ASSERT_TRUE(again->loadSceneNow("Pickups"));
    again.frames(1);
    EXPECT_EQ(again.scene().find("Player1")->get<game::MovePlayer>()->gemCount, 7) << "in a second process";
    std::filesystem::remove_all(store);
}

}  // namespace
