// Lifetime and draw-order behaviours.
#include <gtest/gtest.h>

#include "game/props/OrderLayerPos.h"
#include "platform/render/render.h"
#include "support.h"

using namespace platform;
using testing_support::fixture;
using testing_support::TestEngine;

namespace {
// Runs the same checks on a story scene and a survival scene, whose name is the test parameter.
// SetUp loads that scene before the test body, and start hooks wait for the first frame. Lifetimes
// are read from whether an entity can still be found.
struct Props : ::testing::TestWithParam<const char*> {
    TestEngine t{fixture("game_props")};
    void SetUp() override { ASSERT_TRUE(t->loadSceneNow(std::string_view(GetParam()))) << t->lastLoadError(); }
    bool alive(const char* name) { return t.scene().findPathAny(name) != nullptr; }
};
}  // namespace

TEST_P(Props, LifetimesCountFromTheFirstFrameInScaledTime) {
    const bool survival = std::string_view(GetParam()) == "Level21";
    t.frames(1);
    EXPECT_FALSE(alive("NowZero")) << "a zero lifetime ends with the first frame";
    EXPECT_TRUE(alive("Now"));
    setTimeScale(0.0f);
    // Two seconds' worth of frames, far more than the lifetime of Now, so any unscaled counting
    // would remove it here.
    t.frames(120);
    EXPECT_TRUE(alive("Now")) << "no lifetime passes while time stands still";
    setTimeScale(1.0f);
    t.frames(25);  // ~0.43 s after the first frame
    EXPECT_TRUE(alive("Now"));
    // Now 31 frames after the first, about 0.52 s of running time.
    t.frames(6);
    EXPECT_FALSE(alive("Now"));
    EXPECT_EQ(alive("Self"), !survival) << "only survival scenes remove DestroySelf entities";
    EXPECT_FALSE(alive("SelfForced")) << "a scene may ask for removal anywhere";
}

TEST_P(Props, DrawOrderFollowsHeight) {
    Entity* high = t.scene().find("High");
    Entity* low = t.scene().find("Low");
    t.frames(2);
    // The order falls as height rises: height 0 gives 5000, and High lies above it.
    EXPECT_EQ(high->get<SpriteRenderer>()->sortingOrder, 4997);
    EXPECT_EQ(low->get<SpriteRenderer>()->sortingOrder, 5002 - 10);
    // Run once: the behaviour is gone and the order stays when the entity moves.
    EXPECT_EQ(low->get<game::OrderLayerPos>(), nullptr);
    low->setPosition({0, 0, 0});
    high->setPosition({0, 0, 0});
    t.frames(12);
    EXPECT_EQ(low->get<SpriteRenderer>()->sortingOrder, 4992);
    EXPECT_EQ(high->get<SpriteRenderer>()->sortingOrder, 5000) << "refreshed about every 0.1 s";
}

// Level21 is the survival case that the lifetime test looks for by name.
INSTANTIATE_TEST_SUITE_P(StoryAndSurvival, Props, ::testing::Values("Story", "Level21"));
