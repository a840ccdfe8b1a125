// The back key and the pause panel.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/ui/ui.h"
#include "player_support.h"

using namespace platform;
using player_fixture::Level;

namespace {

// Runs one frame after the key press, so the game has already handled the key when a test checks
// the result.
void pressEscape(Level& f) {
    f.t.device->pressKey(Key::Escape);
    f.frames(1);
}

TEST(Pause, BackKeyPausesAndNeverClosesThePanel) {
    Level f;
    f.frames(1);
    Entity& panel = f.entity("CanvasPause/PausePanel");
    EXPECT_FALSE(panel.activeSelf());
    pressEscape(f);
    EXPECT_TRUE(f.pause().gamePause);
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_EQ(timeScale(), 0.0f);
    // The pause holds only if a further frame of the living player leaves the scale at 0, so it is
    // checked again after one.
    f.frames(1);
    EXPECT_EQ(timeScale(), 0.0f) << "the player leaves the time scale alone while paused";
    EXPECT_FALSE(f.entity("JoyRing").activeSelf());
    EXPECT_FALSE(f.entity("JoyKnob").activeSelf());
    pressEscape(f);  // at time scale 0 the key does nothing
    EXPECT_TRUE(f.pause().gamePause);
    EXPECT_TRUE(panel.activeSelf());
    ASSERT_TRUE(ui::click(f.entity("CanvasPause/PausePanel/Continue")));
    EXPECT_FALSE(f.pause().gamePause);
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_EQ(timeScale(), 1.0f);
    // The panel and the time scale change inside the click itself, but the joystick ring is
    // checked only after another frame has run.
    f.frames(1);
    EXPECT_TRUE(f.entity("JoyRing").activeSelf());
    EXPECT_EQ(timeScale(), 1.0f);
}

TEST(Pause, BackKeyDoesNothingWhereNotAllowedOrWhenTimeStands) {
    {
        Level f;
        f.pause().workHere = false;
        f.frames(1);
        pressEscape(f);
        EXPECT_FALSE(f.pause().gamePause);
        EXPECT_FALSE(f.entity("CanvasPause/PausePanel").activeSelf());
        EXPECT_EQ(timeScale(), 1.0f);
    }
    {
        // After a game over time stands still and the key is ignored.
        Level f;
        f.frames(1);
        f.player().playerCan = 0;
        // Zero hearts do not stop time at once. The wait allows up to a second, and a result of 0
        // or less fails the test before the key is tried.
        ASSERT_GT(f.until([] { return timeScale() == 0.0f; }, 1.0f), 0);
        pressEscape(f);
        EXPECT_FALSE(f.pause().gamePause);
        EXPECT_FALSE(f.entity("CanvasPause/PausePanel").activeSelf());
        EXPECT_TRUE(f.entity("HUD/GameOver").activeSelf());
    }
}

TEST(Pause, BackToMenuLoadsTheMenuAtNormalSpeed) {
    Level f;
    f.frames(1);
    pressEscape(f);
    ASSERT_EQ(timeScale(), 0.0f);
    ASSERT_TRUE(ui::click(f.entity("CanvasPause/PausePanel/Back")));
    // The click restores the time scale at once, while the scene index stays 1 until the next
    // frame has run.
    EXPECT_EQ(timeScale(), 1.0f);
    EXPECT_EQ(activeSceneIndex(), 1) << "the load takes effect after the frame";
    f.frames(1);
    EXPECT_EQ(activeSceneIndex(), 0);
    EXPECT_EQ(timeScale(), 1.0f);
}

TEST(Pause, TouchesDoNotMoveThePausedPlayer) {
    Level f;
    f.frames(1);
    pressEscape(f);
    // The touch begins and drags 3 units to the right but is not ended, so the finger is still
    // down when the game continues.
    f.touch(TouchPhase::Began, {0, 0});
    f.frames(1);
    f.touch(TouchPhase::Moved, {3, 0});
    f.frames(5);
    game::MovePlayer& p = f.player();
    EXPECT_EQ(p.rb->velocity(), glm::vec2(0.0f));
    EXPECT_FALSE(p.anim->getBool("Walking"));
    EXPECT_FALSE(f.entity("JoyKnob").activeSelf());
    EXPECT_EQ(f.entity("Player1").position(), glm::vec3(0.0f));
    // Continuing hands the held touch back to the joystick.
    ASSERT_TRUE(ui::click(f.entity("CanvasPause/PausePanel/Continue")));
    f.frames(1);
    EXPECT_GT(p.rb->velocity().x, 0.0f);
    EXPECT_TRUE(p.anim->getBool("Walking"));
}

}  // namespace
