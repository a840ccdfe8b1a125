#include "app/new_level.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "platform/base/files.h"
#include "platform/base/json_text.h"
#include "platform/content/content_index.h"

namespace autogun::app {

namespace {

using ojson = nlohmann::ordered_json;

// The template level: drawn in Tiled over the game's tileset, with the player, HUD, view, gate,
// title and music every level holds.
constexpr const char* kTemplateLevel = "Level2";
constexpr const char* kTileset = "maps/autogun.tsx";

// The new map, a room with an exit through a gate to the right: '#' wall, '.' floor, 'G' the gate
// (on its own layer, over floor), 'P' the exit portal, 'e' a walker, 'g' a gem, 'S' the start.
const char* const kRoom[] = {
    "############  ",
    "#..........#  ",
    "#.......e..###",
    "#.S........GP#",
    "#....g.....###",
    "#.......e..#  ",
    "#..........#  ",
    "############  ",
};
constexpr int kWide = 14, kHigh = 8, kTile = 64;
constexpr int kStartX = 2, kStartY = 3;

// A JSON value written as the level files are: one line, ", " and ": " between items, keys in
// the order they were read.
std::string oneLine(const ojson& v) {
    if (v.is_object()) {
        std::string s = "{";
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            s += (first ? "" : ", ") + platform::jsontext::dump(ojson(it.key())) + ": " + oneLine(it.value());
            first = false;
        }
        return s + "}";
    }
    if (v.is_array()) {
        std::string s = "[";
        for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + oneLine(v[i]);
        return s + "]";
    }
    return platform::jsontext::dump(v);
}

bool readText(const std::string& path, std::string& out, std::string& error) {
    if (platform::files::read(path, out)) return true;
    error = "cannot read " + path;
    return false;
}

bool writeText(const std::string& path, const std::string& text, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out) return true;
    error = "cannot write " + path;
    return false;
}

// The tile id (gid, first id 1) of each template the room needs, from the tileset's "template"
// properties.
bool tileIds(const std::string& tilesetPath, std::map<std::string, int>& ids, std::string& error) {
    std::string text;
    if (!readText(tilesetPath, text, error)) return false;
    pugi::xml_document doc;
    if (!doc.load_string(text.c_str())) {
        error = tilesetPath + " is not a Tiled tileset";
        return false;
    }
    for (pugi::xml_node tile : doc.child("tileset").children("tile"))
        for (pugi::xml_node p : tile.child("properties").children("property"))
            if (std::string(p.attribute("name").as_string()) == "template") {
                const std::string name = p.attribute("value").as_string();
                if (ids.count(name)) ids[name] = tile.attribute("id").as_int() + 1;
            }
    for (auto& [name, id] : ids)
        if (id == 0) {
            error = tilesetPath + " has no tile for the template \"" + name + "\"";
            return false;
        }
    return true;
}

std::string csvLayer(const char* name, int id, const std::map<char, int>& gids) {
    std::string s = " <layer id=\"" + std::to_string(id) + "\" name=\"" + name + "\" width=\"" + std::to_string(kWide) +
                    "\" height=\"" + std::to_string(kHigh) + "\">\n  <data encoding=\"csv\">\n";
    for (int y = 0; y < kHigh; ++y) {
        for (int x = 0; x < kWide; ++x) {
            auto it = gids.find(kRoom[y][x]);
            s += std::to_string(it == gids.end() ? 0 : it->second);
            if (y + 1 < kHigh || x + 1 < kWide) s += ",";
        }
        s += "\n";
    }
    return s + "</data>\n </layer>\n";
}

std::string mapText(const std::map<std::string, int>& t) {
    const int floor = t.at("FloorTile"), wall = t.at("WallTile");
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<map version=\"1.8\" tiledversion=\"1.8.2\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"" +
                    std::to_string(kWide) + "\" height=\"" + std::to_string(kHigh) + "\" tilewidth=\"" + std::to_string(kTile) +
                    "\" tileheight=\"" + std::to_string(kTile) +
                    "\" infinite=\"0\" nextlayerid=\"6\" nextobjectid=\"2\">\n"
                    " <tileset firstgid=\"1\" source=\"autogun.tsx\"/>\n";
    s += csvLayer("Floor", 1, {{'#', wall}, {'.', floor}, {'S', floor}, {'e', floor}, {'g', floor}, {'G', floor}, {'P', floor}});
    s += csvLayer("Things", 2, {{'e', t.at("Enemy_Slime")}, {'g', t.at("Gem")}, {'P', t.at("PortalLevel")}});
    s += csvLayer("Door", 3, {{'G', t.at("GateTile")}});
    // Where saws, ambushes, gunners and bosses go, as in every level (empty here).
    s += " <objectgroup id=\"5\" name=\"Objects\"/>\n";
    // The player's start, as Level2 marks it (the scene's player stands there; the game skips it).
    s += " <objectgroup id=\"4\" name=\"Start\">\n  <object id=\"1\" name=\"PlayerStart\" x=\"" +
         std::to_string(kStartX * kTile + kTile / 2) + "\" y=\"" + std::to_string(kStartY * kTile + kTile / 2) +
         "\">\n   <point/>\n  </object>\n </objectgroup>\n</map>\n";
    return s;
}

// The template level's scene, turned to the new map: its Tiled blocks name the new map, the
// player and the view stand at the start, the title names the level, and entering it changes no
// progress (levelLoad 0) until it is given a story number.
bool sceneText(const std::string& templateText, const std::string& name, std::string& out, std::string& error) {
    ojson scene = platform::jsontext::parsePlainOrdered(templateText, false);
    if (scene.is_discarded() || !scene.is_object() || !scene.contains("entities") || !scene["entities"].is_array()) {
        error = std::string("scenes/") + kTemplateLevel + ".json is not a scene with entities";
        return false;
    }
    const ojson start = ojson::array({kStartX, -kStartY, 0});
    scene["comment"] = name + ": made by `autogun new-level` from " + kTemplateLevel + "; drawn in Tiled (content/maps/" +
                       name + ".tmx), cell (column, row) sits at (column, -row).";
    bool tiled = false;
    for (ojson& block : scene["tilemaps"])
        if (block.is_object() && block.contains("tiled")) {
            block["tiled"] = "maps/" + name + ".tmx";
            tiled = true;
        }
    if (!tiled) {
        error = std::string("scenes/") + kTemplateLevel + ".json names no Tiled map";
        return false;
    }
    for (ojson& e : scene["entities"]) {
        if (!e.is_object() || !e.contains("template") || !e["template"].is_string()) continue;
        const std::string t = e["template"].get<std::string>();
        if (t == "Player1" || t == "CameraFollow") e["position"] = start;
        if (t == "Joystick") e["position"] = ojson::array({kStartX, -kStartY - 2, 0});
        if (t == "CameraFollow") e["fields"]["CameraFollow"]["levelLoad"] = 0;
        if (t == "LevelTitle") {
            e["fields"]["LevelTitle"]["levelText"] = name;
            e["fields"]["LevelTitle"]["nameText"] = "A new level";
        }
    }
    out = "{\n";
    bool firstKey = true;
    for (auto it = scene.begin(); it != scene.end(); ++it) {
        out += firstKey ? "" : ",\n";
        firstKey = false;
        out += "  " + platform::jsontext::dump(ojson(it.key())) + ": ";
        if (it.value().is_array() && (it.key() == "tilemaps" || it.key() == "entities")) {
            out += "[\n";
            for (size_t i = 0; i < it.value().size(); ++i) out += (i ? ",\n" : "") + std::string("    ") + oneLine(it.value()[i]);
            out += "\n  ]";
        } else {
            out += oneLine(it.value());
        }
    }
    out += "\n}\n";
    return true;
}

// build.json with the new scene at the first free index after the last one, written as it was
// (the entry added before the list's closing bracket).
bool buildListText(const std::string& text, const std::string& name, std::string& out, int& index, std::string& error) {
    const ojson build = platform::jsontext::parsePlainOrdered(text, false);
    if (build.is_discarded() || !build.is_object() || !build.contains("scenes") || !build["scenes"].is_array()) {
        error = "build.json holds no list of scenes";
        return false;
    }
    index = 0;
    for (const ojson& s : build["scenes"]) {
        if (s.is_object() && s.contains("scene") && s["scene"] == name) {
            error = "build.json already lists a scene named \"" + name + "\"";
            return false;
        }
        if (s.is_object() && s.contains("index") && s["index"].is_number_integer())
            index = std::max(index, s["index"].get<int>() + 1);
    }
    const std::string entry = "{\"index\": " + std::to_string(index) + ", \"scene\": " + platform::jsontext::dump(ojson(name)) + "}";
    const size_t close = text.rfind(']');
    out = text;
    if (close != std::string::npos) out.insert(close, build["scenes"].empty() ? entry : ", " + entry);
    const ojson again = platform::jsontext::parsePlainOrdered(out, false);
    if (again.is_discarded() || again["scenes"].size() != build["scenes"].size() + 1) {
        ojson fresh = build;
        fresh["scenes"].push_back({{"index", index}, {"scene", name}});
        out = oneLine(fresh) + "\n";
    }
    return true;
}

}  // namespace

int newLevel(const std::string& contentDir, const std::string& name) {
    auto fail = [](const std::string& why) {
        std::fprintf(stderr, "autogun: new-level: %s\n", why.c_str());
        return 1;
    };
    // A scene name is a file name: letters, digits and underscores only.
    bool plain = !name.empty() && name.size() <= 64;
    for (char c : name) plain = plain && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
    if (!plain) {
        std::fprintf(stderr, "autogun: new-level: \"%s\" is not a level name (letters, digits and _ only)\n", name.c_str());
        return 2;
    }
    if (platform::files::isMounted(contentDir)) return fail(contentDir + " is an archive; a level is added to a folder");
    const std::string sceneFile = platform::files::join(contentDir, "scenes/" + name + ".json");
    const std::string mapFile = platform::files::join(contentDir, "maps/" + name + ".tmx");
    for (const std::string& f : {sceneFile, mapFile})
        if (platform::files::exists(f)) return fail(f + " exists already: choose another name");

    std::string error, templateText, buildText, scene, build;
    std::map<std::string, int> tiles = {{"FloorTile", 0}, {"WallTile", 0}, {"GateTile", 0},
                                        {"PortalLevel", 0}, {"Enemy_Slime", 0}, {"Gem", 0}};
    int index = 0;
    if (!readText(platform::files::join(contentDir, std::string("scenes/") + kTemplateLevel + ".json"), templateText, error) ||
        !readText(platform::files::join(contentDir, "build.json"), buildText, error) ||
        !tileIds(platform::files::join(contentDir, kTileset), tiles, error) ||
        !sceneText(templateText, name, scene, error) || !buildListText(buildText, name, build, index, error))
        return fail(error);
    // The index last: it names the two new files.
    if (!writeText(mapFile, mapText(tiles), error) || !writeText(sceneFile, scene, error) ||
        !writeText(platform::files::join(contentDir, "build.json"), build, error))
        return fail(error);
    const std::string indexText = platform::content_index::text(platform::content_index::scan(contentDir));
    if (!writeText(platform::files::join(contentDir, platform::content_index::kFile), indexText, error)) return fail(error);
    std::fprintf(stdout,
                 "new level %s at build index %d: maps/%s.tmx, scenes/%s.json, build.json, index.json in %s\n"
                 "next: tiled %s, then autogun check and autogun playtest %s (or autogun play %s)\n",
                 name.c_str(), index, name.c_str(), name.c_str(), contentDir.c_str(), mapFile.c_str(), name.c_str(),
                 name.c_str());
    return 0;
}

}  // namespace autogun::app
