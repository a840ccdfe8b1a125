// Gun parts: the roll, the offer panel, YES and NO, the bonuses, the restore in later levels and
// later runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "game/common/keys.h"
#include "loot_support.h"
#include "platform/content/content.h"
#include "platform/engine/engine.h"
#include "platform/base/random.h"
#include "platform/base/time.h"

using loot_fixture::LootLevel;
using loot_fixture::LootDir;
using C = game::ItemInfoControl;

namespace {

// The tables below are parallel: index 0 is the stock, 1 the body and 2 the muzzle. slotOf() turns
// the roll's finer index into this one, so a reordered row in one table would make the tests
// compare labels, sprites and tags of different slots.
const char* const kSlotTags[] = {"dipcik", "gunbody", "muzzle"};
const char* const kPanelLines[3][2] = {{"HUD/OfferPanel/SavedDipcik1", "HUD/OfferPanel/SavedDipcik2"},
                                       {"HUD/OfferPanel/SavedGunBody1", "HUD/OfferPanel/SavedGunBody2"},
                                       {"HUD/OfferPanel/SavedMuzzle1", "HUD/OfferPanel/SavedMuzzle2"}};
const char* const kPlayerLabels[3][2] = {{"HUD/Bonus/Dipcik1", "HUD/Bonus/Dipcik2"},
                                         {"HUD/Bonus/GunBody1", "HUD/Bonus/GunBody2"},
                                         {"HUD/Bonus/Muzzle1", "HUD/Bonus/Muzzle2"}};
const char* const kGunParts[] = {"Player1/gun1/dipcik", "Player1/gun1/gunbody", "Player1/gun1/muzzle"};
const char* const kDefaults[] = {"dipcikdefault_item1", "gunbodydefault_item1", "muzzledefault_item1"};
const char* const kLooks[3][2] = {{"dipcik_a", "dipcik_b"}, {"gunbody_a", "gunbody_b"}, {"muzzle_a", "muzzle_b"}};
// Indexed by the kind code that the roll draws, 1 to 4, with entry 0 as filler. An amount of 3
// with code 4 reads "3 DAMAGE", the text expected on the offer panel, so each suffix carries its
// own leading space.
const char* const kSuffix[] = {"", " FIRE SPEED", " MOVE SPEED", " GUN RANGE", " DAMAGE"};

// The amount bounds of the fixture's ItemInfo, by kind code.
const std::array<int, 2> kBounds[] = {{0, 0}, {1, 4}, {1, 4}, {2, 9}, {1, 3}};

// Every key of the gun-part group, for before/after comparisons.
const std::vector<std::string> kIntKeys = {
    "controlDipcik", "controlGunBody", "controlMuzzle", "savedRandomItemDipcik", "savedRandomItemGunBody",
    "savedRandomItemMuzzle", "speedDipcik1", "speedDipcik2", "speedGunBody1", "speedGunBody2", "speedMuzzle1",
    "speedMuzzle2", "gunRangeDipcik1", "gunRangeDipcik2", "gunRangeGunBody1", "gunRangeGunBody2", "gunRangeMuzzle1",
    "gunRangeMuzzle2", "damageDipcik1", "damageDipcik2", "damageGunBody1", "damageGunBody2", "damageMuzzle1",
    "damageMuzzle2", "weaponDamage", "DegerleriKontrolEt"};
const std::vector<std::string> kFloatKeys = {"fireSpeedDipcik1", "fireSpeedDipcik2", "fireSpeedGunBody1",
                                             "fireSpeedGunBody2", "fireSpeedMuzzle1", "fireSpeedMuzzle2",
                                             "realSpeed",        "fireDelay",        "distance"};
const std::vector<std::string> kStringKeys = {"savedDipcikSpec1",  "savedDipcikSpec2",  "savedGunBodySpec1",
                                              "savedGunBodySpec2", "savedMuzzleSpec1",  "savedMuzzleSpec2",
                                              "savedDipcikSprite", "savedGunBodySprite", "savedMuzzleSprite"};

// The defaults are values the game does not store, so an absent key and a stored 0 or empty string
// give different snapshots. A write that merely creates a key therefore shows up too. Floats are
// compared through to_string(), which keeps six decimals, so smaller changes go unseen.
std::map<std::string, std::string> snapshot(platform::StoredSettings& s) {
    std::map<std::string, std::string> out;
    for (const auto& k : kIntKeys) out[k] = std::to_string(s.getInt(k, -99999));
    for (const auto& k : kFloatKeys) out[k] = std::to_string(s.getFloat(k, -99999.0f));
    for (const auto& k : kStringKeys) out[k] = std::string(s.getString(k, "<absent>"));
    return out;
}

// Indexes 0 and 1 are the stock, 2 and 3 the body, 4 and above the muzzle. The same pairing lays
// out spriteArray, where slot s owns entries 2s and 2s + 1.
int slotOf(int slotIndex) { return slotIndex <= 1 ? 0 : slotIndex <= 3 ? 1 : 2; }

// Rolls once with the engine's source seeded to `seed`.
void rollWithSeed(LootLevel& f, uint64_t seed) {
    platform::random().seed(seed);
    f.info().isActive = true;
    f.frames(1);
}

// A seed whose roll offers that slot, with the given look index (-1: any).
uint64_t seedFor(int slot, int look = -1) {
    for (uint64_t seed = 1;; ++seed) {
        platform::Random r(seed);
        const int s = slotOf(r.range(0, 5));
        const int k1 = r.range(1, 5), k2 = r.range(1, 5);
        // The two amounts are thrown away but must still be drawn, with the bounds of their kinds,
        // because the look comes after them in the sequence. Without these draws the sprite index
        // would be read from the wrong place.
        r.range(kBounds[k1][0], kBounds[k1][1]);
        r.range(kBounds[k2][0], kBounds[k2][1]);
        const int sprite = r.range(0, 2);
        if (s == slot && (look < 0 || sprite == look)) return seed;
    }
}

// Repeats each roll on a second generator with the same seed and asks for identical results. This
// pins the order of the draws as well as their bounds: slot index, both kinds, both amounts, look.
// Changing that order in the game also breaks seedFor(), on which most of the later tests rest.
TEST(GunPartRoll, DrawsSlotKindsAmountsAndLookInOrder) {
    LootLevel f;
    f.frames(1);
    C& c = f.info();
    int slots[5] = {};
    const int rolls = 1000;
    for (uint64_t seed = 1; seed <= uint64_t(rolls); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Zeroed by hand before each seed, so that a nonzero amount after the roll can come from
        // this roll alone and not from an earlier one that drew another kind.
        c.FireSpeed = c.FireSpeed2 = 0.0f;
        c.MoveSpeed = c.MoveSpeed2 = c.GunRange = c.GunRange2 = c.Damage = c.Damage2 = 0;
        rollWithSeed(f, seed);

        platform::Random r(seed);
        const int slotIndex = r.range(0, 5);
        const int k1 = r.range(1, 5);
        const int k2 = r.range(1, 5);
        const int a1 = r.range(kBounds[k1][0], kBounds[k1][1]);
        const int a2 = r.range(kBounds[k2][0], kBounds[k2][1]);
        const int look = r.range(0, 2);
        ASSERT_EQ(c.randomItem, slotIndex);
        ASSERT_EQ(c.randomSpecialFirst, k1);
        ASSERT_EQ(c.randomSpecialSec, k2);
        ASSERT_EQ(c.randomSprite, look);
        ++slots[slotIndex];
        const int slot = slotOf(slotIndex);

        // Only the variables of the drawn kinds hold amounts.
        const float fire[2] = {c.FireSpeed, c.FireSpeed2};
        const int move[2] = {c.MoveSpeed, c.MoveSpeed2}, range[2] = {c.GunRange, c.GunRange2},
                  damage[2] = {c.Damage, c.Damage2};
        const int kinds[2] = {k1, k2}, amounts[2] = {a1, a2};
        // Position p selects the variable (plain name or the one ending in 2) and the kind selects
        // the family. With both kinds 4 and amounts 1 and 2, Damage is 1 and Damage2 is 2, and the
        // other six variables stay 0.
        for (int p = 0; p < 2; ++p) {
            EXPECT_EQ(fire[p], kinds[p] == 1 ? float(amounts[p]) : 0.0f);
            EXPECT_EQ(move[p], kinds[p] == 2 ? amounts[p] : 0);
            EXPECT_EQ(range[p], kinds[p] == 3 ? amounts[p] : 0);
            EXPECT_EQ(damage[p], kinds[p] == 4 ? amounts[p] : 0);
        }
        EXPECT_EQ(f.text("HUD/OfferPanel/New1"), std::to_string(a1) + kSuffix[k1]);
        EXPECT_EQ(f.text("HUD/OfferPanel/New2"), std::to_string(a2) + kSuffix[k2]);
        EXPECT_EQ(f.entity("ItemInfo").tag(), kSlotTags[slot]);
        // Both entries of the slot's pair receive the drawn look, whichever of the two indexes was
        // rolled. For index 4 that means entries 4 and 5 of spriteArray, although 5 itself is
        // never drawn.
        EXPECT_EQ(c.spriteArray[size_t(slot * 2)].name(), kLooks[slot][look]);
        EXPECT_EQ(c.spriteArray[size_t(slot * 2 + 1)].name(), kLooks[slot][look]);
        EXPECT_EQ(f.image("HUD/OfferPanel/NewImage"), kLooks[slot][look]);
        EXPECT_FALSE(c.isActive);
    }
    // Index 5 is never drawn: a muzzle comes one time in five, stocks and bodies two in five.
    const int stock = slots[0] + slots[1], body = slots[2] + slots[3], muzzle = slots[4];
    // The seeds are fixed at 1 to 1000, so the shares come out the same on each run with the same
    // generator. The tolerances are about three standard deviations for 1000 draws, which leaves
    // room for a different generator but not for a sixth index, whose muzzle share would be one
    // third.
    EXPECT_NEAR(muzzle / double(rolls), 0.2, 0.04);
    EXPECT_NEAR(stock / double(rolls), 0.4, 0.05);
    EXPECT_NEAR(body / double(rolls), 0.4, 0.05);
}

TEST(GunPartRoll, WalkingIntoABoxOpensAFilledOffer) {
    LootLevel f;
    f.frames(1);
    EXPECT_FALSE(f.entity("HUD/OfferPanel").activeSelf());
    const platform::Template* box = (*f.t)->content().findTemplate("Box");
    ASSERT_NE(box, nullptr);
    // The box is spawned on the player itself, so no walking is needed for contact. glm::quat
    // takes w first, which makes (1, 0, 0, 0) the identity rotation.
    platform::spawn(*box, f.entity("Player1").position(), glm::quat(1, 0, 0, 0));
    // Contact may take some frames to register, so up to five are allowed. The extra frame after
    // the loop gives the roll its turn, because the pickup and the roll it requests need not
    // happen in the same frame.
    for (int i = 0; i < 5 && f.t->scene().countWithTag("Random Item") > 0; ++i) f.frames(1);
    f.frames(1);
    EXPECT_EQ(f.t->scene().countWithTag("Random Item"), 0u) << "the box is taken";
    EXPECT_TRUE(f.entity("HUD/OfferPanel").activeSelf());
    EXPECT_FALSE(f.entity("HUD/StatsButton").activeSelf());
    EXPECT_FALSE(f.info().isActive) << "rolled";
    EXPECT_NE(f.text("HUD/OfferPanel/New1"), "");
    EXPECT_NE(f.image("HUD/OfferPanel/NewImage"), "");
    ASSERT_TRUE(f.click("HUD/OfferPanel/No"));
    EXPECT_FALSE(f.entity("HUD/OfferPanel").activeSelf());
    EXPECT_TRUE(f.entity("HUD/StatsButton").activeSelf());
}

TEST(GunPartRoll, PanelShowsTheEquippedPartOfTheOfferedSlotOnly) {
    for (int slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(kSlotTags[slot]);
        // A fresh level for each slot keeps the other slots' lines at their start text. After an
        // earlier roll in the same level they would already hold copied labels, and the " 0 "
        // checks below would fail.
        LootLevel f;
        f.frames(1);
        // At start every equipped line reads " 0 " until a roll copies the player's labels.
        EXPECT_EQ(f.text(kPanelLines[1][0]), " 0 ");
        rollWithSeed(f, seedFor(slot));
        for (int s = 0; s < 3; ++s) {
            for (int line = 0; line < 2; ++line) {
                // A line of another slot must be both hidden and untouched. Checking the text as
                // well as the enabled state shows that the roll copies just the labels of the
                // offered slot.
                EXPECT_EQ(f.textEnabled(kPanelLines[s][line]), s == slot) << kPanelLines[s][line];
                if (s == slot) EXPECT_EQ(f.text(kPanelLines[s][line]), f.text(kPlayerLabels[s][line]));
                else EXPECT_EQ(f.text(kPanelLines[s][line]), " 0 ");
            }
        }
        EXPECT_EQ(f.image("HUD/OfferPanel/CurrentImage"), kDefaults[slot]);
        // Nothing is stored before a decision.
        EXPECT_EQ(f.store().getInt("controlDipcik") + f.store().getInt("controlGunBody") +
                      f.store().getInt("controlMuzzle") + f.store().getInt("DegerleriKontrolEt"),
                  0);
    }
}

// ---------------------------------------------------------------- ApplySpecs

struct Entry {
    const char* key;
    float value;  // ints as whole numbers
};

// One row gives the state before, one offer and the state after. slotIndex is the rolled index
// from 0 to 4, not the slot, so 1 and 0 both mean the stock. Entries in `after` override those in
// `before`; a record key in neither must end up stored as 0.
struct ApplyCase {
    const char* what;
    std::vector<Entry> before;             // record entries already stored
    float realSpeed, fireDelay, distance;  // live values before
    int weaponDamage;
    int slotIndex, k1, a1, k2, a2;         // the offer
    float wantSpeed, wantDelay, wantDistance;
    int wantDamage;
    std::vector<Entry> after;              // record entries afterwards (the rest must read 0 or as before)
};

bool isFloatKey(const std::string& k) { return k.rfind("fireSpeed", 0) == 0; }

TEST(ApplySpecs, MovesTheLiveValuesAndRecordsTheSlot) {
    // Each live value loses the slot's old bonus and gains the new one. In the first row speed is
    // 11 - 3 = 8 and damage 4 - 2 + 4 = 6. Fire speed works the other way, since it shortens the
    // delay: 5 is recorded as 0.5 and 0.7 - 0.5 leaves 0.2. An old entry of -0.2 on a delay of 0.9
    // gives 0.7, and a new 3 then gives 0.4.
    const ApplyCase table[] = {
        {"worked example: old 3 MOVE SPEED / 2 DAMAGE, new 4 DAMAGE / 5 FIRE SPEED",
         {{"speedDipcik1", 3}, {"damageDipcik2", 2}}, 11, 0.7f, 20, 4,
         0, C::kDamage, 4, C::kFireSpeed, 5,
         8, 0.2f, 20, 6,
         {{"speedDipcik1", 0}, {"damageDipcik2", 0}, {"damageDipcik1", 4}, {"fireSpeedDipcik2", 0.5f}}},
        {"two bonuses of one kind add, after the old body's are off",
         {{"damageGunBody1", 1}, {"speedGunBody2", 2}}, 10, 0.7f, 20, 4,
         2, C::kDamage, 2, C::kDamage, 3,
         8, 0.7f, 20, 8,
         {{"damageGunBody1", 2}, {"damageGunBody2", 3}, {"speedGunBody2", 0}}},
        {"fire speed 3 takes 0.3 s off and records 0.3",
         {}, 8, 0.7f, 20, 2,
         4, C::kFireSpeed, 3, C::kGunRange, 5,
         8, 0.4f, 25, 2,
         {{"fireSpeedMuzzle1", 0.3f}, {"gunRangeMuzzle2", 5}}},
        {"other slots keep their entries and bonuses",
         {{"speedDipcik1", 2}, {"damageMuzzle2", 3}, {"gunRangeGunBody1", 4}}, 10, 0.7f, 24, 5,
         3, C::kMoveSpeed, 1, C::kMoveSpeed, 2,
         13, 0.7f, 20, 5,
         {{"speedDipcik1", 2}, {"damageMuzzle2", 3}, {"gunRangeGunBody1", 0}, {"speedGunBody1", 1},
          {"speedGunBody2", 2}}},
        {"a negative old bonus comes off with its sign, replaced or cleared",
         {{"speedDipcik1", -2}, {"damageDipcik2", -1}, {"fireSpeedDipcik1", -0.1f}}, 6, 0.6f, 20, 3,
         1, C::kMoveSpeed, 3, C::kFireSpeed, 2,
         11, 0.3f, 20, 4,
         {{"speedDipcik1", 3}, {"damageDipcik2", 0}, {"fireSpeedDipcik1", 0}, {"fireSpeedDipcik2", 0.2f}}},
        {"negative old fire-speed and range entries replaced come off with their sign",
         {{"fireSpeedDipcik1", -0.2f}, {"gunRangeDipcik2", -3}}, 8, 0.9f, 17, 2,
         0, C::kFireSpeed, 3, C::kGunRange, 4,
         8, 0.4f, 24, 2,
         {{"fireSpeedDipcik1", 0.3f}, {"gunRangeDipcik2", 4}}},
    };
    for (const ApplyCase& k : table) {
        SCOPED_TRACE(k.what);
        LootLevel f;
        for (const Entry& e : k.before) {
            if (isFloatKey(e.key)) f.store().setFloat(e.key, e.value);
            else f.store().setInt(e.key, int(e.value));
        }
        f.frames(1);  // start, and the record is read from the store
        game::MovePlayer& p = f.player();
        game::FindNear& g = f.gun();
        // Set after the frame and followed by a direct call with no further frame. The per-frame
        // restore and the limits that the player and the gun apply would otherwise change these
        // numbers before they are compared.
        p.realSpeed = k.realSpeed;
        p.weaponDamage = k.weaponDamage;
        g.fireDelay = k.fireDelay;
        g.distance = k.distance;
        f.offer(k.slotIndex, k.k1, k.a1, k.k2, k.a2);
        f.info().ApplySpecs();

        EXPECT_FLOAT_EQ(p.realSpeed, k.wantSpeed);
        EXPECT_EQ(p.weaponDamage, k.wantDamage);
        EXPECT_NEAR(g.fireDelay, k.wantDelay, 1e-6f);
        EXPECT_FLOAT_EQ(g.distance, k.wantDistance);
        EXPECT_FLOAT_EQ(f.store().getFloat("realSpeed"), k.wantSpeed);
        EXPECT_EQ(f.store().getInt("weaponDamage"), k.wantDamage);
        EXPECT_NEAR(f.store().getFloat("fireDelay"), k.wantDelay, 1e-6f);
        EXPECT_FLOAT_EQ(f.store().getFloat("distance"), k.wantDistance);
        EXPECT_EQ(f.store().getInt("DegerleriKontrolEt"), 5);

        // Builds the full expected record: old entries first, then the changes over them. An entry
        // of another slot that is listed in `before` alone must therefore survive with its old
        // value.
        std::map<std::string, float> want;
        for (const Entry& e : k.before) want[e.key] = e.value;
        for (const Entry& e : k.after) want[e.key] = e.value;
        for (const std::string& key : kIntKeys) {
            // rfind(prefix, 0) returns 0 when the key starts with the prefix, so a key is skipped
            // when all three calls are nonzero. That drops the control, saved index, weaponDamage
            // and marker keys and leaves the 18 integer bonus entries.
            if (key.rfind("speed", 0) && key.rfind("gunRange", 0) && key.rfind("damage", 0)) continue;
            // The default of -1 makes an absent key fail where 0 is wanted. ApplySpecs() has to
            // write the whole record, zeros included, and not just the entries that changed.
            EXPECT_EQ(f.store().getInt(key, -1), int(want.count(key) ? want[key] : 0)) << key;
        }
        for (const std::string& key : kFloatKeys) {
            if (!isFloatKey(key)) continue;
            EXPECT_NEAR(f.store().getFloat(key, -1.0f), want.count(key) ? want[key] : 0.0f, 1e-6f) << key;
        }
    }
}

// ---------------------------------------------------------------- YES and NO

TEST(ButtonYES, WritesTheStoreInOrderAndMovesLookAndLinesOntoTheGun) {
    {
        LootLevel f;
        f.frames(1);
        f.entity("HUD/OfferPanel").setActive(true);  // as the box pickup does
        f.entity("HUD/StatsButton").setActive(false);
        rollWithSeed(f, seedFor(2, 1));  // a muzzle, second look
        const std::string line1 = f.text("HUD/OfferPanel/New1"), line2 = f.text("HUD/OfferPanel/New2");
        std::vector<std::string> written;
        // The observer holds a reference to the local vector, so it is taken off again right after
        // the click, before the vector goes out of scope. Writes made by later code are then not
        // added to the list either.
        f.store().setWriteObserver([&](std::string_view key) { written.emplace_back(key); });
        // Time is stopped first so that the later check for a scale of 1 proves that YES started
        // it again; at the normal scale that check would pass without any work done.
        platform::setTimeScale(0.0f);
        ASSERT_TRUE(f.click("HUD/OfferPanel/Yes"));
        f.store().setWriteObserver(nullptr);
        // The order is the 24 record entries of all slots, then the four live values, then the
        // marker that lets them be restored, and last the five keys of the accepted slot. The
        // comparison is exact, so an additional, missing or repeated write fails as well.
        const std::vector<std::string> want = {
            "speedDipcik1", "speedDipcik2", "speedGunBody1", "speedGunBody2", "speedMuzzle1", "speedMuzzle2",
            "fireSpeedDipcik1", "fireSpeedDipcik2", "fireSpeedGunBody1", "fireSpeedGunBody2", "fireSpeedMuzzle1",
            "fireSpeedMuzzle2", "gunRangeDipcik1", "gunRangeDipcik2", "gunRangeGunBody1", "gunRangeGunBody2",
            "gunRangeMuzzle1", "gunRangeMuzzle2", "damageDipcik1", "damageDipcik2", "damageGunBody1", "damageGunBody2",
            "damageMuzzle1", "damageMuzzle2", "weaponDamage", "realSpeed", "fireDelay", "distance",
            "DegerleriKontrolEt", "controlMuzzle", "savedRandomItemMuzzle", "savedMuzzleSprite", "savedMuzzleSpec1",
            "savedMuzzleSpec2"};
        EXPECT_EQ(written, want);

        EXPECT_EQ(f.store().getInt("savedRandomItemMuzzle"), 4);
        EXPECT_EQ(f.store().getString("savedMuzzleSpec1"), line1);
        EXPECT_EQ(f.store().getString("savedMuzzleSpec2"), line2);
        EXPECT_EQ(f.store().getString("savedMuzzleSprite"), "muzzle_b");
        EXPECT_EQ(f.sprite("Player1/gun1/muzzle"), "muzzle_b");
        EXPECT_EQ(f.text("HUD/Bonus/Muzzle1"), line1);
        EXPECT_EQ(f.text("HUD/Bonus/Muzzle2"), line2);
        EXPECT_EQ(f.info().controlMuzzle, 5);
        EXPECT_EQ(f.info().saveSpec2Muzzle, line2);
        EXPECT_FALSE(f.entity("HUD/OfferPanel").activeSelf());
        EXPECT_TRUE(f.entity("HUD/StatsButton").activeSelf());
        EXPECT_EQ(platform::timeScale(), 1.0f);
        // The offer's amounts must be used up by YES. Left in place, they could be counted again
        // with a later offer that draws other kinds, since a roll fills the variables of its own
        // kinds.
        EXPECT_EQ(f.info().FireSpeed + f.info().FireSpeed2, 0.0f);
        EXPECT_EQ(f.info().MoveSpeed + f.info().MoveSpeed2 + f.info().GunRange + f.info().GunRange2 +
                      f.info().Damage + f.info().Damage2,
                  0);
        // Other slots keep their default look and scene text.
        EXPECT_EQ(f.sprite("Player1/gun1/dipcik"), "dipcikdefault_item1");
        EXPECT_EQ(f.text("HUD/Bonus/Dipcik1"), "stock one");
    }
}

TEST(ButtonNO, LeavesStoreLookAndLinesAndASecondBoxReplacesTheOffer) {
    LootLevel f;
    f.frames(1);
    rollWithSeed(f, seedFor(0, 0));  // a stock, first look: accept it
    // Called directly and not through a click, because this test has not opened the panel yet. The
    // frame after it lets the restore put the accepted look and lines in place before they are
    // recorded for comparison.
    f.info().ButtonYES();
    f.frames(1);
    const auto stored = snapshot(f.store());
    const std::string line1 = f.text("HUD/Bonus/Dipcik1");
    const float speed = f.player().realSpeed;
    ASSERT_EQ(f.sprite("Player1/gun1/dipcik"), "dipcik_a");

    // A box, then a second one while the panel is open, then NO: the stock pair of the sprite
    // table now holds the refused look, and still the gun shows the accepted one.
    f.entity("HUD/OfferPanel").setActive(true);
    rollWithSeed(f, seedFor(0, 1));
    ASSERT_EQ(f.info().spriteArray[0].name(), "dipcik_b");
    EXPECT_EQ(f.image("HUD/OfferPanel/CurrentImage"), "dipcik_a") << "compares with the equipped part";
    rollWithSeed(f, seedFor(1, 1));
    EXPECT_EQ(f.entity("ItemInfo").tag(), "gunbody") << "the second box replaced the offer";
    rollWithSeed(f, seedFor(0, 1));
    platform::setTimeScale(0.0f);
    ASSERT_TRUE(f.click("HUD/OfferPanel/No"));
    EXPECT_EQ(platform::timeScale(), 1.0f);
    // Several frames, because the restore works on each of them. If it took the look from
    // spriteArray[0], which holds "dipcik_b" by now, the refused part would appear on the gun here
    // and not at the moment of the click.
    f.frames(3);

    EXPECT_EQ(snapshot(f.store()), stored);
    EXPECT_EQ(f.sprite("Player1/gun1/dipcik"), "dipcik_a");
    EXPECT_EQ(f.text("HUD/Bonus/Dipcik1"), line1);
    EXPECT_EQ(f.player().realSpeed, speed);
    EXPECT_FALSE(f.entity("HUD/OfferPanel").activeSelf());
    EXPECT_EQ(f.info().Damage + f.info().Damage2 + f.info().MoveSpeed + f.info().MoveSpeed2 + f.info().GunRange +
                  f.info().GunRange2,
              0);
    EXPECT_EQ(f.info().FireSpeed + f.info().FireSpeed2, 0.0f);
}

// ---------------------------------------------------------------- every later frame, level and run

struct Equipped {
    std::string sprites[3], lines[3][2];
    float realSpeed, fireDelay, distance;
    int weaponDamage;
};

// The seeds fix the looks but not the bonuses: the stock is "dipcik_b" and the muzzle "muzzle_a",
// while the body is never offered and serves as the untouched slot. The last frame lets the
// restore run before sprites and labels are read.
Equipped acceptStockAndMuzzle(LootLevel& f) {
    rollWithSeed(f, seedFor(0, 1));
    f.info().ButtonYES();
    rollWithSeed(f, seedFor(2, 0));
    f.info().ButtonYES();
    f.frames(1);
    Equipped e;
    for (int s = 0; s < 3; ++s) {
        e.sprites[s] = f.sprite(kGunParts[s]);
        for (int l = 0; l < 2; ++l) e.lines[s][l] = f.text(kPlayerLabels[s][l]);
    }
    e.realSpeed = f.store().getFloat("realSpeed");
    e.fireDelay = f.store().getFloat("fireDelay");
    e.distance = f.store().getFloat("distance");
    e.weaponDamage = f.store().getInt("weaponDamage");
    return e;
}

void expectEquipped(LootLevel& f, const Equipped& e) {
    // The looks are also spelled out as literals. Comparing with the recorded values alone would
    // pass if the wrong look had been recorded in the first place.
    const char* const want[] = {"dipcik_b", "gunbodydefault_item1", "muzzle_a"};
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(f.sprite(kGunParts[s]), want[s]);
        EXPECT_EQ(f.sprite(kGunParts[s]), e.sprites[s]);
        for (int l = 0; l < 2; ++l) EXPECT_EQ(f.text(kPlayerLabels[s][l]), e.lines[s][l]) << kPlayerLabels[s][l];
    }
    EXPECT_EQ(f.text("HUD/Bonus/GunBody1"), "body one") << "a slot never accepted keeps the scene's text";
    // The store keeps the raw speed and the player cuts its copy to 4 to 20, so the same limit is
    // applied to the expected value. Damage is treated alike, with a floor of 2.
    EXPECT_EQ(f.player().realSpeed, std::clamp(e.realSpeed, 4.0f, 20.0f));
    EXPECT_EQ(f.gun().distance, e.distance);
    EXPECT_EQ(f.player().weaponDamage, std::max(e.weaponDamage, 2));
}

TEST(GunPartRestore, EveryLevelAndEveryRunPutsTheEquippedPartsBack) {
    LootDir dir;
    Equipped e;
    {
        LootLevel f("Level", dir.path);
        f.frames(1);
        e = acceptStockAndMuzzle(f);
        ASSERT_NE(e.lines[0][0], "stock one");

        // The next level: its sprite table starts again from the scene's defaults.
        f.load("Level2");
        f.frames(1);
        // Shows that the look cannot come from the sprite table in the new level. It has to be
        // found again by the name kept in the store, which is what expectEquipped() then checks.
        ASSERT_EQ(f.info().spriteArray[0].name(), "dipcikdefault_item1");
        expectEquipped(f, e);
    }
    // Another run of the game on the same store: a second process.
    const std::string script = dir.path + "/check.json";
    // The stream is a temporary and is destroyed at the end of this statement, which flushes and
    // closes the file. A named stream still open at popen() could leave the child process reading
    // an incomplete script.
    std::ofstream(script) << R"({"steps": [{"run": 1}, {"print": ["Player1/gun1/dipcik.sprite",
        "Player1/gun1/gunbody.sprite", "Player1/gun1/muzzle.sprite", "HUD/Bonus/Dipcik1.text",
        "HUD/Bonus/Muzzle2.text", "HUD/Bonus/GunBody1.text", "@MovePlayer:MovePlayer.weaponDamage",
        "@FindNear:FindNear.distance"]}]})";
    const std::string cmd = std::string(AUTOGUN_BINARY) + " sim Level2 --content " +
                            testing_support::fixture("game_loot") + " --store " + dir.path + " --script " + script;
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, pipe)) out += buf;
    // The output is read to its end before pclose(), so the child cannot block on a full pipe. A
    // nonzero status stops the test here and shows the collected output, before the parser is
    // given text that may not be JSON.
    ASSERT_EQ(pclose(pipe), 0) << out;
    const auto line = platform::json::parse(out);
    const auto& v = line["values"];
    EXPECT_EQ(v["Player1/gun1/dipcik.sprite"], "dipcik_b");
    EXPECT_EQ(v["Player1/gun1/gunbody.sprite"], "gunbodydefault_item1");
    EXPECT_EQ(v["Player1/gun1/muzzle.sprite"], "muzzle_a");
    EXPECT_EQ(v["HUD/Bonus/Dipcik1.text"], e.lines[0][0]);
    EXPECT_EQ(v["HUD/Bonus/Muzzle2.text"], e.lines[2][1]);
    EXPECT_EQ(v["HUD/Bonus/GunBody1.text"], "body one");
    EXPECT_EQ(v["@MovePlayer:MovePlayer.weaponDamage"], std::max(e.weaponDamage, 2));
    EXPECT_EQ(v["@FindNear:FindNear.distance"], e.distance);
}

// The stored values all differ from the level's defaults of 8, 2, 0.7 and 20, so either outcome is
// visible in each of them. Values next to 5 are tried because the marker is compared for equality:
// 6 restores no more than 4 does.
TEST(GunPartRestore, LiveValuesComeBackOnlyWhileTheMarkerIsFive) {
    struct Case {
        const char* what;
        int marker;  // -1: key absent
        bool restored;
    } cases[] = {{"absent", -1, false}, {"4", 4, false}, {"6", 6, false}, {"5", 5, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        LootLevel f;
        f.store().setFloat("realSpeed", 12.0f);
        f.store().setInt("weaponDamage", 7);
        f.store().setFloat("fireDelay", 0.4f);
        f.store().setFloat("distance", 33.0f);
        if (k.marker >= 0) f.store().setInt("DegerleriKontrolEt", k.marker);
        f.frames(2);
        // With the marker absent the field reads 0, which is why the -1 of that case is raised to
        // 0 here.
        EXPECT_EQ(f.info().DegerleriKontrolEt, std::max(k.marker, 0));
        EXPECT_EQ(f.player().realSpeed, k.restored ? 12.0f : 8.0f);
        EXPECT_EQ(f.player().weaponDamage, k.restored ? 7 : 2);
        EXPECT_NEAR(f.gun().fireDelay, k.restored ? 0.4f : 0.7f, 1e-6f);
        EXPECT_EQ(f.gun().distance, k.restored ? 33.0f : 20.0f);
    }
}

TEST(GunPartRestore, TheRollComparesWithTheLinesRestoredInTheSameFrame) {
    LootLevel f;
    f.store().setInt("controlDipcik", 5);
    f.store().setString("savedDipcikSpec1", "2 DAMAGE");
    f.store().setString("savedDipcikSpec2", "1 MOVE SPEED");
    f.frames(1);
    ASSERT_EQ(f.text("HUD/Bonus/Dipcik1"), "2 DAMAGE");
    // The store changes between frames; the roll of the next frame must see it on the labels.
    f.store().setString("savedDipcikSpec1", "3 DAMAGE");
    // One frame has to do two things in order: copy the stored lines to the player's labels, then
    // roll and copy those labels to the panel. With the order reversed the panel would still show
    // "2 DAMAGE".
    rollWithSeed(f, seedFor(0));
    EXPECT_EQ(f.text("HUD/OfferPanel/SavedDipcik1"), "3 DAMAGE");
    EXPECT_EQ(f.text("HUD/OfferPanel/SavedDipcik2"), "1 MOVE SPEED");
}

TEST(GunPartRestore, OtherWritesGiveWayToTheStoredValuesFromTheNextFrame) {
    LootLevel f;
    f.frames(1);
    // The offer makes the stored values known: damage 2 + 3 = 5, distance 20 + 4 = 24, speed 8
    // unchanged. These are the numbers that must replace the foreign writes below.
    f.offer(2, C::kDamage, 3, C::kGunRange, 4, "gunbody_a");
    f.info().ButtonYES();
    f.frames(1);
    const float storedDelay = f.store().getFloat("fireDelay");
    // Values written by something other than a gun pickup or a power-up.
    f.player().weaponDamage = 10;
    f.player().realSpeed = 7.5f;
    f.gun().fireDelay = 4.0f;
    f.gun().bulletForce = 25.0f;
    f.gun().distance = 65.0f;
    f.frames(1);
    EXPECT_EQ(f.player().weaponDamage, 5);
    EXPECT_EQ(f.player().realSpeed, 8.0f);
    EXPECT_EQ(f.gun().distance, 24.0f);
    EXPECT_NEAR(f.gun().fireDelay, storedDelay, 1e-6f);
    EXPECT_EQ(f.gun().bulletForce, 25.0f) << "the bullet force is no gun-part value";

    // The stored values are never clamped: 25 comes back every frame, the player cuts its copy.
    f.store().setFloat("realSpeed", 25.0f);
    f.frames(1);
    // Just an upper limit is checked after a whole frame, because the result depends on whether
    // the player or the restore ran last. Calling reloadAndRestore() directly leaves no time for
    // the player to cut the value, so exactly 25 must be seen.
    EXPECT_LE(f.player().realSpeed, 25.0f);
    f.info().reloadAndRestore();
    EXPECT_EQ(f.player().realSpeed, 25.0f);
}

// ---------------------------------------------------------------- parts over loot

// The four values that the parts' bonuses move.
struct Values {
    int weaponDamage;
    float fireDelay, distance, realSpeed;
};

// The bonuses of these tests: a stock with 3 DAMAGE and 4 GUN RANGE, a body with 2 MOVE SPEED
// and 1 FIRE SPEED (0.1 s off the delay).
void equipStockAndBody(LootLevel& f) {
    // Over the default gun this gives damage 5, distance 24, speed 10 and a delay of 0.6. Both
    // parts are accepted before the single frame, so the second has to build on the first.
    f.offer(0, C::kDamage, 3, C::kGunRange, 4, "dipcik_a");
    f.info().ButtonYES();
    f.offer(2, C::kMoveSpeed, 2, C::kFireSpeed, 1, "gunbody_a");
    f.info().ButtonYES();
    f.frames(1);
}

// Walks the player onto a pickup of the Loot scene and stays until it is gone (a special gun
// after its hold of more than 2 s), then one more frame for the gun-part restore.
void take(LootLevel& f, const std::string& name) {
    platform::Entity* pickup = f.t->scene().findPathAny(name);
    ASSERT_NE(pickup, nullptr) << name;
    const glm::vec3 at = pickup->position();
    // The player is put back on the spot before each frame, so that its own movement cannot break
    // off the hold. The limit of 200 frames ends the loop if the pickup never goes.
    for (int i = 0; i < 200 && f.t->scene().findPathAny(name); ++i) {
        f.entity("Player1").setPosition(at);
        f.frames(1);
    }
    // A fatal assertion inside a helper leaves the helper and not the calling test. The caller
    // goes on with the player still on the pickup, so read this failure before those that follow
    // it.
    ASSERT_EQ(f.t->scene().findPathAny(name), nullptr) << name << " was never taken";
    f.entity("Player1").setPosition({0, 0, 0});
    f.frames(2);
}

// What the owners make of a value every frame: the player keeps its speed within [4, 20] and
// its damage at 2 or more, the gun its delay within [0.1, 1.3].
void expectLive(LootLevel& f, Values want) {
    EXPECT_EQ(f.player().weaponDamage, std::max(want.weaponDamage, 2));
    EXPECT_FLOAT_EQ(f.player().realSpeed, std::clamp(want.realSpeed, 4.0f, 20.0f));
    EXPECT_NEAR(f.gun().fireDelay, std::clamp(want.fireDelay, 0.1f, 1.3f), 1e-5f);
    EXPECT_FLOAT_EQ(f.gun().distance, want.distance);
}

struct SpecialGun {
    const char* pickup;
    Values values;
};
// The values are in the order of Values: damage, delay, distance, speed. They are the bare gun's,
// before bonuses and before limits, so Red's damage of 1 would live as 2 without parts but as 1 +
// 3 = 4 with the stock.
const SpecialGun kSpecialGuns[] = {
    {"Yellow", {2, 0.4f, 20, 8}}, {"Blue", {4, 0.7f, 20, 11}},  {"Red", {1, 0.3f, 80, 12}},
    {"Cyan", {3, 0.2f, 12, 8}},   {"Sniper", {10, 4, 65, 7.5f}}, {"Seken", {4, 0.8f, 55, 9}},
};

// With parts equipped, a special gun replaces the gun's base values for the rest of the level
// and the parts' bonuses apply over it, as over the default gun; the next level starts again
// from the stored values.
TEST(PartsOverLoot, ASpecialGunKeepsItsValuesWithTheBonusesOnTop) {
    for (const SpecialGun& g : kSpecialGuns) {
        SCOPED_TRACE(g.pickup);
        LootDir dir;
        LootLevel f("Loot", dir.path);
        f.frames(1);
        equipStockAndBody(f);
        const Values stored{f.store().getInt("weaponDamage"), f.store().getFloat("fireDelay"),
                               f.store().getFloat("distance"), f.store().getFloat("realSpeed")};
        EXPECT_EQ(stored.weaponDamage, 2 + 3);
        EXPECT_FLOAT_EQ(stored.distance, 20.0f + 4.0f);
        take(f, g.pickup);
        // Yellow, for example, gives damage 2 + 3 = 5, delay 0.4 - 0.1 = 0.3, distance 20 + 4 = 24
        // and speed 8 + 2 = 10.
        const Values want{g.values.weaponDamage + 3, g.values.fireDelay - 0.1f, g.values.distance + 4.0f,
                             g.values.realSpeed + 2.0f};
        expectLive(f, want);
        // The bonuses are laid over the gun again and again, so the result has to stay the same
        // after many frames. Adding them to the previous live value would make it grow with each
        // one.
        f.frames(30);
        expectLive(f, want);
        EXPECT_EQ(f.store().getInt("weaponDamage"), stored.weaponDamage) << "the stored values stay the default gun's";
        EXPECT_FLOAT_EQ(f.store().getFloat("distance"), stored.distance);

        f.load("Level2");
        f.frames(2);
        expectLive(f, stored);
    }
}

// Each power-up acts over the live values while it lasts; its reversal takes it off. The
// damage power-up has none: it lasts to the end of the level, on top of a special gun too.
TEST(PartsOverLoot, PowerUpsActOverTheRestoredValues) {
    LootLevel f("Loot");
    f.frames(1);
    equipStockAndBody(f);
    const int damage = f.store().getInt("weaponDamage");

    take(f, "PuDamage");
    EXPECT_EQ(f.player().weaponDamage, damage + 1);
    f.frames(60);
    EXPECT_EQ(f.player().weaponDamage, damage + 1) << "the restore keeps the power-up";
    EXPECT_EQ(f.store().getInt("weaponDamage"), damage) << "a power-up is never stored";

    take(f, "PuMove");
    EXPECT_EQ(f.player().AddpuMoveSpeed, 2);
    take(f, "PuFire");
    EXPECT_NEAR(f.gun().PowerUpFireSpeed, 0.2f, 1e-6f);
    // The move power-up sits in AddpuMoveSpeed, beside realSpeed and not inside it. The restore
    // can therefore rewrite realSpeed without wiping the power-up out, and the reversal has its
    // own amount to take back.
    EXPECT_FLOAT_EQ(f.player().realSpeed, f.store().getFloat("realSpeed"));
    f.frames(6 * 60);
    EXPECT_EQ(f.player().AddpuMoveSpeed, 0) << "reversed after 5 s";
    EXPECT_NEAR(f.gun().PowerUpFireSpeed, 0.0f, 1e-6f) << "reversed after 5 s";

    take(f, "Sniper");
    // All three sources add up: 10 from the gun, 3 from the stock and 1 from the damage power-up
    // that was taken before the gun.
    EXPECT_EQ(f.player().weaponDamage, 10 + 3 + 1);
    EXPECT_FLOAT_EQ(f.gun().distance, 65.0f + 4.0f);
}

// Accepting a part while a special gun is held stores the default gun's values with the new
// bonuses, never the gun's; the gun keeps its values with the new bonuses on top. The first
// acceptance ever, gun in hand, starts from the default gun.
TEST(PartsOverLoot, AcceptingWhileASpecialGunIsHeldStoresTheDefaultGun) {
    {
        SCOPED_TRACE("parts already equipped");
        LootLevel f("Loot");
        f.frames(1);
        equipStockAndBody(f);
        take(f, "Sniper");
        f.offer(4, C::kDamage, 2, C::kGunRange, 1, "muzzle_a");
        f.info().ButtonYES();
        f.frames(1);
        // The Sniper's 10 must not reach the store: 2 from the default gun, 3 from the stock and 2
        // from the new muzzle make 7. The live value, checked below, is 10 + 3 + 2 = 15.
        EXPECT_EQ(f.store().getInt("weaponDamage"), 2 + 3 + 2);
        EXPECT_FLOAT_EQ(f.store().getFloat("distance"), 20.0f + 4.0f + 1.0f);
        EXPECT_FLOAT_EQ(f.store().getFloat("realSpeed"), 8.0f + 2.0f);
        EXPECT_NEAR(f.store().getFloat("fireDelay"), 0.7f - 0.1f, 1e-6f);
        expectLive(f, {10 + 3 + 2, 4.0f - 0.1f, 65.0f + 4.0f + 1.0f, 7.5f + 2.0f});
    }
    {
        SCOPED_TRACE("the first part ever");
        LootLevel f("Loot");
        f.frames(1);
        take(f, "Sniper");
        // Checks the bare gun first. No part has been accepted yet, so there are no stored live
        // values to fall back on, and the base for the first acceptance has to come from the
        // default gun and not from these numbers.
        expectLive(f, {10, 4.0f, 65.0f, 7.5f});
        f.offer(0, C::kDamage, 3, C::kGunRange, 4, "dipcik_a");
        f.info().ButtonYES();
        f.frames(1);
        EXPECT_EQ(f.store().getInt("weaponDamage"), 2 + 3);
        EXPECT_FLOAT_EQ(f.store().getFloat("distance"), 20.0f + 4.0f);
        EXPECT_FLOAT_EQ(f.store().getFloat("realSpeed"), 8.0f);
        EXPECT_NEAR(f.store().getFloat("fireDelay"), 0.7f, 1e-6f);
        expectLive(f, {10 + 3, 4.0f, 65.0f + 4.0f, 7.5f});
    }
}

TEST(GunPartRestore, AStoreWithoutAUsableLookFallsBackToTheSpriteTable) {
    LootLevel f;
    f.store().setInt("controlGunBody", 5);
    // Index 3 points at the second entry of the body's pair in spriteArray. No sprite name is
    // stored, so the look comes from that table, which still holds the default here, while the
    // stored line is shown all the same.
    f.store().setInt("savedRandomItemGunBody", 3);
    f.store().setString("savedGunBodySpec1", "2 DAMAGE");
    f.frames(2);
    EXPECT_EQ(f.sprite("Player1/gun1/gunbody"), "gunbodydefault_item1");
    EXPECT_EQ(f.text("HUD/Bonus/GunBody1"), "2 DAMAGE");
    EXPECT_EQ(f.text("HUD/Bonus/GunBody2"), "");
    // A stored name that is no look of the scene (a damaged store) is never looked up as a file.
    f.store().setString("savedGunBodySprite", "../sprites/box");
    f.frames(1);
    EXPECT_EQ(f.sprite("Player1/gun1/gunbody"), "gunbodydefault_item1");
    f.store().setString("savedGunBodySprite", "gunbody_b");
    f.frames(1);
    EXPECT_EQ(f.sprite("Player1/gun1/gunbody"), "gunbody_b");
    // A control value other than 5 is no saved part.
    f.store().setInt("controlMuzzle", 4);
    f.store().setString("savedMuzzleSprite", "muzzle_b");
    f.frames(1);
    EXPECT_EQ(f.sprite("Player1/gun1/muzzle"), "muzzledefault_item1");
}

// ---------------------------------------------------------------- the stats panel

TEST(StatsPanel, ListsTheGunsPartsAndNoBonusForDefaultOnes) {
    LootLevel f;
    // Stored lines for the stock, but the gun shows the default stock: the sprite decides.
    f.store().setString("savedDipcikSpec1", "3 FIRE SPEED");
    f.store().setString("savedDipcikSpec2", "12 DAMAGE");
    f.frames(1);
    EXPECT_FALSE(f.entity("HUD/StatsPanel").activeSelf());
    // Changes the sprite on the gun directly, without an acceptance, so the muzzle has a look but
    // no stored lines. The panel must then leave both lines empty, because "no bonus" belongs to a
    // default part.
    f.entity("Player1/gun1/muzzle").get<platform::SpriteRenderer>()->sprite =
        platform::SpriteRef{platform::sprites::find("muzzle_a")};  // no stored lines for it
    // offer() sets the amounts itself, so it can pass the roll's bounds: a rolled damage is at
    // most 2. The 12 gives the panel a line with a two-digit amount.
    f.offer(2, C::kFireSpeed, 3, C::kDamage, 12, "gunbody_a");
    f.info().ButtonYES();
    f.frames(1);
    EXPECT_EQ(f.text("HUD/StatsPanel/GunBody1"), "") << "not touched while closed";

    ASSERT_TRUE(f.click("HUD/StatsButton"));
    f.frames(1);
    EXPECT_TRUE(f.entity("HUD/StatsPanel").activeSelf());
    EXPECT_FALSE(f.entity("HUD/StatsButton").activeSelf());
    struct Row {
        const char *image, *line1, *line2, *sprite, *want1, *want2;
    } rows[] = {
        {"DipcikImage", "Dipcik1", "Dipcik2", "dipcikdefault_item1", "no bonus", ""},
        {"GunBodyImage", "GunBody1", "GunBody2", "gunbody_a", "3 FIRE SPEED", "12 DAMAGE"},
        {"MuzzleImage", "Muzzle1", "Muzzle2", "muzzle_a", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.image);
        EXPECT_EQ(f.image(std::string("HUD/StatsPanel/") + r.image), r.sprite);
        EXPECT_EQ(f.text(std::string("HUD/StatsPanel/") + r.line1), r.want1);
        EXPECT_EQ(f.text(std::string("HUD/StatsPanel/") + r.line2), r.want2);
    }
    ASSERT_TRUE(f.click("HUD/StatsPanel/OK"));
    f.frames(1);
    EXPECT_FALSE(f.entity("HUD/StatsPanel").activeSelf());
    EXPECT_TRUE(f.entity("HUD/StatsButton").activeSelf());
    EXPECT_EQ(platform::timeScale(), 1.0f);
}

TEST(StatsPanel, OpeningAsksForATimeStop) {
    LootLevel f;
    f.frames(1);
    f.stats().ShowStatsPanel();
    // Read before a frame has run, because the stop lasts just until the player's next update.
    // After a frame the request could no longer be told from one that was never made.
    EXPECT_EQ(platform::timeScale(), 0.0f);
    f.frames(1);
    EXPECT_EQ(platform::timeScale(), 1.0f) << "a living player runs time again";
}

}  // namespace
