/*
 * Looks up sprites by name, reads sprite, colour and material fields from JSON, builds renderer
 * and view components, and converts between pixels and world units. A lookup goes through a table
 * belonging to the current engine, which reads the folder's sprites.json on first need, takes the
 * size from the SVG or PNG, and remembers the answer, misses included. Content loaders point the
 * table at their own folder before looking up a name. The first renderer loaded for a template's
 * root becomes its prototype, which later spawns copy. Conversions share one Frame, made from the
 * main view and screen size.
 */
#include "platform/render/render.h"
#include "platform/base/json_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <unordered_map>

#include "platform/content/content.h"
#include "platform/core/current.h"
#include "platform/core/device.h"
#include "platform/core/locals.h"
#include "platform/render/sprites_system.h"
#include "platform/base/log.h"
#include "platform/core/scene.h"

namespace platform {

// ---------------------------------------------------------------- sprites

struct sprites::Sprites::Table {
    std::string folder;
    // Set by readMeta and cleared by setFolder; between the two, pixelsPerUnit and pivots hold
    // what the current folder's sprites.json says.
    bool metaRead = false;
    float pixelsPerUnit = 100.0f;
    // The transparent hash and comparison let a string_view be looked up without building a
    // std::string first.
    std::unordered_map<std::string, glm::vec2, StringHash, std::equal_to<>> pivots;
    // null entries remember names that have no file, so a missing sprite costs one lookup
    std::unordered_map<std::string, Sprite*, StringHash, std::equal_to<>> byName;
    // Every sprite this engine loaded; freed with the engine only, so pointers stay valid
    // across its scenes and folders.
    std::vector<std::unique_ptr<Sprite>> loaded;
};

namespace {

using SpriteTable = sprites::Sprites::Table;

// Each engine looks sprites up in its own content folder; content read without an engine
// (tools, tests) keeps a table in its own store.
SpriteTable& table() {
    // Without a current engine the table comes from engineLocal, so functions below can call
    // table() without checking for one.
    if (sprites::Sprites* s = sprites::current()) return s->table();
    return engineLocal<SpriteTable>();
}

// Reads the sprite table (sprites.json) of a sprite folder. Problems are collected; the values
// that are wrong keep their defaults (100 pixels per unit, pivots in the centre).
void parseMeta(const std::string& folder, float& pixelsPerUnit,
               std::unordered_map<std::string, glm::vec2, StringHash, std::equal_to<>>& pivots,
               std::vector<std::string>& problems) {
    std::string text;
    const std::string file = files::join(folder, "sprites.json");
    // Asked of the file layer: the table may sit in an archive (the web page, a phone's package).
    if (!files::present(file)) return;
    // A folder without sprites.json is normal and gives no problem; a file that is there but
    // cannot be read does.
    if (!files::read(file, text)) {
        problems.push_back(file + ": cannot be read");
        return;
    }
    // UTF-16 stores plain letters with a zero byte each, so a zero byte gives it away. Testing
    // before the parser runs yields a clearer message than a JSON syntax error.
    if (text.find('\0') != std::string::npos) {
        problems.push_back(file + ": not UTF-8 text (UTF-16?)");
        return;
    }
    json j;
    std::string why;
    if (!jsontext::parse(text, j, why)) {
        problems.push_back(file + ": not valid JSON: " + why);
        return;
    }
    if (!j.is_object()) {
        problems.push_back(file + ": not a JSON object");
        return;
    }
    // Unknown keys are reported but do not stop the reading. "comment" is accepted and has no
    // effect.
    for (auto& [key, value] : j.items())
        if (key != "pixelsPerUnit" && key != "sprites" && key != "comment") problems.push_back(file + ": unknown key \"" + key + "\"");
    if (j.contains("pixelsPerUnit")) {
        float ppu = 0.0f;
        // Read into a local first, so a wrong value leaves the caller's default in place.
        if (jsontext::toFloat(j["pixelsPerUnit"], ppu) && ppu > 0.0f) pixelsPerUnit = ppu;
        else problems.push_back(file + ": \"pixelsPerUnit\" must be a positive number");
    }
    if (!j.contains("sprites")) return;
    if (!j["sprites"].is_object()) {
        problems.push_back(file + ": \"sprites\" must be an object of NAME: {\"pivot\": [x, y]}");
        return;
    }
    // A bad entry costs only itself: it is reported and the others are still read. An entry
    // without a pivot is allowed and adds nothing to the map.
    for (auto& [name, v] : j["sprites"].items()) {
        if (!v.is_object()) {
            problems.push_back(file + ": \"" + name + "\" must be an object with a \"pivot\"");
            continue;
        }
        if (!v.contains("pivot")) continue;
        const json& p = v["pivot"];
        glm::vec2 pivot;
        if (p.is_array() && p.size() == 2 && jsontext::toFloat(p[0], pivot.x) && jsontext::toFloat(p[1], pivot.y))
            pivots[name] = pivot;
        else
            problems.push_back(file + ": pivot of \"" + name + "\" must be [x, y]");
    }
}

void readMeta(SpriteTable& t) {
    // Set before reading, whatever the outcome, so a broken file is read and warned about once per
    // folder and not for each sprite.
    t.metaRead = true;
    std::vector<std::string> problems;
    parseMeta(t.folder, t.pixelsPerUnit, t.pivots, problems);
    for (auto& p : problems) log::warning(p + "; sprite pivots and sizes fall back to their defaults");
}

// A length attribute such as width="22", width="22px" or width="22.5".
bool svgLength(std::string_view tag, std::string_view attr, float& out) {
    size_t pos = 0;
    // The name may also turn up inside a longer one, so the search goes on past false matches: in
    // stroke-width="2" width="22" the first hit follows a '-' and is skipped, and 22 is found.
    while ((pos = tag.find(attr, pos)) != std::string_view::npos) {
        const bool boundary = pos == 0 || tag[pos - 1] == ' ' || tag[pos - 1] == '\n' || tag[pos - 1] == '\t' ||
                              tag[pos - 1] == '\r';
        size_t p = pos + attr.size();
        while (p < tag.size() && tag[p] == ' ') ++p;
        if (!boundary || p >= tag.size() || tag[p] != '=') {
            pos += attr.size();
            continue;
        }
        ++p;
        while (p < tag.size() && tag[p] == ' ') ++p;
        // From here on the attribute itself has been found, so a malformed value ends the search
        // instead of trying a later match.
        if (p >= tag.size() || (tag[p] != '"' && tag[p] != '\'')) return false;
        const char quote = tag[p++];
        const size_t end = tag.find(quote, p);
        if (end == std::string_view::npos) return false;
        const std::string value(tag.substr(p, end - p));
        char* stop = nullptr;
        // strtof stops at the unit: "22px" gives 22 and leaves "px". Other units, as in "100%" or
        // "2em", are refused because they are not a pixel size, and svgSize then turns to the
        // viewBox.
        const float v = std::strtof(value.c_str(), &stop);
        if (stop == value.c_str() || !(v > 0.0f) || !std::isfinite(v)) return false;
        const std::string unit(stop);
        if (!unit.empty() && unit != "px") return false;
        out = v;
        return true;
    }
    return false;
}

// Width and height of an SVG from its root element (width/height, else the viewBox).
bool svgSize(const std::string& text, glm::vec2& size) {
    const size_t start = text.find("<svg");
    if (start == std::string::npos) return false;
    const size_t end = text.find('>', start);
    if (end == std::string::npos) return false;
    // A view into `text`, cut before the closing '>', so attributes of inner elements cannot be
    // taken for those of the root.
    const std::string_view tag(text.data() + start, end - start);
    float w = 0, h = 0;
    // Both lengths are needed. If one is missing or in another unit, the pair is taken from the
    // viewBox, not mixed.
    if (svgLength(tag, "width", w) && svgLength(tag, "height", h)) {
        size = {w, h};
        return true;
    }
    const size_t vb = tag.find("viewBox");
    if (vb == std::string_view::npos) return false;
    const size_t q = tag.find_first_of("\"'", vb);
    if (q == std::string_view::npos) return false;
    float x, y;
    // The separators are matched but not stored, so a full match counts 4. "0 0 24 32" gives w 24
    // and h 32; x and y are read only to get past them. The copy is needed because sscanf wants a
    // terminated string, which a view does not promise.
    if (std::sscanf(std::string(tag.substr(q + 1)).c_str(), "%f%*[ ,]%f%*[ ,]%f%*[ ,]%f", &x, &y, &w, &h) != 4 ||
        !(w > 0) || !(h > 0))
        return false;
    size = {w, h};
    return true;
}

// Width and height from a PNG's header chunk.
bool pngSize(const std::string& data, glm::vec2& size) {
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 24 bytes cover the signature (8), the chunk's length and type (4 each) and the width and
    // height (4 each). The length test comes first so that the reads below stay inside the data.
    if (data.size() < 24 || std::memcmp(data.data(), sig, 8) != 0 || data.compare(12, 4, "IHDR") != 0) return false;
    // PNG numbers are big-endian: bytes 0, 0, 1, 0 make 256. The unsigned cast matters, since a
    // byte of 0x80 or more would otherwise turn negative where char is signed.
    auto be32 = [&](size_t at) {
        const auto* p = reinterpret_cast<const unsigned char*>(data.data() + at);
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    };
    const uint32_t w = be32(16), h = be32(20);
    // The shift binds tighter than the comparison, so a side of 65536 passes and 65537 does not.
    if (w == 0 || h == 0 || w > 1u << 16 || h > 1u << 16) return false;
    size = {float(w), float(h)};
    return true;
}

// An SVG is preferred to a PNG of the same name. Null means no usable sprite, and find() remembers
// that too. The table owns what is returned.
Sprite* readSprite(SpriteTable& t, std::string_view name) {
    // The name must be a plain file name; a separator or ".." could lead out of the sprite folder.
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
        name.find("..") != std::string_view::npos)
        return nullptr;
    // Must come before the sprite is built below, because its scale and pivot are copied from the
    // table.
    if (!t.metaRead) readMeta(t);
    const std::string base = files::join(t.folder, name);
    std::string data;
    glm::vec2 size{0.0f};
    std::string file;
    if (files::exists(base + ".svg") && files::read(base + ".svg", data)) {
        // An SVG that was read but has no usable size ends the lookup; a PNG with the same name is
        // not tried in its place.
        if (!svgSize(data, size)) {
            log::warning("sprite " + base + ".svg has no readable width and height");
            return nullptr;
        }
        if (!sprites::sizeAllowed(size)) {
            log::warning("sprite " + base + ".svg declares more than " + std::to_string(sprites::kMaxSide) +
                         " pixels on a side: not drawn");
            return nullptr;
        }
        file = base + ".svg";
    } else if (files::exists(base + ".png") && files::read(base + ".png", data)) {
        if (!pngSize(data, size)) {
            log::warning("sprite " + base + ".png is not a readable PNG");
            return nullptr;
        }
        file = base + ".png";
    } else {
        return nullptr;
    }
    auto s = std::make_unique<Sprite>();
    s->name = std::string(name);
    s->sizePixels = size;
    // Copied, so a sprite keeps its scale when setFolder later resets the table's value.
    s->pixelsPerUnit = t.pixelsPerUnit;
    s->file = std::move(file);
    // Only listed names get a pivot here; the others keep the one a new Sprite starts with.
    if (auto it = t.pivots.find(name); it != t.pivots.end()) s->pivot = it->second;
    // The vector holds pointers, so when it grows the sprites themselves stay where they are and
    // pointers handed out earlier remain valid.
    t.loaded.push_back(std::move(s));
    return t.loaded.back().get();
}

}  // namespace

namespace sprites {

// Only an upper limit, with kMaxSide itself allowed; zero and negative sizes are turned away by
// svgSize and pngSize.
bool sizeAllowed(glm::vec2 size) { return size.x <= float(kMaxSide) && size.y <= float(kMaxSide); }
bool declaredSize(const std::string& svgText, glm::vec2& size) { return svgSize(svgText, size); }

const Sprite* find(std::string_view name) {
    SpriteTable& t = table();
    // A null entry is also a hit. A file added after a failed lookup is therefore not seen until
    // setFolder moves to another folder and clears the names.
    if (auto it = t.byName.find(name); it != t.byName.end()) return it->second;
    Sprite* s = readSprite(t, name);
    t.byName.emplace(std::string(name), s);
    return s;
}

std::vector<std::string> tableProblems(const std::string& dir) {
    // Reads into locals that are thrown away, so checking a folder leaves the current table's
    // folder, scale and pivots as they are.
    float ppu = 100.0f;
    std::unordered_map<std::string, glm::vec2, StringHash, std::equal_to<>> pivots;
    std::vector<std::string> problems;
    parseMeta(dir, ppu, pivots, problems);
    return problems;
}

void setFolder(const std::string& dir) {
    SpriteTable& t = table();
    // Content loading calls this before each sprite lookup, so without the early return the cache
    // would be emptied every time.
    if (t.folder == dir) return;
    t.folder = dir;
    t.metaRead = false;
    t.pixelsPerUnit = 100.0f;
    t.pivots.clear();
    // `loaded` is kept on purpose, as renderers may still point into it. Coming back to an earlier
    // folder loads its sprites again as new objects, so one name can stand for different pointers
    // over time.
    t.byName.clear();
}

const std::string& folder() { return table().folder; }

// Counts sprites loaded from all folders so far, not just the current one; failed lookups are not
// included.
size_t loadedCount() { return table().loaded.size(); }

}  // namespace sprites

namespace {

// Content built from another folder than the engine's (`check`, tools) reads its own sprites.
void followContent(FieldContext& ctx) { sprites::setFolder(ctx.contentPath("sprites")); }

// A sprite named in content: reported when there is no such file.
const Sprite* contentSprite(const std::string& name, FieldContext& ctx) {
    // Has to come before find, which searches whatever folder the table was last given.
    followContent(ctx);
    if (const Sprite* s = sprites::find(name)) return s;
    ctx.error("no sprite \"" + name + "\" (expected sprites/" + name + ".svg or sprites/" + name + ".png)");
    return nullptr;
}

bool hexDigit(char c, int& v) {
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else return false;
    return true;
}

}  // namespace

// Null clears the sprite without an error, and so does an unknown name, but with one. A value of
// the wrong type leaves the field as it was.
void FieldTraits<SpriteRef>::set(SpriteRef& v, const json& j, FieldContext& ctx) {
    if (j.is_null()) {
        v.sprite = nullptr;
        return;
    }
    if (!j.is_string()) {
        ctx.error("expected a sprite name (string) or null");
        return;
    }
    v.sprite = contentSprite(j.get<std::string>(), ctx);
}

// Gives the bare name that set() accepts, or null, so a value written out can be read back.
json FieldTraits<SpriteRef>::get(const SpriteRef& v) { return v ? json(v->name) : json(nullptr); }
void FieldTraits<SpriteRef>::write(const SpriteRef& v, json& out) { out = get(v); }
// Always four numbers, even when the colour was read from a hex string or without an alpha.
json FieldTraits<Color>::get(const Color& v) { return json::array({v.r, v.g, v.b, v.a}); }
void FieldTraits<Color>::write(const Color& v, json& out) { out = get(v); }
json FieldTraits<Material>::get(const Material& v) { return v.name(); }
void FieldTraits<Material>::write(const Material& v, json& out) { out = get(v); }

// The colour is assigned only after all its parts have been read, so a bad value is reported and
// leaves the old colour intact.
void FieldTraits<Color>::set(Color& v, const json& j, FieldContext& ctx) {
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Starts at 1 so that a list of three numbers gets a full alpha.
        float c[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) {
                ctx.error("a colour is [r, g, b] or [r, g, b, a] with numbers in 0..1");
                return;
            }
            // Numbers out of range are clamped, not refused: 1.5 becomes 1 and -0.2 becomes 0.
            c[i] = std::clamp(j[i].get<float>(), 0.0f, 1.0f);
        }
        v = Color(c[0], c[1], c[2], c[3]);
        return;
    }
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        // '#' plus 6 or 8 digits. The length test also keeps the loop below within the 8 slots of
        // d.
        if (s.size() == 7 || s.size() == 9) {
            int d[8];
            bool ok = s[0] == '#';
            for (size_t i = 1; ok && i < s.size(); ++i) ok = hexDigit(s[i], d[i - 1]);
            if (ok) {
                // Joins two digits into 0..255 and scales to 0..1. For "#ff8000" that is 255, 128
                // and 0, so 1, about 0.502 and 0.
                auto byte = [&](int i) { return float(d[2 * i] * 16 + d[2 * i + 1]) / 255.0f; };
                v = Color(byte(0), byte(1), byte(2), s.size() == 9 ? byte(3) : 1.0f);
                return;
            }
        }
    }
    ctx.error("a colour is [r, g, b], [r, g, b, a] (0..1) or \"#rrggbb\" / \"#rrggbbaa\"");
}

void FieldTraits<Material>::set(Material& v, const json& j, FieldContext& ctx) {
    if (j.is_string() && j.get<std::string>() == "normal") v = Material::normal();
    else if (j.is_string() && j.get<std::string>() == "white") v = Material::white();
    else ctx.error("a material is \"normal\" or \"white\"");
}

// ---------------------------------------------------------------- component kinds

void SpriteRenderer::takeTemplateState(const Template& t) {
    // A template without a renderer prototype leaves this renderer's own state alone.
    if (const SpriteRenderer* proto = t.prototype<SpriteRenderer>()) copyRendererState(*this, *proto);
}

namespace {

void copyState(SpriteRenderer& to, const SpriteRenderer& from) { copyRendererState(to, from); }
}  // namespace

bool SpriteRenderer::resetFrom(const Component& proto) {
    // The cast is unchecked: the caller must pass the prototype of a SpriteRenderer.
    copyRendererState(*this, static_cast<const SpriteRenderer&>(proto));
    return true;
}

namespace {

void loadSpriteRenderer(Entity& e, const json& spec, BuildContext& ctx) {
    ctx.checkKeys(spec, {"sprite", "color", "material", "order", "enabled", "flipX"});
    if (e.getExact<SpriteRenderer>()) {
        ctx.error("an entity has at most one sprite renderer");
        return;
    }
    auto& r = e.add<SpriteRenderer>();
    ctx.readField(spec, "sprite", r.sprite);
    ctx.readField(spec, "color", r.color);
    ctx.readField(spec, "material", r.material);
    ctx.readField(spec, "order", r.sortingOrder);
    ctx.readField(spec, "enabled", r.enabled);
    ctx.readField(spec, "flipX", r.flipX);
    // The root of a template takes its renderer from the template's prototype, so that
    // recolouring the template (the gun's bullet colour) recolours every later spawn.
    if (ctx.tmpl && ctx.instanceRoot == &e) {
        // An existing prototype overrides what was just read from the spec. Otherwise this
        // instance, filled from the spec, becomes the model for the later ones.
        if (SpriteRenderer* proto = ctx.tmpl->prototype<SpriteRenderer>()) {
            copyState(r, *proto);
        } else {
            // A separate object that belongs to no entity, so it outlives the instance it was
            // copied from, including those of the scratch scene in makePrototypes.
            auto p = std::make_shared<SpriteRenderer>();
            copyState(*p, r);
            ctx.tmpl->setPrototype(componentTypeId<SpriteRenderer>(), std::move(p));
        }
    }
}

// Every template whose root draws a sprite gets its prototype renderer when the engine starts,
// before anything spawns (the gun reads its bullet's at start).
void makePrototypes(Content& content) {
    // Holds the entities that loadSpriteRenderer needs to work on. They go with this scene at the
    // end of the function; the prototypes stay with their templates.
    Scene scratch("", -1);
    for (const std::string& name : content.templateNames()) {
        const Template* t = content.findTemplate(name);
        // Passes over templates that already have a prototype, and those whose spec names another
        // "template".
        if (!t || t->prototype<SpriteRenderer>() || !t->spec().is_object() || t->spec().contains("template")) continue;
        // value() returns a copy, and binding it to a const reference keeps that copy alive to the
        // end of the loop body.
        const json& comps = t->spec().value("components", json::array());
        if (!comps.is_array()) continue;
        for (const json& c : comps) {
            // Malformed entries are left to the content check, which reports them.
            if (!c.is_object() || !c.contains("type") || c["type"] != "sprite") continue;
            std::vector<ContentError> errors;  // reported where the template is used
            std::vector<std::function<void()>> deferred;
            Entity& e = scratch.create(name);
            BuildContext ctx;
            ctx.file = t->file();
            ctx.entityPath = name;
            ctx.content = &content;
            ctx.scene = &scratch;
            ctx.errors = &errors;
            ctx.deferred = &deferred;
            ctx.tmpl = t;
            // Together with ctx.tmpl this makes `e` count as a template's root, the condition
            // under which loadSpriteRenderer stores a prototype. Without either one this loop
            // would have no effect.
            ctx.instanceRoot = &e;
            loadSpriteRenderer(e, c, ctx);
            // An entity takes at most one sprite renderer, so the first matching entry settles it.
            break;
        }
    }
}

void loadView(Entity& e, const json& spec, BuildContext& ctx) {
    ctx.checkKeys(spec, {"halfHeight", "background", "main"});
    auto& v = e.add<View>();
    ctx.readField(spec, "halfHeight", v.halfHeight);
    // Frame divides by halfHeight, so a value that is not positive is reported and replaced. The
    // negated test catches NaN as well.
    if (!(v.halfHeight > 0.0f)) {
        ctx.error("\"halfHeight\" must be a positive number of world units");
        v.halfHeight = 7.0f;
    }
    ctx.readField(spec, "background", v.background);
    ctx.readField(spec, "main", v.main);
}

}  // namespace

// makePrototypes compares a component's "type" with this same "sprite", so the two must change
// together.
AUTOGUN_COMPONENT_KIND("sprite", loadSpriteRenderer);
AUTOGUN_COMPONENT_KIND("view", loadView);

// The engine's content folder is where sprites come from; templates get their prototypes.
sprites::Sprites::Sprites(Content& content) : table_(std::make_unique<Table>()) {
    // Goes before makePrototypes, which looks up sprites by name while it loads the renderers.
    sprites::setFolder(content.path("sprites"));
    makePrototypes(content);
}

// Defined here because unique_ptr needs the complete Table to delete it, and Table is completed
// only in this source.
sprites::Sprites::~Sprites() = default;

// ---------------------------------------------------------------- view

namespace view {

// The first match in entity order wins when several views are marked main. Views on inactive
// entities or ones being destroyed are passed over; null means none is left.
View* mainOf(const Scene& sc) {
    for (auto& e : sc.entities()) {
        if (!e->activeInHierarchy() || e->destroying()) continue;
        if (View* v = e->getExact<View>(); v && v->main) return v;
    }
    return nullptr;
}

Frame frameOf(const Scene& sc, glm::ivec2 screen) {
    Frame f;
    f.view = mainOf(sc);
    f.screen = screen;
    if (f.view) {
        const glm::vec3 p = f.view->entity().position();
        f.center = {p.x, p.y};
        f.halfHeight = f.view->halfHeight;
    } else {
        // Without a view the scale is 100 pixels per unit at each screen height: 720 gives a half
        // height of 3.6, and 720 / 7.2 is 100. The max keeps it above 0 for a screen without
        // height.
        f.halfHeight = float(std::max(screen.y, 1)) / 200.0f;
    }
    return f;
}

// The full screen height spans twice halfHeight. Width uses the same scale, so a wider screen
// shows more of the world instead of stretching it.
float Frame::pixelsPerUnit() const { return float(std::max(screen.y, 1)) / (2.0f * halfHeight); }

glm::vec3 Frame::toWorld(glm::vec2 pixel) const {
    const float h = float(std::max(screen.y, 1));
    const float ppu = pixelsPerUnit();
    return {center.x + (pixel.x - float(screen.x) * 0.5f) / ppu, center.y - (pixel.y - h * 0.5f) / ppu, 0.0f};
}

// The inverse of toWorld, and the two must change together. World z is ignored, so points that
// differ only in depth share a pixel.
glm::vec2 Frame::toScreen(glm::vec3 world) const {
    const float h = float(std::max(screen.y, 1));
    const float ppu = pixelsPerUnit();
    return {float(screen.x) * 0.5f + (world.x - center.x) * ppu, h * 0.5f - (world.y - center.y) * ppu};
}

View* main() {
    const Scene* const scene = currentScene();
    return scene ? mainOf(*scene) : nullptr;
}

namespace {
// Lets the overloads with an explicit centre and size use the same arithmetic as Frame. halfHeight
// must not be 0, since it is divided by.
Frame frameAt(glm::vec2 center, float halfHeight, glm::ivec2 size) {
    Frame f;
    f.center = center;
    f.halfHeight = halfHeight;
    f.screen = size;
    return f;
}
}  // namespace

glm::vec3 screenToWorld(glm::vec2 screen, glm::vec2 center, float halfHeight, glm::ivec2 size) {
    return frameAt(center, halfHeight, size).toWorld(screen);
}

glm::vec2 worldToScreen(glm::vec3 world, glm::vec2 center, float halfHeight, glm::ivec2 size) {
    return frameAt(center, halfHeight, size).toScreen(world);
}

namespace {
// The current screen, and the active scene's frame on it.
Frame currentFrame() {
    const Device* const device = currentDevice();
    // With no device a 1280 x 720 screen is assumed, so conversions still give a usable result.
    const glm::ivec2 size = device ? device->screenSize() : glm::ivec2(1280, 720);
    const Scene* const scene = currentScene();
    if (!scene) {
        Frame f;
        f.screen = size;
        // The same 100 pixels per unit that frameOf uses for a scene without a main view.
        f.halfHeight = float(std::max(size.y, 1)) / 200.0f;
        return f;
    }
    return frameOf(*scene, size);
}
}  // namespace

// The frame is built anew on each call, so the result follows a view that moved or a screen that
// was resized since the last one.
glm::vec3 screenToWorld(glm::vec2 screen) { return currentFrame().toWorld(screen); }
glm::vec2 worldToScreen(glm::vec3 world) { return currentFrame().toScreen(world); }

}  // namespace view
}  // namespace platform
