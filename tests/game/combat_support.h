#pragma once
// The combat fixture (tests/fixtures/game_combat): a gun on a player whose MovePlayer is switched
// off (its fields still serve the enemies), a sound player, and scenes for the gun, the bullets,
// the enemies and the arena.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "game/enemies/Enemy.h"
#include "game/player/MovePlayer.h"
#include "game/weapons/FindNear.h"
#include "platform/audio/audio.h"
#include "platform/content/content.h"
#include "platform/physics/physics.h"
#include "platform/store/settings.h"
#include "support.h"

namespace combat {

using namespace platform;

struct Fixture {
    testing_support::TestEngine t{testing_support::fixture("game_combat")};

    explicit Fixture(std::string_view scene) {
        const bool loaded = t->loadSceneNow(scene);
        EXPECT_TRUE(loaded) << t->lastLoadError();
        audio::clearRecorded();
    }

    Entity& entity(std::string_view name) {
        Entity* e = t.scene().findPathAny(name);
        EXPECT_NE(e, nullptr) << name;
        return *e;
    }
    game::FindNear& gun() { return *entity("Player1/gun1").get<game::FindNear>(); }
    game::MovePlayer& player() { return *entity("Player1").get<game::MovePlayer>(); }
    const Template& tmpl(std::string_view name) {
        const Template* found = t->content().findTemplate(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    Entity& spawn(std::string_view name, glm::vec2 at, glm::vec2 velocity = glm::vec2(0.0f)) {
        Entity* e = t.scene().spawn(tmpl(name), {at.x, at.y, 0.0f}, glm::quat(1, 0, 0, 0));
        EXPECT_NE(e, nullptr) << name;
        if (velocity != glm::vec2(0.0f)) e->get<Body>()->setVelocity(velocity);
        return *e;
    }
    game::Enemy& enemy(Entity& e) { return *e.get<game::Enemy>(); }

    void frames(int n, float dt) { t.frames(n, dt); }
    // Runs frames until `done` holds (true) or `seconds` of frames have passed (false).
    template <class F>
    bool until(F done, float seconds, float dt = 0.02f) {
        for (float s = 0.0f; s < seconds; s += dt) {
            t.frames(1, dt);
            if (done()) return true;
        }
        return false;
    }

    size_t count(std::string_view tag) { return t.scene().countWithTag(tag); }
    int played(std::string_view clip) {
        int n = 0;
        for (const auto& p : audio::recorded()) n += p.clip == clip;
        return n;
    }
    int hs() { return t->settings().getInt("hs", 0); }
};

}  // namespace combat
