#pragma once
// Sprites, sprite renderers and the main view.
//
//   sprites::find("player_idle")             a sprite of the content by name, loaded once
//   e.add<SpriteRenderer>()                  draws a sprite at its entity ("sprite" in content)
//   renderer.sprite, .color, .material       what it draws, tinted, or all white (hit flashes)
//   copyRendererState(to, from)              what content sets on a renderer, copied
//   e.add<View>()                            the view the world is drawn through ("view")
//   view::main()                             the active scene's main view
//   view::screenToWorld(p), worldToScreen(w) screen pixels to the world and back
//   view::mainOf(scene), frameOf(scene, s)   a scene's main view; what a screen shows of its world
//   SpriteRef, Color, Material               field types behaviours may hold
//   sprites::setFolder(dir), folder()        the folder sprites are read from
//   sprites::loadedCount()                   how many sprites the engine holds
//   sprites::tableProblems(dir)              what is wrong with a folder's sprites.json
//   sprites::sizeAllowed(size), declaredSize(svg, size)   the size limit, and an SVG's own size
//
// A sprite is loaded once by name from content/sprites/<name>.svg (or .png). Its size in world
// units is its pixel size over pixelsPerUnit (100 unless content/sprites/sprites.json says
// otherwise); the pivot (0..1 of width and height, origin bottom left) comes from sprites.json,
// centre by default. Sprites keep their name, which the game compares.
#include <string>
#include <vector>
#include <string_view>

#include <glm/glm.hpp>

#include "platform/core/entity.h"
#include "platform/core/registry.h"

namespace platform {

struct Sprite {
    std::string name;
    glm::vec2 sizePixels{0.0f};     // in the file's own pixels
    glm::vec2 pivot{0.5f, 0.5f};    // 0..1, origin bottom left
    float pixelsPerUnit = 100.0f;
    std::string file;               // the file it was read from (the video backend rasterises it)
    void* texture = nullptr;        // the video backend's texture (null headless or not yet drawn)
    glm::vec2 worldSize() const { return sizePixels / pixelsPerUnit; }
};

namespace sprites {
// The sprite of that name, loaded on first use; null when no such file exists. Kept as long as
// the engine that loaded it, so pointers to sprites stay valid across scenes.
const Sprite* find(std::string_view name);
// The folder sprites are read from (the content folder's "sprites"). Changing it starts a new
// lookup table; sprites already handed out stay valid.
void setFolder(const std::string& dir);
const std::string& folder();
// How many sprites the engine being driven holds (diagnostics, tests).
size_t loadedCount();
// What is wrong with the sprite table (sprites.json) of a sprite folder; empty when it is fine
// or absent.
std::vector<std::string> tableProblems(const std::string& dir);
// A sprite's own size, in its file's pixels, is at most this on a side: it is drawn at up to
// kMaxDensity screen pixels per file pixel, and a 20000-pixel picture would take gigabytes.
constexpr int kMaxSide = 1024;
constexpr float kMaxDensity = 4.0f;
bool sizeAllowed(glm::vec2 size);
// The width and height an SVG's root element declares (width/height, else its viewBox).
bool declaredSize(const std::string& svgText, glm::vec2& size);
}  // namespace sprites

// A sprite by name in content and fields.
struct SpriteRef {
    const Sprite* sprite = nullptr;
    explicit operator bool() const { return sprite != nullptr; }
    const Sprite* operator->() const { return sprite; }
    bool operator==(const SpriteRef& o) const { return sprite == o.sprite; }
    std::string_view name() const { return sprite ? std::string_view(sprite->name) : std::string_view(); }
};
template <>
struct FieldTraits<SpriteRef> {
    static constexpr FieldKind kind = FieldKind::Sprite;
    static void set(SpriteRef& v, const json& j, FieldContext& ctx);
    static void write(const SpriteRef& v, json& out);
    static json get(const SpriteRef& v);
};

// An RGBA colour in 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    Color() = default;
    Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    Color(glm::vec4 v) : r(v.r), g(v.g), b(v.b), a(v.a) {}  // NOLINT
    glm::vec4 vec() const { return {r, g, b, a}; }
    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
template <>
struct FieldTraits<Color> {
    static constexpr FieldKind kind = FieldKind::Color;
    static void set(Color& v, const json& j, FieldContext& ctx);
    static void write(const Color& v, json& out);
    static json get(const Color& v);
};

// Materials: the normal one, or the all-white one used for hit flashes.
struct Material {
    enum class Kind { Normal, White };
    Kind kind = Kind::Normal;
    bool operator==(const Material& o) const { return kind == o.kind; }
    static Material normal() { return {}; }
    static Material white() { return {Kind::White}; }
    const char* name() const { return kind == Kind::White ? "white" : "normal"; }
};
template <>
struct FieldTraits<Material> {
    static constexpr FieldKind kind = FieldKind::Material;
    static void set(Material& v, const json& j, FieldContext& ctx);
    static void write(const Material& v, json& out);
    static json get(const Material& v);
};

// Draws a sprite at its entity's transform. An entity turned 180 degrees about its vertical
// axis draws mirrored; rotation about the screen axis draws rotated. Draw order: sortingOrder,
// then a stable order (enumeration order of the entities).
//   {"type": "sprite", "sprite": "player_idle", "color": [1,1,1,1], "material": "normal", "order": 5}
class SpriteRenderer : public Component {
public:
    static constexpr const char* kLabel = "sprite renderer";
    SpriteRef sprite;
    Color color;
    Material material;
    int sortingOrder = 0;
    bool enabled = true;
    bool flipX = false;  // drawn mirrored regardless of the transform
    // Laid by a tile map and not expected to change: drawn from the renderer's cached tile
    // layers (any change is still seen, it only costs a rebuild of the chunks it touches).
    bool tile = false;
    std::unique_ptr<Component> clone() const override { return std::make_unique<SpriteRenderer>(*this); }
    bool resetFrom(const Component& proto) override;
    void takeTemplateState(const Template& t) override;
    void becomeTile() override { tile = true; }
};

// Copies what content sets on a renderer (sprite, colour, material, order, enabled, flip).
inline void copyRendererState(SpriteRenderer& to, const SpriteRenderer& from) {
    to.sprite = from.sprite;
    to.color = from.color;
    to.material = from.material;
    to.sortingOrder = from.sortingOrder;
    to.enabled = from.enabled;
    to.flipX = from.flipX;
}

// The view that the world is drawn through: an orthographic view sized by its half-height in
// world units, so every screen shape shows the same play area height. The first active view
// marked main is the main view.
//   {"type": "view", "halfHeight": 7, "background": [0.1, 0.1, 0.15, 1], "main": true}
class View : public Component {
public:
    static constexpr const char* kLabel = "view";
    float halfHeight = 7.0f;
    Color background{0.08f, 0.08f, 0.12f, 1.0f};
    bool main = true;
    std::unique_ptr<Component> clone() const override { return std::make_unique<View>(*this); }
    bool resetFrom(const Component& proto) override {
        const View& p = static_cast<const View&>(proto);
        halfHeight = p.halfHeight;
        background = p.background;
        main = p.main;
        return true;
    }
};

namespace view {
// The one rule of what the screen shows of the world, for drawing and for touch mapping alike:
// the main view of a scene is its first active view marked main, in enumeration order; on a
// screen `screen` pixels in size it shows halfHeight world units above and below its entity's
// position. Without a main view the world origin sits at the screen centre with 100 pixels per
// unit.
struct Frame {
    const View* view = nullptr;  // null: no main view
    glm::vec2 center{0.0f};
    float halfHeight = 1.0f;
    glm::ivec2 screen{1, 1};
    float pixelsPerUnit() const;
    // Screen pixels (origin top left) to a world point at depth 0, and back.
    glm::vec3 toWorld(glm::vec2 pixel) const;
    glm::vec2 toScreen(glm::vec3 world) const;
};
View* mainOf(const Scene& scene);
Frame frameOf(const Scene& scene, glm::ivec2 screen);

// The main view of the active scene (null if it has none).
View* main();
// Screen pixels to a world point at depth 0, and back, through the active scene's frame on the
// current screen.
glm::vec3 screenToWorld(glm::vec2 screen);
glm::vec2 worldToScreen(glm::vec3 world);
// The same for an explicit view position, half-height and screen size (tests, tools).
glm::vec3 screenToWorld(glm::vec2 screen, glm::vec2 viewCenter, float halfHeight, glm::ivec2 screenSize);
glm::vec2 worldToScreen(glm::vec3 world, glm::vec2 viewCenter, float halfHeight, glm::ivec2 screenSize);
}  // namespace view

}  // namespace platform
