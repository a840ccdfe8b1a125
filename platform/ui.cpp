/*
 * Turns a scene's canvases into screen rectangles, finds the button under a touch, runs that
 * button's bound methods, and loads the UI components from JSON. A layout pass walks the canvas
 * trees and fills one shared static result: items to draw and rectangles that catch touches, both
 * in back-to-front order. Hit testing reads that result from its end, so a layout of the same
 * scene and screen size must come first. The per-frame system does this for live touches and keeps
 * a press from its start to its end, when a click may fire. Another layout overwrites the list an
 * earlier one returned, and nothing here locks it.
 */
#include "platform/ui.h"
#include "platform/json_text.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>

#include "platform/content.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace platform {

// ---------------------------------------------------------------- components

float Canvas::scaleFor(glm::ivec2 screen) const {
    // The floors of 1 keep the divisions and logarithms finite for a zero reference or a minimised
    // window.
    const float rw = std::max(referenceResolution.x, 1.0f), rh = std::max(referenceResolution.y, 1.0f);
    const float sw = float(std::max(screen.x, 1)), sh = float(std::max(screen.y, 1));
    // At match 0 only the width ratio counts, at 1 only the height ratio. With reference 1280x720,
    // screen 1920x720 and match 0.5 the logs are 0.585 and 0, so the scale is 2^0.2925, about
    // 1.22.
    const float m = std::clamp(match, 0.0f, 1.0f);
    // Blend in log space, so that a screen twice as wide and half as high keeps scale 1 at 0.5.
    return std::exp2((1.0f - m) * std::log2(sw / rw) + m * std::log2(sh / rh));
}

namespace {
// Atomic, so that texts constructed on different threads still get different serials. It starts at
// 1, which leaves 0 free to mean no text.
std::atomic<uint64_t> g_textSerial{1};
}

UIText::UIText() : serial_(g_textSerial.fetch_add(1)) {}

// The version moves only when the characters differ, so setting the same text every frame does not
// look like a change to code that compares versions.
void UIText::setText(std::string_view t) {
    if (t == text_) return;
    text_.assign(t.data(), t.size());
    ++version_;
}

void UIText::setText(int value) {
    // The longest int, -2147483648, takes 11 characters, so to_chars cannot run out of room. It
    // writes no terminator; the length comes from res.ptr.
    char buf[16];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    setText(std::string_view(buf, size_t(res.ptr - buf)));
}

// Returns an empty string on success and otherwise the reason, with onClick left as it was.
// Binding the same method twice adds two entries, and a click then calls it twice.
std::string UIButton::bind(Behaviour& target, std::string_view method, std::optional<int> arg) {
    const ClassInfo* ci = target.classInfo();
    if (!ci) return "the target behaviour is not a registered class";
    const MethodInfo* m = ci->method(method);
    if (!m) return "class " + ci->name + " has no method \"" + std::string(method) + "\"";
    if (m->takesInt && !arg) return ci->name + "." + m->name + " takes an int: give \"arg\"";
    if (!m->takesInt && arg) return ci->name + "." + m->name + " takes no argument: drop \"arg\"";
    onClick.push_back(ButtonBinding{Ref<Behaviour>(&target), m, arg.value_or(0)});
    return {};
}

void UIButton::fire() {
    // Goes by index and reads the size anew each turn, because a called method may add bindings to
    // this same button and move the vector's storage. Bindings added that way run in this same
    // call.
    for (size_t i = 0; i < onClick.size(); ++i) {
        const ButtonBinding& b = onClick[i];
        // A target that no longer exists, or an entry that was never filled in, is passed over and
        // the later ones still run.
        if (Behaviour* target = b.target.get(); target && b.method) b.method->call(*target, b.arg);
    }
}

// ---------------------------------------------------------------- layout

namespace {

// Layout space to screen: screen = offset + scale * point, y flipped afterwards.
struct Xf {
    glm::vec2 offset{0.0f};
    glm::vec2 scale{1.0f};
    glm::vec2 apply(glm::vec2 p) const { return offset + scale * p; }
};

// An axis-aligned box in layout units with y up, so min is the lower left corner. Local scale is
// not in it; that is carried by the Xf beside it.
struct Box {
    glm::vec2 min{0.0f};
    glm::vec2 size{0.0f};
};

// The rectangle is x, y, width, height in screen pixels, with y down from the top.
struct Hit {
    Entity* entity;
    glm::vec4 rect;
};

struct Layout {
    // Draws and hits are appended during the same walk, so a later entry lies over an earlier one
    // in both lists.
    std::vector<ui::DrawItem> draws;
    std::vector<Hit> hits;
    std::vector<std::pair<int, Entity*>> canvases;
};

Layout& layoutState() {
    // Kept between calls so that the vectors, which are cleared and not freed, reuse their
    // capacity from frame to frame.
    static Layout l;
    return l;
}

Canvas* canvasOf(const Entity& e, const Entity** canvasEntity = nullptr) {
    // Starts at the entity itself, so a canvas entity is its own canvas. The nearest one upwards
    // wins; when there is none, canvasEntity is left untouched.
    for (const Entity* p = &e; p; p = p->parent())
        if (Canvas* c = p->getExact<Canvas>()) {
            if (canvasEntity) *canvasEntity = p;
            return c;
        }
    return nullptr;
}

// The element's own box in its parent's layout space, and the transform its children see.
void placeElement(const Entity& e, const Box& parent, const Xf& parentXf, Box& box, Xf& xf) {
    const UIRect* r = e.getExact<UIRect>();
    // The anchors are fractions of the parent box. An entity without a UIRect spans the whole
    // parent, with its pivot at the centre.
    const glm::vec2 amin = r ? parent.min + r->anchorMin * parent.size : parent.min;
    const glm::vec2 amax = r ? parent.min + r->anchorMax * parent.size : parent.min + parent.size;
    const glm::vec2 pivot = r ? r->pivot : glm::vec2(0.5f);
    // The size adds to the span between the anchors. Equal anchors give a span of 0, so size is
    // the full size; anchors 0 to 1 in a parent 1280 wide with size -40 give 1240.
    box.size = (amax - amin) + (r ? r->size : glm::vec2(0.0f));
    // A negative size larger than the span would turn the box inside out.
    box.size = glm::max(box.size, glm::vec2(0.0f));
    const glm::vec3 lp = e.localPosition();
    // Parent 1280x720 at 0, both anchors and the pivot at 0.5, position (0, -50) and size (200,
    // 100) give a pivot at (640, 310) and box.min at (540, 260).
    const glm::vec2 pivotPos = amin + (amax - amin) * pivot + (r ? r->anchoredPosition : glm::vec2(0.0f)) +
                               glm::vec2(lp.x, lp.y);
    box.min = pivotPos - box.size * pivot;
    const glm::vec3 ls = e.localScale();
    // The sign is dropped, so a mirrored entity keeps a box of positive width and height for hit
    // tests.
    const glm::vec2 k{std::fabs(ls.x), std::fabs(ls.y)};
    xf.scale = parentXf.scale * k;
    // The offset is chosen so that scaling leaves the pivot in place. With an identity parent,
    // pivot x 640 and k 2 the offset is -640: point 640 stays at 640, and 740 goes to 840.
    xf.offset = parentXf.offset + parentXf.scale * (pivotPos - k * pivotPos);
}

glm::vec4 toScreen(const Box& b, const Xf& xf, float screenH) {
    const glm::vec2 lo = xf.apply(b.min);
    const glm::vec2 hi = xf.apply(b.min + b.size);
    // The upper edge in layout space becomes the rectangle's y, since y now counts down. A box
    // from y 260 to 360 on a screen 720 high starts at 360.
    return {lo.x, screenH - hi.y, hi.x - lo.x, hi.y - lo.y};
}

// A disabled image or text lets touches through to what lies behind. A button catches them even
// without a graphic, and also when it is not interactable.
bool takesTouches(const Entity& e) {
    if (const UIImage* i = e.getExact<UIImage>(); i && i->enabled && i->raycastTarget) return true;
    if (const UIText* t = e.getExact<UIText>(); t && t->enabled && t->raycastTarget) return true;
    return e.getExact<UIButton>() != nullptr;
}

glm::vec4 fitAspect(glm::vec4 rect, const Sprite* s) {
    // With no sprite, or with a zero size on either side, there is no ratio to keep and the
    // division below would fail, so the rectangle stays as it is.
    if (!s || s->sizePixels.x <= 0 || s->sizePixels.y <= 0 || rect.z <= 0 || rect.w <= 0) return rect;
    const float aspect = s->sizePixels.x / s->sizePixels.y;
    // Tries the full width first and falls back to the full height when that is too tall. A square
    // sprite in 200x100 would need a height of 200, so it becomes 100x100, moved 50 to the right.
    float w = rect.z, h = rect.z / aspect;
    if (h > rect.w) {
        h = rect.w;
        w = h * aspect;
    }
    return {rect.x + (rect.z - w) * 0.5f, rect.y + (rect.w - h) * 0.5f, w, h};
}

// Visits a parent before its children and siblings in order, which makes children cover their
// parent. `scale` is the canvas's own factor and is handed down unchanged; local scales show only
// in the rectangles.
void walk(Layout& out, Entity& e, const Box& parent, const Xf& parentXf, float scale, float screenH, bool isCanvas) {
    // Returning here leaves out the whole subtree, not just this entity.
    if (!e.activeSelf() || e.destroying()) return;
    Box box;
    Xf xf;
    // A root canvas fills the screen box it is given; its own UIRect, local position and local
    // scale are not read.
    if (isCanvas) {
        box = parent;
        xf = parentXf;
    } else {
        placeElement(e, parent, parentXf, box, xf);
    }
    const glm::vec4 rect = toScreen(box, xf, screenH);
    {
        if (const UIImage* img = e.getExact<UIImage>(); img && img->enabled) {
            ui::DrawItem d;
            d.entity = &e;
            d.image = img;
            d.rect = img->preserveAspect ? fitAspect(rect, img->sprite.sprite) : rect;
            d.scale = scale;
            d.color = ui::imageColor(e, *img);
            out.draws.push_back(d);
        }
        // Comes after the image, so that a text on the same entity is drawn over it.
        if (const UIText* txt = e.getExact<UIText>(); txt && txt->enabled) {
            ui::DrawItem d;
            d.entity = &e;
            d.text = txt;
            d.rect = rect;
            d.scale = scale;
            d.color = txt->color;
            // Only the disabled tint reaches the text; a press changes the image alone.
            if (const UIButton* b = e.getExact<UIButton>(); b && !b->interactable)
                d.color = Color(d.color.vec() * b->disabledColor.vec());
            out.draws.push_back(d);
        }
        // One entry per entity even when it has both an image and a text, since they share the
        // same rectangle.
        if (takesTouches(e)) out.hits.push_back(Hit{&e, rect});
    }
    for (Entity* c : e.children()) walk(out, *c, box, xf, scale, screenH, false);
}

// The right and bottom edges are outside, so two boxes that meet at x 100 do not both claim a
// touch there, and an empty box claims none.
bool inside(glm::vec4 r, glm::vec2 p) { return p.x >= r.x && p.y >= r.y && p.x < r.x + r.z && p.y < r.y + r.w; }

// The topmost element under the point that takes touches hands the touch to its nearest button.
Entity* hitButton(const Layout& l, glm::vec2 p) {
    // Runs backwards because the last entry is the topmost.
    for (size_t i = l.hits.size(); i-- > 0;) {
        if (!inside(l.hits[i].rect, p)) continue;
        for (Entity* q = l.hits[i].entity; q; q = q->parent()) {
            if (q->getExact<UIButton>()) return q;
            // The search ends at the nearest canvas. The button test comes first, so a button on
            // the canvas entity itself still counts.
            if (q->getExact<Canvas>()) break;
        }
        // The first element hit decides. A panel without a button above it in the tree therefore
        // blocks the buttons it covers.
        return nullptr;
    }
    return nullptr;
}

// Without an engine a fixed 1280x720 stands for the screen.
glm::ivec2 deviceScreen() { return Engine::exists() ? Engine::get().device().screenSize() : glm::ivec2(1280, 720); }

}  // namespace

namespace ui {

const std::vector<DrawItem>& layout(Scene& scene, glm::ivec2 screen) {
    Layout& out = layoutState();
    out.draws.clear();
    out.hits.clear();
    out.canvases.clear();
    for (auto& e : scene.entities()) {
        const Canvas* c = e->getExact<Canvas>();
        if (!c || !e->activeInHierarchy() || e->destroying()) continue;
        // A canvas inside another canvas's tree is laid out as an element of that one.
        if (e->parent() && canvasOf(*e->parent())) continue;
        out.canvases.emplace_back(c->sortingOrder, e.get());
    }
    // By order, then enumeration order (insertion sort: few canvases, and no scratch buffer).
    for (size_t i = 1; i < out.canvases.size(); ++i)
        for (size_t j = i; j > 0 && out.canvases[j].first < out.canvases[j - 1].first; --j)
            std::swap(out.canvases[j], out.canvases[j - 1]);
    const float screenH = float(screen.y);
    // Canvases are walked in rising order, so a higher sortingOrder is drawn later and is met
    // first by hitButton.
    for (auto& [order, ce] : out.canvases) {
        const Canvas* c = ce->getExact<Canvas>();
        const float s = c->scaleFor(screen);
        Box root;
        // The root box is in reference units: a 1920x1080 screen at scale 1.5 gives 1280x720. The
        // transform below multiplies by s again to get back to pixels.
        root.size = glm::vec2(screen) / s;
        Xf xf;
        xf.scale = glm::vec2(s);
        walk(out, *ce, root, xf, s, screenH, true);
    }
    return out.draws;
}

// Works out one element by going down from its canvas, and leaves the shared layout alone.
// Inactive elements get a rectangle too; an entity under no canvas gets all zeros.
glm::vec4 screenRect(Entity& e, glm::ivec2 screen) {
    const Entity* ce = nullptr;
    const Canvas* c = canvasOf(e, &ce);
    if (!c) return glm::vec4(0.0f);
    // Chain from the canvas down to the element.
    const Entity* chain[64];
    int n = 0;
    // Collected from the element upwards, so the loop below runs backwards to place parents first.
    // For the canvas entity itself the chain is empty and the result is the full screen.
    for (const Entity* p = &e; p != ce && n < 64; p = p->parent()) chain[n++] = p;
    const float s = c->scaleFor(screen);
    Box box;
    box.size = glm::vec2(screen) / s;
    Xf xf;
    xf.scale = glm::vec2(s);
    for (int i = n - 1; i >= 0; --i) {
        Box b;
        Xf x;
        placeElement(*chain[i], box, xf, b, x);
        if (i == 0) return toScreen(b, x, float(screen.y));
        box = b;
        xf = x;
    }
    return toScreen(box, xf, float(screen.y));
}

glm::vec4 screenRect(Entity& e) { return screenRect(e, deviceScreen()); }

// Looks at activity and the presence of a canvas only. An element off the screen, covered, or with
// its graphic disabled still counts as visible.
bool visible(const Entity& e) { return e.activeInHierarchy() && !e.destroying() && canvasOf(e) != nullptr; }

// Fires without a touch and does not ask whether something covers the button. True means that the
// button accepted the click, even if it has no bindings.
bool click(Entity& buttonEntity) {
    UIButton* b = buttonEntity.getExact<UIButton>();
    if (!b || !b->interactable || !visible(buttonEntity)) return false;
    b->fire();
    return true;
}

Entity* buttonAt(Scene& scene, glm::vec2 p, glm::ivec2 screen) {
    // Always lays out anew, so the answer fits the scene as it is now and not the last drawn
    // frame.
    layout(scene, screen);
    return hitButton(layoutState(), p);
}

Entity* buttonAt(glm::vec2 p) {
    if (!Engine::exists() || !Engine::get().scene()) return nullptr;
    return buttonAt(*Engine::get().scene(), p, deviceScreen());
}

Color imageColor(const Entity& e, const UIImage& image) {
    const UIButton* b = e.getExact<UIButton>();
    if (!b) return image.color;
    // Disabled wins over pressed. The tint multiplies the image's own colour, so a white tint
    // leaves it unchanged.
    const Color& tint = !b->interactable ? b->disabledColor : b->pressed() ? b->pressedColor : b->normalColor;
    return Color(image.color.vec() * tint.vec());
}

namespace {
// Serves both directions of the lookup, so a new alignment needs one entry here, plus its name in
// the error text of loadText.
constexpr std::pair<const char*, TextAlign> kAligns[] = {
    {"topLeft", TextAlign::TopLeft},       {"top", TextAlign::Top},       {"topRight", TextAlign::TopRight},
    {"left", TextAlign::Left},             {"center", TextAlign::Center}, {"right", TextAlign::Right},
    {"bottomLeft", TextAlign::BottomLeft}, {"bottom", TextAlign::Bottom}, {"bottomRight", TextAlign::BottomRight},
};
}  // namespace

std::optional<TextAlign> alignFromName(std::string_view name) {
    for (auto& [n, a] : kAligns)
        if (name == n) return a;
    return std::nullopt;
}

const char* alignName(TextAlign a) {
    for (auto& [n, v] : kAligns)
        if (v == a) return n;
    return "center";
}

}  // namespace ui

// ---------------------------------------------------------------- the UI system: clicks

namespace {

// Follows each touch from the button it began on. A click needs the touch to begin and end on the
// same button; what it passes over in between does not matter.
class UISystem : public System {
public:
    explicit UISystem(Engine& engine) : engine_(engine) {}

    void beginFrame() override {
        Scene* scene = engine_.scene();
        if (!scene) return;
        const InputState& in = engine_.input();
        const glm::ivec2 screen = engine_.device().screenSize();
        // Forget presses whose touch has gone without an end (device reset, focus change).
        for (Press& p : presses_) {
            if (!p.live) continue;
            bool present = false;
            for (int i = 0; i < in.touchCount; ++i) present = present || in.touches[i].id == p.touchId;
            if (!present) release(p);
        }
        // Must come after the loop above, since a frame without touches still has to release the
        // presses left over.
        if (in.touchCount == 0) return;
        bool laidOut = false;
        auto at = [&](glm::vec2 pos) {
            // One layout serves every touch of the frame unless a click changed the UI.
            if (!laidOut) {
                ui::layout(*scene, screen);
                laidOut = true;
            }
            return hitButton(layoutState(), pos);
        };
        for (int i = 0; i < in.touchCount; ++i) {
            const Touch& t = in.touches[i];
            Press* p = find(t.id);
            switch (t.phase) {
                case TouchPhase::Began: {
                    // An id that begins again while its old press is live gives that press up
                    // first, so that one id never holds two slots.
                    if (p) release(*p);
                    Entity* b = at(t.position);
                    if (b && b->getExact<UIButton>()->interactable && ui::visible(*b)) {
                        Press* slot = freeSlot();
                        // With all slots taken the touch is ignored; this break leaves the switch,
                        // not the loop over the touches.
                        if (!slot) break;
                        *slot = Press{true, t.id, EntityRef(b)};
                        b->getExact<UIButton>()->setPressed(true);
                    }
                    break;
                }
                case TouchPhase::Moved:
                case TouchPhase::Stationary:
                    if (p)
                        if (Entity* b = p->button.get())
                            b->getExact<UIButton>()->setPressed(at(t.position) == b);
                    break;
                case TouchPhase::Ended:
                    if (p) {
                        Entity* b = p->button.get();
                        // Tested before release(), which clears the slot and its reference to the
                        // button.
                        const bool over = b && at(t.position) == b;
                        release(*p);
                        // The press is already released here, so the called methods see the button
                        // up. click() checks interactable again, so a button disabled while held
                        // does not fire. The layout is then stale for the touches that follow.
                        if (over && ui::click(*b)) laidOut = false;
                    }
                    break;
                case TouchPhase::Cancelled:
                    if (p) release(*p);
                    break;
            }
        }
    }

    void sceneUnloading(Scene&) override {
        // Leaves no press behind that could act on a button of the next scene.
        for (Press& p : presses_) release(p);
    }

private:
    struct Press {
        bool live = false;
        int touchId = 0;
        EntityRef button;
    };

    Press* find(int id) {
        for (Press& p : presses_)
            if (p.live && p.touchId == id) return &p;
        return nullptr;
    }
    Press* freeSlot() {
        for (Press& p : presses_)
            if (!p.live) return &p;
        return nullptr;
    }
    void release(Press& p) {
        // The entity may be gone or may have lost its button; the slot is freed in either case.
        if (Entity* b = p.button.get())
            if (UIButton* btn = b->getExact<UIButton>()) btn->setPressed(false);
        p = Press{};
    }

    Engine& engine_;
    // One slot for every touch the input can report at once.
    Press presses_[InputState::kMaxTouches];
};

[[maybe_unused]] const bool kUISystem =
    registerSystemFactory(40, "ui", [](Engine& e) { return std::make_unique<UISystem>(e); });

// ---------------------------------------------------------------- component kinds

template <class T>
T* addOnce(Entity& e, BuildContext& ctx) {
    // Keeps the first component and reports the second. Callers must stop on null.
    if (e.getExact<T>()) {
        ctx.error(std::string("an entity has at most one ") + T::kLabel);
        return nullptr;
    }
    return &e.add<T>();
}

void loadCanvas(Entity& e, const json& spec, BuildContext& ctx) {
    ctx.checkKeys(spec, {"reference", "match", "order"});
    Canvas* c = addOnce<Canvas>(e, ctx);
    if (!c) return;
    ctx.readField(spec, "reference", c->referenceResolution);
    // Written as a negation so that NaN fails as well. The fallback keeps the canvas usable after
    // the error is reported.
    if (!(c->referenceResolution.x > 0 && c->referenceResolution.y > 0)) {
        ctx.error("\"reference\" must be a positive [width, height]");
        c->referenceResolution = {1280, 720};
    }
    if (spec.contains("match")) {
        const json& m = spec["match"];
        if (m == "width") c->match = 0.0f;
        else if (m == "height") c->match = 1.0f;
        else if (m.is_number() && m.get<float>() >= 0.0f && m.get<float>() <= 1.0f) c->match = m.get<float>();
        else ctx.error("\"match\" is a number in 0..1 (0 width, 1 height), \"width\" or \"height\"");
    }
    ctx.readField(spec, "order", c->sortingOrder);
}

void loadRect(Entity& e, const json& spec, BuildContext& ctx) {
    ctx.checkKeys(spec, {"anchor", "anchorMin", "anchorMax", "pivot", "position", "size"});
    UIRect* r = addOnce<UIRect>(e, ctx);
    if (!r) return;
    // Read before anchorMin and anchorMax so that either can override it: anchor [0.5, 1] with
    // anchorMax [1, 1] spans the right half of the top edge.
    if (spec.contains("anchor")) {
        ctx.readField(spec, "anchor", r->anchorMin);
        r->anchorMax = r->anchorMin;
    }
    ctx.readField(spec, "anchorMin", r->anchorMin);
    ctx.readField(spec, "anchorMax", r->anchorMax);
    ctx.readField(spec, "pivot", r->pivot);
    ctx.readField(spec, "position", r->anchoredPosition);
    ctx.readField(spec, "size", r->size);
}

void loadImage(Entity& e, const json& spec, BuildContext& ctx) {
    ctx.checkKeys(spec, {"sprite", "color", "enabled", "raycast", "preserveAspect"});
    UIImage* i = addOnce<UIImage>(e, ctx);
    if (!i) return;
    ctx.readField(spec, "sprite", i->sprite);
    ctx.readField(spec, "color", i->color);
    ctx.readField(spec, "enabled", i->enabled);
    ctx.readField(spec, "raycast", i->raycastTarget);
    ctx.readField(spec, "preserveAspect", i->preserveAspect);
}

void loadText(Entity& e, const json& spec, BuildContext& ctx) {
    ctx.checkKeys(spec, {"text", "fontSize", "color", "align", "enabled", "raycast"});
    UIText* t = addOnce<UIText>(e, ctx);
    if (!t) return;
    if (spec.contains("text")) {
        const json& v = spec["text"];
        if (v.is_string()) t->setText(v.get<std::string>());
        else if (int32_t n = 0; v.is_number_integer() && jsontext::toInt(v, n)) t->setText(n);
        else ctx.error("\"text\" must be a string");
    }
    ctx.readField(spec, "fontSize", t->fontSize);
    if (!(t->fontSize > 0.0f && t->fontSize <= 1000.0f)) {
        ctx.error("\"fontSize\" must be a number of reference pixels in (0, 1000]");
        t->fontSize = 32.0f;
    }
    ctx.readField(spec, "color", t->color);
    if (spec.contains("align")) {
        const json& a = spec["align"];
        auto v = a.is_string() ? ui::alignFromName(a.get<std::string>()) : std::nullopt;
        if (v) t->align = *v;
        else
            ctx.error("\"align\" is one of topLeft, top, topRight, left, center, right, bottomLeft, bottom, bottomRight");
    }
    ctx.readField(spec, "enabled", t->enabled);
    ctx.readField(spec, "raycast", t->raycastTarget);
}

void loadButton(Entity& e, const json& spec, BuildContext& ctx) {
    ctx.checkKeys(spec, {"interactable", "onClick", "normalColor", "pressedColor", "disabledColor"});
    UIButton* b = addOnce<UIButton>(e, ctx);
    if (!b) return;
    ctx.readField(spec, "interactable", b->interactable);
    ctx.readField(spec, "normalColor", b->normalColor);
    ctx.readField(spec, "pressedColor", b->pressedColor);
    ctx.readField(spec, "disabledColor", b->disabledColor);
    if (!spec.contains("onClick")) return;
    const json& list = spec["onClick"];
    // The field path prefixes the errors below with the binding's index, and has to be put back on
    // every way out of the function.
    const std::string saved = ctx.field;
    ctx.field = saved + ".onClick";
    if (!list.is_array()) {
        ctx.error("\"onClick\" must be a list of {\"target\", \"class\", \"method\", \"arg\"}");
        ctx.field = saved;
        return;
    }
    // Each callback writes to its own index, so bindings keep the order of the file whatever order
    // the paths resolve in. A rejected entry stays empty, and fire() skips it.
    b->onClick.resize(list.size());  // sized first: bindings are filled in once paths resolve
    for (size_t i = 0; i < list.size(); ++i) {
        const json& j = list[i];
        ctx.field = saved + ".onClick[" + std::to_string(i) + "]";
        if (!j.is_object() || !j.contains("target") || !j["target"].is_string() || !j.contains("class") ||
            !j["class"].is_string() || !j.contains("method") || !j["method"].is_string()) {
            ctx.error("a binding is {\"target\": entity path, \"class\": name, \"method\": name, \"arg\": int (optional)}");
            continue;
        }
        for (auto& [key, value] : j.items())
            if (key != "target" && key != "class" && key != "method" && key != "arg" && key != "comment")
                ctx.error("unknown key \"" + key + "\"");
        const std::string cls = j["class"].get<std::string>();
        const std::string method = j["method"].get<std::string>();
        const ClassInfo* ci = Registry::find(cls);
        if (!ci) {
            ctx.error("unknown behaviour class \"" + cls + "\"");
            continue;
        }
        const MethodInfo* m = ci->method(method);
        if (!m) {
            ctx.error("class " + cls + " has no method \"" + method + "\"");
            continue;
        }
        // Stays 0 for a method without an argument. These are the same rules as in UIButton::bind,
        // checked here before the target is known.
        int arg = 0;
        if (j.contains("arg")) {
            if (!m->takesInt) {
                ctx.error(cls + "." + method + " takes no argument: drop \"arg\"");
                continue;
            }
            if (!j["arg"].is_number_integer()) {
                ctx.error("\"arg\" must be an int");
                continue;
            }
            int32_t v = 0;
            if (!jsontext::toInt(j["arg"], v)) {
                ctx.error("\"arg\" is out of the int range");
                continue;
            }
            arg = v;
        } else if (m->takesInt) {
            ctx.error(cls + "." + method + " takes an int: give \"arg\"");
            continue;
        }
        const std::string path = j["target"].get<std::string>();
        // May run after this function has returned, so the strings are captured by value. The
        // button must stay at its address, and its list must not shrink, until then.
        ctx.resolveEntity(path, [b, i, m, arg, cls, path](Entity* target, FieldContext& report) {
            if (!target) return;
            // The class was checked above, but whether this entity carries it can be told only
            // once the path has resolved.
            Behaviour* beh = target->behaviour(cls);
            if (!beh) {
                report.error("entity \"" + path + "\" has no behaviour " + cls);
                return;
            }
            b->onClick[i] = ButtonBinding{Ref<Behaviour>(beh), m, arg};
        });
    }
    ctx.field = saved;
}

}  // namespace

AUTOGUN_COMPONENT_KIND("canvas", loadCanvas);
AUTOGUN_COMPONENT_KIND("ui.rect", loadRect);
AUTOGUN_COMPONENT_KIND("ui.image", loadImage);
AUTOGUN_COMPONENT_KIND("ui.text", loadText);
AUTOGUN_COMPONENT_KIND("ui.button", loadButton);

}  // namespace platform
