// Maps drawn in Tiled as tile-map blocks: what a .tmx lays out, that Tiled's own JSON export of
// it builds the same scene, and that every problem names the map's file, layer and cell or object.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/level_map.h"
#include "platform/content_dir.h"
#include "platform/content/content.h"
#include "platform/content/content_index.h"
#include "platform/core/entity.h"
#include "platform/base/os.h"
#include "platform/physics/physics.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/content/tiled_map.h"
#include "scene_dump.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HasSubstr;
using testing_support::fixture;

// Puts each error on a line of its own, and gives an empty string for an empty list. The result
// serves both as the message of a failed assertion and as the text that the check tests search for
// expected wording.
std::string texts(const std::vector<platform::ContentError>& errors) {
    std::string s;
    for (auto& e : errors) s += e.text() + "\n";
    return s;
}

// Builds a scene of the content at `dir`. The content is kept for as long as the test runs:
// a built scene's template fields point into it.
bool build(const std::string& dir, const std::string& name, platform::Scene& scene, std::string& problems) {
    // Static, so each Content made here lives until the process ends, past the test that asked for
    // it. Destroying one earlier would leave the template fields of an already built scene
    // dangling.
    static std::vector<std::unique_ptr<platform::Content>> kept;
    kept.push_back(std::make_unique<platform::Content>(dir));
    platform::Content& content = *kept.back();
    // Starts from a copy of the errors found while loading, so that one list holds both the
    // loading problems and those of the build.
    std::vector<platform::ContentError> errors = content.errors();
    // The list is looked at only after buildScene has run, so a scene that was built but left an
    // error behind still counts as failed.
    const bool ok = content.buildScene(name, scene, errors) && errors.empty();
    problems = texts(errors);
    return ok;
}

// Gives x and y only. A path that finds nothing yields (-999, -999), a place none of the tests
// expects, so a missing entity shows up as a failed comparison and not as a null dereference.
glm::vec2 at(platform::Scene& scene, const std::string& path) {
    platform::Entity* e = scene.findPathAny(path);
    return e ? glm::vec2(e->position()) : glm::vec2(-999.0f);
}

// Reads one fixture scene through its .tmx map and checks it in three parts: entities made from
// tiles, wall colliders, and entities made from objects.
TEST(TiledMap, TmxLaysTilesObjectsAndWalls) {
    platform::Scene scene("Map", 0);
    std::string problems;
    ASSERT_TRUE(build(fixture("tiled"), "Map", scene, problems)) << problems;

    // Tiles: floor under every inner cell, a walker through the legend at (6,1) and (3,3), a
    // coin through its tile's own template, each keeping its template's depth.
    int floors = 0, walkers = 0;
    // Counts by adding the truth of each comparison. A walker counts only when its parent is
    // "Map", which keeps out the ones placed as objects, since those are not children of the
    // block.
    for (const auto& e : scene.entities()) {
        floors += e->name() == "Floor";
        walkers += e->name() == "Walker" && e->parent() && e->parent()->name() == "Map";
    }
    // The map is 8 x 6 cells; without its outer ring that leaves 6 x 4 = 24 inner cells, each with
    // a floor.
    EXPECT_EQ(floors, 24);
    EXPECT_EQ(walkers, 2);
    platform::Entity* walker = scene.findPathAny("Map/Walker");
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(walker->tag(), "Enemy");
    // Column 6, row 1 becomes x = 6, y = -1: rows count downwards in the map, while y grows
    // upwards in the scene. Two walkers answer to this path, and the one expected is that of the
    // upper row. The z of -0.5 is the template's depth.
    EXPECT_EQ(walker->position(), glm::vec3(6, -1, -0.5f));
    EXPECT_EQ(at(scene, "Map/Coin"), glm::vec2(1, -1));

    // Walls: the ring of wall tiles as one outline chain and the room inside; the door's own.
    platform::Entity* walls = scene.findPathAny("Map/Walls");
    ASSERT_NE(walls, nullptr);
    ASSERT_NE(walls->get<platform::Collider>(), nullptr);
    // Two loops, because a ring has an outer and an inner edge. The door below has no room inside
    // it and so gives a single loop.
    EXPECT_EQ(walls->get<platform::Collider>()->shape().loops.size(), 2u);
    platform::Entity* door = scene.findPathAny("Door/Walls");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->get<platform::Collider>()->shape().loops.size(), 1u);

    // Objects: centres from points, rectangles, tile objects and a turned rectangle; fields from
    // properties, a reference through an object property, "active" from its property.
    EXPECT_EQ(at(scene, "SawA"), glm::vec2(2, -4));
    EXPECT_EQ(at(scene, "SawB"), glm::vec2(5, -4));
    // Whole coordinates are cell centres, so x = 3.5 lies on the border between columns 3 and 4.
    // Objects are not snapped to the grid.
    EXPECT_EQ(at(scene, "Saw1"), glm::vec2(3.5f, -4));
    EXPECT_EQ(at(scene, "BonusCoin"), glm::vec2(6, -1));
    EXPECT_EQ(scene.findPathAny("BonusCoin")->tag(), "Gem");
    const glm::vec2 post = at(scene, "Post");
    // The centre of a turned rectangle and its angle are the outcome of floating-point work, so
    // these are compared with a tolerance, unlike the exact positions of the unturned objects
    // above.
    EXPECT_NEAR(post.x, 0.75f, 1e-4f);
    EXPECT_NEAR(post.y, -1.5f, 1e-4f);
    EXPECT_NEAR(scene.findPathAny("Post")->eulerAngles().z, 270.0f, 1e-3f);
    // The lookup has to find inactive entities as well, since its result is used here without a
    // null check.
    EXPECT_FALSE(scene.findPathAny("Sleeper")->activeSelf());
    platform::Behaviour* saw = scene.findPathAny("Saw1")->behaviour("cSawMove");
    ASSERT_NE(saw, nullptr);
    // Reads a field by name through the behaviour's class description and returns it as JSON, so
    // numbers, flags and references can all be compared in the same way.
    auto field = [&](const char* name) { return saw->classInfo()->field(name)->get(*saw); };
    // 2.5 has an exact binary form, so an exact comparison holds whether the field is stored as a
    // float or a double.
    EXPECT_EQ(field("speed"), json(2.5));
    // A reference to an entity reads back as that entity's name, although the map itself stores it
    // as the id of an object.
    EXPECT_EQ(field("leftPoint"), json("SawA"));
    EXPECT_EQ(field("rightPoint"), json("SawB"));
    EXPECT_EQ(field("onR"), json(true));
    EXPECT_EQ(field("onL"), json(false));
}

// Loads the same fixture scene as the test above, but as the grid of cells and things that
// LevelMap keeps. The two tests expect matching facts, so a change to the fixture usually means
// changing the numbers in both.
TEST(TiledMap, LevelMapReadsTheTiledBlocksAsTheSceneDoes) {
    platform::Content content(fixture("tiled"));
    autogun::app::LevelMap map;
    std::string error;
    ASSERT_TRUE(autogun::app::loadLevelMap(content, "Map", map, error)) << error;
    EXPECT_EQ(map.cols, 8);
    EXPECT_EQ(map.rows, 6);
    using Cell = autogun::app::LevelMap::Cell;
    // Cells are given as {column, row} with rows counted downwards, so the scene position (1, -1)
    // is cell {1, 1} here.
    EXPECT_EQ(map.at({0, 0}), Cell::Wall);
    EXPECT_EQ(map.at({1, 1}), Cell::Floor);
    // The door's tile stands in the outer ring. It reads as a wall like its neighbours, and only
    // ownerOf tells which block it came from.
    EXPECT_EQ(map.at({7, 3}), Cell::Wall);
    EXPECT_EQ(map.ownerOf({7, 3}), 1);  // the Door block
    // The saw's x of 3.5 is halfway between columns 3 and 4; the cell expected to be marked is the
    // one in column 4, and its y of -4 gives row 4.
    EXPECT_EQ(map.at({4, 4}), Cell::Hazard);  // the saw, an object at (3.5, -4)
    int enemies = 0, gems = 0;
    for (auto& t : map.things) {
        enemies += t.tag == "Enemy";
        gems += t.tag == "Gem";
    }
    // One more than the two walkers counted in the scene test, because that count left out walkers
    // that are not children of the block.
    EXPECT_EQ(enemies, 3);  // two walker tiles and the sleeping walker object
    EXPECT_EQ(gems, 2);     // the coin tile and the coin tile object
}

// A copy of the fixture in a temporary folder, with its index rewritten after every change.
struct Scratch {
    std::string dir;
    Scratch() {
        // The process id keeps test programs running side by side apart, and the counter keeps
        // apart several copies made within one process.
        static int serial = 0;
        dir = (fs::temp_directory_path() /
               ("autogun-tiled-" + std::to_string(platform::os::processId()) + "-" + std::to_string(serial++)))
                  .string();
        // A folder may be left from an earlier process that had the same id. The copy below does
        // not overwrite, so it would fail on the first file already there.
        fs::remove_all(dir);
        fs::copy(fixture("tiled"), dir, fs::copy_options::recursive);
    }
    ~Scratch() {
        // With an error code remove_all reports a failure instead of throwing it; an exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Scans the whole folder, so it also picks up files that Tiled wrote there without going
    // through write().
    void reindex() const {
        // The left side of << is evaluated first, so the old index is already truncated when scan
        // walks the folder. The new text therefore cannot depend on what the old index said.
        std::ofstream(fs::path(dir) / platform::content_index::kFile, std::ios::binary)
            << platform::content_index::text(platform::content_index::scan(dir));
    }
    void write(const std::string& rel, const std::string& text) const {
        // The temporary stream is closed at the end of this statement, so the text is fully on
        // disk before reindex() reads the folder. The subfolder in `rel` must exist already, as
        // opening a stream does not create it.
        std::ofstream(fs::path(dir) / rel, std::ios::binary) << text;
        reindex();
    }
};

// Tiled's own command line, without a display. install-deps installs Tiled; without it this
// test fails rather than pass having checked nothing.
int runTiled(const std::string& args) {
    // Returns the raw status of the shell, where 0 means success; callers compare with 0 and
    // nothing else. The arguments reach the shell unquoted, so the paths in them must hold no
    // spaces or shell characters. Tiled's output is thrown away.
    return std::system(("QT_QPA_PLATFORM=offscreen tiled " + args + " >/dev/null 2>&1").c_str());
}

// Builds the scene from the .tmx, takes a text dump of it, and expects the same dump from three
// other forms of the map: JSON with external tilesets, JSON with the tilesets embedded, and XML
// written again from the JSON.
TEST(TiledMap, TiledsOwnJsonExportBuildsTheSameScene) {
    ASSERT_EQ(std::system("command -v tiled >/dev/null 2>&1"), 0)
        << "Tiled is not installed: run scripts/install-deps (Debian package \"tiled\")";
    Scratch s;
    const std::string maps = s.dir + "/maps/";
    // The first export keeps pointing at the tileset files, while the second carries the tilesets
    // inside the map, so both ways of finding a tile's properties are covered.
    ASSERT_EQ(runTiled("--export-map json " + maps + "arena.tmx " + maps + "arena.tmj"), 0);
    ASSERT_EQ(runTiled("--embed-tilesets --export-map json " + maps + "arena.tmx " + maps + "embedded.tmj"), 0);
    ASSERT_TRUE(fs::exists(maps + "arena.tmj") && fs::exists(maps + "embedded.tmj"));
    std::ifstream in(s.dir + "/scenes/Map.json");
    // Despite its name this holds the text of scenes/Map.json, the scene that names the .tmx map,
    // and not the map itself.
    const std::string tmx((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Gives the scene's text with every mention of the .tmx map replaced by another map, so that
    // the scenes differ in nothing but the map they read.
    auto variant = [&](const std::string& map) {
        std::string text = tmx;
        for (size_t at = text.find("maps/arena.tmx"); at != std::string::npos; at = text.find("maps/arena.tmx", at))
            text.replace(at, 14, map);
        return text;
    };
    // Has to come after both exports: writing the scene rebuilds the index, and that is what
    // brings the new .tmj files into it.
    s.write("scenes/FromJson.json", variant("maps/arena.tmj"));
    s.write("scenes/FromEmbedded.json", variant("maps/embedded.tmj"));

    // All three scenes get the same name, so the name cannot make their dumps differ.
    platform::Scene fromTmx("Map", 0), fromJson("Map", 0), fromEmbedded("Map", 0);
    std::string problems;
    ASSERT_TRUE(build(s.dir, "Map", fromTmx, problems)) << problems;
    ASSERT_TRUE(build(s.dir, "FromJson", fromJson, problems)) << problems;
    ASSERT_TRUE(build(s.dir, "FromEmbedded", fromEmbedded, problems)) << problems;
    const std::string expected = testing_support::describeScene(fromTmx);
    // Guards the comparisons below, which would also hold between scenes that were equally empty.
    EXPECT_GT(fromTmx.entities().size(), 40u);
    EXPECT_EQ(testing_support::describeScene(fromJson), expected);
    EXPECT_EQ(testing_support::describeScene(fromEmbedded), expected);

    // Re-saved from the JSON as XML with zlib-compressed layers, it is still the same map.
    std::string tmj;
    {
        std::ifstream j(maps + "arena.tmj");
        tmj.assign((std::istreambuf_iterator<char>(j)), std::istreambuf_iterator<char>());
    }
    // Tiled reads back its own JSON here. The scene that uses the result is written afterwards, so
    // that the index includes again.tmx.
    ASSERT_EQ(runTiled("--export-map tmx " + maps + "arena.tmj " + maps + "again.tmx"), 0);
    s.write("scenes/Again.json", variant("maps/again.tmx"));
    platform::Scene again("Map", 0);
    ASSERT_TRUE(build(s.dir, "Again", again, problems)) << problems;
    EXPECT_EQ(testing_support::describeScene(again), expected);
}

// Every story level is drawn in Tiled; each map, saved by Tiled as JSON (as a designer may),
// is the same level.
TEST(TiledMap, TheShippedLevelsSavedAsJsonAreTheSameLevels) {
    ASSERT_EQ(std::system("command -v tiled >/dev/null 2>&1"), 0)
        << "Tiled is not installed: run scripts/install-deps (Debian package \"tiled\")";
    const std::string dir = (fs::temp_directory_path() / ("autogun-tiled-level-" + std::to_string(platform::os::processId()))).string();
    fs::remove_all(dir);
    // Works on a copy, because the test adds maps and scenes and rewrites the index, none of which
    // may touch the source content.
    fs::copy(AUTOGUN_SOURCE_CONTENT, dir, fs::copy_options::recursive);
    std::vector<std::string> levels;
    {
        platform::Content content(dir);
        // Takes a scene only when its number in the build list matches its name: "Level3" at index
        // 3 counts, while a menu or "Level3" at another index does not.
        for (auto& [index, name] : content.buildList())
            if (index >= 1 && index <= 20 && name == "Level" + std::to_string(index)) levels.push_back(name);
    }
    // Without at least one level both loops below would do nothing and the test would pass having
    // checked nothing.
    ASSERT_FALSE(levels.empty());
    for (const std::string& level : levels) {
        const std::string tmx = "maps/" + level + ".tmx", tmj = "maps/" + level + ".tmj";
        std::string text;
        {
            std::ifstream in(dir + "/scenes/" + level + ".json");
            text.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
        // If the scene did not name this map, the replacement below would change nothing, the
        // "Json" scene would still read the .tmx, and the final comparison would hold without
        // testing the JSON.
        EXPECT_NE(text.find("\"" + tmx + "\""), std::string::npos) << level << " does not name its Tiled map " << tmx;
        EXPECT_EQ(runTiled("--export-map json " + dir + "/" + tmx + " " + dir + "/" + tmj), 0) << level;
        // The extension is part of the search text, so "maps/Level1.tmx" does not match inside
        // "maps/Level10.tmx". The replacement ends in .tmj, so it is not found again and the loop
        // ends.
        for (size_t at = text.find(tmx); at != std::string::npos; at = text.find(tmx, at)) text.replace(at, tmx.size(), tmj);
        std::ofstream(dir + "/scenes/" + level + "Json.json", std::ios::binary) << text;
    }
    // Written once, after the last level's files, and before any scene is built, as each build
    // opens the content folder anew.
    std::ofstream(dir + "/" + platform::content_index::kFile, std::ios::binary)
        << platform::content_index::text(platform::content_index::scan(dir));

    // Uses EXPECT throughout, so a broken level is reported under its own name and the remaining
    // levels are still compared.
    for (const std::string& level : levels) {
        SCOPED_TRACE(level);
        platform::Scene fromTmx(level, 0), fromTmj(level, 0);
        std::string problems;
        EXPECT_TRUE(build(dir, level, fromTmx, problems)) << problems;
        EXPECT_TRUE(build(dir, level + "Json", fromTmj, problems)) << problems;
        EXPECT_NE(fromTmx.findPathAny("Map/Walls"), nullptr);
        EXPECT_NE(fromTmx.findPathAny("Door/Walls"), nullptr);
        EXPECT_EQ(testing_support::describeScene(fromTmj), testing_support::describeScene(fromTmx));
    }
    // The error code keeps a failed clean-up from throwing and so failing the test. A folder left
    // behind is cleared at the start by a later run with the same process id.
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// A map with one problem each, its scene, and what `autogun check` must say.
struct Broken {
    // Shown with each failure, to tell which case of the table it came from.
    const char* what;
    std::string map;        // the .tmx text, %LAYERS% filled with a standard tile layer
    // Pasted straight after the "tiled" key inside the block's JSON object, so it is either empty
    // or begins with a comma, as in , "cell": -1.
    std::string block;      // extra keys of the block
    // Parts of the text that must all be found among the reported problems; other problems beside
    // them do not fail the case.
    std::vector<std::string> says;
};

// Makes a map of 3 x 2 tiles of 16 pixels, so 48 x 32 pixels in all. `header` adds attributes to
// the map element and `layers` follows the tileset. As firstgid is 1, cell value 1 is tile 0
// (template "Floor"), 2 is tile 1 ("lava", no template) and 3 is tile 2 (a template that does not
// exist).
std::string tmxWith(const std::string& header, const std::string& layers) {
    return "<?xml version=\"1.0\"?><map version=\"1.8\" orientation=\"orthogonal\" width=\"3\" height=\"2\" "
           "tilewidth=\"16\" tileheight=\"16\" infinite=\"0\" " +
           header +
           "><tileset firstgid=\"1\" name=\"t\" tilewidth=\"16\" tileheight=\"16\" tilecount=\"3\" columns=\"3\">"
           "<tile id=\"0\"><properties><property name=\"template\" value=\"Floor\"/></properties></tile>"
           "<tile id=\"1\" type=\"lava\"/>"
           "<tile id=\"2\"><properties><property name=\"template\" value=\"Nothing\"/></properties></tile>"
           "</tileset>" +
           layers + "</map>";
}
// Six cells of value 1, so each holds the "Floor" tile and the layer adds no problem of its own.
const std::string kFloor = "<layer name=\"Floor\" width=\"3\" height=\"2\"><data encoding=\"csv\">1,1,1,1,1,1</data></layer>";

// Writes each broken map into a small content folder of its own, validates that folder, and looks
// for the expected wording in the joined errors.
TEST(TiledMap, CheckNamesTheFileLayerAndCellOrObjectOfEveryProblem) {
    // The sound floor layer goes in first, so the problems found come from the objects alone.
    auto objects = [](const std::string& body) { return kFloor + "<objectgroup name=\"Things\">" + body + "</objectgroup>"; };
    // Cells run row by row, three to a row. In the first case, 1,1,2,1,2,2 has its first bad cell
    // at (2,0), and those at (1,1) and (2,1) make the "2 more cells". Object centres are in
    // pixels: a box at (4, -20) of size 8 x 8 has its centre at (8, -16), and an object at x = 20
    // in a layer offset by 40 lands at 60, past the width of 48.
    const std::vector<Broken> cases = {
        {"tile without a legend entry",
         tmxWith("", "<layer name=\"Floor\" width=\"3\" height=\"2\"><data encoding=\"csv\">1,1,2,1,2,2</data></layer>"), "",
         {"maps/m.tmx: layer \"Floor\" cell (2,0): tile 1 of tileset \"t\" (\"lava\") is not in the legend and has no "
          "\"template\" property (and 2 more cells)"}},
        {"tile naming no template",
         tmxWith("", "<layer name=\"Floor\" width=\"3\" height=\"2\"><data encoding=\"csv\">1,1,1,1,3,1</data></layer>"), "",
         {"maps/m.tmx: layer \"Floor\" cell (1,1): tile 2 of tileset \"t\": no template named \"Nothing\""}},
        {"legend naming no template", tmxWith("", kFloor), ", \"legend\": {\"lava\": \"Magma\"}",
         {"maps/m.tmx: legend \"lava\": no template named \"Magma\""}},
        {"tile id of no tileset",
         tmxWith("", "<layer name=\"Floor\" width=\"3\" height=\"2\"><data encoding=\"csv\">1,1,1,1,1,9</data></layer>"), "",
         {"maps/m.tmx: layer \"Floor\" cell (2,1): tile id 9 belongs to no tileset of the map"}},
        {"object of no template", tmxWith("", objects("<object id=\"4\" name=\"Ghost\" type=\"Spook\" x=\"1\" y=\"1\"/>")), "",
         {"maps/m.tmx: layer \"Things\" object 4 \"Ghost\": no template named \"Spook\""}},
        {"object naming nothing", tmxWith("", objects("<object id=\"5\" x=\"1\" y=\"1\"/>")), "",
         {"maps/m.tmx: layer \"Things\" object 5: the object names no template"}},
        {"property of an unsupported type",
         tmxWith("", objects("<object id=\"6\" type=\"Floor\" x=\"1\" y=\"1\"><properties><property name=\"A.b\" "
                             "type=\"class\" propertytype=\"X\"/></properties></object>")),
         "", {"maps/m.tmx: layer \"Things\" object 6: property \"A.b\": properties of type \"class\" are not supported"}},
        {"property not Class.field",
         tmxWith("", objects("<object id=\"7\" type=\"Floor\" x=\"1\" y=\"1\"><properties><property name=\"speed\" "
                             "type=\"float\" value=\"2\"/></properties></object>")),
         "", {"maps/m.tmx: layer \"Things\" object 7: property \"speed\" is not named Class.field"}},
        {"field of a behaviour the template lacks",
         tmxWith("", objects("<object id=\"8\" name=\"F\" type=\"Floor\" x=\"1\" y=\"1\"><properties><property "
                             "name=\"cSawMove.speed\" type=\"float\" value=\"2\"/></properties></object>")),
         "", {"maps/m.tmx, layer \"Things\" object 8 \"F\": F: the instance has no behaviour \"cSawMove\" to override"}},
        {"field of the wrong kind",
         tmxWith("", objects("<object id=\"9\" name=\"S\" type=\"Saw\" x=\"1\" y=\"1\"><properties><property "
                             "name=\"cSawMove.speed\" value=\"fast\"/></properties></object>")),
         "", {"maps/m.tmx, layer \"Things\" object 9 \"S\": S [cSawMove.speed]:"}},
        {"object breaking a rule of its template's behaviour",
         tmxWith("", objects("<object id=\"10\" name=\"Lone\" type=\"Saw\" x=\"1\" y=\"1\"/>")), "",
         {"maps/m.tmx, layer \"Things\" object 10 \"Lone\": Lone [cSawMove.leftPoint]: not set"}},
        {"object property pointing at nothing",
         tmxWith("", objects("<object id=\"3\" name=\"S\" type=\"Saw\" x=\"1\" y=\"1\"><properties><property "
                             "name=\"cSawMove.leftPoint\" type=\"object\" value=\"42\"/></properties></object>")),
         "", {"maps/m.tmx: layer \"Things\" object 3 \"S\": property \"cSawMove.leftPoint\": it points at object 42, which the map does not hold"}},
        {"parent that is not an object property",
         tmxWith("", objects("<object id=\"14\" type=\"Floor\" x=\"1\" y=\"1\"><properties><property name=\"parent\" "
                             "value=\"Pack\"/></properties></object>")),
         "", {"maps/m.tmx: layer \"Things\" object 14: property \"parent\" must be an object property pointing at an object"}},
        {"parent the block does not place",
         tmxWith("", objects("<object id=\"15\" type=\"Floor\" x=\"1\" y=\"1\"><properties><property name=\"parent\" "
                             "type=\"object\" value=\"77\"/></properties></object>")),
         "", {"maps/m.tmx: layer \"Things\" object 15: property \"parent\": its parent, object 77, is not placed by this block"}},
        {"parent of a parent",
         tmxWith("", objects("<object id=\"16\" name=\"Top\" type=\"Floor\" x=\"1\" y=\"1\"/>"
                             "<object id=\"17\" name=\"Mid\" type=\"Floor\" x=\"1\" y=\"1\"><properties><property "
                             "name=\"parent\" type=\"object\" value=\"16\"/></properties></object>"
                             "<object id=\"18\" type=\"Floor\" x=\"1\" y=\"1\"><properties><property name=\"parent\" "
                             "type=\"object\" value=\"17\"/></properties></object>"
                             "<object id=\"19\" type=\"Floor\" x=\"1\" y=\"1\"><properties><property name=\"parent\" "
                             "type=\"object\" value=\"19\"/></properties></object>")),
         "",
         {"maps/m.tmx: layer \"Things\" object 18: property \"parent\": its parent, object 17, has a parent itself (one level only)",
          "maps/m.tmx: layer \"Things\" object 19: property \"parent\": it is its own parent"}},
        {"scale that is not one",
         tmxWith("", objects("<object id=\"20\" name=\"Wide\" type=\"Floor\" x=\"1\" y=\"1\"><properties><property "
                             "name=\"scale\" value=\"wide\"/></properties></object>")),
         "", {"maps/m.tmx, layer \"Things\" object 20 \"Wide\": Wide: \"scale\" must be a number or [x, y, z]"}},
        {"bad keys of the block", tmxWith("", kFloor), ", \"cell\": -1, \"rows\": []",
         {"scenes/Main.json: unknown key \"rows\" in a Tiled tile map block",
          "scenes/Main.json: \"cell\" must be a positive number"}},
        {"object dragged off the map",
         tmxWith("", objects("<object id=\"11\" name=\"Far\" type=\"Floor\" x=\"60\" y=\"8\"/>"
                             "<object id=\"12\" type=\"Floor\" x=\"4\" y=\"-20\" width=\"8\" height=\"8\"/>")),
         "",
         {"maps/m.tmx: layer \"Things\" object 11 \"Far\": the object lies outside the map: its centre is at (60, 8) "
          "pixels, the map is 48 x 32 pixels",
          "maps/m.tmx: layer \"Things\" object 12: the object lies outside the map: its centre is at (8, -16) pixels"}},
        {"object layer offset carrying an object off the map",
         tmxWith("", kFloor + "<objectgroup name=\"Things\" offsetx=\"40\"><object id=\"13\" type=\"Floor\" x=\"20\" "
                     "y=\"8\"/></objectgroup>"),
         "", {"maps/m.tmx: layer \"Things\" object 13: the object lies outside the map: its centre is at (60, 8) pixels"}},
        {"tile layer pushed off the grid",
         tmxWith("", "<layer name=\"Floor\" width=\"3\" height=\"2\" offsetx=\"8\" offsety=\"-16\"><data "
                     "encoding=\"csv\">1,1,1,1,1,1</data></layer>"),
         "", {"maps/m.tmx: layer \"Floor\": the layer is offset by (8, -16) pixels, off the map's grid"}},
        {"layer no block uses", tmxWith("", kFloor + "<layer name=\"Later\" width=\"3\" height=\"2\"><data "
                                                     "encoding=\"csv\">1,1,1,1,1,1</data></layer>"),
         ", \"layers\": [\"Floor\"]",
         {"scenes/Main.json: layer \"Later\" of maps/m.tmx is not used by the block"}},
        {"unusedLayers naming no layer", tmxWith("", kFloor), ", \"layers\": [\"Floor\"], \"unusedLayers\": [\"Notes\"]",
         {"maps/m.tmx: layer \"Notes\": \"unusedLayers\" names it, but the map has no tile or object layer of that name"}},
        {"missing layer", tmxWith("", kFloor), ", \"layers\": [\"Floor\", \"Walls\"]",
         {"maps/m.tmx: layer \"Walls\": the map has no tile or object layer of that name"}},
        {"isometric map", "<map orientation=\"isometric\" width=\"3\" height=\"2\" tilewidth=\"16\" tileheight=\"16\"/>", "",
         {"maps/m.tmx: the map's orientation is \"isometric\"; only orthogonal maps are supported"}},
        {"infinite map", tmxWith("", kFloor).replace(tmxWith("", kFloor).find("infinite=\"0\""), 12, "infinite=\"1\""), "",
         {"maps/m.tmx: infinite maps are not supported"}},
        {"zstd layer data",
         tmxWith("", "<layer name=\"Floor\" width=\"3\" height=\"2\"><data encoding=\"base64\" compression=\"zstd\">AAAA</data></layer>"),
         "", {"maps/m.tmx: layer \"Floor\": tile data compressed with \"zstd\" is not supported"}},
        {"short layer data",
         tmxWith("", "<layer name=\"Floor\" width=\"3\" height=\"2\"><data encoding=\"csv\">1,1,1</data></layer>"), "",
         {"maps/m.tmx: layer \"Floor\": the tile data holds 3 cells, the layer 6"}},
        {"damaged zlib data",
         tmxWith("", "<layer name=\"Floor\" width=\"3\" height=\"2\"><data encoding=\"base64\" compression=\"zlib\">eJxjYGBgAAAABAAB</data></layer>"),
         "", {"maps/m.tmx: layer \"Floor\": the zlib tile data cannot be inflated to the layer's size"}},
        {"tileset outside the content folder",
         "<map orientation=\"orthogonal\" width=\"3\" height=\"2\" tilewidth=\"16\" tileheight=\"16\"><tileset firstgid=\"1\" "
         "source=\"../../../etc/t.tsx\"/></map>",
         "", {"maps/m.tmx: tileset \"../../../etc/t.tsx\": the tileset file lies outside the content folder"}},
        {"not XML", "<map orientation=", "", {"maps/m.tmx: invalid XML:"}},
        {"too big a map", "<map orientation=\"orthogonal\" width=\"4096\" height=\"4096\" tilewidth=\"16\" tileheight=\"16\"/>",
         "", {"maps/m.tmx: the map must be from 1x1 to 4096x4096 tiles and at most 1048576 cells"}},
        // Read without recursion by the parser, walked to a bounded depth by the loader.
        {"groups nested without end",
         tmxWith("", [] {
             std::string deep;
             // The groups are all closed again below, so the text is well-formed XML and the depth
             // is the only thing to complain about.
             for (int i = 0; i < 100000; ++i) deep += "<group name=\"g\">";
             for (int i = 0; i < 100000; ++i) deep += "</group>";
             return deep;
         }()),
         "", {"maps/m.tmx: layer \"g\": layer groups nested deeper than 8"}},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, so no file or error of one case can reach the next.
        testing_support::ContentDir dir;
        dir.json("templates/Floor.json", {{"name", "Floor"}});
        // Only "Floor" and "Saw" exist as templates, which is why "Magma", "Spook" and "Nothing"
        // are reported. The saw's behaviour gets no fields, so an object that does not set
        // leftPoint breaks its rule.
        dir.json("templates/Saw.json", {{"name", "Saw"}, {"behaviours", json::array({{{"class", "cSawMove"}}})}});
        dir.write("maps/m.tmx", c.map);
        // Put together as text and not as a JSON value, since each case supplies its extra keys as
        // a raw piece of JSON.
        dir.write("scenes/Main.json", "{\"tilemaps\": [{\"name\": \"Map\", \"tiled\": \"maps/m.tmx\"" + c.block + "}]}");
        platform::Content content(dir.path());
        // Validation gathers problems instead of stopping at the first, which lets one case expect
        // two of them, such as objects 18 and 19.
        const std::string found = texts(content.validate());
        for (const std::string& s : c.says) EXPECT_THAT(found, HasSubstr(s));
    }

    // A block naming a map outside the content folder is refused without reading it.
    testing_support::ContentDir dir;
    // Three ways to get the path wrong: climbing out of the folder, an absolute path, and a value
    // that is not a string. The expected messages speak of the path and not of a missing file.
    dir.write("scenes/Main.json", R"({"tilemaps": [{"tiled": "../secret.tmx"}, {"tiled": "/etc/passwd.tmx"}, {"tiled": 3}]})");
    platform::Content content(dir.path());
    const std::string found = texts(content.validate());
    EXPECT_THAT(found, HasSubstr("../secret.tmx: a Tiled map is named by its plain path inside the content folder"));
    EXPECT_THAT(found, HasSubstr("/etc/passwd.tmx: a Tiled map is named by its plain path inside the content folder"));
    EXPECT_THAT(found, HasSubstr("scenes/Main.json: \"tiled\" must be the path of a .tmx or .tmj map"));
}

// An ambush as a map draws it: an inactive group, its hidden walkers pointing at it with
// "parent" (kept where they are drawn, under a turned and scaled group too), and a stretched rail.
TEST(TiledMap, ObjectsGoUnderTheirParentWhereTheyAreDrawnAndTakeTheirScale) {
    // Builds its own small content, since the case needs a hidden parent, a turned and scaled
    // parent, and both ways of writing a scale.
    testing_support::ContentDir dir;
    dir.json("templates/Floor.json", {{"name", "Floor"}});
    dir.json("templates/Marker.json", {{"name", "Marker"}});
    dir.json("templates/Walker.json", {{"name", "Walker"}, {"tag", "Enemy"}});
    // Gives the property that makes an object a child of the object with this id. It has to be of
    // type "object", as a plain string naming the parent is refused.
    auto parentOf = [](int id) {
        return "<properties><property name=\"parent\" type=\"object\" value=\"" + std::to_string(id) + "\"/></properties>";
    };
    // Pixels turn into cells by dividing by 16 and taking off half a tile: (40, 24) gives 2.5 -
    // 0.5 = 2 and 1.5 - 0.5 = 1, so the scene position is (2, -1). Pack, at (8, 8), lands on (0,
    // 0), and Turned, at (8, 24), on (0, -1).
    dir.write("maps/m.tmx",
              tmxWith("", kFloor + "<objectgroup name=\"Objects\">"
                                   "<object id=\"1\" name=\"Pack\" type=\"Marker\" x=\"8\" y=\"8\"><properties><property "
                                   "name=\"active\" type=\"bool\" value=\"false\"/></properties><point/></object>"
                                   "<object id=\"2\" type=\"Walker\" x=\"40\" y=\"24\">" + parentOf(1) + "<point/></object>"
                                   "<object id=\"3\" name=\"Turned\" type=\"Marker\" x=\"8\" y=\"24\" rotation=\"-90\"><properties>"
                                   "<property name=\"scale\" value=\"[2, 4]\"/></properties><point/></object>"
                                   "<object id=\"4\" name=\"Held\" type=\"Walker\" x=\"40\" y=\"24\">" + parentOf(3) +
                                   "<point/></object>"
                                   "<object id=\"5\" name=\"Rail\" type=\"Marker\" x=\"24\" y=\"8\"><properties><property "
                                   "name=\"scale\" type=\"float\" value=\"3\"/></properties><point/></object>"
                                   "</objectgroup>"));
    dir.write("scenes/Main.json", R"({"tilemaps": [{"name": "Map", "tiled": "maps/m.tmx", "layers": ["Floor", "Objects"]}]})");
    platform::Scene scene("Main", 0);
    std::string problems;
    ASSERT_TRUE(build(dir.path(), "Main", scene, problems)) << problems;

    platform::Entity* pack = scene.findPathAny("Pack");
    ASSERT_NE(pack, nullptr);
    EXPECT_FALSE(pack->activeSelf());
    // Stops the test here if the child is missing, as the next line takes the first child without
    // looking.
    ASSERT_EQ(pack->children().size(), 1u);
    platform::Entity* walker = pack->children()[0];
    // The object has no name of its own in the map, so it goes by its template's name.
    EXPECT_EQ(walker->name(), "Walker");
    EXPECT_FALSE(walker->activeInHierarchy()) << "hidden with its group";
    // Pack stands at the origin, unturned and unscaled, so the local and the world position agree
    // here; the turned parent below is what tells them apart.
    EXPECT_EQ(walker->localPosition(), glm::vec3(2, -1, 0));
    EXPECT_EQ(glm::vec2(walker->position()), glm::vec2(2, -1));

    platform::Entity* held = scene.findPathAny("Turned/Held");
    ASSERT_NE(held, nullptr) << "a child is no longer a root entity";
    ASSERT_NE(held->parent(), nullptr);
    EXPECT_EQ(held->parent()->name(), "Turned");
    // Held is drawn 2 units from Turned along the world's x. Under a quarter turn and a y scale of
    // 4 that is 2 / 4 = 0.5 along the parent's own y axis. Taking the drawn position as the local
    // one would put the walker elsewhere.
    EXPECT_NEAR(held->position().x, 2.0f, 1e-4f);
    EXPECT_NEAR(held->position().y, -1.0f, 1e-4f);
    // Two numbers scale x and y and leave z at 1, while the single number on Rail, checked next,
    // scales all three axes.
    EXPECT_EQ(scene.findPathAny("Turned")->localScale(), glm::vec3(2, 4, 1));
    EXPECT_EQ(scene.findPathAny("Rail")->localScale(), glm::vec3(3));

    // The level map finds the hidden walker where the game puts it.
    platform::Content content(dir.path());
    autogun::app::LevelMap map;
    std::string error;
    ASSERT_TRUE(autogun::app::loadLevelMap(content, "Main", map, error)) << error;
    int hidden = 0;
    for (auto& t : map.things)
        if (t.tag == "Enemy" && t.hidden) {
            ++hidden;
            EXPECT_EQ(t.at, glm::vec2(2, -1));
        }
    // Held is tagged "Enemy" as well, but its parent is active, so only the walker under Pack
    // counts as hidden.
    EXPECT_EQ(hidden, 1);
}

// Checks how a path written in one file is resolved against that file's own folder, and which
// paths are refused.
TEST(TiledMap, PathsResolveInsideTheContentFolderOnly) {
    struct Case {
        const char* from;
        const char* rel;
        const char* out;  // null: refused
    };
    // From maps/a.tmx, "../tiles/t.tsx" climbs to the content folder and gives tiles/t.tsx, while
    // "../../t.tsx" climbs one step further and is refused. Refused too are absolute paths,
    // backslashes, drive letters, an empty path, and "..", which names a folder and not a file.
    const Case cases[] = {
        {"maps/a.tmx", "t.tsx", "maps/t.tsx"},       {"maps/a.tmx", "../tiles/t.tsx", "tiles/t.tsx"},
        {"maps/a.tmx", "./x/../t.tsx", "maps/t.tsx"}, {"a.tmx", "t.tsx", "t.tsx"},
        {"maps/a.tmx", "../../t.tsx", nullptr},       {"maps/a.tmx", "/etc/t.tsx", nullptr},
        {"maps/a.tmx", "..\\t.tsx", nullptr},         {"maps/a.tmx", "C:/t.tsx", nullptr},
        {"maps/a.tmx", "", nullptr},                  {"maps/a.tmx", "..", nullptr},
    };
    for (const Case& c : cases) {
        std::string out;
        const bool ok = platform::tiled::resolve(c.from, c.rel, out);
        EXPECT_EQ(ok, c.out != nullptr) << c.from << " + " << c.rel;
        // The result is compared only when the path was accepted and should have been. A wrong
        // verdict is already reported above, and comparing a string with a null `out` would read
        // through a null pointer.
        if (ok && c.out) {
            EXPECT_EQ(out, c.out) << c.from << " + " << c.rel;
        }
    }
}

}  // namespace
