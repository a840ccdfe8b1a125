// The story levels as content: the numbering rule, that everything a player needs is reachable
// on foot from the start (from the tile maps alone), and that the playtest bot finishes each one
// from a fresh store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "app/level_map.h"
#include "app/playtest.h"
#include "game/enemies/DamageNumber.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/OpenDoor.h"
#include "game/menus/OpenLevelLock.h"
#include "game/player/CameraFollow.h"
#include "game/player/MovePlayer.h"
#include "platform/content/content.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/base/log.h"
#include "platform/base/os.h"
#include "platform/base/time.h"
#include "platform/store/settings.h"
#include "platform/ui/ui.h"
#include "support.h"

namespace {

using autogun::app::LevelMap;
using testing_support::fixture;
using testing_support::TestEngine;

const std::string kContent = AUTOGUN_SOURCE_CONTENT;
constexpr int kEndingLevel = 21;

// The story levels that the build holds: "LevelN" at build index N.
std::vector<int> storyLevels() {
    platform::Content content(kContent);
    std::vector<int> levels;
    for (auto& [index, name] : content.buildList())
        if (index >= 1 && index <= 20 && name == "Level" + std::to_string(index)) levels.push_back(index);
    return levels;
}

int reachableCount(const LevelMap& map, const std::vector<int>& steps, glm::vec2 at) {
    const glm::ivec2 c = map.cellOf(at);
    return map.inside(c) ? steps[size_t(map.index(c))] : -1;
}

TEST(LevelMap, HazardsAndClosedDoorsCutTheWayAndAnOpenDoorDoesNot) {
    platform::Content content(fixture("level_map"));
    LevelMap map;
    std::string error;
    ASSERT_TRUE(autogun::app::loadLevelMap(content, "Corridor", map, error)) << error;
    ASSERT_TRUE(map.hasPlayer);
    EXPECT_EQ(map.playerStart, glm::vec2(1, -1));
    EXPECT_EQ(map.door, "Door");
    EXPECT_EQ(map.at({4, 2}), LevelMap::Cell::Hazard);
    EXPECT_EQ(map.at({4, 4}), LevelMap::Cell::Wall);
    EXPECT_EQ(map.at({8, 6}), LevelMap::Cell::Outside);

    std::map<std::string, glm::vec2> at;
    std::map<std::string, bool> hidden;
    for (auto& t : map.things) at[t.name + ":" + t.tag] = t.at, hidden[t.name] = t.hidden;
    EXPECT_TRUE(hidden["Inner"]) << "under an inactive group";
    EXPECT_FALSE(hidden["Walker"]);
    ASSERT_EQ(at.size(), 4u);
    EXPECT_EQ(at["Inner:Enemy"], glm::vec2(7, -3)) << "a child's position is added to its parent's";

    const glm::ivec2 start = map.cellOf(map.playerStart);
    const auto closed = autogun::app::stepsFrom(map, start, false);
    const auto open = autogun::app::stepsFrom(map, start, true);
    struct Case {
        const char* thing;
        bool closedReach, openReach;
    } cases[] = {{"Walker:Enemy", false, true}, {"Inner:Enemy", false, true}, {"Exit:TeleportLevel", false, true},
                 {"Coin:Gem", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(reachableCount(map, closed, at[c.thing]) >= 0, c.closedReach) << c.thing << " with the door closed";
        EXPECT_EQ(reachableCount(map, open, at[c.thing]) >= 0, c.openReach) << c.thing << " with the door open";
    }
    // (1,1) (2,2) (3,3) diagonally, then straight: no corner is cut past the walls at (4,3)
    // and (4,5): (3,4), the door (4,4), (5,4), (5,5), the exit (5,6).
    EXPECT_EQ(reachableCount(map, open, at["Exit:TeleportLevel"]), 7);
}

// A body two cells wide passes the doorway two cells wide, not the one a cell wide, which a
// one-cell walk still crosses.
TEST(LevelMap, AWideBodyPassesOnlyDoorwaysTwoCellsWide) {
    platform::Content content(fixture("level_map"));
    LevelMap map;
    std::string error;
    ASSERT_TRUE(autogun::app::loadLevelMap(content, "Doorways", map, error)) << error;
    const glm::ivec2 start = map.cellOf(map.playerStart);
    const auto narrow = autogun::app::stepsFrom(map, start, false);
    const auto wide = autogun::app::wideBodyReach(map, start, false);
    std::map<std::string, glm::vec2> at;
    for (auto& t : map.things) at[t.tag] = t.at;
    ASSERT_EQ(at.size(), 2u);
    struct Case {
        const char* tag;
        bool wideReach;
    } cases[] = {{"Enemy", true}, {"Gem", false}};
    for (const Case& c : cases) {
        EXPECT_GE(reachableCount(map, narrow, at[c.tag]), 0) << c.tag;
        EXPECT_EQ(bool(wide[size_t(map.index(map.cellOf(at[c.tag])))]), c.wideReach) << c.tag;
    }
}

TEST(LevelMap, SceneWithoutTileMapsIsReported) {
    platform::Content content(fixture("level_map"));
    LevelMap map;
    std::string error;
    EXPECT_FALSE(autogun::app::loadLevelMap(content, "Nowhere", map, error));
    EXPECT_THAT(error, ::testing::HasSubstr("cannot read"));
}

class StoryLevel : public ::testing::TestWithParam<int> {};

// Level N is "LevelN" at build index N; entering it records N; its exit leads to N + 1 (the
// last one to the ending, which records 21); the menu button of level N loads N and opens at N
// (level 1's at 0).
TEST_P(StoryLevel, FollowsTheNumberingRule) {
    const int n = GetParam();
    TestEngine t(kContent);
    ASSERT_TRUE(t->loadSceneNow(n)) << t->lastLoadError();
    EXPECT_EQ(t->scene()->name(), "Level" + std::to_string(n));
    auto* cam = t->scene()->find("CameraFollow");
    ASSERT_NE(cam, nullptr);
    auto* follow = static_cast<game::CameraFollow*>(cam->behaviour("CameraFollow"));
    ASSERT_NE(follow, nullptr);
    EXPECT_EQ(follow->levelLoad, n);
    auto* player = t->scene()->find("Player1");
    ASSERT_NE(player, nullptr);
    auto* move = static_cast<game::MovePlayer*>(player->behaviour("MovePlayer"));
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->survival, false);
    EXPECT_EQ(move->tutorialFinish, n != 1);
    // Every level with enemies holds its way on with a door gate whose traps2 is set.
    game::OpenDoor* gate = nullptr;
    for (auto& e : t->scene()->entities())
        if (auto* b = e->behaviour("OpenDoor")) gate = static_cast<game::OpenDoor*>(b);
    ASSERT_NE(gate, nullptr) << "no door gate";
    EXPECT_TRUE(gate->traps) << "the gate holds nothing";
    EXPECT_TRUE(gate->traps2) << "traps2 unset";

    if (n <= 5) {
        EXPECT_FALSE(move->reklamOynat) << "no interstitial in the first five levels";
    }
    if (n < 20) {
        EXPECT_EQ(move->sceneANumber, n + 1);
    } else {
        ASSERT_TRUE(t->loadSceneNow(move->sceneANumber));
        const std::string ending = t->scene()->name();
        EXPECT_FALSE(ending.rfind("Level", 0) == 0) << "the ending is not named like a level: " << ending;
        auto* endCam = t->scene()->find("CameraFollow");
        ASSERT_NE(endCam, nullptr);
        EXPECT_EQ(static_cast<game::CameraFollow*>(endCam->behaviour("CameraFollow"))->levelLoad, kEndingLevel);
    }

    ASSERT_TRUE(t->loadSceneNow(0));
    char name[32];
    std::snprintf(name, sizeof name, "Canvas/LevelPanel/Level%02d", n);
    auto* button = t->scene()->findPathAny(name);
    ASSERT_NE(button, nullptr) << name;
    auto* lock = static_cast<game::OpenLevelLock*>(button->behaviour("OpenLevelLock"));
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->lockLevel, n == 1 ? 0 : n);
    auto* b = button->get<platform::UIButton>();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->onClick.size(), 1u);
    EXPECT_EQ(b->onClick[0].method->name, "LoadLevel");
    EXPECT_EQ(b->onClick[0].arg, n);
}

// The level's map is drawn in Tiled (maps/LevelN.tmx, which its Map block names), and the point
// "PlayerStart" on the map's "Start" layer, which the game skips, marks where the scene's player
// stands: a designer who moves one sees the other is left behind.
TEST_P(StoryLevel, IsDrawnInTiledWithItsStartMarkUnderThePlayer) {
    const int n = GetParam();
    const std::string map = "maps/Level" + std::to_string(n) + ".tmx";
    std::ifstream in(kContent + "/scenes/Level" + std::to_string(n) + ".json");
    const nlohmann::json scene = nlohmann::json::parse(in, nullptr, true, true);
    std::string named;
    for (const auto& t : scene.value("tilemaps", nlohmann::json::array()))
        if (t.value("name", "") == "Map") named = t.value("tiled", "");
    ASSERT_EQ(named, map) << "the Map block does not name the level's Tiled map";

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((kContent + "/" + map).c_str())) << map;
    const pugi::xml_node root = doc.child("map");
    const double tile = root.attribute("tilewidth").as_double(), tileHigh = root.attribute("tileheight").as_double();
    ASSERT_GT(tile, 0.0);
    ASSERT_GT(tileHigh, 0.0);
    const pugi::xml_node mark = root.find_child_by_attribute("objectgroup", "name", "Start")
                                    .find_child_by_attribute("object", "name", "PlayerStart");
    ASSERT_TRUE(mark) << map << " has no point \"PlayerStart\" on its layer \"Start\"";
    const glm::ivec2 marked(int(std::floor(mark.attribute("x").as_double() / tile)),
                            int(std::floor(mark.attribute("y").as_double() / tileHigh)));

    platform::Content content(kContent);
    LevelMap level;
    std::string error;
    ASSERT_TRUE(autogun::app::loadLevelMap(content, "Level" + std::to_string(n), level, error)) << error;
    ASSERT_TRUE(level.hasPlayer);
    const glm::ivec2 at = level.cellOf(level.playerStart);
    EXPECT_EQ(at.x, marked.x) << "the player stands in column " << at.x << ", the map marks " << marked.x;
    EXPECT_EQ(at.y, marked.y) << "the player stands in row " << at.y << ", the map marks " << marked.y;
}

bool wideReaches(const LevelMap& map, const std::vector<bool>& covered, glm::vec2 at) {
    const glm::ivec2 c = map.cellOf(at);
    return map.inside(c) && covered[size_t(map.index(c))];
}

// A level opens with its way held: the gate counts at least one enemy and its barrier stands,
// so that no level (an ambush level whose walkers all hide, say) can be left before it is fought.
TEST_P(StoryLevel, StartsWithItsGateClosed) {
    const int n = GetParam();
    TestEngine t(kContent);
    ASSERT_TRUE(t->loadSceneNow(n)) << t->lastLoadError();
    t.frames(3);
    game::OpenDoor* gate = nullptr;
    for (auto& e : t->scene()->entities())
        if (auto* b = e->behaviour("OpenDoor")) gate = static_cast<game::OpenDoor*>(b);
    ASSERT_NE(gate, nullptr);
    EXPECT_GT(gate->toplamDusman, 0) << "no enemy holds the gate";
    ASSERT_TRUE(gate->traps);
    EXPECT_TRUE(gate->traps->activeSelf()) << "the barrier is down at start";
}

// A newcomer reads the title and the hints before moving: standing still for the first seconds
// costs no heart (no turret reaches the start, nothing walks into it at once).
TEST_P(StoryLevel, APlayerWhoStandsStillAtTheStartLosesNoHeartAtFirst) {
    const int n = GetParam();
    TestEngine t(kContent);
    ASSERT_TRUE(t->loadSceneNow(n)) << t->lastLoadError();
    t.frames(2);
    platform::Entity* player = t->scene()->find("Player1");
    ASSERT_NE(player, nullptr);
    auto* p = player->get<game::MovePlayer>();
    ASSERT_NE(p, nullptr);
    const int hearts = p->playerCan;
    t.frames(180);  // three seconds
    EXPECT_EQ(p->playerCan, hearts) << "hurt while standing still at the start";
}

// From the tile maps alone, without crossing a hazard, by a body two cells wide (so that no
// doorway the player must pass is narrower): every enemy that is there from the start is
// reachable on foot with the door closed (else the door never opens); hidden ambushers,
// pickups, props and both portals with it open. The exit is not reachable, even one cell wide,
// while the door is closed.
TEST_P(StoryLevel, EverythingIsReachableOnFoot) {
    const int n = GetParam();
    platform::Content content(kContent);
    LevelMap map;
    std::string error;
    ASSERT_TRUE(autogun::app::loadLevelMap(content, "Level" + std::to_string(n), map, error)) << error;
    ASSERT_TRUE(map.hasPlayer);
    const glm::ivec2 start = map.cellOf(map.playerStart);
    const auto closed = autogun::app::wideBodyReach(map, start, false);
    const auto open = autogun::app::wideBodyReach(map, start, true);
    const auto closedNarrow = autogun::app::stepsFrom(map, start, false);
    int exits = 0;
    for (const LevelMap::Thing& t : map.things) {
        const std::string where = t.name + " (" + t.tag + ") at " + std::to_string(int(std::lround(t.at.x))) + "," +
                                  std::to_string(int(std::lround(t.at.y)));
        exits += t.tag == "TeleportLevel";
        if (t.tag == "TeleportLevel") {
            EXPECT_LT(reachableCount(map, closedNarrow, t.at), 0) << where << " can be reached past the closed door";
        }
        if (autogun::app::isEnemyTag(t.tag) && !t.hidden) {
            EXPECT_TRUE(wideReaches(map, closed, t.at)) << where << " cannot be reached two cells wide before the door opens";
        } else if (autogun::app::isEnemyTag(t.tag) || autogun::app::isPickupTag(t.tag) || autogun::app::isPropTag(t.tag) ||
                   t.tag == "TeleportLevel" || t.tag == "TeleportMarket") {
            EXPECT_TRUE(wideReaches(map, open, t.at)) << where << " cannot be reached two cells wide even with the door open";
        }
    }
    EXPECT_EQ(exits, 1) << "one exit portal";

    // Sealed: no floor touches the outside, so no one walks off the map.
    for (int y = 0; y < map.rows; ++y)
        for (int x = 0; x < map.cols; ++x) {
            const LevelMap::Cell k = map.at({x, y});
            if (k != LevelMap::Cell::Floor && k != LevelMap::Cell::Hazard) continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    EXPECT_NE(map.at({x + dx, y + dy}), LevelMap::Cell::Outside)
                        << "floor at column " << x << ", row " << y << " opens onto nothing";
        }
}

// The bot plays the level from a fresh store and must leave through its exit within a time
// that grows with the level: half a second per floor cell plus ten seconds per enemy.
TEST_P(StoryLevel, PlaytestBotFinishesIt) {
    const int n = GetParam();
    platform::Content content(kContent);
    LevelMap map;
    std::string error;
    ASSERT_TRUE(autogun::app::loadLevelMap(content, "Level" + std::to_string(n), map, error)) << error;
    int floor = 0, enemies = 0;
    for (auto c : map.cells) floor += c == LevelMap::Cell::Floor;
    for (auto& t : map.things) enemies += autogun::app::isEnemyTag(t.tag);
    const double seconds = 0.5 * floor + 10.0 * enemies;

    autogun::app::PlaytestOptions o;
    o.scenes = {"Level" + std::to_string(n)};
    o.seed = std::to_string(n);
    o.minutes = std::to_string(seconds / 60.0);
    o.content = kContent;
    std::ostringstream out, err;
    const int status = autogun::app::playtest(o, out, err);
    const auto line = nlohmann::json::parse(out.str());
    EXPECT_EQ(status, autogun::app::kPlaytestCleared) << out.str() << err.str();
    EXPECT_TRUE(line["cleared"].get<bool>()) << out.str();
    platform::Content c2(kContent);
    const int expected = n < 20 ? n + 1 : c2.buildIndexOf("Ending");
    EXPECT_EQ(line["next"], expected) << out.str();
}

INSTANTIATE_TEST_SUITE_P(Levels, StoryLevel, ::testing::ValuesIn(storyLevels()),
                         [](const ::testing::TestParamInfo<int>& i) { return "Level" + std::to_string(i.param); });

// Walks the player onto the first active entity tagged `tag` and runs frames until the scene
// changes; returns the new scene's name ("" if it never changed).
std::string walkInto(TestEngine& t, const char* tag) {
    platform::Entity* portal = t->scene()->findWithTag(tag);
    platform::Entity* player = t->scene()->find("Player1");
    if (!portal || !player) return "";
    const std::string was = t->scene()->name();
    for (int i = 0; i < 30 && t->scene()->name() == was; ++i) {
        if (platform::Entity* p = t->scene()->find("Player1")) p->setPosition(portal->position());
        t.frames(1);
    }
    return t->scene()->name() == was ? "" : t->scene()->name();
}

// A market visit costs nothing: the market's exit leads on to the level after the one whose
// market portal led there, and reaching it unlocks it as any exit does.
TEST(Story, TheMarketLeadsOnToTheNextLevel) {
    platform::Content content(kContent);
    int markets = 0;
    for (int n = 1; n <= 20; ++n) {
        LevelMap map;
        std::string error;
        if (!autogun::app::loadLevelMap(content, "Level" + std::to_string(n), map, error)) continue;
        bool market = false;
        for (auto& thing : map.things) market = market || thing.tag == "TeleportMarket";
        if (!market) continue;
        ++markets;
        SCOPED_TRACE("Level" + std::to_string(n));
        TestEngine t(kContent);
        ASSERT_TRUE(t->loadSceneNow(n)) << t->lastLoadError();
        t.frames(2);
        ASSERT_EQ(walkInto(t, "TeleportMarket"), "NewMarket");
        t.frames(2);
        const std::string next = n < 20 ? "Level" + std::to_string(n + 1) : "Ending";
        ASSERT_EQ(walkInto(t, "TeleportLevel"), next);
        t.frames(2);
        if (n < 20) {
            EXPECT_EQ(t->settings().getInt("openLevel"), n + 1);
        }
    }
    EXPECT_GE(markets, 4);
    // Opened on its own (no level's portal led there), the market still leads to the menu.
    TestEngine t(kContent);
    ASSERT_TRUE(t->loadSceneNow("NewMarket")) << t->lastLoadError();
    t.frames(2);
    EXPECT_EQ(walkInto(t, "TeleportLevel"), "MainMenu");
}

// Before the first touch the joystick waits clear of the player, so its knob never hides the
// character at a scene's start (it once sat right on the player in the market).
TEST(Joystick, WaitsClearOfThePlayerAtTheStartOfEveryScene) {
    platform::Content content(kContent);
    int scenes = 0;
    for (auto& [index, name] : content.buildList()) {
        SCOPED_TRACE(name);
        TestEngine t(kContent);
        ASSERT_TRUE(t->loadSceneNow(name)) << t->lastLoadError();
        t.frames(2);
        platform::Entity* player = t->scene()->find("Player1");
        platform::Entity* knob = t->scene()->findPathAny("JoyKnob");
        if (!player || !knob) continue;
        ++scenes;
        const glm::vec3 gap = knob->position() - player->position();
        EXPECT_GE(std::hypot(gap.x, gap.y), 1.5f) << "the knob sits on the player";
    }
    EXPECT_GE(scenes, 21);
}

// The round body slides past a door jamb it runs into off-centre: walking straight at the
// two-cell doorway of level 1's first room with its body overlapping the upper jamb by a third
// of its width, the player is deflected into the doorway and through it instead of stopping.
TEST(Doorways, ThePlayerSlidesPastAJambItRunsInto) {
    // The doorway spans rows 3 and 4 of column 12 (y -2.5 .. -4.5); the body's centre sits 0.14
    // below the entity, its radius is 0.42. Head-on into the wall above the doorway it stops.
    struct Case {
        float y;
        bool through;
    } cases[] = {{-2.42f, true}, {-1.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        TestEngine t(kContent);
        ASSERT_TRUE(t->loadSceneNow(1)) << t->lastLoadError();
        t.frames(2);
        platform::Entity* player = t->scene()->find("Player1");
        player->setPosition({10.0f, c.y, 0.0f});
        t.frames(1);
        t.device->touch(platform::TouchPhase::Began, {640, 360});
        t.frames(1);
        for (int i = 0; i < 90; ++i) {
            t.device->touch(platform::TouchPhase::Moved, {760, 360});
            t.frames(1);
        }
        EXPECT_EQ(player->position().x > 13.0f, c.through)
            << "at x " << player->position().x << ", y " << player->position().y;
    }
}

// When the gate opens, a banner tells the time, the kills, the gems and the hearts left; it goes
// by itself after a few seconds, or at a tap. The kills are all the enemies killed, also when
// they fall one by one (the run score "hs" then ends at 1: each living enemy rewrites it).
TEST(LevelCleared, ABannerShowsWhenTheGateOpensAndGoesByItselfOrAtATap) {
    struct Case {
        bool tap;
        bool oneByOne;
    } cases[] = {{false, false}, {true, false}, {false, true}};
    for (const Case& c : cases) {
        const bool tap = c.tap;
        SCOPED_TRACE(std::string(tap ? "tapped away" : "timed out") + (c.oneByOne ? ", killed one by one" : ""));
        TestEngine t(kContent);
        ASSERT_TRUE(t->loadSceneNow(3)) << t->lastLoadError();
        t.frames(2);
        platform::Entity* banner = t->scene()->findPathAny("WayOpenCue/Cleared/Panel");
        ASSERT_NE(banner, nullptr);
        EXPECT_FALSE(banner->activeSelf());
        int enemies = 0;
        for (const char* tag : {"Enemy", "EnemyCop"})
            for (platform::Entity* e : t->scene()->findAllWithTag(tag))
                if (auto* enemy = static_cast<game::Enemy*>(e->behaviour("Enemy"))) {
                    enemy->health = 0, ++enemies;
                    if (c.oneByOne) t.frames(30);
                }
        ASSERT_GT(enemies, 1);
        for (int i = 0; i < 10 && !banner->activeSelf(); ++i) t.frames(1);
        ASSERT_TRUE(banner->activeSelf()) << "no banner when the gate opened";
        const std::string text = t->scene()->findPathAny("WayOpenCue/Cleared/Panel/Stats")->get<platform::UIText>()->text();
        EXPECT_NE(text.find("KILLS " + std::to_string(enemies)), std::string::npos) << text;
        EXPECT_NE(text.find("HEARTS 3"), std::string::npos) << text;
        EXPECT_NE(text.find("TIME 0:0"), std::string::npos) << text;
        if (tap) {
            t.frames(30);
            t.device->touch(platform::TouchPhase::Began, {640, 360});
            t.frames(1);
            t.device->touch(platform::TouchPhase::Ended, {640, 360});
            t.frames(1);
            EXPECT_FALSE(banner->activeSelf()) << "a tap sends it away";
        } else {
            t.frames(3 * 60);
            EXPECT_TRUE(banner->activeSelf());
            t.frames(2 * 60);
            EXPECT_FALSE(banner->activeSelf()) << "gone by itself";
        }
    }
}

// While a power-up acts, its HUD icon shows with a ring that drains: whole at the pickup, about
// half after half its time, gone when it runs out; the damage power-up's stays to the level's end.
TEST(PowerUpTimers, IconsShowWhileEachPowerUpLastsWithADrainingRing) {
    struct Case {
        const char* tag;
        const char* icon;
        bool timed;
    } cases[] = {{"puMoveSpeed", "Move", true}, {"puFireSpeed", "Fire", true}, {"puDamageUp", "Damage", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        TestEngine t(kContent);
        ASSERT_TRUE(t->loadSceneNow(4)) << t->lastLoadError();
        t.frames(2);
        const std::string base = std::string("HUD/Canvas/PowerUps/") + c.icon;
        platform::Entity* icon = t->scene()->findPathAny(base);
        ASSERT_NE(icon, nullptr);
        EXPECT_FALSE(icon->activeSelf());
        platform::Entity* pickup = t->scene()->findWithTag(c.tag);
        ASSERT_NE(pickup, nullptr);
        const platform::EntityRef taken(pickup);
        for (int i = 0; i < 20 && taken; ++i) {
            t->scene()->find("Player1")->setPosition(pickup->position());
            t.frames(1);
        }
        ASSERT_FALSE(taken) << "never picked up";
        t->scene()->find("Player1")->setPosition({3, -2, 0});
        t.frames(1);
        EXPECT_TRUE(icon->activeSelf());
        if (!c.timed) {
            t.frames(6 * 60);
            EXPECT_TRUE(icon->activeSelf()) << "lasts to the end of the level";
            continue;
        }
        auto ring = [&] { return std::string(t->scene()->findPathAny(base + "/Ring")->get<platform::UIImage>()->spriteName()); };
        EXPECT_EQ(ring(), "pu_ring_12");
        t.frames(150);
        EXPECT_EQ(ring(), "pu_ring_6") << "half the time, half the ring";
        t.frames(160);
        EXPECT_FALSE(icon->activeSelf()) << "gone when the power-up ran out";
    }
}

// A bullet that strikes an enemy shows its damage over it: the player's damage in digits,
// rising and gone within a second.
TEST(DamageNumbers, AHitShowsTheDamageOverTheEnemyAndFades) {
    for (const int damage : {3, 12}) {
        SCOPED_TRACE(damage);
        TestEngine t(kContent);
        ASSERT_TRUE(t->loadSceneNow(3)) << t->lastLoadError();
        t.frames(60);
        auto* player = static_cast<game::MovePlayer*>(t->scene()->find("Player1")->behaviour("MovePlayer"));
        player->weaponDamage = damage;
        player->entity().setPosition({2, -2, 0});
        platform::Entity* enemy = t->scene()->findAllWithTag("Enemy").front();
        enemy->setPosition({4, -2, 0});
        static_cast<game::Enemy*>(enemy->behaviour("Enemy"))->health = 100;
        t.frames(2);
        const platform::Template* bullet = t->content().findTemplate("Bullet");
        ASSERT_NE(bullet, nullptr);
        platform::Entity* b = t->scene()->spawn(*bullet, {3.0f, -2.0f, 0.0f}, glm::quat(1, 0, 0, 0));
        b->get<platform::Body>()->setVelocity({12, 0});
        platform::Entity* number = nullptr;
        for (int i = 0; i < 30 && !number; ++i) {
            t.frames(1);
            number = t->scene()->findPathAny("DamageNumber");
        }
        ASSERT_NE(number, nullptr) << "no damage number";
        auto* n = static_cast<game::DamageNumber*>(number->behaviour("DamageNumber"));
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->value, damage);
        EXPECT_EQ(n->ones->sprite.name(), "digit_" + std::to_string(damage % 10));
        EXPECT_EQ(n->tens->enabled, damage >= 10);
        const platform::EntityRef first(number);
        const float y0 = number->position().y;
        t.frames(10);
        EXPECT_GT(number->position().y, y0) << "it rises";
        t.frames(60);
        EXPECT_FALSE(first) << "gone within a second";
    }
}

// Out of hearts, the game-over panel offers the way back to the menu beside restart and revive,
// and the menu it leads to runs (the game over had stopped time).
TEST(GameOver, TheMenuButtonLeadsToTheMainMenu) {
    TestEngine t(kContent);
    ASSERT_TRUE(t->loadSceneNow(3)) << t->lastLoadError();
    t.frames(2);
    static_cast<game::MovePlayer*>(t->scene()->find("Player1")->behaviour("MovePlayer"))->playerCan = 0;
    t.frames(30);
    platform::Entity* button = t->scene()->findPathAny("HUD/CanvasGameOver/GameOverPanel/Window/MenuButton");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->activeInHierarchy()) << "the game-over panel is not showing";
    EXPECT_EQ(platform::timeScale(), 0.0f);
    EXPECT_TRUE(platform::ui::click(*button));
    t.frames(2);
    EXPECT_EQ(t->scene()->name(), "MainMenu");
    EXPECT_EQ(platform::timeScale(), 1.0f);
}

// The main menu's QUIT shows where the system offers no other way out (a desktop window) and
// ends the game; with the setting that stands for a phone it never shows.
TEST(MainMenu, QuitShowsOnTheDesktopOnly) {
    for (const bool desktop : {true, false}) {
        SCOPED_TRACE(desktop ? "desktop" : "phone");
        const std::string dir = platform::os::makeTempFolder("autogun-quit-");
        ASSERT_FALSE(dir.empty());
        std::ofstream(dir + "/config.json") << R"({"app": {"quitButton": )" << (desktop ? "true" : "false") << "}}";
        TestEngine t(kContent, dir);
        ASSERT_TRUE(t->loadSceneNow(0)) << t->lastLoadError();
        t.frames(2);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        platform::Entity* quit = t->scene()->findPathAny("Canvas/QuitButton");
        ASSERT_NE(quit, nullptr);
        EXPECT_EQ(quit->activeInHierarchy(), desktop);
        if (!desktop) continue;
        EXPECT_TRUE(platform::ui::click(*quit));
        t.frames(1);
        EXPECT_FALSE(t->running()) << "QUIT ends the game loop";
    }
}

TEST(Story, TheBuildHoldsTwentyLevelsAndTheEnding) {
    platform::Content content(kContent);
    int markets = 0, interstitials = 0;
    for (int n = 1; n <= 20; ++n) {
        EXPECT_EQ(content.sceneNameOf(n), "Level" + std::to_string(n));
        LevelMap map;
        std::string error;
        if (!autogun::app::loadLevelMap(content, "Level" + std::to_string(n), map, error)) continue;
        for (auto& t : map.things)
            if (t.tag == "TeleportMarket") {
                ++markets;
                break;
            }
        std::string text;
        platform::files::read(content.path("scenes/Level" + std::to_string(n) + ".json"), text);
        interstitials += text.find("\"reklamOynat\": true") != std::string::npos;
    }
    EXPECT_GE(markets, 4) << "levels with a market portal";
    EXPECT_GE(interstitials, 1) << "levels whose exit shows an interstitial";
    const int ending = content.buildIndexOf("Ending");
    EXPECT_GT(ending, 24) << "the ending keeps clear of the survival indexes";
}

}  // namespace

namespace {

// The same content and seed give the same line; another seed plays another game.
TEST(Playtest, SameSeedSameLineAndBadArgumentsAreReported) {
    autogun::app::PlaytestOptions o;
    o.scenes = {"Level2"};
    o.seed = "4";
    o.minutes = "2";
    o.content = kContent;
    std::ostringstream a, b, err;
    autogun::app::playtest(o, a, err);
    autogun::app::playtest(o, b, err);
    EXPECT_EQ(a.str(), b.str());
    EXPECT_THAT(a.str(), ::testing::HasSubstr("\"seed\": 4"));
    EXPECT_THAT(a.str(), ::testing::HasSubstr("\"skill\": \"expert\"")) << "the default";
    // The lesser skills slip by their own dice, and those dice are seeded too.
    for (const char* skill : {"novice", "casual"}) {
        o.skill = skill;
        std::ostringstream c, d;
        autogun::app::playtest(o, c, err);
        autogun::app::playtest(o, d, err);
        EXPECT_EQ(c.str(), d.str()) << skill;
        EXPECT_THAT(c.str(), ::testing::HasSubstr(std::string("\"skill\": \"") + skill + "\""));
    }
    o.skill = "expert";

    struct Bad {
        std::vector<std::string> scenes;
        std::string seed, minutes;
        int status;
        const char* says;
        std::string skill = "expert";
    } bad[] = {{{"Nowhere"}, "1", "1", autogun::app::kPlaytestBadCommand, "no scene named"},
               {{"../x"}, "1", "1", autogun::app::kPlaytestBadCommand, "no scene named"},
               {{"99"}, "1", "1", autogun::app::kPlaytestBadCommand, "no scene at build index 99"},
               {{"Level2"}, "x", "1", autogun::app::kPlaytestBadCommand, "--seed"},
               {{"Level2"}, "1", "0", autogun::app::kPlaytestBadCommand, "--minutes"},
               {{"Level2"}, "1", "1", autogun::app::kPlaytestBadCommand, "--skill \"pro\"", "pro"},
               {{"Level2"}, "1", "1", autogun::app::kPlaytestBadCommand, "--skill \"Casual\"", "Casual"}};
    for (const Bad& c : bad) {
        o.scenes = c.scenes;
        o.seed = c.seed;
        o.minutes = c.minutes;
        o.skill = c.skill;
        std::ostringstream out, e;
        EXPECT_EQ(autogun::app::playtest(o, out, e), c.status) << c.says;
        EXPECT_THAT(e.str(), ::testing::HasSubstr(c.says));
    }
}

// A scene with no way out ends at the time limit, not cleared, with where the bot was.
TEST(Playtest, AWayOutThatNeverOpensIsReportedStuck) {
    autogun::app::PlaytestOptions o;
    o.scenes = {"Arena"};
    o.minutes = "0.5";
    o.content = kContent;
    std::ostringstream out, err;
    EXPECT_EQ(autogun::app::playtest(o, out, err), autogun::app::kPlaytestNotCleared);
    const auto line = nlohmann::json::parse(out.str());
    EXPECT_FALSE(line["cleared"].get<bool>());
    EXPECT_TRUE(line["stuck"].is_object()) << out.str();
    EXPECT_TRUE(line["stuck"]["at"].is_array());
    EXPECT_GT(line["enemiesKilled"].get<int>(), 0) << "it fought";
}

}  // namespace

namespace {

// A survival scene is played for one life: the line says how long it lasted and the run score
// at every 30 s of it, and a game over (whose restart draws another arena) is never a clear.
TEST(Playtest, ASurvivalSceneIsOneLifeWithItsScoreEveryThirtySeconds) {
    for (const char* skill : {"novice", "expert"}) {
        autogun::app::PlaytestOptions o;
        o.scenes = {"Level21"};
        o.minutes = "1.1";
        o.skill = skill;
        o.content = kContent;
        std::ostringstream out, err;
        EXPECT_EQ(autogun::app::playtest(o, out, err), autogun::app::kPlaytestNotCleared) << out.str();
        const auto line = nlohmann::json::parse(out.str());
        EXPECT_FALSE(line["cleared"].get<bool>());
        const double life = line["firstLife"].get<double>();
        EXPECT_GT(life, 0.0);
        EXPECT_LE(life, 66.0 + 0.05) << out.str();
        EXPECT_LE(line["deaths"].get<int>(), 1) << "one life";
        EXPECT_EQ(line["scores"].size(), size_t(std::floor(life / 30.0 + 1e-6))) << out.str();
        if (line["deaths"].get<int>() == 0) {
            EXPECT_NEAR(life, 66.0, 0.05) << "lived to the time limit";
        }
    }
}

}  // namespace
