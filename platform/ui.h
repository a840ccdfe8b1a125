#pragma once
// The UI toolkit: canvases, rect layout, images, text labels and buttons.
//
// A canvas entity holds UI elements on its child entities. Layout and hit testing live here and
// do not depend on the video backend, so headless runs click buttons exactly as a window does;
// the SDL backend only draws what ui::layout() hands it.
//
// Coordinates in content are reference pixels with the origin at the bottom left and y up (the
// canvas is scaled from its reference resolution to the screen). Screen rects are in screen
// pixels with the origin at the top left, like touches.
//
//   {"type": "canvas", "reference": [1280, 720], "match": 0.5, "order": 0}
//   {"type": "ui.rect", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
//    "position": [0, 0], "size": [200, 80]}            ("anchor": [x, y] sets min and max)
//   {"type": "ui.image", "sprite": "ui_button", "color": [1, 1, 1, 1], "raycast": true,
//    "preserveAspect": false, "enabled": true}         (no sprite: a plain coloured rectangle)
//   {"type": "ui.text", "text": "Play", "fontSize": 36, "color": [1, 1, 1, 1], "align": "center",
//    "enabled": true, "raycast": true}
//   {"type": "ui.button", "interactable": true,
//    "onClick": [{"target": "MainMenuControl", "class": "MainMenuControl", "method": "LoadLevel", "arg": 3}]}
//
// An entity under a canvas without "ui.rect" fills its parent (a grouping node). The entity's
// local position (x, y) is added to the anchored position and its local scale scales the element
// about its pivot, so animations that move or scale an entity work on UI elements too. Later
// siblings draw on top of earlier ones; canvases draw by "order", then in enumeration order.
//
// A touch that begins and ends on an interactable, visible button fires its bindings in order.
// The touch reaches the topmost element under it that takes touches (images and texts with
// "raycast" true, buttons), then goes up the hierarchy to the first button; an element on top
// of a button therefore shields it unless it is the button's own child. Touches also always
// reach the game (the joystick reads them too).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/entity.h"
#include "platform/registry.h"
#include "platform/render.h"

namespace platform {

class Scene;

// The root of a UI tree, scaled from a reference resolution to the screen.
class Canvas : public Component {
public:
    static constexpr const char* kLabel = "canvas";
    glm::vec2 referenceResolution{1280.0f, 720.0f};
    // 0 scales with the screen width, 1 with its height, values between blend the two.
    float match = 0.5f;
    int sortingOrder = 0;
    // Screen pixels per reference pixel on a screen of that size.
    float scaleFor(glm::ivec2 screen) const;
};

// Layout of one element relative to its parent's rect.
class UIRect : public Component {
public:
    static constexpr const char* kLabel = "UI rect";
    glm::vec2 anchorMin{0.5f, 0.5f};        // 0..1 of the parent's rect, origin bottom left
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};            // 0..1 of this rect
    glm::vec2 anchoredPosition{0.0f};       // pivot offset from the anchors, reference pixels
    glm::vec2 size{100.0f, 100.0f};         // added to the span between the anchors
};

class UIImage : public Component {
public:
    static constexpr const char* kLabel = "UI image";
    SpriteRef sprite;                       // none: a plain rectangle of `color`
    Color color;
    bool enabled = true;
    bool raycastTarget = true;
    bool preserveAspect = false;
    std::string_view spriteName() const { return sprite.name(); }
};

enum class TextAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

class UIText : public Component {
public:
    static constexpr const char* kLabel = "UI text";
    UIText();

    const std::string& text() const { return text_; }
    // Setting the same text again changes nothing (the rendered text stays cached).
    void setText(std::string_view t);
    // Plain decimal digits with a leading "-" for negatives; allocates nothing.
    void setText(int value);

    Color color;
    float fontSize = 32.0f;                 // reference pixels
    TextAlign align = TextAlign::Center;
    bool enabled = true;
    bool raycastTarget = true;

    // Changes whenever the text changes; with serial() it keys the backend's rendered-text cache.
    uint32_t version() const { return version_; }
    // Unique per label in this process (addresses get reused, serials do not).
    uint64_t serial() const { return serial_; }

private:
    std::string text_;
    uint32_t version_ = 0;
    uint64_t serial_;
};

// One click binding: a registered method of a behaviour, with an optional int argument.
struct ButtonBinding {
    Ref<Behaviour> target;
    const MethodInfo* method = nullptr;
    int arg = 0;
};

class UIButton : public Component {
public:
    static constexpr const char* kLabel = "UI button";
    bool interactable = true;
    std::vector<ButtonBinding> onClick;
    // Tints of the button's own image by state.
    Color normalColor{1.0f, 1.0f, 1.0f, 1.0f};
    Color pressedColor{0.72f, 0.72f, 0.72f, 1.0f};
    Color disabledColor{0.5f, 0.5f, 0.5f, 0.55f};

    // A touch that began on the button is still held over it.
    bool pressed() const { return pressed_; }
    // Binds `method` of the class `target` was registered as. Returns an empty string on
    // success, else what is wrong (unknown method, an int method without an argument, ...).
    std::string bind(Behaviour& target, std::string_view method, std::optional<int> arg = std::nullopt);
    // Runs the bindings in order, without any check (ui::click checks).
    void fire();

    void setPressed(bool p) { pressed_ = p; }  // the UI system's

private:
    bool pressed_ = false;
};

namespace ui {

// Screen rect of a UI element: x, y (top left), width, height in screen pixels, laid out for
// the device's current screen (or the given one). Zero when the entity is under no canvas.
glm::vec4 screenRect(Entity& e);
glm::vec4 screenRect(Entity& e, glm::ivec2 screen);

// Visible: active in the hierarchy and under an active canvas.
bool visible(const Entity& e);

// Fires the button of that entity as a real click would, if it is interactable and visible.
// Returns whether it fired.
bool click(Entity& buttonEntity);

// The button a touch at that screen point reaches (interactable or not), or null.
Entity* buttonAt(glm::vec2 screenPoint);
Entity* buttonAt(Scene& scene, glm::vec2 screenPoint, glm::ivec2 screen);

// What a backend draws, back to front.
struct DrawItem {
    Entity* entity = nullptr;
    const UIImage* image = nullptr;  // one of image / text
    const UIText* text = nullptr;
    glm::vec4 rect{0.0f};            // screen pixels, top left origin
    float scale = 1.0f;              // the canvas scale (text pixel size = fontSize * scale)
    Color color;                     // final colour, button tint included
};
// Lays out every active canvas of the scene for that screen and returns the draw list (valid
// until the next call). Allocates nothing once the list has grown to the scene's size.
const std::vector<DrawItem>& layout(Scene& scene, glm::ivec2 screen);

// The colour an image is drawn with: its own colour, tinted by its button's state.
Color imageColor(const Entity& e, const UIImage& image);

// Text alignment names as content writes them ("center", "topLeft", ...).
std::optional<TextAlign> alignFromName(std::string_view name);
const char* alignName(TextAlign a);

}  // namespace ui
}  // namespace platform
