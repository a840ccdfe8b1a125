/*
 * Lays out canvas trees into screen rects and turns touches, focus steps and shortcuts into button
 * presses. layout() walks each root canvas and fills one per-engine Layout with draw items and
 * touch rects, both ordered back to front, so hit tests read the touch rects from the end. Those
 * rects hold raw entity pointers and are overwritten by the next layout(), so the code that
 * handles input lays out again before it tests a point. Each frame the button handler deals with
 * focus steps, then shortcuts, then touches, and fires bindings through press() or click(). The
 * same layout feeds a checker that reports misplaced, unreadable or overlapping elements. The
 * loaders at the end build the components from JSON and resolve click bindings to behaviours once
 * their target entities are found.
 */
#include "platform/ui/ui.h"
#include "platform/ui/ui_system.h"
#include "platform/base/json_text.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/content/content.h"
#include "platform/core/current.h"
#include "platform/core/device.h"
#include "platform/core/locals.h"
#include "platform/base/log.h"
#include "platform/core/scene.h"

namespace platform {

// ---------------------------------------------------------------- components

float Canvas::scaleForArea(glm::vec2 safe) const {
    // Each side is floored at one pixel, so an empty area or reference gives neither a division by
    // zero nor the logarithm of zero.
    const float rw = std::max(referenceResolution.x, 1.0f), rh = std::max(referenceResolution.y, 1.0f);
    const float sw = std::max(safe.x, 1.0f), sh = std::max(safe.y, 1.0f);
    // The smaller ratio keeps the whole reference area on the screen. With a 1280 x 720 reference,
    // a 1600 x 720 area gives min(1.25, 1) = 1, and the extra width becomes room at the sides.
    if (expand) return std::min(sw / rw, sh / rh);
    // With match 0.5, a 1280 x 720 reference and a 2560 x 720 area, the logs are 1 and 0, so the
    // scale is 2^0.5, about 1.41.
    const float m = std::clamp(match, 0.0f, 1.0f);
    // Blend in log space, so that a screen twice as wide and half as high keeps scale 1 at 0.5.
    return std::exp2((1.0f - m) * std::log2(sw / rw) + m * std::log2(sh / rh));
}

// Insets are ordered left, top, right, bottom, so x + z is the width lost and y + w the height
// lost. The scale follows the safe area that remains, not the full screen.
float Canvas::scaleFor(glm::ivec2 screen) const {
    const ui::Insets in = ui::safeInsets(screen);
    return scaleForArea(glm::vec2(screen) - glm::vec2(in.x + in.z, in.y + in.w));
}

namespace {
// Atomic, so labels built on different threads still get distinct serials. Counting starts at 1,
// which leaves 0 free to mean no label.
std::atomic<uint64_t> g_textSerial{1};
}

UIText::UIText() : serial_(g_textSerial.fetch_add(1)) {}

// The early return matters to callers that set a label every frame: version_ stays put, so a cache
// keyed by it is not rebuilt.
void UIText::setText(std::string_view t) {
    if (t == text_) return;
    text_.assign(t.data(), t.size());
    ++version_;
}

void UIText::setText(int value) {
    // The longest 32-bit value, -2147483648, takes 11 characters, so the conversion cannot run out
    // of room and its error code is not looked at. to_chars writes no terminator, hence the
    // explicit length below.
    char buf[16];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    setText(std::string_view(buf, size_t(res.ptr - buf)));
}

// Applies the same argument rules as loadBindings does for content. On an error the text is
// returned and onClick is left as it was.
std::string UIButton::bind(Behaviour& target, std::string_view method, std::optional<int> arg) {
    const ClassInfo* ci = target.classInfo();
    if (!ci) return "the target behaviour is not a registered class";
    const MethodInfo* m = ci->method(method);
    if (!m) return "class " + ci->name + " has no method \"" + std::string(method) + "\"";
    if (m->takesInt && !arg) return ci->name + "." + m->name + " takes an int: give \"arg\"";
    if (!m->takesInt && arg) return ci->name + "." + m->name + " takes no argument: drop \"arg\"";
    // A method without an argument stores 0, which goes along with the call in fireAll.
    onClick.push_back(ButtonBinding{Ref<Behaviour>(&target), m, arg.value_or(0)});
    return {};
}

namespace {
// Walks by index and reads the size again each round, because a called method may itself change
// the list. A binding whose target is gone, or that was left empty by a failed load, is skipped
// and the rest still run.
void fireAll(const std::vector<ButtonBinding>& list) {
    for (size_t i = 0; i < list.size(); ++i) {
        const ButtonBinding& b = list[i];
        if (Behaviour* target = b.target.get(); target && b.method) b.method->call(*target, b.arg);
    }
}
}  // namespace

void UIButton::fire() { fireAll(onClick); }
void UIButton::fireLocked() { fireAll(onLockedClick); }

// ---------------------------------------------------------------- layout

namespace {

// Layout space to screen: screen = offset + scale * point, y flipped afterwards.
struct Xf {
    // Maps with y still pointing up; toScreen does the flip. Keeping the flip out of here lets
    // transforms nest by plain scaling and adding.
    glm::vec2 offset{0.0f};
    glm::vec2 scale{1.0f};
    glm::vec2 apply(glm::vec2 p) const { return offset + scale * p; }
};

// min is the bottom left corner. Sizes are in reference pixels before any entity scale, which
// lives in the Xf that goes with the box.
struct Box {
    glm::vec2 min{0.0f};
    glm::vec2 size{0.0f};
};

// The rect is in screen pixels with the origin at the top left. The entity pointer does not keep
// the entity alive, so a hit must not be used after a handler may have destroyed something.
struct Hit {
    Entity* entity;
    glm::vec4 rect;
};

// One instance is kept and cleared for each layout, so its vectors keep their capacity. draws and
// hits are filled in the same walk and share its order, but an element may be in one and not the
// other.
struct Layout {
    std::vector<ui::DrawItem> draws;
    std::vector<Hit> hits;
    std::vector<std::pair<int, Entity*>> canvases;
};

// A canvas's two root boxes in its layout space: the safe area, and the whole screen for
// "fullScreen" rects.
struct Roots {
    Box safe;
    Box screen;
    Xf xf;
    float scale = 1.0f;
};

// Example: a 1600 x 720 screen with 58 px insets left and right, and an expanding 1280 x 720
// reference. The safe area is 1484 x 720, the scale min(1.16, 1) = 1, the safe box starts at (58,
// 0) and the screen box is 1600 x 720 at the origin.
Roots rootsFor(const Canvas& c, glm::ivec2 screen, ui::Insets in) {
    Roots r;
    const glm::vec2 size(screen);
    // Insets larger than the screen leave an empty safe area, never a negative one.
    const glm::vec2 lo{std::clamp(in.x, 0.0f, size.x), std::clamp(in.w, 0.0f, size.y)};
    // lo is the lower bound of the clamp, so hi - lo cannot go below zero. The vertical insets
    // swap places because y points up here: the bottom inset in.w raises lo, the top inset in.y
    // lowers hi.
    const glm::vec2 hi{std::clamp(size.x - in.z, lo.x, size.x), std::clamp(size.y - in.y, lo.y, size.y)};
    r.scale = c.scaleForArea(hi - lo);
    // Dividing by the scale brings screen pixels into layout space. scaleForArea floors its sides
    // at one pixel, so an empty safe area does not make this a division by zero.
    r.safe.min = lo / r.scale;
    r.safe.size = (hi - lo) / r.scale;
    r.screen.size = size / r.scale;
    // The offset stays zero: the inset is already in safe.min. Adding it here as well would shift
    // every element twice.
    r.xf.scale = glm::vec2(r.scale);
    return r;
}

// Each engine's UI: the last layout (what is drawn and what a touch hits), the keyboard and
// game-pad focus, and whether it is shown (a finger or the mouse hides it).
struct UiState {
    // Shared by drawing, hit tests and focus. A call that lays out for another screen replaces it
    // for all of them.
    Layout layout;
    EntityRef focus;
    bool focusShown = false;
    // Where the focus was when it last moved: the centre of its button, and the foremost panel
    // then (so a panel that opens since is told from one that was already there).
    bool focusPlaced = false;
    // In screen pixels, and meaningful while focusPlaced is set. nextFocus measures from it when
    // the focused button can no longer take the focus.
    glm::vec2 focusAt{0.0f};
    EntityRef focusPanel;
};
UiState& uiState() { return engineLocal<UiState>(); }
Layout& layoutState() { return uiState().layout; }

// Starts with the entity itself, so a canvas is its own answer. To ask whether a canvas lies
// inside another one, call this on its parent, as layout() does.
Canvas* canvasOf(const Entity& e, const Entity** canvasEntity = nullptr) {
    for (const Entity* p = &e; p; p = p->parent())
        if (Canvas* c = p->getExact<Canvas>()) {
            if (canvasEntity) *canvasEntity = p;
            return c;
        }
    return nullptr;
}

// The element's own box in its parent's layout space, and the transform its children see.
void placeElement(const Entity& e, const Box& parent, const Xf& parentXf, Box& box, Xf& xf) {
    // Without a UIRect the element spans its parent with no extra size. Example with one: in a
    // 1280 x 720 parent at the origin, both anchors and the pivot at 0.5 and size 200 x 80, the
    // anchors meet at (640, 360), the pivot lands there and the box starts at (540, 320).
    const UIRect* r = e.getExact<UIRect>();
    const glm::vec2 amin = r ? parent.min + r->anchorMin * parent.size : parent.min;
    const glm::vec2 amax = r ? parent.min + r->anchorMax * parent.size : parent.min + parent.size;
    const glm::vec2 pivot = r ? r->pivot : glm::vec2(0.5f);
    box.size = (amax - amin) + (r ? r->size : glm::vec2(0.0f));
    // A negative size is a normal way to inset a stretched element: anchors 0 to 1 with size -40
    // leave 20 free at each side when the pivot is 0.5. One larger than the span ends as an empty
    // box instead of an inverted one.
    box.size = glm::max(box.size, glm::vec2(0.0f));
    const glm::vec3 lp = e.localPosition();
    // The pivot also picks the point between the anchors that the element hangs from: with pivot x
    // 0 its left edge follows the left anchor, with 1 its right edge follows the right one.
    const glm::vec2 pivotPos = amin + (amax - amin) * pivot + (r ? r->anchoredPosition : glm::vec2(0.0f)) +
                               glm::vec2(lp.x, lp.y);
    box.min = pivotPos - box.size * pivot;
    const glm::vec3 ls = e.localScale();
    // The sign is dropped because a mirrored scale would give rects of negative width, which
    // inside() can never match.
    const glm::vec2 k{std::fabs(ls.x), std::fabs(ls.y)};
    // Scales about the pivot: a point p goes to pivotPos + k * (p - pivotPos) and then through the
    // parent's transform. With pivotPos 640, k 2 and an identity parent the offset is -640, so 640
    // stays at 640 and 740 goes to 840. The box itself stays unscaled, so children anchor to the
    // unscaled size and inherit the scale through xf.
    xf.scale = parentXf.scale * k;
    xf.offset = parentXf.offset + parentXf.scale * (pivotPos - k * pivotPos);
}

// The upper edge in y-up space becomes the rect's y. On a 720 px high screen at scale 1, a box
// from (540, 320) to (740, 400) gives y = 720 - 400 = 320.
glm::vec4 toScreen(const Box& b, const Xf& xf, float screenH) {
    const glm::vec2 lo = xf.apply(b.min);
    const glm::vec2 hi = xf.apply(b.min + b.size);
    return {lo.x, screenH - hi.y, hi.x - lo.x, hi.y - lo.y};
}

// A button counts even with no image and even when it is not interactable, so a disabled button
// still shields what lies beneath it. A disabled image or text lets touches through.
bool takesTouches(const Entity& e) {
    if (const UIImage* i = e.getExact<UIImage>(); i && i->enabled && i->raycastTarget) return true;
    if (const UIText* t = e.getExact<UIText>(); t && t->enabled && t->raycastTarget) return true;
    return e.getExact<UIButton>() != nullptr;
}

// Shrinks the rect to the sprite's proportions and centres it. A 200 x 100 sprite in a 100 x 100
// rect gives 100 x 50, moved down by 25. Without a usable sprite or rect the input comes back
// unchanged, which also avoids dividing by zero.
glm::vec4 fitAspect(glm::vec4 rect, const Sprite* s) {
    if (!s || s->sizePixels.x <= 0 || s->sizePixels.y <= 0 || rect.z <= 0 || rect.w <= 0) return rect;
    const float aspect = s->sizePixels.x / s->sizePixels.y;
    float w = rect.z, h = rect.z / aspect;
    // Filling the width made it too tall, so the height decides instead: a 100 x 200 sprite in a
    // 200 x 100 rect first gets height 400, then becomes 50 x 100.
    if (h > rect.w) {
        h = rect.w;
        w = h * aspect;
    }
    return {rect.x + (rect.z - w) * 0.5f, rect.y + (rect.w - h) * 0.5f, w, h};
}

// The box a canvas child is laid out in.
const Box& parentBoxOf(const Entity& child, const Roots& roots) {
    // Asked for direct children of the root canvas. Deeper elements are laid out in their parent's
    // box, so fullScreen has no effect on them.
    const UIRect* r = child.getExact<UIRect>();
    return r && r->fullScreen ? roots.screen : roots.safe;
}

// Visits a parent before its children and siblings in order, so what is pushed later lies on top.
// canvasRoots is set for the root canvas alone; a canvas nested in the tree comes through as a
// plain element and keeps the outer scale.
void walk(Layout& out, Entity& e, const Box& parent, const Xf& parentXf, float scale, float screenH,
          const Roots* canvasRoots) {
    // Returning here drops the whole subtree, so children of an inactive or dying entity are
    // neither drawn nor touchable.
    if (!e.activeSelf() || e.destroying()) return;
    Box box;
    Xf xf;
    if (canvasRoots) {
        // The root canvas takes the safe area as its box; a UIRect, local position or local scale
        // on the canvas entity plays no part.
        box = canvasRoots->safe;
        xf = parentXf;
    } else {
        placeElement(e, parent, parentXf, box, xf);
    }
    const glm::vec4 rect = toScreen(box, xf, screenH);
    {
        // The image goes in before the text, so a label on the same entity is drawn over its own
        // picture.
        if (const UIImage* img = e.getExact<UIImage>(); img && img->enabled) {
            ui::DrawItem d;
            d.entity = &e;
            d.image = img;
            // Only the drawn rect shrinks to the sprite's proportions. The hit below keeps the
            // full rect, so the empty margins still take touches.
            d.rect = img->preserveAspect ? fitAspect(rect, img->sprite.sprite) : rect;
            d.scale = scale;
            d.color = ui::imageColor(e, *img);
            out.draws.push_back(d);
        }
        if (const UIText* txt = e.getExact<UIText>(); txt && txt->enabled) {
            ui::DrawItem d;
            d.entity = &e;
            d.text = txt;
            d.rect = rect;
            d.scale = scale;
            d.color = txt->color;
            // Dims a label on the same entity as a locked button. A label on a child entity keeps
            // its own colour.
            if (const UIButton* b = e.getExact<UIButton>(); b && !b->interactable)
                d.color = Color(d.color.vec() * b->disabledColor.vec());
            out.draws.push_back(d);
        }
        if (takesTouches(e)) out.hits.push_back(Hit{&e, rect});
    }
    // Just the canvas chooses between the safe and the screen box for each child; further down,
    // the parent's box is passed on.
    for (Entity* c : e.children())
        walk(out, *c, canvasRoots ? parentBoxOf(*c, *canvasRoots) : box, xf, scale, screenH, nullptr);
}

// The right and bottom edges are excluded, so a point on the edge shared by two neighbours belongs
// to one of them, and an empty rect contains nothing.
bool inside(glm::vec4 r, glm::vec2 p) { return p.x >= r.x && p.y >= r.y && p.x < r.x + r.z && p.y < r.y + r.w; }

// The topmost element under the point that takes touches hands the touch to its nearest button.
Entity* hitButton(const Layout& l, glm::vec2 p) {
    // The first rect from the end that holds the point decides alone. If no button is found above
    // that element, the answer is null and the search does not go on to what lies beneath, which
    // is how a panel shields the buttons behind it.
    for (size_t i = l.hits.size(); i-- > 0;) {
        if (!inside(l.hits[i].rect, p)) continue;
        // The button test comes before the canvas test, so a button on the canvas entity itself is
        // still found. The climb ends at the nearest canvas.
        for (Entity* q = l.hits[i].entity; q; q = q->parent()) {
            if (q->getExact<UIButton>()) return q;
            if (q->getExact<Canvas>()) break;
        }
        return nullptr;
    }
    return nullptr;
}

// Without a device, the size matches the default reference resolution, so headless calls lay out
// at scale 1.
glm::ivec2 deviceScreen() {
    const Device* d = currentDevice();
    return d ? d->screenSize() : glm::ivec2(1280, 720);
}

// Whether any ancestor below the canvas (or the element itself) is a full-screen rect.
bool underFullScreen(const Entity& e) {
    // The flag counts just on a direct child of the canvas, the same condition under which
    // parentBoxOf hands out the screen box. An element then inherits the answer from that
    // ancestor.
    for (const Entity* p = &e; p && !p->getExact<Canvas>(); p = p->parent())
        if (const UIRect* r = p->getExact<UIRect>(); r && r->fullScreen && p->parent() && p->parent()->getExact<Canvas>())
            return true;
    return false;
}

}  // namespace

namespace ui {

// Insets for screens at least 1.9 times as long as wide, at both ends of the long side. 1600 x 720
// gives round(57.6) = 58 left and right, 720 x 1600 gives 58 at top and bottom, and 1280 x 720
// (ratio 1.78) gives none.
Insets phoneSafeInsets(glm::ivec2 screen) {
    const float longSide = float(std::max(screen.x, screen.y)), shortSide = float(std::min(screen.x, screen.y));
    if (shortSide <= 0.0f || longSide < 1.9f * shortSide) return Insets(0.0f);
    const float cut = std::round(0.08f * shortSide);
    return screen.x >= screen.y ? Insets(cut, 0.0f, cut, 0.0f) : Insets(0.0f, cut, 0.0f, cut);
}

Insets safeInsets(glm::ivec2 screen) {
    const Device* d = currentDevice();
    return d ? Insets(d->safeInsets(screen)) : Insets(0.0f);
}

// All sizes follow the shorter side. For 720 x 1280 the icon is 288 px square at (216, 337.6) and
// ends just above the middle; the lines are 54 and 32 px tall text in 648 px wide rects starting
// at y 676 and 762.4.
TurnScreen turnScreen(glm::ivec2 screen) {
    const float w = float(screen.x), h = float(screen.y);
    const float unit = std::min(w, h);
    TurnScreen t;
    const float icon = unit * 0.4f;
    t.icon = {(w - icon) * 0.5f, h * 0.5f - icon * 1.05f, icon, icon};
    const float big = std::round(unit * 0.075f), small = std::round(unit * 0.045f);
    const float lineW = w * 0.9f;
    t.lines[0] = {"Turn your phone", {(w - lineW) * 0.5f, h * 0.5f + unit * 0.05f, lineW, big * 1.4f}, big};
    t.lines[1] = {"Autogun plays sideways", {(w - lineW) * 0.5f, h * 0.5f + unit * 0.05f + big * 1.6f, lineW, small * 1.4f},
                  small};
    return t;
}

const std::vector<DrawItem>& layout(Scene& scene, glm::ivec2 screen) { return layout(scene, screen, safeInsets(screen)); }

const std::vector<DrawItem>& layout(Scene& scene, glm::ivec2 screen, Insets insets) {
    // Cleared in place, so a list or hit from an earlier call is invalid from here on. buttonAt,
    // the focus steps and the shortcuts all come through this function too.
    Layout& out = layoutState();
    out.draws.clear();
    out.hits.clear();
    out.canvases.clear();
    for (auto& e : scene.entities()) {
        const Canvas* c = e->getExact<Canvas>();
        // walk() checks just the entity it visits and those below it, so an inactive parent above
        // the canvas has to be noticed here.
        if (!c || !e->activeInHierarchy() || e->destroying()) continue;
        // A canvas inside another canvas's tree is laid out as an element of that one.
        if (e->parent() && canvasOf(*e->parent())) continue;
        // Collected in enumeration order. The strict comparison in the sort below does not swap
        // equal orders, so they stay that way.
        out.canvases.emplace_back(c->sortingOrder, e.get());
    }
    // By order, then enumeration order (insertion sort: few canvases, and no scratch buffer).
    for (size_t i = 1; i < out.canvases.size(); ++i)
        for (size_t j = i; j > 0 && out.canvases[j].first < out.canvases[j - 1].first; --j)
            std::swap(out.canvases[j], out.canvases[j - 1]);
    const float screenH = float(screen.y);
    for (auto& [order, ce] : out.canvases) {
        // Reference size and match differ between canvases, so each one gets its own scale and
        // boxes.
        const Roots roots = rootsFor(*ce->getExact<Canvas>(), screen, insets);
        walk(out, *ce, roots.safe, roots.xf, roots.scale, screenH, &roots);
    }
    return out.draws;
}

glm::vec4 screenRect(Entity& e, glm::ivec2 screen) { return screenRect(e, screen, safeInsets(screen)); }

// Computes the rect on its own and leaves the shared layout alone, so a draw list in use stays
// valid. It does not look at activity, so an inactive element has a rect too.
glm::vec4 screenRect(Entity& e, glm::ivec2 screen, Insets insets) {
    const Entity* ce = nullptr;
    const Canvas* c = canvasOf(e, &ce);
    if (!c) return glm::vec4(0.0f);
    // Chain from the canvas down to the element.
    const Entity* chain[64];
    int n = 0;
    // Filled from the element upwards, so the last entry is the canvas's child; the loop below
    // runs backwards to place parents first.
    for (const Entity* p = &e; p != ce && n < 64; p = p->parent()) chain[n++] = p;
    const Roots roots = rootsFor(*c, screen, insets);
    // The canvas's child decides between the safe and the screen box, as in walk(). With an empty
    // chain the entity is the canvas itself and gets the safe area.
    Box box = n > 0 ? parentBoxOf(*chain[n - 1], roots) : roots.safe;
    Xf xf = roots.xf;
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

// Says nothing about being covered, off the screen or having its image disabled; reachedAtCentre
// tests the first two.
bool visible(const Entity& e) { return e.activeInHierarchy() && !e.destroying() && canvasOf(e) != nullptr; }

// Fires onClick alone. A locked button answers false here even if it has locked bindings; press()
// is the one that runs those.
bool click(Entity& buttonEntity) {
    UIButton* b = buttonEntity.getExact<UIButton>();
    if (!b || !b->interactable || !visible(buttonEntity)) return false;
    b->fire();
    return true;
}

// What a touch or Enter does: onClick when interactable, else onLockedClick if there is any. True
// means that bindings ran, so a caller must treat its layout as out of date.
bool press(Entity& buttonEntity) {
    UIButton* b = buttonEntity.getExact<UIButton>();
    if (!b || !visible(buttonEntity)) return false;
    if (b->interactable) b->fire();
    else if (!b->onLockedClick.empty()) b->fireLocked();
    else return false;
    return true;
}

// Lays out first, because the stored hits may come from another screen size or from entities that
// have since moved or gone. This replaces the draw list handed out earlier.
Entity* buttonAt(Scene& scene, glm::vec2 p, glm::ivec2 screen) {
    layout(scene, screen);
    return hitButton(layoutState(), p);
}

Entity* buttonAt(glm::vec2 p) {
    Scene* const scene = currentScene();
    return scene ? buttonAt(*scene, p, deviceScreen()) : nullptr;
}

// Reads the hits of the last layout without making a new one, so the draw list a backend is using
// is not disturbed.
Entity* focused() {
    Entity* e = uiState().focusShown ? uiState().focus.get() : nullptr;
    if (!e || !visible(*e)) return nullptr;
    // A panel drawn over the button since hides the frame too: Enter could not press it there.
    const Layout& l = layoutState();
    // Hit tests the centre of the button's rect, the same point reachedAtCentre uses when it picks
    // focus candidates.
    for (const Hit& h : l.hits)
        if (h.entity == e) return hitButton(l, {h.rect.x + h.rect.z * 0.5f, h.rect.y + h.rect.w * 0.5f}) == e ? e : nullptr;
    // A visible button that has no rect in the last layout, for instance because it appeared
    // since, keeps its focus.
    return e;
}

// The tint multiplies each channel, so a white image shows exactly the tint and a black one stays
// black. The locked tint wins over the pressed one. Only a button on the same entity counts, not
// one on a parent.
Color imageColor(const Entity& e, const UIImage& image) {
    const UIButton* b = e.getExact<UIButton>();
    if (!b) return image.color;
    const Color& tint = !b->interactable ? b->disabledColor : b->pressed() ? b->pressedColor : b->normalColor;
    return Color(image.color.vec() * tint.vec());
}

namespace {
// Takes a text, a pixel size and a wrap width and gives the wrapped size in pixels. It is one
// pointer for the whole process; while it is null, the checks that need real text sizes are
// skipped.
TextMeasure g_measure = nullptr;

std::string pathOf(const Entity& e) {
    std::string p = e.name();
    for (const Entity* q = e.parent(); q; q = q->parent()) p = q->name() + "/" + p;
    return p;
}

std::string rectText(glm::vec4 r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "[%.0f, %.0f, %.0f x %.0f]", r.x, r.y, r.z, r.w);
    return buf;
}

bool overlaps(glm::vec4 a, glm::vec4 b) {
    // Touching edges do not overlap; half a pixel absorbs rounding.
    const float w = std::min(a.x + a.z, b.x + b.z) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.w, b.y + b.w) - std::max(a.y, b.y);
    return w > 0.5f && h > 0.5f;
}

// Half a pixel of slack on each side keeps rounding in the layout from being reported as an
// element that sticks out.
bool within(glm::vec4 r, glm::vec4 area) {
    constexpr float slack = 0.5f;
    return r.x >= area.x - slack && r.y >= area.y - slack && r.x + r.z <= area.x + area.z + slack &&
           r.y + r.w <= area.y + area.w + slack;
}
// Where a label's letters are: its wrapped text placed in its rect by its alignment, less the
// blank the font's line height leaves around the glyphs.
glm::vec4 inkRect(const LayoutElement& l) {
    const UIText* t = l.entity->getExact<UIText>();
    if (!t || !g_measure) return glm::vec4(0.0f);
    const int px = std::max(1, int(std::lround(l.pixelSize)));
    const glm::vec2 size = g_measure(t->text(), px, std::max(1, int(std::lround(l.rect.z))));
    // Depends on the declaration order of TextAlign. BottomRight is 8: 8 % 3 = 2 and 8 / 3 = 2
    // give the factors (1, 1), which push the text to the far edges; Center is 4 and gives (0.5,
    // 0.5).
    const int a = int(t->align);  // TopLeft, Top, TopRight, Left, Center, ... in rows of three
    const float fx = float(a % 3) * 0.5f, fy = float(a / 3) * 0.5f;
    glm::vec4 r{l.rect.x + (l.rect.z - size.x) * fx, l.rect.y + (l.rect.w - size.y) * fy, size.x, size.y};
    // Trims 15% of the font size on each side, 4.8 px for 32 px text. Very small or empty text may
    // end with a negative size, which the caller skips.
    const float blank = 0.15f * l.pixelSize;
    r += glm::vec4(blank, blank, -2.0f * blank, -2.0f * blank);
    return r;
}
}  // namespace

void setTextMeasure(TextMeasure m) { g_measure = m; }

// Lists the buttons first, then labels and images in drawing order. layoutProblems relies on that
// order to tell what lies above a label.
std::vector<LayoutElement> layoutElements(Scene& scene, glm::ivec2 screen, Insets insets) {
    std::vector<LayoutElement> out;
    // In portrait the turn screen stands in for the scene's UI, so nothing is laid out and the
    // elements have no entity. Code that reads the result has to check for that.
    if (portrait(screen)) {
        const TurnScreen t = turnScreen(screen);
        LayoutElement icon;
        icon.path = "(turn your phone)/icon";
        icon.rect = t.icon;
        out.push_back(icon);
        for (const auto& line : t.lines) {
            LayoutElement l;
            l.path = std::string("(turn your phone)/") + line.text;
            l.kind = LayoutElement::Kind::Label;
            l.rect = line.rect;
            l.pixelSize = line.pixelSize;
            out.push_back(l);
        }
        return out;
    }
    const std::vector<DrawItem>& draws = layout(scene, screen, insets);
    // Copied: hit tests below reuse the layout state.
    const std::vector<DrawItem> items(draws.begin(), draws.end());
    const Layout& l = layoutState();
    std::vector<Hit> hits(l.hits.begin(), l.hits.end());
    // hitButton reads nothing but the hits, so the other lists stay empty.
    Layout probe;
    probe.hits = hits;
    auto add = [&](Entity& e, LayoutElement::Kind kind, glm::vec4 rect, float px) {
        LayoutElement el;
        el.entity = &e;
        el.path = pathOf(e);
        el.kind = kind;
        el.rect = rect;
        el.pixelSize = px;
        el.fullScreen = underFullScreen(e);
        if (const UIButton* b = e.getExact<UIButton>(); b && kind == LayoutElement::Kind::Button) {
            el.interactable = b->interactable;
            // Reachable when a finger can press it somewhere: anything on top may cover part of it.
            for (int i = 0; i < 9 && !el.reachable; ++i) {
                // Samples the centres of a 3 x 3 grid, at 1/6, 1/2 and 5/6 of each side. For i = 5
                // the factors are 5/6 across and 1/2 down.
                const glm::vec2 f{(1.0f + 2.0f * float(i % 3)) / 6.0f, (1.0f + 2.0f * float(i / 3)) / 6.0f};
                // A child label or badge under the point still counts as the button, since
                // hitButton climbs from it to its parent.
                el.reachable = hitButton(probe, {rect.x + rect.z * f.x, rect.y + rect.w * f.y}) == &e;
            }
        }
        out.push_back(std::move(el));
    };
    // Buttons come from the hits, not the draw items, because one without an image or text is
    // never drawn but can be pressed.
    for (const Hit& h : hits)
        if (h.entity->getExact<UIButton>()) add(*h.entity, LayoutElement::Kind::Button, h.rect, 0.0f);
    for (const DrawItem& d : items) {
        if (d.text) {
            if (d.text->text().empty()) continue;
            // The pixel size includes the canvas scale but not the entity's own local scale, as in
            // the draw item.
            add(*d.entity, LayoutElement::Kind::Label, d.rect, d.text->fontSize * d.scale);
        } else if (d.image && !d.entity->getExact<UIButton>()) {
            add(*d.entity, LayoutElement::Kind::Image, d.rect, 0.0f);
        }
    }
    return out;
}

// Gives one readable message for each problem found, and an empty list when the checks find none.
// It goes through layoutElements and so replaces the current layout.
std::vector<std::string> layoutProblems(Scene& scene, glm::ivec2 screen, Insets insets) {
    std::vector<std::string> problems;
    const std::vector<LayoutElement> els = layoutElements(scene, screen, insets);
    const glm::vec4 whole{0.0f, 0.0f, float(screen.x), float(screen.y)};
    // Here the origin is at the top left, so the top inset is used directly as y.
    const glm::vec4 safe{insets.x, insets.y, float(screen.x) - insets.x - insets.z, float(screen.y) - insets.y - insets.w};
    const float shortSide = float(std::min(screen.x, screen.y));
    // Readable on a phone held at arm's length: at least 1/50 of the short side (14 px at 720).
    const float minPixels = std::max(12.0f, shortSide / 50.0f);
    for (const LayoutElement& e : els) {
        const bool control = e.kind != LayoutElement::Kind::Image;
        // An element without area shows nothing and cannot be pressed, so its place does not
        // matter.
        if (e.rect.z <= 0.0f || e.rect.w <= 0.0f) continue;
        // Buttons and labels must stay inside the safe area unless they are under a full-screen
        // rect, in which case the whole screen is their limit. Images may reach into the insets,
        // and a full-screen image may even overhang the screen. An element gets at most one of the
        // two messages.
        if (control && !e.fullScreen && !within(e.rect, safe))
            problems.push_back(e.path + ": " + (e.kind == LayoutElement::Kind::Button ? "button" : "label") + " at " +
                               rectText(e.rect) + " leaves the safe area " + rectText(safe));
        else if (!within(e.rect, whole) && !(e.fullScreen && e.kind == LayoutElement::Kind::Image))
            problems.push_back(e.path + ": at " + rectText(e.rect) + " leaves the screen");
        if (e.kind != LayoutElement::Kind::Label) continue;
        // The small tolerance keeps a size that equals the minimum from failing through float
        // rounding.
        if (e.pixelSize + 0.01f < minPixels) {
            char buf[96];
            std::snprintf(buf, sizeof buf, ": text of %.1f px is too small to read (at least %.1f)", e.pixelSize, minPixels);
            problems.push_back(e.path + buf);
        }
        if (g_measure && e.entity) {
            const UIText* t = e.entity->getExact<UIText>();
            const int px = std::max(1, int(std::lround(e.pixelSize)));
            // Measured with the label's own wrap width. One pixel of extra width and 15% plus one
            // pixel of height are tolerated: a 40 px high rect accepts up to 47.
            const glm::vec2 wrapped = g_measure(t->text(), px, std::max(1, int(std::lround(e.rect.z))));
            // A word longer than the rect is not broken: the widest line may overhang.
            if (wrapped.x > e.rect.z + 1.0f || wrapped.y > e.rect.w * 1.15f + 1.0f) {
                char buf[128];
                // Long texts are cut to 40 bytes so that the sizes after them still fit into the
                // buffer.
                std::snprintf(buf, sizeof buf, ": text \"%.40s\" needs %.0f x %.0f px, its rect has %.0f x %.0f",
                              t->text().c_str(), wrapped.x, wrapped.y, e.rect.z, e.rect.w);
                problems.push_back(e.path + buf);
            }
        }
    }
    // An image drawn over part of a label's text (a lock badge over a digit) hides letters; one
    // over all of it (a panel's backdrop) hides the label as a whole, which is no fault.
    if (g_measure)
        for (size_t i = 0; i < els.size(); ++i) {
            const LayoutElement& l = els[i];
            if (l.kind != LayoutElement::Kind::Label || !l.entity || l.rect.z <= 0.0f || l.rect.w <= 0.0f) continue;
            const glm::vec4 ink = inkRect(l);
            if (ink.z <= 0.0f || ink.w <= 0.0f) continue;
            const LayoutElement* partly = nullptr;
            bool hidden = false;
            // Starts after the label because later entries are drawn above it; images beneath the
            // text cannot hide it.
            for (size_t j = i + 1; j < els.size() && !hidden; ++j) {
                const LayoutElement& im = els[j];
                if (im.kind != LayoutElement::Kind::Image || !im.entity || im.entity == l.entity) continue;
                const UIImage* image = im.entity->getExact<UIImage>();
                // An image with an alpha below 0.05 hides nothing the eye would notice.
                if (!image || image->color.a < 0.05f || !overlaps(im.rect, ink)) continue;
                // Full cover by any later image ends the search and cancels a partial cover seen
                // before it. Otherwise the first partial cover is the one reported.
                if (within(ink, im.rect)) hidden = true;
                else if (!partly) partly = &im;
            }
            if (partly && !hidden)
                problems.push_back(l.path + ": its text " + rectText(ink) + " is partly covered by " + partly->path + " " +
                                   rectText(partly->rect));
        }
    for (size_t i = 0; i < els.size(); ++i) {
        const LayoutElement& a = els[i];
        // Buttons that cannot be reached, such as those behind an open panel, are left out, since
        // no finger can confuse them with the ones in front. Starting j after i reports each pair
        // once.
        if (a.kind != LayoutElement::Kind::Button || !a.reachable) continue;
        for (size_t j = i + 1; j < els.size(); ++j) {
            const LayoutElement& b = els[j];
            if (b.kind != LayoutElement::Kind::Button || !b.reachable || !overlaps(a.rect, b.rect)) continue;
            problems.push_back(a.path + " " + rectText(a.rect) + " and " + b.path + " " + rectText(b.rect) +
                               ": two buttons overlap");
        }
    }
    return problems;
}

namespace {
// Read in both directions, by content name and by value. A new TextAlign value needs a row here,
// or alignName answers "center" for it.
constexpr std::pair<const char*, TextAlign> kAligns[] = {
    {"topLeft", TextAlign::TopLeft},       {"top", TextAlign::Top},       {"topRight", TextAlign::TopRight},
    {"left", TextAlign::Left},             {"center", TextAlign::Center}, {"right", TextAlign::Right},
    {"bottomLeft", TextAlign::BottomLeft}, {"bottom", TextAlign::Bottom}, {"bottomRight", TextAlign::BottomRight},
};
}  // namespace

// The match is exact and case sensitive: "topleft" is not found.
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

glm::vec2 centreOf(const glm::vec4& r) { return {r.x + r.z * 0.5f, r.y + r.w * 0.5f}; }

// Buttons the focus may rest on: visible, focusable, pressable, and pressed by a click at their
// centre (on the screen and not under a panel or backdrop drawn above), so Enter does what a
// click there would. Each comes with the panel it sits on.
struct FocusCandidate {
    // A copy of the hit, so the candidate's rect outlasts the next layout; the entity pointers in
    // it are still raw.
    Hit hit;
    size_t order = 0;        // its place among the layout's hits: later is drawn above
    Entity* panel = nullptr; // the topmost touch-shielding image under its centre, or null
    size_t panelOrder = 0;
};

// Whether the element is a panel's window or backdrop: an image that takes touches, not part
// of a button (a button's own picture and badges move with it).
bool shieldingImage(const Entity& e) {
    const UIImage* i = e.getExact<UIImage>();
    if (!i || !i->enabled || !i->raycastTarget) return false;
    // Looks at the element and its ancestors below the canvas. One button on the way up makes the
    // image part of that button.
    for (const Entity* p = &e; p && !p->getExact<Canvas>(); p = p->parent())
        if (p->getExact<UIButton>()) return false;
    return true;
}

// Whether a click at the centre of the button's hit reaches it: visible, laid out with a size,
// its centre on the screen and not under anything drawn above that takes touches.
bool reachedAtCentre(const Layout& l, const Hit& h, glm::ivec2 screen) {
    if (!ui::visible(*h.entity) || h.rect.z <= 0.0f || h.rect.w <= 0.0f) return false;
    const glm::vec2 c = centreOf(h.rect);
    if (c.x < 0.0f || c.y < 0.0f || c.x >= float(screen.x) || c.y >= float(screen.y)) return false;
    // Comparing the button, not the hit element, lets a click on the button's own label or icon
    // count as reaching it.
    return hitButton(l, c) == h.entity;
}

void focusCandidates(const Layout& l, glm::ivec2 screen, std::vector<FocusCandidate>& out) {
    out.clear();
    for (size_t i = 0; i < l.hits.size(); ++i) {
        const Hit& h = l.hits[i];
        const UIButton* b = h.entity->getExact<UIButton>();
        if (!b || !b->focusable) continue;
        // The same rule a beginning touch follows: a locked button is worth focusing if it has
        // bindings for being locked.
        if (!b->interactable && b->onLockedClick.empty()) continue;
        if (!reachedAtCentre(l, h, screen)) continue;
        const glm::vec2 c = centreOf(h.rect);
        FocusCandidate fc{h, i};
        // Walks down from just beneath the button, so the first shielding image that holds the
        // centre is the topmost one behind it: the panel it sits on.
        for (size_t j = i; j-- > 0;)
            if (inside(l.hits[j].rect, c) && shieldingImage(*l.hits[j].entity)) {
                fc.panel = l.hits[j].entity;
                fc.panelOrder = j;
                break;
            }
        out.push_back(fc);
    }
}

// Reading order's first: the top-left-most button.
const FocusCandidate* firstOf(const std::vector<FocusCandidate>& cands, const Entity* panel, bool anyPanel) {
    const FocusCandidate* best = nullptr;
    for (const FocusCandidate& c : cands) {
        if (!anyPanel && c.panel != panel) continue;
        // Weighs x a quarter as much as y. A button at (400, 100) scores 200 and one at (0, 180)
        // scores 180, so the second comes first although it sits lower. Equal scores keep the one
        // drawn earlier.
        if (!best || c.hit.rect.y + c.hit.rect.x * 0.25f < best->hit.rect.y + best->hit.rect.x * 0.25f) best = &c;
    }
    return best;
}

// The next button from `from` in that direction: the nearest one ahead, sideways distance
// weighing double, so a step goes along a row or column before it jumps across.
const FocusCandidate* stepFocus(const std::vector<FocusCandidate>& cands, const FocusCandidate& from, NavStep step) {
    // Rects are in screen pixels with y pointing down, so Up is negative.
    const glm::vec2 dir = step == NavStep::Up     ? glm::vec2(0, -1)
                          : step == NavStep::Down ? glm::vec2(0, 1)
                          : step == NavStep::Left ? glm::vec2(-1, 0) : glm::vec2(1, 0);
    const glm::vec2 c0 = centreOf(from.hit.rect);
    const FocusCandidate* best = nullptr;
    float bestScore = 0.0f;
    for (const FocusCandidate& c : cands) {
        if (c.hit.entity == from.hit.entity) continue;
        const glm::vec2 d = centreOf(c.hit.rect) - c0;
        const float ahead = glm::dot(d, dir);
        // Buttons level with the current one or behind it are out. The one-pixel margin keeps
        // rounding within a row from counting as a step up or down.
        if (ahead <= 1.0f) continue;
        const float side = std::fabs(dir.x != 0.0f ? d.y : d.x);
        // For a step to the right, a button 300 px ahead in the same row scores 300, while one 200
        // px ahead and 100 px off the row scores 400, so the step stays in the row.
        const float score = ahead + 2.0f * side;
        if (!best || score < bestScore) {
            best = &c;
            bestScore = score;
        }
    }
    // With nothing ahead the focus stays where it is; it does not wrap round to the other side.
    return best ? best : &from;
}

// The foremost panel that holds a candidate (drawn last), or null.
Entity* frontPanel(const std::vector<FocusCandidate>& cands) {
    // Sees panels through their candidates, so one without a focusable, reachable button is not
    // found.
    const FocusCandidate* front = nullptr;
    for (const FocusCandidate& c : cands)
        if (c.panel && (!front || c.panelOrder > front->panelOrder)) front = &c;
    return front ? front->panel : nullptr;
}

// Where a step lands. A panel that opened since the focus last moved takes it (its first
// button), unless the focus already rests in it; a focus that was hidden comes back where it
// was; one whose button went or was covered moves to the button nearest to where it was.
const FocusCandidate* nextFocus(const std::vector<FocusCandidate>& cands, const FocusCandidate* current, bool shown,
                                NavStep step) {
    // Null tells focusStep that there is nowhere to go, and it hides the focus.
    if (cands.empty()) return nullptr;
    const UiState& st = uiState();
    Entity* panel = frontPanel(cands);
    // Compares with the panel recorded at the last move, so this is also true when the front panel
    // closed and uncovered another. focusStep makes the same test, and the two must agree.
    const bool opened = panel && (!st.focusPlaced || st.focusPanel.get() != panel);
    if (opened && (!current || current->panel != panel)) return firstOf(cands, panel, false);
    // While the focus is hidden, the step brings it back on the same button and does not move it.
    if (current) return shown ? stepFocus(cands, *current, step) : current;
    if (!st.focusPlaced) return firstOf(cands, nullptr, true);
    const FocusCandidate* best = nullptr;
    float bestDist = 0.0f;
    for (const FocusCandidate& c : cands) {
        const glm::vec2 d = centreOf(c.hit.rect) - st.focusAt;
        // Squared distances order the buttons the same way as real ones, so no root is needed.
        if (!best || glm::dot(d, d) < bestDist) {
            best = &c;
            bestDist = glm::dot(d, d);
        }
    }
    return best;
}

}  // namespace

class ui::Ui::Buttons {
public:
    // The order counts: focus steps and shortcuts may fire bindings that change the scene, so they
    // run before the touches are laid out and tested.
    void beginFrame(Scene& sc, const InputState& in, glm::ivec2 screen) {
        Scene* const scene = &sc;
        // Only the frame is hidden; the focused entity is kept, so the next step can come back to
        // it. A step in this same frame shows it again.
        if (in.pointer) uiState().focusShown = false;
        // Keys or a stick held from before a panel opened (the player walking into a gun-part
        // box) must not walk its focus: their steps count again once the direction is let go.
        bool steering = false, heldFromBefore = false;
        for (int i = 0; i < in.touchCount; ++i) {
            const Touch& t = in.touches[i];
            if (!t.steering || t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled) continue;
            steering = true;
            heldFromBefore = heldFromBefore || t.phase != TouchPhase::Began;
        }
        // With no steering touch left the direction has been let go, which ends the block that
        // focusStep sets.
        if (!steering) heldIntoPanel_ = false;
        if (in.nav != NavStep::None || in.submit) focusStep(*scene, in, screen, heldFromBefore);
        for (int k = 0; k < int(Shortcut::Count); ++k)
            if (in.shortcut[k]) shortcutPress(*scene, Shortcut(k), screen);
        // Forget presses whose touch has gone without an end (device reset, focus change).
        for (Press& p : presses_) {
            if (!p.live) continue;
            bool present = false;
            // A live press whose id is absent from this frame's touches is released without
            // firing.
            for (int i = 0; i < in.touchCount; ++i) present = present || in.touches[i].id == p.touchId;
            if (!present) release(p);
        }
        // Must come after the loop above: a press whose touch vanished is often found in a frame
        // with no touches, and leaving earlier would keep its button looking pressed.
        if (in.touchCount == 0) return;
        bool laidOut = false;
        auto at = [&](glm::vec2 pos) {
            // One layout serves every touch of the frame unless a click changed the UI.
            if (!laidOut) {
                // Made when the first touch needs it. After a press has run bindings laidOut is
                // reset, because the stored hits may then point at entities that moved or are
                // gone.
                ui::layout(*scene, screen);
                laidOut = true;
            }
            return hitButton(layoutState(), pos);
        };
        for (int i = 0; i < in.touchCount; ++i) {
            const Touch& t = in.touches[i];
            if (t.steering) continue;  // the keys' joystick never presses a button
            Press* p = find(t.id);
            switch (t.phase) {
                case TouchPhase::Began: {
                    // The id began again while its old press was still live, so the old one is
                    // dropped without a click.
                    if (p) release(*p);
                    Entity* b = at(t.position);
                    if (!b || !ui::visible(*b)) break;
                    UIButton* button = b->getExact<UIButton>();
                    // A locked button still takes the press when it can tell what opens it.
                    if (!button->interactable && button->onLockedClick.empty()) break;
                    Press* slot = freeSlot();
                    // When every slot is taken the touch is ignored, and its end will find no
                    // press to fire.
                    if (!slot) break;
                    *slot = Press{true, t.id, EntityRef(b)};
                    // A locked button holds the press but does not get the pressed look.
                    if (button->interactable) button->setPressed(true);
                    break;
                }
                case TouchPhase::Moved:
                case TouchPhase::Stationary:
                    // The press survives sliding off the button: the tint goes out and returns
                    // when the finger comes back. It is compared with the button it began on, so
                    // sliding onto another one presses nothing.
                    if (p)
                        if (Entity* b = p->button.get(); b && b->getExact<UIButton>()->interactable)
                            b->getExact<UIButton>()->setPressed(at(t.position) == b);
                    break;
                case TouchPhase::Ended:
                    if (p) {
                        // The button and the hit test are read before release(), which empties the
                        // press record.
                        Entity* b = p->button.get();
                        const bool over = b && at(t.position) == b;
                        // Released before the bindings run, so they see the button up and the slot
                        // free. press() then checks visibility and interactable again, as both may
                        // have changed since the touch began.
                        release(*p);
                        if (over && ui::press(*b)) laidOut = false;
                    }
                    break;
                case TouchPhase::Cancelled:
                    if (p) release(*p);
                    break;
            }
        }
    }

    // Drops the presses without firing them and forgets the focus, so the first step in the next
    // scene starts at a first button instead of near an old position.
    void sceneUnloading() {
        for (Press& p : presses_) release(p);
        UiState& st = uiState();
        st.focus = st.focusPanel = EntityRef();
        st.focusShown = st.focusPlaced = false;
    }

private:
    void focusStep(Scene& scene, const InputState& in, glm::ivec2 screen, bool heldFromBefore) {
        // The candidates are built from the stored hits, so these have to be current.
        ui::layout(scene, screen);
        focusCandidates(layoutState(), screen, candidates_);
        UiState& st = uiState();
        // Stays null when the focused button is gone, covered or no longer pressable; nextFocus
        // then looks for a replacement.
        const FocusCandidate* current = nullptr;
        for (const FocusCandidate& c : candidates_)
            if (c.hit.entity == st.focus.get()) current = &c;
        Entity* const front = frontPanel(candidates_);
        const bool opened = front && (!st.focusPlaced || st.focusPanel.get() != front);
        // The direction has been held since a panel took the focus, so its repeated steps are
        // dropped. A further panel that opens meanwhile still gets the focus.
        if (in.nav != NavStep::None && heldIntoPanel_ && !opened) return;
        // A frame with both a step and a submit only steps: this branch returns before the submit
        // is looked at.
        if (in.nav != NavStep::None) {
            // A step held into a panel that just opened only puts the focus on its first button.
            if (opened && heldFromBefore) heldIntoPanel_ = true;
            // The first step only shows where the focus is.
            const FocusCandidate* next = nextFocus(candidates_, current, st.focusShown, in.nav);
            if (!next) {
                st.focusShown = false;
                return;
            }
            st.focus = EntityRef(next->hit.entity);
            st.focusShown = true;
            st.focusPlaced = true;
            st.focusAt = centreOf(next->hit.rect);
            // Records the foremost panel even if the focus is not in it, so that the next step
            // does not take it for one that has just opened.
            st.focusPanel = EntityRef(frontPanel(candidates_));
            return;
        }
        // Enter works while the focus is shown and its button is still a candidate. press() is
        // used so that a locked button can run its own bindings.
        if (in.submit && current && st.focusShown) ui::press(*current->hit.entity);
    }
    // Kept between steps to reuse its memory. The entries are raw pointers and are rebuilt at the
    // start of each focusStep.
    std::vector<FocusCandidate> candidates_;
    bool heldIntoPanel_ = false;  // the direction held when the front panel took the focus is still held

    // The topmost button naming the shortcut that a click could reach is clicked.
    void shortcutPress(Scene& scene, Shortcut which, glm::ivec2 screen) {
        // Laid out anew for each shortcut, since one handled just before may have changed the UI.
        ui::layout(scene, screen);
        const Layout& l = layoutState();
        for (size_t i = l.hits.size(); i-- > 0;) {
            const UIButton* b = l.hits[i].entity->getExact<UIButton>();
            // Locked, covered and off-screen buttons are passed over, so one further down with the
            // same shortcut can still answer. At most one button fires per shortcut.
            if (!b || b->shortcut != which || !b->interactable || !reachedAtCentre(l, l.hits[i], screen)) continue;
            ui::click(*l.hits[i].entity);
            return;
        }
    }

    // One touch that began on a button, held until the touch ends, is cancelled or disappears. The
    // other fields mean something while live is true.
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
        // The entity may have been destroyed during the press, so both lookups are tested. The
        // slot is emptied either way.
        if (Entity* b = p.button.get())
            if (UIButton* btn = b->getExact<UIButton>()) btn->setPressed(false);
        p = Press{};
    }

    // One slot for each touch an input frame can carry.
    Press presses_[InputState::kMaxTouches];
};

ui::Ui::Ui() : buttons_(std::make_unique<Buttons>()) {}
// Defined here, where Buttons is complete, because unique_ptr needs the full type to delete it.
ui::Ui::~Ui() = default;
void ui::Ui::beginFrame(Scene& scene, const InputState& input, glm::ivec2 screen) { buttons_->beginFrame(scene, input, screen); }
void ui::Ui::sceneUnloading() { buttons_->sceneUnloading(); }

namespace {

// ---------------------------------------------------------------- component kinds

template <class T>
T* addOnce(Entity& e, BuildContext& ctx) {
    // A second component of the same kind is an error and yields null; the loader then stops and
    // the first one keeps its values.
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
    // Written as a negated test so that a NaN fails as well. After the error the default size goes
    // in, so layout has something usable.
    if (!(c->referenceResolution.x > 0 && c->referenceResolution.y > 0)) {
        ctx.error("\"reference\" must be a positive [width, height]");
        c->referenceResolution = {1280, 720};
    }
    if (spec.contains("match")) {
        const json& m = spec["match"];
        // Any valid value other than "expand" selects the blend by width and height. Without the
        // key the component's own default stays.
        c->expand = false;
        if (m == "expand") c->expand = true;
        else if (m == "width") c->match = 0.0f;
        else if (m == "height") c->match = 1.0f;
        else if (m.is_number() && m.get<float>() >= 0.0f && m.get<float>() <= 1.0f) c->match = m.get<float>();
        else {
            c->expand = true;
            ctx.error("\"match\" is \"expand\", a number in 0..1 (0 width, 1 height), \"width\" or \"height\"");
        }
    }
    ctx.readField(spec, "order", c->sortingOrder);
}

void loadRect(Entity& e, const json& spec, BuildContext& ctx) {
    ctx.checkKeys(spec, {"anchor", "anchorMin", "anchorMax", "pivot", "position", "size", "fullScreen"});
    UIRect* r = addOnce<UIRect>(e, ctx);
    if (!r) return;
    // Read before the two specific keys so that they can override one side: "anchor" [0, 0.5] with
    // "anchorMax" [1, 0.5] stretches along the parent's width.
    if (spec.contains("anchor")) {
        ctx.readField(spec, "anchor", r->anchorMin);
        r->anchorMax = r->anchorMin;
    }
    ctx.readField(spec, "anchorMin", r->anchorMin);
    ctx.readField(spec, "anchorMax", r->anchorMax);
    ctx.readField(spec, "pivot", r->pivot);
    ctx.readField(spec, "position", r->anchoredPosition);
    ctx.readField(spec, "size", r->size);
    ctx.readField(spec, "fullScreen", r->fullScreen);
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
        // An integer that fits 32 bits is accepted too and shown as digits, so 12 becomes "12".
        // Fractions and larger integers are reported as not being a string.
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
        // A value that is not a string and an unknown name both end as nullopt: the error is
        // reported and the component's alignment stays.
        auto v = a.is_string() ? ui::alignFromName(a.get<std::string>()) : std::nullopt;
        if (v) t->align = *v;
        else
            ctx.error("\"align\" is one of topLeft, top, topRight, left, center, right, bottomLeft, bottom, bottomRight");
    }
    ctx.readField(spec, "enabled", t->enabled);
    ctx.readField(spec, "raycast", t->raycastTarget);
}

// Reads a list of click bindings into `out` (filled in once the target paths resolve).
void loadBindings(std::vector<ButtonBinding>& out, const json& list, const char* key, BuildContext& ctx) {
    // The field name is narrowed while the entries are read, so an error names its place, such as
    // onClick[2]. It has to be put back on each way out, or later errors of this component would
    // carry the wrong place.
    const std::string saved = ctx.field;
    ctx.field = saved + "." + key;
    if (!list.is_array()) {
        ctx.error(std::string("\"") + key + "\" must be a list of {\"target\", \"class\", \"method\", \"arg\"}");
        ctx.field = saved;
        return;
    }
    // An entry that fails below keeps its place as an empty binding, which fireAll skips, so the
    // others still work and stay in order.
    out.resize(list.size());  // sized first: bindings are filled in once paths resolve
    for (size_t i = 0; i < list.size(); ++i) {
        const json& j = list[i];
        ctx.field = saved + "." + key + "[" + std::to_string(i) + "]";
        if (!j.is_object() || !j.contains("target") || !j["target"].is_string() || !j.contains("class") ||
            !j["class"].is_string() || !j.contains("method") || !j["method"].is_string()) {
            ctx.error("a binding is {\"target\": entity path, \"class\": name, \"method\": name, \"arg\": int (optional)}");
            continue;
        }
        // An unknown key is reported, but the binding is still loaded. "comment" is allowed as a
        // note in content.
        for (auto& [k, value] : j.items())
            if (k != "target" && k != "class" && k != "method" && k != "arg" && k != "comment")
                ctx.error("unknown key \"" + k + "\"");
        const std::string cls = j["class"].get<std::string>();
        const std::string method = j["method"].get<std::string>();
        // Class, method and argument are checked now; whether the target entity has the behaviour
        // is known once its path resolves.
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
            // A value such as 3000000000 does not fit 32 bits and is reported instead of wrapping
            // round.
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
        // Points into the vector, so the list must not be resized or moved until the path has
        // resolved.
        ButtonBinding* slot = &out[i];
        // Names and method are captured by value because they are locals of this loop and the
        // callback may run after it. Until then the slot is an empty binding.
        ctx.resolveEntity(path, [slot, m, arg, cls, path](Entity* target, FieldContext& report) {
            if (!target) return;
            Behaviour* beh = target->behaviour(cls);
            if (!beh) {
                report.error("entity \"" + path + "\" has no behaviour " + cls);
                return;
            }
            *slot = ButtonBinding{Ref<Behaviour>(beh), m, arg};
        });
    }
    ctx.field = saved;
}

void loadButton(Entity& e, const json& spec, BuildContext& ctx) {
    ctx.checkKeys(spec, {"interactable", "onClick", "onLockedClick", "focus", "shortcut", "normalColor",
                         "pressedColor", "disabledColor"});
    UIButton* b = addOnce<UIButton>(e, ctx);
    if (!b) return;
    ctx.readField(spec, "interactable", b->interactable);
    ctx.readField(spec, "focus", b->focusable);
    if (spec.contains("shortcut")) {
        const json& s = spec["shortcut"];
        // Stays empty when the name is unknown or not a string, and an empty shortcut matches no
        // key in shortcutPress.
        b->shortcut = s.is_string() ? shortcutFromName(s.get<std::string>()) : std::nullopt;
        if (!b->shortcut) {
            std::string names;
            for (std::string_view n : kShortcutNames) names += (names.empty() ? "\"" : ", \"") + std::string(n) + "\"";
            const std::string saved = ctx.field;
            ctx.field = saved + ".shortcut";
            ctx.error("unknown shortcut " + jsontext::brief(s) + ": a shortcut is one of " + names);
            ctx.field = saved;
        }
    }
    ctx.readField(spec, "normalColor", b->normalColor);
    ctx.readField(spec, "pressedColor", b->pressedColor);
    ctx.readField(spec, "disabledColor", b->disabledColor);
    // The lists are sized once here and never again, so the resolvers' slots stay put.
    if (spec.contains("onClick")) loadBindings(b->onClick, spec["onClick"], "onClick", ctx);
    if (spec.contains("onLockedClick")) loadBindings(b->onLockedClick, spec["onLockedClick"], "onLockedClick", ctx);
}

}  // namespace

// These are the "type" names that content uses, so renaming one breaks every scene that has it.
AUTOGUN_COMPONENT_KIND("canvas", loadCanvas);
AUTOGUN_COMPONENT_KIND("ui.rect", loadRect);
AUTOGUN_COMPONENT_KIND("ui.image", loadImage);
AUTOGUN_COMPONENT_KIND("ui.text", loadText);
AUTOGUN_COMPONENT_KIND("ui.button", loadButton);

}  // namespace platform
