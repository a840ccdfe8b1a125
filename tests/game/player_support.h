#pragma once
// A level of the player fixture on the headless engine: the player with its gun, the HUD, the
// pause canvas, the view follower and a sound player.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/menus/KeyEscape.h"
#include "game/player/CameraFollow.h"
#include "game/player/MovePlayer.h"
#include "game/weapons/FindNear.h"
#include "platform/base/log.h"
#include "platform/store/settings.h"
#include "platform/base/time.h"
#include "support.h"

namespace player_fixture {

struct Level {
    testing_support::TestEngine t{testing_support::fixture("game_player")};
    std::vector<std::string> warnings;

    explicit Level(const std::string& scene = "Level") {
        platform::log::setSink([this](platform::log::Level level, std::string_view line) {
            if (level == platform::log::Level::Warning) warnings.emplace_back(line);
        });
        load(scene);
    }
    ~Level() { platform::log::setSink(nullptr); }

    // Builds the scene now; start hooks run in the next frame.
    void load(const std::string& scene) {
        ASSERT_TRUE(t->loadSceneNow(scene)) << t->lastLoadError();
    }
    void frames(int n = 1) { t.frames(n); }
    // Runs frames until `done` holds (at most `seconds` of 1/60 s frames); returns the frames run.
    int until(const std::function<bool()>& done, float seconds) {
        const int limit = int(seconds * 60.0f + 0.5f);
        for (int i = 1; i <= limit; ++i) {
            frames(1);
            if (done()) return i;
        }
        return -1;
    }

    platform::Entity& entity(const std::string& path) {
        platform::Entity* e = t.scene().findPathAny(path);
        if (!e) ADD_FAILURE() << "no entity " << path;
        return *e;
    }
    game::MovePlayer& player() { return *entity("Player1").get<game::MovePlayer>(); }
    game::FindNear& gun() { return *entity("Player1/gun1").get<game::FindNear>(); }
    game::KeyEscape& pause() { return *entity("CanvasPause").get<game::KeyEscape>(); }
    platform::StoredSettings& store() { return t->settings(); }

    // A touch at a world point (through the main view as it stands).
    void touch(platform::TouchPhase phase, glm::vec2 world) {
        t.device->touch(phase, platform::view::worldToScreen(glm::vec3(world, 0.0f)));
    }
};

}  // namespace player_fixture
