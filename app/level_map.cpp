/*
 * Turns a scene's JSON into one grid of cells plus a list of tagged things, and answers on that
 * grid which cells can be walked to. loadLevelMap reads the tile maps into layers first, since the
 * grid's size is known once their extents are joined, then paints the layers in order, gathers the
 * entities and lastly marks the hazards among them. The two searches at the end read a loaded map
 * without changing it and share one rule for what is walkable. Rows count downwards while world y
 * grows upwards, so y changes sign between the two.
 */
#include "app/level_map.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include <nlohmann/json.hpp>

#include "platform/base/json_text.h"
#include "platform/content/content.h"
#include "platform/content/tiled_map.h"

namespace autogun::app {

using json = nlohmann::json;

namespace {

const char* const kPickupTags[] = {"Gem", "Random Item", "puMoveSpeed", "puFireSpeed", "puDamageUp", "tutGunObj"};
const char* const kGunTags[] = {"yellowGun", "blueGun", "redGun", "cyanGun", "sniperGun", "sekenGun"};
const char* const kPropTags[] = {"bush1", "cardBox", "woodBox", "beachBall"};

template <size_t N>
bool among(const std::string& tag, const char* const (&list)[N]) {
    return std::any_of(std::begin(list), std::end(list), [&](const char* t) { return tag == t; });
}

// Leaves `out` untouched on failure, so a caller's default survives. Further elements are ignored:
// [2, -3, 0] reads as (2, -3).
bool readVec2(const json& j, glm::vec2& out) {
    if (!j.is_array() || j.size() < 2 || !j[0].is_number() || !j[1].is_number()) return false;
    out = {j[0].get<float>(), j[1].get<float>()};
    return true;
}

// The tag an instance or entity spec ends up with: its own, else its template's.
std::string tagOf(const platform::Content& content, const json& spec) {
    // An own tag wins even when it is an empty string; the template is asked just when there is no
    // tag string at all.
    if (spec.contains("tag") && spec["tag"].is_string()) return spec["tag"].get<std::string>();
    if (spec.contains("template") && spec["template"].is_string())
        if (const platform::Template* t = content.findTemplate(spec["template"].get<std::string>()))
            return tagOf(content, t->spec());
    return "";
}

std::string nameOf(const json& spec) {
    if (spec.contains("name") && spec["name"].is_string()) return spec["name"].get<std::string>();
    if (spec.contains("template") && spec["template"].is_string()) return spec["template"].get<std::string>();
    return "";
}

// Entities of the scene and their children, with the positions of their roots added up.
// (Levels do not rotate or scale the groups that hold their things.)
void collect(const platform::Content& content, const json& spec, glm::vec2 parent, bool hidden, LevelMap& map,
             int depth) {
    // The root has depth 0, so 17 levels of nesting are read and deeper ones dropped.
    if (!spec.is_object() || depth > 16) return;
    // Passed down by value: a child marked active under an inactive parent still counts as hidden,
    // while the parent's siblings are unaffected.
    if (spec.contains("active") && spec["active"].is_boolean() && !spec["active"].get<bool>()) hidden = true;
    glm::vec2 at = parent;
    glm::vec2 local(0.0f);
    // Positions are relative to the parent: a root at (2, 0) with a child at (1, -3) puts the
    // child at (3, -3).
    if (spec.contains("position") && readVec2(spec["position"], local)) at += local;
    const std::string tag = tagOf(content, spec);
    // The first player found sets the start; a further one falls through to the next branch and is
    // listed as an ordinary thing.
    if (tag == "Player" && !map.hasPlayer) {
        map.hasPlayer = true;
        map.playerStart = at;
    } else if (!tag.empty() && tag != "Untagged") {
        map.things.push_back({tag, nameOf(spec), at, hidden});
    }
    // Looks at the behaviours written in this spec, not at those of its template. When several
    // doors name their traps, the last one read stays.
    if (spec.contains("behaviours") && spec["behaviours"].is_array())
        for (const json& b : spec["behaviours"])
            if (b.is_object() && b.value("class", "") == "OpenDoor" && b.contains("fields") && b["fields"].is_object() &&
                b["fields"].contains("traps") && b["fields"]["traps"].is_string())
                map.door = b["fields"]["traps"].get<std::string>();
    if (spec.contains("children") && spec["children"].is_array())
        for (const json& c : spec["children"]) collect(content, c, at, hidden, map, depth + 1);
}

// The templates that one legend entry lays, and whether it is solid.
void legendEntry(const json& v, std::vector<std::string>& templates, bool& solid) {
    // An array lays several templates in one cell, in order. `solid` is set but not cleared here,
    // so one solid item makes the whole cell solid.
    if (v.is_string()) templates.push_back(v.get<std::string>());
    else if (v.is_object()) {
        if (v.value("solid", false)) solid = true;
        if (v.contains("template") && v["template"].is_string()) templates.push_back(v["template"].get<std::string>());
    } else if (v.is_array())
        for (const json& e : v) legendEntry(e, templates, solid);
}

}  // namespace

// Special guns count as pickups too, so a caller that treats them differently has to ask
// isSpecialGunTag first.
bool isPickupTag(const std::string& tag) { return among(tag, kPickupTags) || among(tag, kGunTags); }
bool isSpecialGunTag(const std::string& tag) { return among(tag, kGunTags); }
bool isEnemyTag(const std::string& tag) { return tag == "Enemy" || tag == "EnemyCop"; }
bool isPropTag(const std::string& tag) { return among(tag, kPropTags); }

glm::ivec2 LevelMap::cellOf(glm::vec2 world) const {
    // Rounds to the nearest cell centre. With origin (0, 0) and cell 1, (2.4, -3.4) gives column
    // 2, row 3. floor, unlike a plain cast, sends x = -0.6 to column -1, outside the grid, instead
    // of 0.
    return {int(std::floor((world.x - origin.x) / cell + 0.5f)), int(std::floor((origin.y - world.y) / cell + 0.5f))};
}

bool loadLevelMap(const platform::Content& content, const std::string& scene, LevelMap& map, std::string& error) {
    // Clears what an earlier load left. After a false return the map may be partly filled and is
    // not to be used.
    map = LevelMap{};
    std::string text;
    const std::string file = content.path("scenes/" + scene + ".json");
    if (!platform::files::read(file, text)) {
        error = "cannot read " + file;
        return false;
    }
    json spec;
    try {
        spec = platform::jsontext::parsePlain(text, true, true);
    } catch (const json::parse_error& e) {
        error = file + ": " + e.what();
        return false;
    }
    if (!spec.is_object() || !spec.contains("tilemaps") || !spec["tilemaps"].is_array() || spec["tilemaps"].empty()) {
        error = scene + " has no tile map";
        return false;
    }

    // One grid over every tile map: they share the first one's cell size and lie on its lattice.
    struct Layer {
        glm::vec2 origin{0.0f};
        std::vector<std::string> rows;
        std::vector<std::string> templates[256];
        bool solid[256] = {};
        bool known[256] = {};
    };
    std::vector<Layer> layers;
    bool first = true;
    glm::vec2 lo(0.0f), hi(0.0f);
    // A block that names a Tiled map reads as the rows block it stands for; its objects are
    // placed things like the scene's entities. (Its problems are `autogun check`'s to report.)
    json tilemaps = json::array(), placedObjects = json::array();
    for (const json& t : spec["tilemaps"]) {
        if (!platform::tiled::isTiledBlock(t)) {
            tilemaps.push_back(t);
            continue;
        }
        platform::tiled::Placed placed;
        std::vector<platform::ContentError> ignored;
        if (!platform::tiled::expand(content, t, placed, ignored)) continue;
        // A Tiled map without rows still adds its objects below.
        if (placed.tilemap.contains("rows")) tilemaps.push_back(placed.tilemap);
        for (auto& o : placed.objects) {
            json e = o.spec;
            // Overwrites a position in the object's own spec, so that collect() can treat it as a
            // root entity.
            e["position"] = {o.at.x, o.at.y};
            placedObjects.push_back(e);
        }
    }
    for (const json& t : tilemaps) {
        if (!t.is_object() || !t.contains("rows") || !t["rows"].is_array()) continue;
        Layer l;
        if (t.contains("origin")) readVec2(t["origin"], l.origin);
        // Cell size comes from the first block that has rows, and stays 1 when that block gives
        // none. The lower bound keeps the later divisions away from zero.
        if (first && t.contains("cell") && t["cell"].is_number()) map.cell = std::max(0.01f, t["cell"].get<float>());
        for (const json& r : t["rows"])
            if (r.is_string()) l.rows.push_back(r.get<std::string>());
        if (t.contains("legend") && t["legend"].is_object())
            for (auto& [key, v] : t["legend"].items()) {
                // Rows are read byte by byte, so a longer key could not match. The unsigned cast
                // below keeps the index within 0 to 255 where char is signed.
                if (key.size() != 1) continue;
                const unsigned char k = static_cast<unsigned char>(key[0]);
                l.known[k] = true;
                legendEntry(v, l.templates[k], l.solid[k]);
            }
        size_t width = 0;
        for (auto& r : l.rows) width = std::max(width, r.size());
        // Centres of the top left and bottom right cells, taking the longest row as the width.
        // Origin (0, 0), 14 columns, 8 rows and cell 1 give a = (0, 0) and b = (13, -7).
        const glm::vec2 a = l.origin, b = l.origin + glm::vec2(float(width) - 1.0f, -(float(l.rows.size()) - 1.0f)) * map.cell;
        // Starting from the first map's box, not from (0, 0), keeps the world's origin out of the
        // grid when no map reaches it.
        if (first) lo = glm::vec2(a.x, b.y), hi = glm::vec2(b.x, a.y);
        lo = glm::min(lo, glm::vec2(a.x, b.y));
        hi = glm::max(hi, glm::vec2(b.x, a.y));
        first = false;
        // Pushed together with its layer, so both lists share one index; wallOwner and the door
        // lookup depend on that.
        map.tilemapNames.push_back(t.value("name", std::string("Tiles")));
        layers.push_back(std::move(l));
    }
    if (layers.empty()) {
        error = scene + " has no tile map rows";
        return false;
    }
    map.origin = {lo.x, hi.y};
    // The box runs from centre to centre, hence the + 1: a span of 13 is 14 columns. Rounding
    // absorbs float error that truncation would turn into a lost column.
    map.cols = int(std::lround((hi.x - lo.x) / map.cell)) + 1;
    map.rows = int(std::lround((hi.y - lo.y) / map.cell)) + 1;
    map.cells.assign(size_t(map.cols) * size_t(map.rows), LevelMap::Cell::Outside);
    map.wallOwner.assign(map.cells.size(), -1);

    for (size_t li = 0; li < layers.size(); ++li) {
        const Layer& l = layers[li];
        for (size_t r = 0; r < l.rows.size(); ++r)
            for (size_t c = 0; c < l.rows[r].size(); ++c) {
                const unsigned char k = static_cast<unsigned char>(l.rows[r][c]);
                if (!l.known[k]) continue;
                const glm::vec2 at = l.origin + glm::vec2(float(c), -float(r)) * map.cell;
                const glm::ivec2 cc = map.cellOf(at);
                if (!map.inside(cc)) continue;
                const size_t i = size_t(map.index(cc));
                // A template makes the cell floor even when it merely places a thing there; an
                // entry with no template and no solid flag leaves the cell as it was.
                LevelMap::Cell kind = l.templates[k].empty() ? LevelMap::Cell::Outside : LevelMap::Cell::Floor;
                for (const std::string& name : l.templates[k]) {
                    const platform::Template* t = content.findTemplate(name);
                    const std::string tag = t ? tagOf(content, t->spec()) : "";
                    if (tag == "trap1") kind = LevelMap::Cell::Hazard;
                    else if (!tag.empty() && tag != "Untagged" && tag != "Wall" && tag != "DangerZone")
                        map.things.push_back({tag, name, at});
                }
                // Tested after the templates, so solid wins over a hazard in the same entry. Where
                // several layers lay a wall on one cell, the last of them owns it.
                if (l.solid[k]) {
                    kind = LevelMap::Cell::Wall;
                    map.wallOwner[i] = int16_t(li);
                }
                // A later tile map only adds: it never turns a wall back into floor.
                if (kind == LevelMap::Cell::Outside) continue;
                if (map.cells[i] == LevelMap::Cell::Wall && kind != LevelMap::Cell::Wall) continue;
                // With the line above this ranks wall over hazard over floor: floor, hazard, floor
                // ends as hazard, and a wall laid later still replaces it. The kind of a cell thus
                // does not depend on the order of the layers.
                if (map.cells[i] == LevelMap::Cell::Hazard && kind == LevelMap::Cell::Floor) continue;
                map.cells[i] = kind;
            }
    }

    // Order matters here: a player among the placed objects is found before one in the scene's
    // entities, while a door found in the entities replaces one found here.
    for (const json& e : placedObjects) collect(content, e, glm::vec2(0.0f), false, map, 0);
    if (spec.contains("entities") && spec["entities"].is_array())
        for (const json& e : spec["entities"]) collect(content, e, glm::vec2(0.0f), false, map, 0);
    // Hazards placed as entities (saws, spikes) close their cell as tiles do.
    for (const LevelMap::Thing& t : map.things)
        if (t.tag == "trap1") {
            // Needs the full list of things, so it comes last. It closes the one cell holding the
            // thing's centre, hidden or not, and leaves walls alone so that a door's cells keep
            // their kind.
            const glm::ivec2 c = map.cellOf(t.at);
            if (map.inside(c) && map.cells[size_t(map.index(c))] == LevelMap::Cell::Floor)
                map.cells[size_t(map.index(c))] = LevelMap::Cell::Hazard;
        }
    return true;
}

namespace {

// Floor, or a wall cell of the door's tile map while the door is open.
auto walkableCells(const LevelMap& map, bool doorOpen) {
    int doorIndex = -1;
    // "Grid/Door" is matched as "Door". Without a slash find_last_of gives npos, which + 1 wraps
    // to 0, so the whole name is used.
    if (!map.door.empty()) {
        // The door names the tile map group, possibly by a path: match its last part.
        const std::string last = map.door.substr(map.door.find_last_of('/') + 1);
        for (size_t i = 0; i < map.tilemapNames.size(); ++i)
            if (map.tilemapNames[i] == last) doorIndex = int(i);
    }
    // Holds the map by reference and must not outlive it. map.at() answers Outside beyond the
    // edge, so cells off the grid may be asked about and are not walkable.
    return [&map, doorOpen, doorIndex](glm::ivec2 c) {
        const LevelMap::Cell k = map.at(c);
        if (k == LevelMap::Cell::Floor) return true;
        return k == LevelMap::Cell::Wall && doorOpen && doorIndex >= 0 && map.ownerOf(c) == doorIndex;
    };
}

}  // namespace

// A breadth-first search: cells leave the queue in order of distance, so the first count a cell
// gets is its smallest. A diagonal costs one step like a straight move, so crossing an open 3 x 3
// room from corner to corner takes 2.
std::vector<int> stepsFrom(const LevelMap& map, glm::ivec2 from, bool doorOpen) {
    std::vector<int> steps(map.cells.size(), -1);
    const auto walkable = walkableCells(map, doorOpen);
    // A start on a wall, a hazard or outside the grid reaches nothing, not even itself.
    if (!map.inside(from) || !walkable(from)) return steps;
    std::deque<glm::ivec2> open{from};
    steps[size_t(map.index(from))] = 0;
    while (!open.empty()) {
        const glm::ivec2 c = open.front();
        open.pop_front();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (!dx && !dy) continue;
                const glm::ivec2 n = c + glm::ivec2(dx, dy);
                // inside() has to come first: with 14 columns, cell (-1, 1) would get index 13,
                // the last cell of row 0. A count of 0 or more marks a cell as queued, so it
                // enters once.
                if (!map.inside(n) || steps[size_t(map.index(n))] >= 0 || !walkable(n)) continue;
                // Both straight neighbours must be walkable, so a hazard blocks the corner just as
                // a wall does.
                if (dx && dy && (!walkable(c + glm::ivec2(dx, 0)) || !walkable(c + glm::ivec2(0, dy)))) continue;
                steps[size_t(map.index(n))] = steps[size_t(map.index(c))] + 1;
                open.push_back(n);
            }
    }
    return steps;
}

// Searches over 2 x 2 squares instead of cells, then reports the cells those squares cover.
std::vector<bool> wideBodyReach(const LevelMap& map, glm::ivec2 from, bool doorOpen) {
    const auto walkable = walkableCells(map, doorOpen);
    // A square is named by its top-left cell.
    auto fits = [&](glm::ivec2 s) {
        return walkable(s) && walkable(s + glm::ivec2(1, 0)) && walkable(s + glm::ivec2(0, 1)) &&
               walkable(s + glm::ivec2(1, 1));
    };
    // `seen` is indexed by a square's top left cell, `covered` by single cells. In a room 3 wide
    // and 2 high two squares fit, yet all six cells end up covered.
    std::vector<bool> seen(map.cells.size(), false), covered(map.cells.size(), false);
    std::deque<glm::ivec2> open;
    // The up to four squares that hold `from`: for (3, 3) their top left cells are (2, 2), (3, 2),
    // (2, 3) and (3, 3). If none fits, the result is all false.
    for (int dy = -1; dy <= 0; ++dy)
        for (int dx = -1; dx <= 0; ++dx) {
            const glm::ivec2 s = from + glm::ivec2(dx, dy);
            if (map.inside(s) && fits(s) && !seen[size_t(map.index(s))]) {
                seen[size_t(map.index(s))] = true;
                open.push_back(s);
            }
        }
    while (!open.empty()) {
        const glm::ivec2 s = open.front();
        open.pop_front();
        // No bounds check is needed: a square is queued after fits() found its four cells
        // walkable, which puts them inside the grid.
        for (int dy = 0; dy <= 1; ++dy)
            for (int dx = 0; dx <= 1; ++dx) covered[size_t(map.index(s + glm::ivec2(dx, dy)))] = true;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (!dx && !dy) continue;
                const glm::ivec2 n = s + glm::ivec2(dx, dy);
                if (!map.inside(n) || seen[size_t(map.index(n))] || !fits(n)) continue;
                if (dx && dy && (!fits(s + glm::ivec2(dx, 0)) || !fits(s + glm::ivec2(0, dy)))) continue;
                seen[size_t(map.index(n))] = true;
                open.push_back(n);
            }
    }
    return covered;
}

}  // namespace autogun::app
