#pragma once
// The UI toolkit: canvases, rect layout, images, text labels and buttons.
//
//   Canvas, UIRect, UIImage, UIText, UIButton  the elements ("canvas", "ui.rect", ... in content)
//   text.setText("Play"), text.setText(42)   a label's text (the same text again changes nothing)
//   button.bind(target, "Method", arg)       binds a registered method to the button's clicks
//   ui::click(e), ui::press(e)               a click as a finger gives it (press: locked clicks too)
//   ui::buttonAt(point)                      the button a touch at that screen point reaches
//   ui::focused()                            the button the keys' or pad's focus rests on
//   ui::visible(e)                           active and under an active canvas
//   ui::screenRect(e)                        an element's rect in screen pixels
//   ui::safeInsets(screen)                   the strips a phone's cut-out and corners take
//   ui::portrait(screen), ui::turnScreen(s)  an upright screen, and the "turn your phone" screen
//   ui::layout(scene, screen)                what a backend draws, back to front
//   ui::imageColor(e, image)                 an image's colour with its button's tint
//   ui::layoutElements(...), layoutProblems(...)   what a player sees, and what breaks the rules
//   ui::setTextMeasure(fn)                   the backend's text measure for those checks
//   ui::phoneSafeInsets(screen)              a phone's insets for a screen of that shape
//   ui::alignFromName(n), ui::alignName(a)   text alignments as content writes them
//
// A canvas entity holds UI elements on its child entities. Layout and hit testing live here and
// do not depend on the video backend, so headless runs click buttons exactly as a window does;
// the SDL backend only draws what ui::layout() hands it.
//
// Coordinates in content are reference pixels with the origin at the bottom left and y up (the
// canvas is scaled from its reference resolution to the screen). Screen rects are in screen
// pixels with the origin at the top left, like touches.
//
// Every shape of screen: a canvas lays its children out in the screen's safe area (the screen
// less the strips a phone's camera cut-out and rounded corners take), scaled so that the whole
// reference rect fits inside it ("match": "expand", the default). An element that lies inside
// the reference rect at the reference resolution therefore lies inside the safe area at every
// landscape shape; wider or taller screens only add room around it. A rect with "fullScreen"
// true (backdrops) is laid out against the whole screen instead. A portrait screen shows the
// "turn your phone" screen instead of the game (ui::portrait).
//
//   {"type": "canvas", "reference": [1280, 720], "match": "expand", "order": 0}
//   {"type": "ui.rect", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
//    "position": [0, 0], "size": [200, 80], "fullScreen": false}   ("anchor": [x, y] sets min and max)
//   {"type": "ui.image", "sprite": "ui_button", "color": [1, 1, 1, 1], "raycast": true,
//    "preserveAspect": false, "enabled": true}         (no sprite: a plain coloured rectangle)
//   {"type": "ui.text", "text": "Play", "fontSize": 36, "color": [1, 1, 1, 1], "align": "center",
//    "enabled": true, "raycast": true}
//   {"type": "ui.button", "interactable": true,
//    "onClick": [{"target": "MainMenuControl", "class": "MainMenuControl", "method": "LoadLevel", "arg": 3}],
//    "onLockedClick": [...], "focus": true, "shortcut": "stats"}
//
// "onLockedClick" runs when a button that is not interactable is pressed (a locked level tells
// what opens it). "focus": false leaves a button out of keyboard and game-pad focus. "shortcut"
// names a key of the keyboard and the pad (platform/input.h: "stats" is Tab and Y) that clicks
// the button while a click at its centre would reach it: visible, interactable, on screen and
// not under a panel drawn above; it works whether or not the button takes the focus.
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

#include "platform/core/entity.h"
#include "platform/core/input.h"
#include "platform/core/registry.h"
#include "platform/render/render.h"

namespace platform {

class Scene;

// The root of a UI tree, scaled from a reference resolution to the screen.
class Canvas : public Component {
public:
    static constexpr const char* kLabel = "canvas";
    glm::vec2 referenceResolution{1280.0f, 720.0f};
    // Expand (the default): the reference rect fits inside the safe area. Otherwise 0 scales with
    // the safe area's width, 1 with its height, values between blend the two.
    bool expand = true;
    float match = 0.5f;
    int sortingOrder = 0;
    // Screen pixels per reference pixel on a screen of that size (in the device's safe area).
    float scaleFor(glm::ivec2 screen) const;
    // The same for a safe area of that size.
    float scaleForArea(glm::vec2 safeSize) const;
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
    bool fullScreen = false;                // a canvas child laid out against the whole screen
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
    std::vector<ButtonBinding> onLockedClick;  // pressed while not interactable
    bool focusable = true;                     // keyboard and game-pad focus may rest here
    std::optional<Shortcut> shortcut;          // a key and pad button that click it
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
    void fireLocked();

    void setPressed(bool p) { pressed_ = p; }  // the UI system's

private:
    bool pressed_ = false;
};

namespace ui {

// Safe-area insets in screen pixels: left, top, right, bottom.
using Insets = glm::vec4;
// The insets a phone of that screen shape has: a screen longer than 1.9 times its short side
// (the phones with a camera cut-out and rounded corners) loses 8% of its short side at both
// ends of its long side; other shapes lose nothing.
Insets phoneSafeInsets(glm::ivec2 screen);
// The current device's insets for a screen of that size (zero without an engine).
Insets safeInsets(glm::ivec2 screen);
// A screen held upright: the game shows the "turn your phone" screen instead.
inline bool portrait(glm::ivec2 screen) { return screen.y > screen.x; }

// What the "turn your phone" screen shows, laid out for that screen (screen pixels).
struct TurnScreen {
    glm::vec4 icon{0.0f};
    struct Line {
        const char* text;
        glm::vec4 rect;
        float pixelSize;
    } lines[2];
};
TurnScreen turnScreen(glm::ivec2 screen);

// Screen rect of a UI element: x, y (top left), width, height in screen pixels, laid out for
// the device's current screen (or the given one). Zero when the entity is under no canvas.
glm::vec4 screenRect(Entity& e);
glm::vec4 screenRect(Entity& e, glm::ivec2 screen);
glm::vec4 screenRect(Entity& e, glm::ivec2 screen, Insets insets);

// Visible: active in the hierarchy and under an active canvas.
bool visible(const Entity& e);

// Fires the button of that entity as a real click would, if it is interactable and visible.
// Returns whether it fired.
bool click(Entity& buttonEntity);
// A press as a finger or the focus gives it: a click when interactable, else the locked-click
// bindings. Returns whether anything fired.
bool press(Entity& buttonEntity);

// The button a touch at that screen point reaches (interactable or not), or null.
Entity* buttonAt(glm::vec2 screenPoint);
Entity* buttonAt(Scene& scene, glm::vec2 screenPoint, glm::ivec2 screen);

// The button the keyboard or game-pad focus rests on while it is shown (null otherwise, and
// while a panel drawn since covers its centre).
// Arrow keys, WASD, the d-pad and the stick walk it to the nearest button that way; Enter,
// Space or A press it (ui::press); a finger or the mouse hides it again. It rests only on a
// button that a click at its centre would press. A panel that opened since it last moved takes
// it at the panel's top-left button; when its button goes or is covered, the next step lands on
// the button nearest to where it was.
Entity* focused();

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
const std::vector<DrawItem>& layout(Scene& scene, glm::ivec2 screen, Insets insets);

// The colour an image is drawn with: its own colour, tinted by its button's state.
Color imageColor(const Entity& e, const UIImage& image);

// One laid-out element for layout checks: what a player sees and touches.
struct LayoutElement {
    Entity* entity = nullptr;
    std::string path;             // the entity's path in the scene
    enum class Kind { Button, Label, Image } kind = Kind::Image;
    glm::vec4 rect{0.0f};         // screen pixels
    float pixelSize = 0.0f;       // labels: the text's pixel size
    bool interactable = false;    // buttons
    bool reachable = false;       // buttons: a touch reaches it somewhere (not all shielded)
    bool fullScreen = false;      // laid out against the whole screen (a backdrop and its children)
};
// Every visible element of the scene at that screen and safe area (the "turn your phone"
// screen's on a portrait screen).
std::vector<LayoutElement> layoutElements(Scene& scene, glm::ivec2 screen, Insets insets);
// What breaks the layout rules there, one line each, naming the entity: a button or label
// outside the safe area, an image outside the screen, two reachable buttons overlapping, text
// too small to read, too long for its rect or partly covered by an image drawn over it (when a
// text measure is installed).
std::vector<std::string> layoutProblems(Scene& scene, glm::ivec2 screen, Insets insets);

// Text measuring for layout checks: the size in pixels of `text` at `pixelSize`, wrapped at
// `wrapWidth` (0: no wrapping). The video backend installs one; without it texts are not measured.
using TextMeasure = glm::vec2 (*)(std::string_view text, int pixelSize, int wrapWidth);
void setTextMeasure(TextMeasure m);

// Text alignment names as content writes them ("center", "topLeft", ...).
std::optional<TextAlign> alignFromName(std::string_view name);
const char* alignName(TextAlign a);

}  // namespace ui
}  // namespace platform
