// The view follower and the level unlock it records.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/engine.h"
#include "player_support.h"

using namespace platform;
using player_fixture::Level;

namespace {

// Checks what CameraFollow does in a frame: it raises the stored openLevel to its levelLoad when
// that is higher, except in scenes Level21 to Level24, and puts its holder on the player. Each row
// builds its own Level, and both the store and levelLoad are set before the first frame runs.
TEST(CameraFollow, RaisesOpenLevelOnlyUpwardAndNeverInSurvival) {
    struct Row {
        const char* scene;
        int stored;  // -1: absent
        int levelLoad;
        int want;    // -1: still absent
    };
    const Row table[] = {
        {"Level", -1, 1, 1},    {"Level", 7, 5, 7},     {"Level", 7, 7, 7},     {"Level", 3, 8, 8},
        {"Level", 0, 0, 0},     {"Level21", -1, 30, -1}, {"Level22", 2, 30, 2}, {"Level23", -1, 1, -1},
        {"Level24", 5, 30, 5},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(std::string(r.scene) + ", stored " + std::to_string(r.stored) + ", levelLoad " +
                     std::to_string(r.levelLoad));
        Level f(r.scene);
        if (r.stored >= 0) f.store().setInt("openLevel", r.stored);
        auto& follower = *f.entity("CameraHolder").get<game::CameraFollow>();
        follower.levelLoad = r.levelLoad;
        f.frames(1);
        // The default of -1 tells an absent key from a stored 0.
        EXPECT_EQ(f.store().getInt("openLevel", -1), r.want);
        // Holds the value from before the raise: with 3 stored and levelLoad 8, the store ends at
        // 8 and this stays 3.
        EXPECT_EQ(follower.controlLevelLoad, r.stored < 0 ? 0 : r.stored);
    }
}

TEST(CameraFollow, SitsExactlyOnThePlayerEveryLateFrame) {
    Level f;
    f.frames(1);
    Entity& holder = f.entity("CameraHolder");
    Entity& player = f.entity("Player1");
    EXPECT_EQ(holder.get<game::CameraFollow>()->playerTransform.get(), &player);
    player.setPosition({3.25f, -2.5f, 1.5f});
    f.frames(1);
    EXPECT_EQ(holder.position(), player.position());
    EXPECT_EQ(holder.position().z, 1.5f);
    // Walking: the follower keeps up in the same frame, with no lag or smoothing.
    f.touch(TouchPhase::Began, {3.25f, -2.5f});
    f.frames(1);
    f.touch(TouchPhase::Moved, {6.0f, -2.5f});
    for (int i = 0; i < 10; ++i) {
        f.frames(1);
        EXPECT_EQ(holder.position(), player.position());
    }
    // Without real movement from x = 3.25 the comparisons in the loop would prove nothing.
    EXPECT_GT(player.position().x, 3.4f);
}

}  // namespace
