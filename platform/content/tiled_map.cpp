/*
 * Turns a tile-map block that names a Tiled map into a grid tile map plus placed template
 * instances. Control runs from expand() through loadMap(), where the XML and JSON readers fill the
 * same Map, into a Layout that looks up what tiles and objects stand for. The header is checked
 * before layers are read, because its size bounds the tile data, and tilesets are sorted before
 * any tile id is looked up. Problems collect in a shared Report: some end the work, others drop
 * one item and go on, so a true result can still come with errors.
 */
#include "platform/content/tiled_map.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include <pugixml.hpp>

#include "platform/content/content.h"
#include "platform/base/files.h"
#include "platform/base/json_text.h"

namespace platform::tiled {

using json = nlohmann::json;

namespace {

// Bounds on what a map may hold: far beyond any level, small enough that a broken or hostile
// file cannot exhaust memory or the stack.
constexpr int kMaxSide = 4096;
// A second limit beside kMaxSide, since 4096 x 4096 would be sixteen times this many cells. 1024 x
// 1024 and 4096 x 256 just fit; 4096 x 257 does not. It also bounds what compressed tile data may
// inflate to: 4 bytes a cell, so 4 MiB for one layer.
constexpr size_t kMaxCells = size_t(1) << 20;
constexpr size_t kMaxLayers = 256;
constexpr size_t kMaxObjects = 50000;
constexpr size_t kMaxTilesets = 64;
constexpr int kMaxGroupDepth = 8;
constexpr uint32_t kFlipBits = 0xF0000000u;  // flip and rotation flags of a tile id

// One custom property, in the same form from either file format. The XML reader converts its text
// to a JSON value of the stated type, so that propertyValue() can check both formats with one set
// of rules.
struct Property {
    std::string name;
    std::string type;  // Tiled's: string, int, float, bool, color, file, object, class
    json value;
};
using Properties = std::vector<Property>;

// Returns the first property of that name, or null. The pointer goes into the vector, so it holds
// only while the list is not changed.
const Property* findProperty(const Properties& ps, const std::string& name) {
    for (const Property& p : ps)
        if (p.name == name) return &p;
    return nullptr;
}

// What the map's author said about one tile of a tileset. The name is the key into the block's
// legend, and the properties are the fallback when the legend does not know that name.
struct Tile {
    std::string name;
    Properties props;
};

struct Tileset {
    // The map-wide id of this tileset's tile 0. With firstGid 101, map id 105 is local tile 4. The
    // value comes from the map, not from an external tileset file, which cannot know it.
    uint32_t firstGid = 1;
    std::string name;
    std::string file;  // where it was read from (the map itself when embedded)
    // One past the highest local id, or 0 when the size is unknown, in which case tilesetOf()
    // applies no upper limit.
    uint32_t count = 0;
    std::map<uint32_t, Tile> tiles;  // local id -> tile with a name or properties
};

struct Object {
    int id = 0;
    std::string name, type;
    double x = 0, y = 0, w = 0, h = 0, rotation = 0;
    // The map-wide tile id of a tile object, flip flags included, or 0 for a plain shape. It also
    // decides the anchor: placeObject() takes a tile object's position as its bottom left corner
    // and a shape's as its top left.
    uint32_t gid = 0;
    bool point = false;
    Properties props;
};

// One layer of the map. Groups are flattened while reading, so their members stand here in file
// order and the group itself leaves no entry. Image layers stay as Other, which Layout passes
// over.
struct Layer {
    enum class Kind { Tiles, Objects, Other } kind = Kind::Other;
    std::string name;
    int width = 0, height = 0;
    double offsetX = 0, offsetY = 0;  // Tiled's layer offset, in pixels
    // Tile ids row by row from the top left, flip flags still in the high bits, 0 for an empty
    // cell. Both readers drop a layer whose data does not fill the map, so a tile layer kept in a
    // Map has width x height entries.
    std::vector<uint32_t> gids;
    std::vector<Object> objects;
};

struct Map {
    // Must be set before loadMap() is called: it is the path that is read, the base for relative
    // tileset paths, and the file that problems are reported against.
    std::string file;
    int width = 0, height = 0, tileWidth = 0, tileHeight = 0;
    std::vector<Layer> layers;
    std::vector<Tileset> tilesets;
};

// Problems of one map file.
struct Report {
    // Belongs to the caller and may already hold problems of other blocks, which is why failure is
    // tracked in its own flag rather than by asking whether this list is empty.
    std::vector<ContentError>& errors;
    bool failed = false;
    // Records a problem and lets the work go on without the bad item. The result of the load does
    // not change, so one run can list many mistakes.
    void add(const std::string& file, const std::string& where, const std::string& message) {
        errors.push_back(ContentError{file, where, "", message});
    }
    // Records a problem that makes the map unusable. It returns false so that a bool function can
    // write "return r.fail(...)". Where a reader ignores that result and carries on, the flag
    // still makes loadMap() return false at its end.
    bool fail(const std::string& file, const std::string& where, const std::string& message) {
        add(file, where, message);
        failed = true;
        return false;
    }
};

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }
std::string layerWhere(const std::string& name) { return "layer " + inQuotes(name); }

// A pixel position as a designer reads it in Tiled: "12", "12.5".
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// The file name without folder and last extension: "tiles/wall.png" gives "wall", and
// "wall.big.png" gives "wall.big". An empty path gives an empty name, which the callers treat as a
// tile without a name.
std::string stem(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string s = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = s.find_last_of('.');
    return dot == std::string::npos ? s : s.substr(0, dot);
}

bool endsWith(const std::string& s, const char* tail) {
    const size_t n = std::char_traits<char>::length(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// ---------------------------------------------------------------- tile data

bool base64(std::string_view in, std::string& out) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    out.clear();
    // Six bits come in with each character and a byte goes out once eight are there. For "TWFu", T
    // is 19 and W is 22, so bits is 19 * 64 + 22 = 1238 with 12 bits held; shifting right by 4
    // gives 77, the letter M, and 4 bits wait for the next character. Older bits may run off the
    // top of the word, because only the lowest `have` bits still count.
    uint32_t bits = 0;
    int have = 0;
    for (char c : in) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        // Padding ends the data. The bits still held are fewer than eight and are dropped, as they
        // make no whole byte.
        if (c == '=') break;
        const int v = value(c);
        if (v < 0) return false;
        bits = bits << 6 | uint32_t(v);
        have += 6;
        if (have >= 8) {
            have -= 8;
            out.push_back(char((bits >> have) & 0xFF));
        }
    }
    return true;
}

// Inflates zlib or gzip data into exactly `size` bytes.
bool inflateExactly(const std::string& packed, size_t size, bool gzip, std::string& out) {
    // The output buffer is fixed at the expected size before inflating, so the data cannot make it
    // grow whatever length it unpacks to.
    out.assign(size, '\0');
    z_stream z{};
    // Adding 16 to the window bits tells zlib to expect a gzip header and trailer instead of
    // zlib's own.
    if (inflateInit2(&z, gzip ? 16 + MAX_WBITS : MAX_WBITS) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = uInt(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    // A single call with Z_FINISH has to reach the end of the stream. Data that unpacks to more
    // than `size` bytes runs out of room and does not return Z_STREAM_END; data that unpacks to
    // less ends early and fails the total_out test.
    const int status = inflate(&z, Z_FINISH);
    const bool ok = status == Z_STREAM_END && z.total_out == size;
    inflateEnd(&z);
    return ok;
}

// Decodes a layer's tile ids from their text form; "" on success, else the reason.
std::string decodeData(const std::string& encoding, const std::string& compression, const std::string& text,
                       size_t cells, std::vector<uint32_t>& gids) {
    gids.clear();
    if (encoding == "csv") {
        if (!compression.empty()) return "CSV tile data cannot be compressed";
        uint64_t v = 0;
        bool digits = false;
        for (char c : text) {
            if (c >= '0' && c <= '9') {
                v = v * 10 + uint64_t(c - '0');
                // Checked after each digit, so v is at most 32 bits wide before the next
                // multiplication by ten and the 64-bit arithmetic cannot wrap. Ids need the full
                // 32 bits because the flip flags sit at the top.
                if (v > 0xFFFFFFFFull) return "a tile id in the CSV data is too big";
                digits = true;
            } else if (c == ',') {
                if (!digits) return "an empty entry in the CSV data";
                gids.push_back(uint32_t(v));
                // Stops as soon as there is one entry too many, so that a long text cannot grow
                // the list far beyond the layer. Too few entries are caught by the size comparison
                // at the end.
                if (gids.size() > cells) return "more CSV entries than the layer has cells";
                v = 0;
                digits = false;
            } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
                return std::string("the CSV data holds '") + c + "', not a tile id";
            }
        }
        // The last number has no comma after it and is added here. If the text ends in a comma,
        // `digits` is false and nothing is added, so a trailing comma does not count as an empty
        // entry.
        if (digits) gids.push_back(uint32_t(v));
    } else if (encoding == "base64") {
        std::string bytes;
        if (!base64(text, bytes)) return "the base64 tile data is damaged";
        if (compression == "zlib" || compression == "gzip") {
            std::string raw;
            if (!inflateExactly(bytes, cells * 4, compression == "gzip", raw))
                return "the " + compression + " tile data cannot be inflated to the layer's size";
            bytes.swap(raw);
        } else if (!compression.empty()) {
            return "tile data compressed with " + inQuotes(compression) +
                   " is not supported (save the map with CSV, base64, or base64 with zlib or gzip)";
        }
        if (bytes.size() != cells * 4) return "the base64 tile data does not match the layer's size";
        // The size was just checked, so i * 4 + 3 stays inside the bytes. Each id is stored low
        // byte first and put together by shifts, which gives the same result on any processor:
        // bytes 05 00 00 80 become 0x80000005, tile 5 with a flip flag. The step through uint8_t
        // keeps a negative char from spreading its sign into the upper bits.
        gids.resize(cells);
        for (size_t i = 0; i < cells; ++i)
            gids[i] = uint32_t(uint8_t(bytes[i * 4])) | uint32_t(uint8_t(bytes[i * 4 + 1])) << 8 |
                      uint32_t(uint8_t(bytes[i * 4 + 2])) << 16 | uint32_t(uint8_t(bytes[i * 4 + 3])) << 24;
    } else {
        return "tile data encoded as " + inQuotes(encoding) + " is not supported (use CSV or base64)";
    }
    if (gids.size() != cells)
        return "the tile data holds " + std::to_string(gids.size()) + " cells, the layer " + std::to_string(cells);
    return "";
}

// ---------------------------------------------------------------- JSON maps (.tmj, .tsj)

std::string jstr(const json& j, const char* key) {
    return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}
// Leaves `out` as it was when the key is missing or not an integer, so callers set their default
// first: 1 for a first tile id, -1 for a tile id that must be given, and 0 for the map's size,
// which the header check then refuses.
bool jint(const json& j, const char* key, int& out) {
    if (!j.is_object() || !j.contains(key)) return false;
    int32_t v = 0;
    if (!jsontext::toInt(j[key], v)) return false;
    out = v;
    return true;
}
// A missing or unreadable number counts as 0, which suits offsets, sizes and rotation. The value
// passes through a float, so it carries float precision although the result is a double.
double jnum(const json& j, const char* key) {
    float f = 0.0f;
    return j.is_object() && j.contains(key) && jsontext::toFloat(j[key], f) ? double(f) : 0.0;
}

void jsonProperties(const json& j, Properties& out, Report& r, const std::string& file, const std::string& where) {
    if (!j.is_object() || !j.contains("properties")) return;
    const json& ps = j["properties"];
    if (!ps.is_array()) {
        r.add(file, where, "\"properties\" must be a list");
        return;
    }
    for (const json& p : ps) {
        if (!p.is_object() || !p.contains("name") || !p["name"].is_string()) {
            r.add(file, where, "a property without a name");
            continue;
        }
        Property prop{p["name"].get<std::string>(), jstr(p, "type"), p.contains("value") ? p["value"] : json()};
        // Tiled's default type is string, so an entry without a type gets it here. The XML reader
        // does the same through its attribute default.
        if (prop.type.empty()) prop.type = "string";
        out.push_back(std::move(prop));
    }
}

// Tiled has written the class of a tile or object under both "class" and "type", so either is
// taken and "class" wins when both hold text. xclass() follows the same rule for XML.
std::string jclass(const json& j) {
    std::string c = jstr(j, "class");
    return c.empty() ? jstr(j, "type") : c;
}

bool jsonTileset(const json& j, Tileset& ts, Report& r) {
    if (!j.is_object()) return r.fail(ts.file, "", "a tileset must be an object");
    ts.name = jstr(j, "name");
    int count = 0;
    jint(j, "tilecount", count);
    ts.count = uint32_t(std::max(0, count));
    if (j.contains("tiles")) {
        if (!j["tiles"].is_array()) return r.fail(ts.file, "tileset " + inQuotes(ts.name), "\"tiles\" must be a list");
        for (const json& t : j["tiles"]) {
            int id = -1;
            if (!jint(t, "id", id) || id < 0) {
                r.add(ts.file, "tileset " + inQuotes(ts.name), "a tile without an id");
                continue;
            }
            Tile tile;
            tile.name = jclass(t);
            jsonProperties(t, tile.props, r, ts.file, "tileset " + inQuotes(ts.name) + " tile " + std::to_string(id));
            // A tile's name is its class, else its string property "name", else the file name of
            // its own image. The order matters because the legend is searched by this one name: a
            // tile with class "Wall" and image "brick.png" is found as "Wall" and not as "brick".
            if (const Property* n = findProperty(tile.props, "name"); tile.name.empty() && n && n->value.is_string())
                tile.name = n->value.get<std::string>();
            if (tile.name.empty()) tile.name = stem(jstr(t, "image"));
            // Ids in a collection of images may have gaps, so the stated count can be lower than
            // the highest id. With "tilecount" 2 and tiles 0 and 5, the count becomes 6 and tile 5
            // is still accepted by tilesetOf().
            ts.count = std::max(ts.count, uint32_t(id) + 1);
            ts.tiles[uint32_t(id)] = std::move(tile);
        }
    }
    return true;
}

void jsonLayers(const json& list, Map& m, Report& r, int depth, std::string& error);

// Reads one layer and appends it to the map only when its data is sound. Each failure path returns
// before the push_back, so later code does not meet a half-read layer.
void jsonLayer(const json& l, Map& m, Report& r, int depth) {
    Layer layer;
    layer.name = jstr(l, "name");
    layer.offsetX = jnum(l, "offsetx");
    layer.offsetY = jnum(l, "offsety");
    const std::string where = layerWhere(layer.name);
    const std::string type = jstr(l, "type");
    if (type == "group") {
        // The limit bounds the recursion between this function and jsonLayers(). Top-level layers
        // have depth 0, so eight groups may stand inside one another and a ninth is refused.
        if (depth >= kMaxGroupDepth) {
            r.fail(m.file, where, "layer groups nested deeper than " + std::to_string(kMaxGroupDepth));
            return;
        }
        std::string unused;
        if (l.contains("layers")) jsonLayers(l["layers"], m, r, depth + 1, unused);
        return;
    }
    if (type == "tilelayer") {
        layer.kind = Layer::Kind::Tiles;
        if (l.contains("chunks")) {
            r.fail(m.file, where, "an infinite map's chunks are not supported (untick \"Infinite\" in the map's properties)");
            return;
        }
        // The comparison with the map's size matters beyond tidiness: the map's size has already
        // passed checkMapHeader(), so the cell count below is bounded, and Layout indexes the
        // layers of a map by the map's width.
        if (!jint(l, "width", layer.width) || !jint(l, "height", layer.height) || layer.width != m.width ||
            layer.height != m.height) {
            r.fail(m.file, where, "a tile layer must be as big as its map");
            return;
        }
        const size_t cells = size_t(m.width) * size_t(m.height);
        const json& data = l.contains("data") ? l["data"] : json();
        std::string why;
        // Plain JSON data is a list of numbers, while encoded data is one string that decodeData()
        // unpacks. The number list must hold unsigned values of at most 32 bits, so a negative id
        // is refused rather than wrapped into some other tile.
        if (data.is_array()) {
            if (data.size() != cells) why = "the tile data holds " + std::to_string(data.size()) + " cells, the layer " +
                                            std::to_string(cells);
            for (size_t i = 0; why.empty() && i < data.size(); ++i) {
                if (!data[i].is_number_unsigned() || data[i].get<uint64_t>() > 0xFFFFFFFFull) why = "a tile id is not a number";
                else layer.gids.push_back(uint32_t(data[i].get<uint64_t>()));
            }
        } else if (data.is_string()) {
            why = decodeData(jstr(l, "encoding"), jstr(l, "compression"), data.get<std::string>(), cells, layer.gids);
        } else {
            why = "a tile layer needs \"data\"";
        }
        if (!why.empty()) {
            r.fail(m.file, where, why);
            return;
        }
    } else if (type == "objectgroup") {
        layer.kind = Layer::Kind::Objects;
        // The conditional makes a temporary, either a copy of the list or an empty one, and
        // binding it to a const reference keeps it alive to the end of this block.
        const json& objs = l.contains("objects") ? l["objects"] : json::array();
        if (!objs.is_array()) {
            r.fail(m.file, where, "\"objects\" must be a list");
            return;
        }
        for (const json& o : objs) {
            if (!o.is_object()) continue;
            Object ob;
            jint(o, "id", ob.id);
            ob.name = jstr(o, "name");
            ob.type = jclass(o);
            ob.x = jnum(o, "x"), ob.y = jnum(o, "y"), ob.w = jnum(o, "width"), ob.h = jnum(o, "height");
            ob.rotation = jnum(o, "rotation");
            ob.point = o.value("point", false);
            if (o.contains("gid") && o["gid"].is_number_unsigned() && o["gid"].get<uint64_t>() <= 0xFFFFFFFFull)
                ob.gid = uint32_t(o["gid"].get<uint64_t>());
            jsonProperties(o, ob.props, r, m.file, where + " object " + std::to_string(ob.id));
            layer.objects.push_back(std::move(ob));
        }
    }
    m.layers.push_back(std::move(layer));
}

void jsonLayers(const json& list, Map& m, Report& r, int depth, std::string& error) {
    if (!list.is_array()) {
        error = "\"layers\" must be a list";
        return;
    }
    for (const json& l : list) {
        // Counted on the map's shared list, so layers inside groups count towards the same limit
        // as those at the top.
        if (m.layers.size() >= kMaxLayers) {
            r.fail(m.file, "", "more than " + std::to_string(kMaxLayers) + " layers");
            return;
        }
        if (l.is_object()) jsonLayer(l, m, r, depth);
    }
}

// ---------------------------------------------------------------- XML maps (.tmx, .tsx)

void xmlProperties(const pugi::xml_node& n, Properties& out) {
    for (pugi::xml_node p : n.child("properties").children("property")) {
        Property prop{p.attribute("name").as_string(), p.attribute("type").as_string("string"), json()};
        const std::string type = prop.type;
        const pugi::xml_attribute v = p.attribute("value");
        // Tiled writes a string that spans several lines as the element's text instead of a
        // "value" attribute, so the text is read when the attribute is absent.
        const std::string text = v ? v.as_string() : p.text().as_string();
        if (type == "int") {
            const long long n = v.as_llong();
            prop.value = n;
        } else if (type == "float") {
            prop.value = v.as_double();
        } else if (type == "bool") {
            prop.value = text == "true";
        } else if (type == "object") {
            prop.value = v.as_int();
        } else {
            prop.value = text;
        }
        out.push_back(std::move(prop));
    }
}

std::string xclass(const pugi::xml_node& n) {
    std::string c = n.attribute("class").as_string();
    return c.empty() ? n.attribute("type").as_string() : c;
}

bool xmlTileset(const pugi::xml_node& n, Tileset& ts, Report& r) {
    ts.name = n.attribute("name").as_string();
    ts.count = n.attribute("tilecount").as_uint();
    for (pugi::xml_node t : n.children("tile")) {
        const pugi::xml_attribute id = t.attribute("id");
        if (!id) {
            r.add(ts.file, "tileset " + inQuotes(ts.name), "a tile without an id");
            continue;
        }
        Tile tile;
        tile.name = xclass(t);
        xmlProperties(t, tile.props);
        if (const Property* p = findProperty(tile.props, "name"); tile.name.empty() && p && p->value.is_string())
            tile.name = p->value.get<std::string>();
        if (tile.name.empty()) tile.name = stem(t.child("image").attribute("source").as_string());
        ts.count = std::max(ts.count, id.as_uint() + 1);
        ts.tiles[id.as_uint()] = std::move(tile);
    }
    return true;
}

// Walks the child nodes in document order, since the order of layers is the order in which their
// tiles stack. A bad layer is reported and left out while the others are still read; the failure
// flag keeps the map from being used afterwards.
void xmlLayers(const pugi::xml_node& parent, Map& m, Report& r, int depth) {
    for (pugi::xml_node n : parent.children()) {
        const std::string kind = n.name();
        if (kind != "layer" && kind != "objectgroup" && kind != "group" && kind != "imagelayer") continue;
        if (m.layers.size() >= kMaxLayers) {
            r.fail(m.file, "", "more than " + std::to_string(kMaxLayers) + " layers");
            return;
        }
        Layer layer;
        layer.name = n.attribute("name").as_string();
        layer.offsetX = n.attribute("offsetx").as_double();
        layer.offsetY = n.attribute("offsety").as_double();
        const std::string where = layerWhere(layer.name);
        if (kind == "group") {
            if (depth >= kMaxGroupDepth) {
                r.fail(m.file, where, "layer groups nested deeper than " + std::to_string(kMaxGroupDepth));
                return;
            }
            xmlLayers(n, m, r, depth + 1);
            continue;
        }
        if (kind == "layer") {
            layer.kind = Layer::Kind::Tiles;
            layer.width = n.attribute("width").as_int();
            layer.height = n.attribute("height").as_int();
            const pugi::xml_node data = n.child("data");
            if (data.child("chunk")) {
                r.fail(m.file, where, "an infinite map's chunks are not supported (untick \"Infinite\" in the map's properties)");
                continue;
            }
            if (layer.width != m.width || layer.height != m.height) {
                r.fail(m.file, where, "a tile layer must be as big as its map");
                continue;
            }
            const size_t cells = size_t(m.width) * size_t(m.height);
            std::string why;
            const std::string encoding = data.attribute("encoding").as_string();
            // Without an encoding the cells are separate <tile gid="..."> elements; a missing gid
            // reads as 0, an empty cell. Reading stops once the layer is full, so the list stays
            // within the size the header check allowed.
            if (encoding.empty()) {
                for (pugi::xml_node t : data.children("tile")) {
                    if (layer.gids.size() >= cells) break;
                    layer.gids.push_back(t.attribute("gid").as_uint());
                }
                if (layer.gids.size() != cells)
                    why = "the tile data holds " + std::to_string(layer.gids.size()) + " cells, the layer " +
                          std::to_string(cells);
            } else {
                why = decodeData(encoding, data.attribute("compression").as_string(), data.text().as_string(), cells,
                                 layer.gids);
            }
            if (!why.empty()) {
                r.fail(m.file, where, why);
                continue;
            }
        } else if (kind == "objectgroup") {
            layer.kind = Layer::Kind::Objects;
            for (pugi::xml_node o : n.children("object")) {
                Object ob;
                ob.id = o.attribute("id").as_int();
                ob.name = o.attribute("name").as_string();
                ob.type = xclass(o);
                ob.x = o.attribute("x").as_double(), ob.y = o.attribute("y").as_double();
                ob.w = o.attribute("width").as_double(), ob.h = o.attribute("height").as_double();
                ob.rotation = o.attribute("rotation").as_double();
                ob.gid = o.attribute("gid").as_uint();
                ob.point = bool(o.child("point"));
                xmlProperties(o, ob.props);
                layer.objects.push_back(std::move(ob));
            }
        }
        m.layers.push_back(std::move(layer));
    }
}

// ---------------------------------------------------------------- reading a map

bool readText(const Content& content, const std::string& file, std::string& text, Report& r, const std::string& who) {
    if (!files::read(content.path(file), text)) return r.fail(file, "", "cannot read the " + who + " file");
    return true;
}

bool parseXml(const std::string& text, pugi::xml_document& doc, const std::string& file, Report& r) {
    const pugi::xml_parse_result res = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!res) return r.fail(file, "", std::string("invalid XML: ") + res.description() + " at byte " + std::to_string(res.offset));
    return true;
}

// Fills `ts` from an external file whose path is relative to the map's folder, in either format. A
// ".tsx" file is read as XML and anything else as JSON, so a JSON map may use an XML tileset and
// the other way round. The caller must already have set firstGid, which this leaves alone.
bool loadTileset(const Content& content, const std::string& mapFile, const std::string& source, Tileset& ts, Report& r) {
    if (!resolve(mapFile, source, ts.file))
        return r.fail(mapFile, "tileset " + inQuotes(source), "the tileset file lies outside the content folder");
    std::string text;
    // The map that names it is said too: the tileset's own name does not tell which map wants it.
    if (!files::read(content.path(ts.file), text)) return r.fail(ts.file, "", "cannot read the tileset file that " + mapFile + " names");
    if (endsWith(ts.file, ".tsx")) {
        pugi::xml_document doc;
        if (!parseXml(text, doc, ts.file, r)) return false;
        const pugi::xml_node n = doc.child("tileset");
        if (!n) return r.fail(ts.file, "", "a .tsx file holds a <tileset>");
        return xmlTileset(n, ts, r);
    }
    json j;
    std::string why;
    if (!jsontext::parse(text, j, why)) return r.fail(ts.file, "", "invalid JSON: " + why);
    return jsonTileset(j, ts, r);
}

// Runs before any layer is read, because the readers multiply width by height and allocate by the
// result. A positive tile size is needed too, since placeObject() divides by it.
bool checkMapHeader(Map& m, const std::string& orientation, bool infinite, Report& r) {
    if (orientation != "orthogonal")
        return r.fail(m.file, "", "the map's orientation is " + inQuotes(orientation) + "; only orthogonal maps are supported");
    if (infinite) return r.fail(m.file, "", "infinite maps are not supported (untick \"Infinite\" in the map's properties)");
    if (m.width <= 0 || m.height <= 0 || m.width > kMaxSide || m.height > kMaxSide ||
        size_t(m.width) * size_t(m.height) > kMaxCells)
        return r.fail(m.file, "", "the map must be from 1x1 to " + std::to_string(kMaxSide) + "x" + std::to_string(kMaxSide) +
                                      " tiles and at most " + std::to_string(kMaxCells) + " cells");
    if (m.tileWidth <= 0 || m.tileHeight <= 0) return r.fail(m.file, "", "the map needs a positive tile width and height");
    return true;
}

bool loadMap(const Content& content, Map& m, Report& r) {
    std::string text;
    if (!readText(content, m.file, text, r, "map")) return false;
    if (endsWith(m.file, ".tmx")) {
        pugi::xml_document doc;
        if (!parseXml(text, doc, m.file, r)) return false;
        const pugi::xml_node n = doc.child("map");
        if (!n) return r.fail(m.file, "", "a .tmx file holds a <map>");
        m.width = n.attribute("width").as_int();
        m.height = n.attribute("height").as_int();
        m.tileWidth = n.attribute("tilewidth").as_int();
        m.tileHeight = n.attribute("tileheight").as_int();
        if (!checkMapHeader(m, n.attribute("orientation").as_string(), n.attribute("infinite").as_int() != 0, r)) return false;
        for (pugi::xml_node t : n.children("tileset")) {
            if (m.tilesets.size() >= kMaxTilesets) return r.fail(m.file, "", "more than 64 tilesets");
            Tileset ts;
            ts.firstGid = t.attribute("firstgid").as_uint(1);
            ts.file = m.file;
            if (t.attribute("source")) {
                // A tileset that cannot be loaded is skipped so that problems in the others are
                // reported in the same run. The failure is already flagged, so the map is refused
                // at the end even though reading goes on.
                if (!loadTileset(content, m.file, t.attribute("source").as_string(), ts, r)) continue;
            } else {
                xmlTileset(t, ts, r);
            }
            m.tilesets.push_back(std::move(ts));
        }
        xmlLayers(n, m, r, 0);
    } else {
        json j;
        std::string why;
        if (!jsontext::parse(text, j, why)) return r.fail(m.file, "", "invalid JSON: " + why);
        if (!j.is_object() || jstr(j, "type") != "map") return r.fail(m.file, "", "a Tiled JSON map has \"type\": \"map\"");
        jint(j, "width", m.width);
        jint(j, "height", m.height);
        jint(j, "tilewidth", m.tileWidth);
        jint(j, "tileheight", m.tileHeight);
        if (!checkMapHeader(m, jstr(j, "orientation"), j.value("infinite", false), r)) return false;
        if (j.contains("tilesets") && j["tilesets"].is_array())
            for (const json& t : j["tilesets"]) {
                if (m.tilesets.size() >= kMaxTilesets) return r.fail(m.file, "", "more than 64 tilesets");
                Tileset ts;
                int first = 1;
                jint(t, "firstgid", first);
                ts.firstGid = uint32_t(std::max(1, first));
                ts.file = m.file;
                if (t.is_object() && t.contains("source")) {
                    if (!loadTileset(content, m.file, jstr(t, "source"), ts, r)) continue;
                } else {
                    jsonTileset(t, ts, r);
                }
                m.tilesets.push_back(std::move(ts));
            }
        if (j.contains("layers")) {
            std::string bad;
            jsonLayers(j["layers"], m, r, 0, bad);
            if (!bad.empty()) return r.fail(m.file, "", bad);
        }
    }
    // tilesetOf() takes the last tileset whose first id is not above the tile's, which gives the
    // right one only in ascending order.
    std::sort(m.tilesets.begin(), m.tilesets.end(), [](const Tileset& a, const Tileset& b) { return a.firstGid < b.firstGid; });
    return !r.failed;
}

// ---------------------------------------------------------------- laying a map out

// What one legend entry, tile or object stands for.
struct Stack {
    std::vector<std::string> templates;
    bool solid = false;
};

// Reads a legend value: a template name, {"template", "solid"}, null, or a list of them.
bool legendValue(const json& v, Stack& out, std::string& error, int depth = 0) {
    // Null is a valid entry that leaves the stack empty: tiles of that name are known but lay
    // nothing, which differs from a name the legend lacks.
    if (v.is_null()) return true;
    if (v.is_string()) {
        out.templates.push_back(v.get<std::string>());
        return true;
    }
    if (v.is_object()) {
        for (auto& [k, x] : v.items())
            if (k != "template" && k != "solid" && k != "comment") {
                error = "unknown key " + inQuotes(k);
                return false;
            }
        if (v.contains("solid")) {
            if (!v["solid"].is_boolean()) {
                error = "\"solid\" must be a bool";
                return false;
            }
            // Once one item of a list is solid, the stack stays solid. ["Floor", {"solid": true}]
            // gives the one template Floor and a solid cell.
            out.solid = out.solid || v["solid"].get<bool>();
        }
        if (v.contains("template")) {
            if (!v["template"].is_string()) {
                error = "\"template\" must be a template name";
                return false;
            }
            out.templates.push_back(v["template"].get<std::string>());
        }
        return true;
    }
    // Lists may not hold lists: items are read with depth 1, so an inner list falls through to the
    // error below. Items add to the same `out`, which may therefore be partly filled on failure,
    // and the caller must throw it away.
    if (v.is_array() && depth == 0) {
        for (const json& e : v)
            if (!legendValue(e, out, error, 1)) return false;
        return true;
    }
    error = "must be a template name, {\"template\", \"solid\"} or a list of them";
    return false;
}

// Turns a loaded map into what one block places. It keeps references to the content, map, block
// and report, which must outlive it. An instance is good for one layOut() call, because placedIds_
// is matched by position with the objects of that call and is not cleared.
class Layout {
public:
    Layout(const Content& content, const Map& map, const json& block, Report& r)
        : content_(content), map_(map), block_(block), r_(r) {
        if (block.contains("legend")) {
            if (!block["legend"].is_object()) r_.add(map_.file, "", "the block's \"legend\" must be an object");
            else
                for (auto& [name, v] : block["legend"].items()) {
                    Stack s;
                    std::string why;
                    // An entry that names an unknown template is reported once here and kept as an
                    // empty stack. Its cells then lay nothing, instead of being reported again as
                    // missing from the legend.
                    if (!legendValue(v, s, why)) r_.add(map_.file, "legend " + inQuotes(name), why);
                    else if (checkTemplates(s, "legend " + inQuotes(name))) legend_[name] = s;
                    else legend_[name] = Stack{};
                }
        }
    }

    // The tileset and tile of a tile id (flip flags ignored), or null for an id no tileset has.
    const Tileset* tilesetOf(uint32_t gid, uint32_t& local) const {
        gid &= ~kFlipBits;
        const Tileset* found = nullptr;
        for (const Tileset& ts : map_.tilesets)
            if (ts.firstGid <= gid) found = &ts;
        // A known count closes the range above the last tile. With first ids 1 and 101 and a count
        // of 50 in the second tileset, id 105 is its local tile 4, while id 151 belongs to no
        // tileset and gives null.
        if (!found || (found->count && gid - found->firstGid >= found->count)) return nullptr;
        local = gid - found->firstGid;
        return found;
    }

    // What a tile stands for; false with the reason when nothing says.
    bool tileStack(uint32_t gid, Stack& out, std::string& why) {
        // Flips and rotations are dropped, so a mirrored tile stands for the same templates as the
        // plain one: 0x80000005 and 5 share one cache entry. `why` must come in empty, as the
        // result is judged by whether it still is.
        const uint32_t key = gid & ~kFlipBits;
        if (auto it = tileCache_.find(key); it != tileCache_.end()) {
            out = it->second.first;
            why = it->second.second;
            return why.empty();
        }
        uint32_t local = 0;
        const Tileset* ts = tilesetOf(key, local);
        Stack s;
        if (!ts) {
            why = "tile id " + std::to_string(key) + " belongs to no tileset of the map";
        } else {
            const std::string what = "tile " + std::to_string(local) + " of tileset " + inQuotes(ts->name);
            auto t = ts->tiles.find(local);
            const Tile* tile = t == ts->tiles.end() ? nullptr : &t->second;
            auto l = tile && !tile->name.empty() ? legend_.find(tile->name) : legend_.end();
            // The block's legend goes first, so a scene can give a named tile another meaning than
            // the tileset does. Only when the legend lacks the name is the tile's own "template"
            // property used, along with its "solid" property.
            if (l != legend_.end()) {
                s = l->second;
            } else if (const Property* p = tile ? findProperty(tile->props, "template") : nullptr) {
                if (!p->value.is_string() || p->type != "string") why = what + ": property \"template\" must be a string";
                else s.templates.push_back(p->value.get<std::string>());
                if (const Property* sp = findProperty(tile->props, "solid")) {
                    if (!sp->value.is_boolean()) why = what + ": property \"solid\" must be a bool";
                    else s.solid = sp->value.get<bool>();
                }
                // The empty place tells checkTemplates() not to report by itself: the reason goes
                // back to the caller, which knows the layer and cell or the object that uses the
                // tile.
                if (why.empty() && !checkTemplates(s, "")) why = what + ": no template named " + inQuotes(s.templates[0]);
            } else {
                why = what + (tile && !tile->name.empty() ? " (" + inQuotes(tile->name) + ")" : std::string()) +
                      " is not in the legend and has no \"template\" property";
            }
        }
        // Failures are cached along with their reason, so the same bad tile yields the same text
        // each time, and layOut() can gather its cells under one message.
        tileCache_[key] = {s, why};
        out = s;
        return why.empty();
    }

    bool layOut(Placed& out) {
        std::vector<const Layer*> chosen;
        if (block_.contains("layers")) {
            if (!block_["layers"].is_array()) return r_.fail(map_.file, "", "the block's \"layers\" must be a list of layer names");
            for (const json& n : block_["layers"]) {
                // Layers are taken in the order the block lists them, and that order, not the
                // map's, decides how their tiles stack. If two layers share a name, the later one
                // in the map is found.
                const Layer* found = nullptr;
                if (n.is_string())
                    for (const Layer& l : map_.layers)
                        if (l.name == n.get<std::string>() && l.kind != Layer::Kind::Other) found = &l;
                if (!found) r_.add(map_.file, layerWhere(n.is_string() ? n.get<std::string>() : jsontext::brief(n)),
                                   "the map has no tile or object layer of that name");
                else chosen.push_back(found);
            }
        } else {
            for (const Layer& l : map_.layers)
                if (l.kind != Layer::Kind::Other) chosen.push_back(&l);
        }
        // What the block leaves out, so that the scene can say which layers no block uses: a
        // layer drawn and then forgotten is a level that does not play as it was drawn. A block
        // names the layers that are not for the game (notes, a generator's markers) in
        // "unusedLayers".
        std::vector<std::string> notForTheGame;
        // These names are checked against the map as well, so a renamed layer shows up as a
        // problem instead of leaving a stale exception in the scene.
        if (block_.contains("unusedLayers")) {
            if (!block_["unusedLayers"].is_array()) {
                r_.add(map_.file, "", "the block's \"unusedLayers\" must be a list of layer names");
            } else {
                for (const json& n : block_["unusedLayers"]) {
                    const bool known = n.is_string() && std::any_of(map_.layers.begin(), map_.layers.end(), [&](const Layer& l) {
                                           return l.name == n.get<std::string>() && l.kind != Layer::Kind::Other;
                                       });
                    if (!known) r_.add(map_.file, layerWhere(n.is_string() ? n.get<std::string>() : jsontext::brief(n)),
                                       "\"unusedLayers\" names it, but the map has no tile or object layer of that name");
                    else notForTheGame.push_back(n.get<std::string>());
                }
            }
        }
        for (const Layer& l : map_.layers)
            if (l.kind != Layer::Kind::Other && std::find(chosen.begin(), chosen.end(), &l) == chosen.end() &&
                std::find(notForTheGame.begin(), notForTheGame.end(), l.name) == notForTheGame.end())
                out.unusedLayers.push_back(l.name);
        // Tiles lie on the map's grid; a layer pushed off it would lay them where they are not drawn.
        for (const Layer* l : chosen)
            if (l->kind == Layer::Kind::Tiles && (l->offsetX != 0.0 || l->offsetY != 0.0))
                r_.add(map_.file, layerWhere(l->name),
                       "the layer is offset by (" + number(l->offsetX) + ", " + number(l->offsetY) +
                           ") pixels, off the map's grid (set its offset to 0, 0 in Tiled)");

        // Copied as they stand, so that whoever builds the tile map reads the scene's own values.
        // The block's "legend" is left out on purpose: it is keyed by tile names, while the one
        // made below is keyed by row characters.
        json tm = json::object();
        for (const char* k : {"name", "origin", "cell", "wallName", "wallTag", "wallLayer"})
            if (block_.contains(k)) tm[k] = block_[k];
        // The same grid is needed here to place objects beside the tiles. A missing or unusable
        // value falls back to a cell of 1 and an origin of (0, 0) for the objects.
        cell_ = 1.0f;
        if (block_.contains("cell") && block_["cell"].is_number() && block_["cell"].get<float>() > 0.0f)
            cell_ = block_["cell"].get<float>();
        origin_ = glm::vec2(0.0f);
        if (block_.contains("origin") && block_["origin"].is_array() && block_["origin"].size() >= 2 &&
            block_["origin"][0].is_number() && block_["origin"][1].is_number())
            origin_ = {block_["origin"][0].get<float>(), block_["origin"][1].get<float>()};

        // Tile layers stack cell by cell; each different stack gets a legend character.
        const size_t cells = size_t(map_.width) * size_t(map_.height);
        // One stack per cell, row by row. Each chosen tile layer appends its templates, so a floor
        // layer followed by a crate layer gives [Floor, Crate], and the cell is solid when any of
        // its tiles is.
        std::vector<Stack> stacks(cells);
        bool anyTiles = false;
        for (const Layer* l : chosen) {
            if (l->kind != Layer::Kind::Tiles) continue;
            anyTiles = true;
            std::map<std::string, std::pair<std::string, int>> unknown;  // reason -> (first cell, count)
            for (size_t i = 0; i < cells && i < l->gids.size(); ++i) {
                if ((l->gids[i] & ~kFlipBits) == 0) continue;
                Stack s;
                std::string why;
                if (!tileStack(l->gids[i], s, why)) {
                    // Groups bad cells by reason, so a tile missing from the legend and used 12
                    // times makes one message that names the first cell and says "and 11 more
                    // cells". On a map 10 wide, index 23 is cell (3,2).
                    auto& u = unknown[why];
                    if (u.second++ == 0)
                        u.first = "(" + std::to_string(i % size_t(map_.width)) + "," + std::to_string(i / size_t(map_.width)) + ")";
                    continue;
                }
                stacks[i].templates.insert(stacks[i].templates.end(), s.templates.begin(), s.templates.end());
                stacks[i].solid = stacks[i].solid || s.solid;
            }
            for (auto& [why, u] : unknown)
                r_.add(map_.file, layerWhere(l->name) + " cell " + u.first,
                       why + (u.second > 1 ? " (and " + std::to_string(u.second - 1) + " more cells)" : std::string()));
        }
        if (anyTiles) {
            // Two cells share a character when they have the same templates in the same order and
            // the same solid flag. Characters are handed out in reading order, so the result is
            // the same on each run.
            std::map<std::pair<std::vector<std::string>, bool>, char> keys;
            json legend = json::object();
            legend[" "] = nullptr;
            json rows = json::array();
            int next = 0;
            // Numbers 0 to 93 give the characters 33 to 126, and 94 to 188 give the bytes 161 to
            // 255, together 189. Space is left out because it marks an empty cell. The high bytes
            // are not valid UTF-8 on their own, so a tile map that uses them has to stay in
            // memory: by default nlohmann's dump() throws on such strings.
            auto keyChar = [](int n) { return char(n < 94 ? 33 + n : 161 + (n - 94)); };  // printable, then high bytes
            for (int y = 0; y < map_.height; ++y) {
                std::string row(size_t(map_.width), ' ');
                for (int x = 0; x < map_.width; ++x) {
                    const Stack& s = stacks[size_t(y) * size_t(map_.width) + size_t(x)];
                    if (s.templates.empty() && !s.solid) continue;
                    auto k = keys.find({s.templates, s.solid});
                    if (k == keys.end()) {
                        if (next >= 94 + 95) {
                            r_.add(map_.file, "cell (" + std::to_string(x) + "," + std::to_string(y) + ")",
                                   "more than 189 different stacks of tiles in one tile map");
                            continue;
                        }
                        const char c = keyChar(next++);
                        k = keys.emplace(std::make_pair(s.templates, s.solid), c).first;
                        json entries = json::array();
                        for (const std::string& t : s.templates) entries.push_back(t);
                        // Solidity is written as an entry of its own, so a cell that is solid
                        // without any template still gets a character and a legend entry.
                        if (s.solid) entries.push_back({{"solid", true}});
                        legend[std::string(1, c)] = entries;
                    }
                    row[size_t(x)] = k->second;
                }
                rows.push_back(row);
            }
            tm["rows"] = rows;
            tm["legend"] = legend;
        }
        out.tilemap = tm;

        // Object layers: one instance each, referencing others by name.
        std::map<int, const Object*> byId;
        // Takes in the objects of layers this block does not use, so an object property may point
        // at something that another block places. The pointers go into the map, which is not
        // changed while laying out.
        for (const Layer& l : map_.layers)
            for (const Object& o : l.objects) byId[o.id] = &o;
        for (const Layer* l : chosen) {
            if (l->kind != Layer::Kind::Objects) continue;
            for (const Object& o : l->objects) {
                if (out.objects.size() >= kMaxObjects) return r_.fail(map_.file, layerWhere(l->name), "too many objects");
                placeObject(*l, o, byId, out);
            }
        }
        // Has to wait until all objects are placed, because a child may come before its parent in
        // the file.
        adoptChildren(out);
        return true;
    }

private:
    // Stops at the first unknown template. An empty `where` means that the caller will report the
    // problem itself.
    bool checkTemplates(const Stack& s, const std::string& where) {
        for (const std::string& t : s.templates)
            if (!content_.findTemplate(t)) {
                if (!where.empty()) r_.add(map_.file, where, "no template named " + inQuotes(t));
                return false;
            }
        return true;
    }

    // A property's value as the behaviour field reads it; false with the reason.
    bool propertyValue(const Property& p, const std::map<int, const Object*>& byId, json& out, std::string& why) {
        const std::string& t = p.type;
        if (t == "string" || t == "file" || t == "color") {
            // The comma operator sets the reason and then returns false in one statement; the same
            // form is used for the other refusals here.
            if (!p.value.is_string()) return why = "a " + t + " property holds no text", false;
            const std::string s = p.value.get<std::string>();
            // Tiled has no list type, so lists and objects are written as JSON in a string
            // property: the text [1, 2] becomes an array of two numbers. Text that starts with a
            // bracket but does not parse is an error, not a plain string.
            if (t == "string" && !s.empty() && (s[0] == '[' || s[0] == '{')) {
                std::string e;
                if (!jsontext::parse(s, out, e)) return why = "its text starts like JSON but is not: " + e, false;
                return true;
            }
            out = s;
            return true;
        }
        if (t == "int") {
            if (!p.value.is_number_integer()) return why = "an int property holds no whole number", false;
            out = p.value;
            return true;
        }
        if (t == "float") {
            if (!p.value.is_number()) return why = "a float property holds no number", false;
            out = p.value;
            return true;
        }
        if (t == "bool") {
            if (!p.value.is_boolean()) return why = "a bool property holds no bool", false;
            out = p.value;
            return true;
        }
        if (t == "object") {
            if (!p.value.is_number_integer()) return why = "an object property holds no object id", false;
            const int id = p.value.get<int>();
            auto it = byId.find(id);
            if (id == 0 || it == byId.end()) return why = "it points at object " + std::to_string(id) + ", which the map does not hold", false;
            // References in a scene go by name, so an object id is turned into the target's name.
            // For that the target has to be named in Tiled.
            if (it->second->name.empty())
                return why = "it points at object " + std::to_string(id) + ", which has no name to find it by", false;
            out = it->second->name;
            return true;
        }
        why = "properties of type " + inQuotes(t) + " are not supported (use string, int, float, bool, color, file or object)";
        return false;
    }

    void placeObject(const Layer& l, const Object& o, const std::map<int, const Object*>& byId, Placed& out) {
        std::string where = layerWhere(l.name) + " object " + std::to_string(o.id);
        if (!o.name.empty()) where += " " + inQuotes(o.name);
        // Which template: the object's class, its "template" property, or its tile's.
        std::string tmpl = o.type;
        // The class wins over the "template" property, and the tile is asked last. A tile object
        // can thus reuse a tile's picture while its class makes it something else.
        if (tmpl.empty())
            if (const Property* p = findProperty(o.props, "template")) {
                if (!p->value.is_string() || p->type != "string") {
                    r_.add(map_.file, where, "property \"template\" must be a string");
                    return;
                }
                tmpl = p->value.get<std::string>();
            }
        if (tmpl.empty() && o.gid) {
            Stack s;
            std::string why;
            if (!tileStack(o.gid, s, why)) {
                r_.add(map_.file, where, why);
                return;
            }
            // An object becomes a single instance, so a tile whose legend entry is null or lists
            // several templates cannot say which one to make.
            if (s.templates.size() != 1) {
                r_.add(map_.file, where, "a tile object's tile must stand for exactly one template");
                return;
            }
            tmpl = s.templates[0];
        }
        if (tmpl.empty()) {
            r_.add(map_.file, where, "the object names no template (set its class, or a \"template\" property)");
            return;
        }
        if (!content_.findTemplate(tmpl)) {
            r_.add(map_.file, where, "no template named " + inQuotes(tmpl));
            return;
        }
        json spec = {{"template", tmpl}};
        if (!o.name.empty()) spec["name"] = o.name;
        if (o.rotation != 0.0) spec["rotation"] = -o.rotation;  // Tiled turns clockwise, y down
        json fields = json::object();
        int parent = 0;
        for (const Property& p : o.props) {
            if (p.name == "template") continue;
            // Handled before propertyValue(), which would turn the id into a name and refuse an
            // unnamed parent. adoptChildren() needs the id itself. After a bad value the object is
            // still placed, without a parent.
            if (p.name == "parent") {
                if (p.type != "object" || !p.value.is_number_integer() || p.value.get<int64_t>() <= 0 ||
                    p.value.get<int64_t>() > std::numeric_limits<int>::max())
                    r_.add(map_.file, where, "property \"parent\" must be an object property pointing at an object");
                else parent = int(p.value.get<int64_t>());
                continue;
            }
            json v;
            std::string why;
            if (!propertyValue(p, byId, v, why)) {
                r_.add(map_.file, where, "property " + inQuotes(p.name) + ": " + why);
                continue;
            }
            if (p.name == "active") {
                if (!v.is_boolean()) r_.add(map_.file, where, "property \"active\" must be a bool");
                else spec["active"] = v;
                continue;
            }
            if (p.name == "scale") {
                // A number, or a string holding [x, y] or [x, y, z]; the entity builder checks it.
                spec["scale"] = v;
                continue;
            }
            const size_t dot = p.name.find('.');
            // Exactly one dot with text on both sides is accepted: "Enemy.health" with value 6
            // becomes {"Enemy": {"health": 6}}, while ".health", "Enemy." and "A.b.c" are
            // reported.
            if (dot == std::string::npos || dot == 0 || dot + 1 == p.name.size() || p.name.find('.', dot + 1) != std::string::npos) {
                r_.add(map_.file, where, "property " + inQuotes(p.name) + " is not named Class.field (nor \"template\", \"active\", \"scale\" or \"parent\")");
                continue;
            }
            fields[p.name.substr(0, dot)][p.name.substr(dot + 1)] = v;
        }
        if (!fields.empty()) spec["fields"] = fields;

        // The object's centre in map pixels: a point is its own; a rectangle hangs down-right from
        // its corner and a tile object up-right, both turned about that corner.
        double cx = o.x + l.offsetX, cy = o.y + l.offsetY;  // an object layer's offset moves its objects
        // With size 32 x 32 and no turn, a rectangle at (32, 64) and a tile object at (32, 96)
        // both have their centre at (48, 80). Turned by 90 degrees, the rectangle's half size (16,
        // 16) becomes (-16, 16), so its centre moves to (16, 80). Pixels grow downwards, which
        // makes this ordinary rotation formula turn clockwise, as Tiled does.
        if (!o.point) {
            const double rad = o.rotation * 3.14159265358979323846 / 180.0;
            const double hx = o.w / 2, hy = o.gid ? -o.h / 2 : o.h / 2;
            cx += hx * std::cos(rad) - hy * std::sin(rad);
            cy += hx * std::sin(rad) + hy * std::cos(rad);
        }
        // Tile (0, 0)'s centre is the block's origin, one tile is one cell, y grows up.
        const glm::vec2 at = origin_ + glm::vec2(float(cx / map_.tileWidth - 0.5) * cell_, -float(cy / map_.tileHeight - 0.5) * cell_);
        // With 32-pixel tiles, a cell of 1 and the origin at 0, the centre (48, 80) becomes (1,
        // -2), the middle of column 1, row 2. The test for finite values has to be here, because a
        // NaN would slip through the map bounds test below: all its comparisons would be false.
        if (!std::isfinite(at.x) || !std::isfinite(at.y) || std::abs(at.x) > 100000.0f || std::abs(at.y) > 100000.0f) {
            r_.add(map_.file, where, "the object lies outside the world");
            return;
        }
        // Where it is drawn is where it plays: an object dragged off the map is a mistake.
        const double wide = double(map_.width) * map_.tileWidth, high = double(map_.height) * map_.tileHeight;
        if (cx < 0.0 || cy < 0.0 || cx > wide || cy > high) {
            r_.add(map_.file, where,
                   "the object lies outside the map: its centre is at (" + number(cx) + ", " + number(cy) +
                       ") pixels, the map is " + number(wide) + " x " + number(high) + " pixels");
            return;
        }
        out.objects.push_back(Placed::Instance{std::move(spec), at, map_.file + ", " + where});
        // Pushed together with the instance and at no other place, so that index i means the same
        // object in both lists. adoptChildren() depends on this.
        placedIds_.push_back({o.id, parent, where});
    }

    // Objects whose "parent" property points at another placed object become that instance's
    // children (an ambush's hidden walkers under their inactive group), kept where they are drawn.
    void adoptChildren(Placed& out) {
        std::map<int, size_t> indexOf;
        for (size_t i = 0; i < placedIds_.size(); ++i) indexOf[placedIds_[i].id] = i;
        std::vector<bool> adopted(out.objects.size(), false);
        for (size_t i = 0; i < placedIds_.size(); ++i) {
            // Indices still match out.objects here, since adopted objects are only marked in this
            // loop and removed after it. The list does not grow either, so the reference to the
            // parent instance stays valid.
            const Placed_& c = placedIds_[i];
            if (!c.parent) continue;
            auto it = indexOf.find(c.parent);
            std::string why;
            if (it == indexOf.end())
                why = "its parent, object " + std::to_string(c.parent) + ", is not placed by this block";
            else if (it->second == i)
                why = "it is its own parent";
            else if (placedIds_[it->second].parent)
                why = "its parent, object " + std::to_string(c.parent) + ", has a parent itself (one level only)";
            // A refused child stays a top-level object at the place where it is drawn. Two objects
            // that name each other are both refused, since each has a parent, so no cycle can
            // form. The limit to one level also means that a child's spec is complete when it is
            // copied into its parent, whatever the order of the objects.
            if (!why.empty()) {
                r_.add(map_.file, c.where, "property \"parent\": " + why);
                continue;
            }
            Placed::Instance& p = out.objects[it->second];
            // Where the child is drawn, in the parent's own axes (undoing its turn and scale).
            glm::vec2 d = out.objects[i].at - p.at;
            // placeObject() stored the turn as a plain number with its sign reversed, so negating
            // it here undoes the parent's turn. For a parent turned 90 degrees clockwise in Tiled,
            // the spec says -90 and a child drawn 2 below it has d = (0, -2), which becomes (2,
            // 0): along the parent's own x axis, which points down.
            if (p.spec.contains("rotation") && p.spec["rotation"].is_number()) {
                const double rad = -p.spec["rotation"].get<double>() * 3.14159265358979323846 / 180.0;
                d = glm::vec2(float(d.x * std::cos(rad) - d.y * std::sin(rad)), float(d.x * std::sin(rad) + d.y * std::cos(rad)));
            }
            glm::vec2 scale(1.0f);
            const json& sc = p.spec.contains("scale") ? p.spec["scale"] : json();
            if (sc.is_number()) scale = glm::vec2(sc.get<float>());
            else if (sc.is_array() && sc.size() >= 2 && sc[0].is_number() && sc[1].is_number())
                scale = {sc[0].get<float>(), sc[1].get<float>()};
            // A parent at (4, -2) with scale 2 and a child drawn at (6, -2) gives a local position
            // of (1, 0), which the parent's scale stretches back to 2. With a zero scale there is
            // nothing to undo, and the division is skipped.
            if (scale.x != 0.0f && scale.y != 0.0f) d /= scale;
            json child = out.objects[i].spec;
            child["position"] = {d.x, d.y};
            p.spec["children"].push_back(std::move(child));
            adopted[i] = true;
        }
        // Closes the gaps left by adopted children and keeps the order of the rest. An element
        // already in its place is not moved onto itself. After this, placedIds_ no longer lines up
        // with out.objects.
        size_t kept = 0;
        for (size_t i = 0; i < out.objects.size(); ++i)
            if (!adopted[i]) {
                if (kept != i) out.objects[kept] = std::move(out.objects[i]);
                ++kept;
            }
        out.objects.resize(kept);
    }

    const Content& content_;
    const Map& map_;
    const json& block_;
    Report& r_;
    // Keyed by tile name as the tilesets give it. An empty stack means that the tile is known and
    // lays nothing.
    std::map<std::string, Stack> legend_;
    std::map<uint32_t, std::pair<Stack, std::string>> tileCache_;
    // Each placed object's id and its "parent" property (0 for none), in the order of out.objects.
    struct Placed_ {
        int id = 0, parent = 0;
        std::string where;
    };
    std::vector<Placed_> placedIds_;
    float cell_ = 1.0f;
    glm::vec2 origin_{0.0f};
};

}  // namespace

bool isTiledBlock(const json& block) { return block.is_object() && block.contains("tiled"); }

bool resolve(const std::string& from, const std::string& relative, std::string& out) {
    // Refuses absolute paths, backslashes, embedded zero bytes and drive letters such as "C:", so
    // that what remains is a relative path with '/' between its parts.
    if (relative.empty() || relative[0] == '/' || relative.find('\\') != std::string::npos ||
        relative.find('\0') != std::string::npos || (relative.size() > 1 && relative[1] == ':'))
        return false;
    std::vector<std::string> parts;
    // Applies a path to `parts`, piece by piece. From "maps/a.tmx" the file name is dropped,
    // leaving [maps]; "../tiles/t.tsx" then steps back and adds its pieces, giving "tiles/t.tsx".
    // A ".." with nothing left to remove would leave the content folder and makes the whole call
    // fail.
    auto push = [&parts](std::string_view path, bool dropLast) {
        size_t start = 0;
        std::vector<std::string_view> pieces;
        while (start <= path.size()) {
            const size_t s = path.find('/', start);
            pieces.push_back(path.substr(start, s == std::string_view::npos ? std::string_view::npos : s - start));
            if (s == std::string_view::npos) break;
            start = s + 1;
        }
        if (dropLast && !pieces.empty()) pieces.pop_back();
        for (std::string_view p : pieces) {
            if (p.empty() || p == ".") continue;
            if (p == "..") {
                if (parts.empty()) return false;
                parts.pop_back();
            } else {
                parts.emplace_back(p);
            }
        }
        return true;
    };
    if (!push(from, true) || !push(relative, false) || parts.empty()) return false;
    out.clear();
    for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
    return true;
}

bool expand(const Content& content, const json& block, Placed& out, std::vector<ContentError>& errors) {
    // The block must hold "tiled", which isTiledBlock() tells: on a const json object, operator[]
    // with a missing key is undefined behaviour. The result is cleared first, so nothing from an
    // earlier call stays in `out`.
    out = Placed{};
    Report r{errors};
    const json& ref = block["tiled"];
    for (auto& [key, value] : block.items())
        if (key != "tiled" && key != "layers" && key != "unusedLayers" && key != "legend" && key != "name" && key != "origin" && key != "cell" &&
            key != "wallName" && key != "wallTag" && key != "wallLayer" && key != "comment")
            r.add("", "", "unknown key " + inQuotes(key) + " in a Tiled tile map block");
    if (!ref.is_string()) return r.fail("", "", "\"tiled\" must be the path of a .tmx or .tmj map in the content folder");
    const std::string name = ref.get<std::string>();
    // The name must already be in its resolved form. "./maps/x.tmx" and "maps//x.tmx" both resolve
    // to "maps/x.tmx" and are refused because they differ from it, so a map has one spelling
    // wherever its path is compared or reported.
    if (!resolve("", name, out.file) || out.file != name)
        return r.fail(name, "", "a Tiled map is named by its plain path inside the content folder (no \"..\", no leading '/')");
    if (!endsWith(out.file, ".tmx") && !endsWith(out.file, ".tmj") && !endsWith(out.file, ".json"))
        return r.fail(out.file, "", "a Tiled map is a .tmx or .tmj file");
    Map map;
    map.file = out.file;
    if (!loadMap(content, map, r)) return false;
    Layout layout(content, map, block, r);
    return layout.layOut(out);
}

}  // namespace platform::tiled
