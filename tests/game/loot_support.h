/*
 * Starts the headless engine on the loot fixture, loads one scene and gives tests typed access to
 * its entities, components, labels and stored settings. The lookups go through
 * LootLevel::entity(), so a path that matches nothing throws at the lookup. A test usually writes
 * its stored values, steps frames so the scripts run, and then reads the results back through the
 * same helpers. offer() skips the random roll: it fills the item panel's fields through info() and
 * setAmount().
 */
#pragma once
// A level of the gun-part fixture on the headless engine: the player with its gun and six bonus
// labels, "ItemInfo" with the offer panel, the stats panel, and (scene "Market") the market.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "game/loot/ItemInfoControl.h"
#include "game/loot/MarketSystem.h"
#include "game/loot/ShowMyStatsControl.h"
#include "game/player/MovePlayer.h"
#include "game/weapons/FindNear.h"
#include "platform/base/os.h"
#include "platform/base/log.h"
#include "platform/store/settings.h"
#include "platform/ui/ui.h"
#include "support.h"

namespace loot_fixture {

// A fresh folder, removed afterwards.
struct LootDir : testing_support::TempDir {
    LootDir() : testing_support::TempDir("autogun-loot-") {}
};

struct LootLevel {
    std::unique_ptr<testing_support::TestEngine> t;

    // The engine must exist before load(), which works through it.
    explicit LootLevel(const std::string& scene = "Level", std::string storeDir = "") {
        t = std::make_unique<testing_support::TestEngine>(testing_support::fixture("game_loot"), std::move(storeDir));
        load(scene);
    }

    // ASSERT_TRUE returns only from load(), so a failed load is recorded as a fatal failure and
    // control still goes back to the caller.
    void load(const std::string& scene) { ASSERT_TRUE((*t)->loadSceneNow(scene)) << (*t)->lastLoadError(); }
    void frames(int n = 1) { t->frames(n); }

    // Throws because a reference cannot stand for a missing entity; the exception fails the test
    // and names the path.
    platform::Entity& entity(const std::string& path) {
        platform::Entity* e = t->scene().findPathAny(path);
        if (!e) throw std::runtime_error("no entity " + path);
        return *e;
    }
    game::MovePlayer& player() { return *entity("Player1").get<game::MovePlayer>(); }
    game::FindNear& gun() { return *entity("Player1/gun1").get<game::FindNear>(); }
    game::ItemInfoControl& info() { return *entity("ItemInfo").get<game::ItemInfoControl>(); }
    game::ShowMyStatsControl& stats() { return *entity("Stats").get<game::ShowMyStatsControl>(); }
    platform::StoredSettings& store() { return (*t)->settings(); }

    std::string text(const std::string& path) { return entity(path).get<platform::UIText>()->text(); }
    bool textEnabled(const std::string& path) { return entity(path).get<platform::UIText>()->enabled; }
    std::string image(const std::string& path) {
        return std::string(entity(path).get<platform::UIImage>()->spriteName());
    }
    std::string sprite(const std::string& path) {
        return std::string(entity(path).get<platform::SpriteRenderer>()->sprite.name());
    }
    // Hands the entity straight to the UI and steps no frame, so a test that needs per-frame
    // scripts to react calls frames() afterwards.
    bool click(const std::string& path) { return platform::ui::click(entity(path)); }

    // Puts an offer on the panel as a roll would have left it, without drawing.
    void offer(int slotIndex, int firstKind, int firstAmount, int secondKind, int secondAmount,
               const char* look = nullptr) {
        game::ItemInfoControl& c = info();
        c.randomItem = slotIndex;
        c.randomSpecialFirst = firstKind;
        c.randomSpecialSec = secondKind;
        // The two amounts go to separate sets of fields, so an offer with the same kind twice
        // keeps both.
        setAmount(firstKind, firstAmount, false);
        setAmount(secondKind, secondAmount, true);
        // Indexed by kind, so a kind must lie between 0 and 4 and the order must match the kinds
        // of ItemInfoControl. Kind 2 with amount 3 gives "3 MOVE SPEED"; kind 0 leaves the bare
        // number.
        static const char* const kSuffix[] = {"", " FIRE SPEED", " MOVE SPEED", " GUN RANGE", " DAMAGE"};
        c.newSpecial1->setText(std::to_string(firstAmount) + kSuffix[firstKind]);
        c.newSpecial2->setText(std::to_string(secondAmount) + kSuffix[secondKind]);
        // Without a look the image keeps the sprite it already had.
        if (look) c.newItemImage->sprite = platform::SpriteRef{platform::sprites::find(look)};
    }

private:
    // Writes only the field of the given kind. Amounts of other kinds left by an earlier offer
    // stay, and a kind with no case changes nothing.
    void setAmount(int kind, int amount, bool second) {
        game::ItemInfoControl& c = info();
        switch (kind) {
            // The conditional yields the field itself, not a copy, so the assignment lands in the
            // control.
            case game::ItemInfoControl::kFireSpeed: (second ? c.FireSpeed2 : c.FireSpeed) = float(amount); break;
            case game::ItemInfoControl::kMoveSpeed: (second ? c.MoveSpeed2 : c.MoveSpeed) = amount; break;
            case game::ItemInfoControl::kGunRange: (second ? c.GunRange2 : c.GunRange) = amount; break;
            case game::ItemInfoControl::kDamage: (second ? c.Damage2 : c.Damage) = amount; break;
        }
    }
};

}  // namespace loot_fixture
