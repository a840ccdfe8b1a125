// The shipped HUD and menu on every device: the pause button that stands for the back key, the
// locks and hints of locked buttons, and the view that keeps the gun's range on screen. These
// run on the game's own content, so they also prove its wiring.
#include <gtest/gtest.h>

#include <cmath>

#include "game/menus/KeyEscape.h"
#include "game/player/ViewFitsRange.h"
#include "game/weapons/FindNear.h"
#include "platform/engine/engine.h"
#include "platform/render/render.h"
#include "platform/store/settings.h"
#include "platform/base/time.h"
#include "platform/ui/ui.h"
#include "support.h"

using namespace platform;

namespace {

struct Shipped {
    testing_support::TestEngine t;
    explicit Shipped(const char* scene, glm::ivec2 screen = {1280, 720})
        : t(AUTOGUN_SOURCE_CONTENT, "", screen) {
        EXPECT_TRUE(t->loadSceneNow(scene)) << t->lastLoadError();
        t.frames(2);
    }
    Entity& at(const char* path) {
        Entity* e = t.scene().findPathAny(path);
        if (!e) ADD_FAILURE() << "no entity " << path;
        return *e;
    }
    // A finger taps the middle of that element, as laid out on the device's screen.
    void tap(const char* path) {
        const glm::vec4 r = ui::screenRect(at(path));
        const glm::vec2 p{r.x + r.z * 0.5f, r.y + r.w * 0.5f};
        t.device->touch(TouchPhase::Began, p);
        t.frames(1);
        t.device->touch(TouchPhase::Ended, p);
        t.frames(1);
    }
    game::KeyEscape& pause() { return *at("HUD/CanvasPause").get<game::KeyEscape>(); }
};

TEST(PauseButton, DoesWhatTheBackKeyDoes) {
    for (glm::ivec2 screen : {glm::ivec2(1280, 720), glm::ivec2(2340, 1080), glm::ivec2(2048, 1536)}) {
        Shipped f("Level1", screen);
        f.tap("HUD/Canvas/PauseButton");
        EXPECT_TRUE(f.pause().gamePause) << screen.x;
        EXPECT_TRUE(f.at("HUD/CanvasPause/PausePanel").activeSelf());
        EXPECT_EQ(timeScale(), 0.0f);
        // Paused, the panel's backdrop covers the button; and like the back key it never closes
        // the panel.
        f.tap("HUD/Canvas/PauseButton");
        EXPECT_TRUE(f.pause().gamePause);
        f.tap("HUD/CanvasPause/PausePanel/Window/ContinueButton");
        EXPECT_FALSE(f.pause().gamePause);
        EXPECT_EQ(timeScale(), 1.0f);
    }
    {
        // Where the back key may not pause, neither may the button.
        Shipped f("Level1");
        f.pause().workHere = false;
        f.tap("HUD/Canvas/PauseButton");
        EXPECT_FALSE(f.pause().gamePause);
        EXPECT_EQ(timeScale(), 1.0f);
    }
}

TEST(LockHint, LockedButtonsShowALockAndTellWhatOpensThem) {
    Shipped f("MainMenu");
    Entity& hint = f.at("Canvas/SurvivalHint");
    EXPECT_TRUE(f.at("Canvas/SurvivalButton/Lock").activeSelf());
    EXPECT_FALSE(hint.activeSelf());
    f.tap("Canvas/SurvivalButton");
    EXPECT_EQ(f.t->scene()->name(), "MainMenu") << "a locked button loads nothing";
    EXPECT_TRUE(hint.activeSelf());
    EXPECT_EQ(hint.get<UIText>()->text(), "REACH LEVEL 4");
    f.t.frames(130);  // a little over two seconds
    EXPECT_FALSE(hint.activeSelf());

    f.tap("Canvas/PlayButton");
    Entity& levelHint = f.at("Canvas/LevelPanel/LockHint");
    EXPECT_FALSE(f.at("Canvas/LevelPanel/Level01/Lock").activeSelf()) << "level 1 is always open";
    EXPECT_TRUE(f.at("Canvas/LevelPanel/Level07/Lock").activeSelf());
    f.tap("Canvas/LevelPanel/Level07");
    EXPECT_TRUE(levelHint.activeSelf());
    EXPECT_EQ(levelHint.get<UIText>()->text(), "REACH LEVEL 7");
    // Another locked button takes the label over; the first one's timer leaves it alone.
    f.t.frames(60);
    f.tap("Canvas/LevelPanel/Level12");
    EXPECT_EQ(levelHint.get<UIText>()->text(), "REACH LEVEL 12");
    f.t.frames(70);
    EXPECT_TRUE(levelHint.activeSelf());
    f.t.frames(70);
    EXPECT_FALSE(levelHint.activeSelf());
}

TEST(LockHint, ReachedLevelsLoseTheirLock) {
    Shipped f("MainMenu");
    f.t->settings().setInt("openLevel", 7);
    ASSERT_TRUE(f.t->loadSceneNow("MainMenu"));
    f.t.frames(2);
    f.tap("Canvas/PlayButton");
    EXPECT_FALSE(f.at("Canvas/LevelPanel/Level07/Lock").activeSelf());
    EXPECT_TRUE(f.at("Canvas/LevelPanel/Level08/Lock").activeSelf());
    EXPECT_FALSE(f.at("Canvas/SurvivalButton/Lock").activeSelf());
}

TEST(ViewFitsRange, TheGunsRangeStaysWellInsideTheView) {
    Shipped f("Level1");
    View& view = *f.at("CameraFollow/CameraShake/MainView").getExact<View>();
    game::FindNear& gun = *f.at("Player1/gun1").get<game::FindNear>();
    const auto& fit = *f.at("CameraFollow/CameraShake/MainView").get<game::ViewFitsRange>();
    const float normal = fit.baseHalfHeight;
    EXPECT_FLOAT_EQ(view.halfHeight, normal) << "the normal gun's range fits the normal view";
    EXPECT_GE(normal, std::sqrt(20.0f) * fit.margin);
    gun.distance = 80.0f;  // the red gun
    f.t.frames(1);
    EXPECT_GE(view.halfHeight, std::sqrt(80.0f) * 1.15f - 1e-4f) << "widened in the same frame";
    const float wide = view.halfHeight;
    gun.distance = 20.0f;
    f.t.frames(1);
    EXPECT_LT(view.halfHeight, wide);
    EXPECT_GT(view.halfHeight, normal) << "narrows back smoothly";
    f.t.frames(180);
    EXPECT_FLOAT_EQ(view.halfHeight, normal);
    // On a screen taller than wide, the width is what must hold the range.
    EXPECT_NEAR(fit.neededHalfHeight(8.0f, {720, 1280}), 8.0f * 1.15f * 1280.0f / 720.0f, 1e-3f);
    EXPECT_FLOAT_EQ(fit.neededHalfHeight(1.0f, {1280, 720}), normal);
}

}  // namespace
