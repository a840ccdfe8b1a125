// The market: gems spent 5 at a time, one gun-part box per purchase, on the market floor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "loot_support.h"

using loot_fixture::LootLevel;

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
        LootLevel f("Market");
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

// A box drops in sight: on the market floor, within 3 units of the player on each axis (the
// player stands at the stall, on the floor's left edge); each purchase is counted for the sign,
// and an entry short of gems is counted once.
TEST(Market, BoxesDropNearThePlayerAndShortEntriesAreCounted) {
    LootLevel f("Market");
    f.store().setInt("gem", 17);
    f.frames(1);
    game::MarketSystem& market = *f.entity("Market").get<game::MarketSystem>();
    f.entity("Market").setPosition({9, 2, 0});  // a stall on the floor's left part
    f.entity("Player1").setPosition({9, 2, 0});
    for (int i = 0; i < 10 && market.purchases < 3; ++i) f.frames(1);
    EXPECT_EQ(market.purchases, 3);
    EXPECT_EQ(market.shortEntries, 0) << "it bought before it ran short";
    const glm::vec3 at = f.entity("Player1").position();
    for (platform::Entity* box : f.t->scene().findAllWithTag("Random Item")) {
        EXPECT_LE(std::abs(box->position().x - at.x), game::MarketSystem::kNear + 1e-4f);
        EXPECT_LE(std::abs(box->position().y - at.y), game::MarketSystem::kNear + 1e-4f);
        EXPECT_GE(box->position().x, game::MarketSystem::kMinX);
    }
    // Walk out and in again with 2 gems: nothing bought, one short entry.
    f.entity("Player1").setPosition({0, -6, 0});
    f.frames(3);
    f.entity("Player1").setPosition({9, 2, 0});
    f.frames(3);
    EXPECT_EQ(market.purchases, 3);
    EXPECT_EQ(market.shortEntries, 1);
}

TEST(Market, OnlyThePlayerOpensIt) {
    LootLevel f("Market");
    f.store().setInt("gem", 10);
    f.frames(1);
    game::MarketSystem& market = *f.entity("Market").get<game::MarketSystem>();
    market.onOverlapBegin(f.entity("ItemInfo"));
    EXPECT_FALSE(market.Market);
    market.onOverlapBegin(f.entity("Player1"));
    EXPECT_TRUE(market.Market);
}

}  // namespace
