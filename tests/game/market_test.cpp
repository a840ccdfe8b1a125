// The market: gems spent 5 at a time, one gun-part box per purchase, on the market floor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loot_support.h"

using loot_fixture::Level;

namespace {

struct Purchase {
    int gems;
    std::vector<int> boxesAfterEachFrame;  // from the frame the player is first seen in the area
    int gemsLeft;
};

TEST(Market, SpendsFiveGemsPerBoxOneAFrameUntilTheGemsRunShort) {
    const Purchase table[] = {
        {4, {0, 0, 0}, 4},
        {5, {1, 1, 1}, 0},
        {12, {1, 2, 2, 2}, 2},
    };
    for (const Purchase& k : table) {
        SCOPED_TRACE(std::to_string(k.gems) + " gems");
        Level f("Market");
        f.store().setInt("gem", k.gems);
        f.frames(1);
        ASSERT_EQ(f.player().gemCount, k.gems);
        game::MarketSystem& market = *f.entity("Market").get<game::MarketSystem>();
        EXPECT_TRUE(market.isActive);
        EXPECT_FALSE(market.Market);
        EXPECT_EQ(f.t->scene().countWithTag("Random Item"), 0u);

        // Walk in: the overlap comes in a physics step, the purchases in the frame hooks.
        f.entity("Player1").setPosition(f.entity("Market").position());
        int frames = 0;
        while (!market.Market && frames++ < 10) f.frames(1);
        ASSERT_TRUE(market.Market || k.gems < 5) << "the player never entered the area";
        // The frame that saw the entry may already have bought; count from there.
        std::vector<int> seen;
        seen.push_back(int(f.t->scene().countWithTag("Random Item")));
        // Leaving the area does not stop the buying.
        f.entity("Player1").setPosition({0, 0, 0});
        for (size_t i = 1; i < k.boxesAfterEachFrame.size(); ++i) {
            f.frames(1);
            seen.push_back(int(f.t->scene().countWithTag("Random Item")));
        }
        if (k.gems >= 5) EXPECT_EQ(seen, k.boxesAfterEachFrame);
        else EXPECT_EQ(seen.back(), 0);
        EXPECT_EQ(f.player().gemCount, k.gemsLeft);
        EXPECT_FALSE(market.Market) << "idle again once the gems ran short";

        for (platform::Entity* box : f.t->scene().findAllWithTag("Random Item")) {
            const glm::vec3 p = box->position();
            EXPECT_GE(p.x, 8.0f);
            EXPECT_LE(p.x, 25.0f);
            EXPECT_GE(p.y, -7.0f);
            EXPECT_LE(p.y, 7.0f);
            EXPECT_EQ(p.z, 0.0f);
            EXPECT_NEAR(box->eulerAngles().z, 0.0f, 1e-4f);
        }
    }
}

TEST(Market, OnlyThePlayerOpensIt) {
    Level f("Market");
    f.store().setInt("gem", 10);
    f.frames(1);
    game::MarketSystem& market = *f.entity("Market").get<game::MarketSystem>();
    market.onOverlapBegin(f.entity("ItemInfo"));
    EXPECT_FALSE(market.Market);
    market.onOverlapBegin(f.entity("Player1"));
    EXPECT_TRUE(market.Market);
}

}  // namespace
