// UI toolkit: anchored layout at several screen shapes, hit testing through touches, the
// interactable flag, visibility, shielding, and click bindings with and without an int.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/content_dir.h"
#include "platform/core/registration.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"
#include "support.h"

using namespace platform;
using testing_support::fixture;
using testing_support::TestEngine;

namespace {

std::vector<std::string> g_calls;

class UiProbe : public Behaviour {
public:
    void Hit() { g_calls.push_back("Hit"); }
    void Pick(int n) { g_calls.push_back("Pick:" + std::to_string(n)); }
};

}  // namespace

AUTOGUN_BEHAVIOUR(UiProbe) {
    c.method("Hit", &UiProbe::Hit);
    c.method("Pick", &UiProbe::Pick);
}

namespace {

struct UiScene : ::testing::Test {
    TestEngine t{fixture("video")};
    void SetUp() override {
        g_calls.clear();
        ASSERT_TRUE(t->loadSceneNow("UI")) << t->lastLoadError();
        t.frames(1);
    }
    Entity& at(const char* path) {
        Entity* e = t.scene().findPathAny(path);
        EXPECT_NE(e, nullptr) << path;
        return *e;
    }
    glm::vec2 centreOf(const char* path) {
        const glm::vec4 r = ui::screenRect(at(path));
        return {r.x + r.z * 0.5f, r.y + r.w * 0.5f};
    }
    // A press and a release, one frame each.
    void tap(glm::vec2 down, glm::vec2 up) {
        t.device->touch(TouchPhase::Began, down);
        t.frames(1);
        t.device->touch(TouchPhase::Ended, up);
        t.frames(1);
    }
    void tap(glm::vec2 p) { tap(p, p); }
};

void expectRect(glm::vec4 got, glm::vec4 want, const std::string& what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 0.01f) << what << " component " << i;
}

}  // namespace

TEST_F(UiScene, AnchoredRectsFollowTheScreenShape) {
    t.device->setSafeInsets(glm::vec4(0.0f));  // a desktop window: the whole screen is safe
    const float r2 = std::sqrt(2.0f);
    struct Case {
        glm::ivec2 screen;
        float scale;  // what a 0.5 width/height match gives there
    } cases[] = {{{1280, 720}, 1.0f}, {{1920, 1080}, 1.5f}, {{2560, 720}, r2}, {{720, 1280}, 1.0f}};
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.screen.x) + "x" + std::to_string(c.screen.y);
        const float W = float(c.screen.x), H = float(c.screen.y), s = c.scale;
        EXPECT_NEAR(at("Canvas").getExact<Canvas>()->scaleFor(c.screen), s, 1e-4f) << label;
        // Pinned to the top right corner, 20 reference pixels in.
        expectRect(ui::screenRect(at("Canvas/TopRight"), c.screen), {W - 220 * s, 20 * s, 200 * s, 80 * s},
                   label + " TopRight");
        // Stretched along the bottom with 20-pixel margins, 10 up.
        expectRect(ui::screenRect(at("Canvas/Bar"), c.screen), {20 * s, H - 70 * s, W - 40 * s, 60 * s}, label + " Bar");
        // Centred in the bar.
        expectRect(ui::screenRect(at("Canvas/Bar/BarButton"), c.screen),
                   {W * 0.5f - 50 * s, H - 40 * s - 20 * s, 100 * s, 40 * s}, label + " BarButton");
        // Top left corner.
        expectRect(ui::screenRect(at("Canvas/Locked"), c.screen), {20 * s, 20 * s, 150 * s, 60 * s}, label + " Locked");
    }
    Entity& loose = t.scene().create("Loose");
    EXPECT_EQ(ui::screenRect(loose), glm::vec4(0.0f));
}

TEST_F(UiScene, EntityTransformMovesAndScalesElements) {
    Entity& b = at("Canvas/TopRight");
    b.setLocalPosition({-100, -50, 0});  // reference pixels, y up
    expectRect(ui::screenRect(b, {1280, 720}), {960, 70, 200, 80}, "moved");
    b.setLocalPosition({0, 0, 0});
    b.setLocalScale({0.5f, 0.5f, 1});  // about the pivot, the top right corner
    expectRect(ui::screenRect(b, {1280, 720}), {1160, 20, 100, 40}, "scaled");
    // Children scale with their parent.
    at("Canvas/Bar").setLocalScale({2, 2, 1});
    const glm::vec4 r = ui::screenRect(at("Canvas/Bar/BarButton"), {1280, 720});
    EXPECT_NEAR(r.z, 200, 0.01f);
    EXPECT_NEAR(r.w, 80, 0.01f);
}

TEST_F(UiScene, TapFiresBindingsInOrderWithTheirArguments) {
    struct Case {
        const char* button;
        std::vector<std::string> calls;
    } cases[] = {
        {"Canvas/TopRight", {"Hit", "Pick:7"}},
        // The label on top of the button takes the touch and hands it to the button.
        {"Canvas/Bar/BarButton", {"Pick:3"}},
        // An image that does not take touches lets them through.
        {"Canvas/Passthrough", {"Pick:5"}},
        // Not interactable; shielded by the panel drawn over it.
        {"Canvas/Locked", {}},
        {"Canvas/Covered", {}},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        tap(centreOf(c.button));
        EXPECT_EQ(g_calls, c.calls) << c.button;
    }
}

TEST_F(UiScene, PressAndReleaseMustBothBeOnTheButton) {
    const glm::vec2 on = centreOf("Canvas/TopRight");
    const glm::vec2 off{50, 400};
    tap(on, off);
    tap(off, on);
    EXPECT_TRUE(g_calls.empty());

    // Held: pressed while over the button, not once dragged off, again when back.
    UIButton* b = at("Canvas/TopRight").getExact<UIButton>();
    t.device->touch(TouchPhase::Began, on);
    t.frames(1);
    EXPECT_TRUE(b->pressed());
    const Color pressed = ui::imageColor(b->entity(), *b->entity().getExact<UIImage>());
    EXPECT_LT(pressed.r, 0.2f);  // tinted darker than the image's own 0.2, 0.6, 1
    EXPECT_LT(pressed.b, 1.0f);
    t.device->touch(TouchPhase::Moved, off);
    t.frames(1);
    EXPECT_FALSE(b->pressed());
    t.device->touch(TouchPhase::Moved, on);
    t.frames(2);  // the second frame holds the touch stationary
    EXPECT_TRUE(b->pressed());
    t.device->touch(TouchPhase::Cancelled, on);
    t.frames(1);
    EXPECT_FALSE(b->pressed());
    EXPECT_TRUE(g_calls.empty());
    t.device->touch(TouchPhase::Ended, on);  // an end after a cancel belongs to no press
    t.frames(1);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(UiScene, InteractableAndVisibilityGateClicks) {
    Entity& locked = at("Canvas/Locked");
    EXPECT_FALSE(ui::click(locked));
    // Greyed while not interactable.
    const Color grey = ui::imageColor(locked, *locked.getExact<UIImage>());
    EXPECT_LT(grey.r, 0.7f);
    EXPECT_LT(grey.a, 1.0f);
    locked.getExact<UIButton>()->interactable = true;
    EXPECT_EQ(ui::imageColor(locked, *locked.getExact<UIImage>()), Color(1, 1, 1, 1));
    tap(centreOf("Canvas/Locked"));
    EXPECT_EQ(g_calls, std::vector<std::string>{"Hit"});

    Entity& hidden = at("Canvas/Hidden");
    g_calls.clear();
    EXPECT_FALSE(ui::click(hidden));
    tap(centreOf("Canvas/Hidden"));
    EXPECT_TRUE(g_calls.empty());
    hidden.setActive(true);
    t.frames(1);
    tap(centreOf("Canvas/Hidden"));
    EXPECT_TRUE(ui::click(hidden));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Hit", "Hit"}));

    // A hidden parent hides its buttons; a hidden shield stops shielding.
    g_calls.clear();
    at("Canvas/Bar").setActive(false);
    EXPECT_FALSE(ui::click(at("Canvas/Bar/BarButton")));
    at("Canvas/Cover").setActive(false);
    tap(centreOf("Canvas/Covered"));
    EXPECT_EQ(g_calls, std::vector<std::string>{"Hit"});
    // A button whose canvas is switched off takes no touches.
    g_calls.clear();
    at("Canvas").setActive(false);
    t.frames(1);
    tap({1160, 60});
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(ui::buttonAt({1160, 60}), nullptr);
}

TEST_F(UiScene, HitTestingFollowsTheScreenShape) {
    // At 2560x720 the corner button moves right with the corner, and the centred button grows
    // (scale sqrt 2) over the pixel where the corner button was at 1280x720.
    EXPECT_EQ(ui::buttonAt({1160, 60}), &at("Canvas/TopRight"));  // at 1280x720
    t.device->setScreenSize({2560, 720});
    tap({1160, 60});
    EXPECT_EQ(g_calls, std::vector<std::string>{"Pick:5"});
    g_calls.clear();
    tap({2560 - 110 * std::sqrt(2.0f), 60 * std::sqrt(2.0f)});
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Hit", "Pick:7"}));
    EXPECT_EQ(ui::buttonAt({2400, 50}), &at("Canvas/TopRight"));
}

TEST_F(UiScene, BindingInCode) {
    UIButton& b = at("Other").add<UIButton>();
    Behaviour* probe = at("Control").behaviour("UiProbe");
    ASSERT_NE(probe, nullptr);
    EXPECT_NE(b.bind(*probe, "Pick"), "");           // needs its int
    EXPECT_NE(b.bind(*probe, "Hit", 1), "");         // takes none
    EXPECT_NE(b.bind(*probe, "Missing"), "");
    EXPECT_TRUE(b.onClick.empty());
    EXPECT_EQ(b.bind(*probe, "Pick", -4), "");
    EXPECT_EQ(b.bind(*probe, "Hit"), "");
    b.fire();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Pick:-4", "Hit"}));
    // A binding whose target is gone is skipped.
    g_calls.clear();
    t->scene()->destroy(at("Control"));
    t.frames(1);
    b.fire();
    EXPECT_TRUE(g_calls.empty());
}

TEST(UiContent, BadBindingsAndKeysAreReportedAtLoad) {
    TestEngine t{fixture("video")};
    EXPECT_FALSE(t->loadSceneNow("BadBindings"));
    const std::string& e = t->lastLoadError();
    for (const char* want : {"\"match\"", "unknown key \"colour\"", "no sprite \"no_such_sprite\"", "\"align\"",
                             "\"fontSize\"", "unknown behaviour class \"NoSuchClass\"", "no method \"Jump\"",
                             "UiProbe.Pick takes an int", "UiProbe.Hit takes no argument",
                             "entity \"Plain\" has no behaviour UiProbe", "no entity at path \"Nowhere\"",
                             "\"arg\" must be an int", "onClick[6]"})
        EXPECT_NE(e.find(want), std::string::npos) << "missing: " << want << "\nin:\n" << e;
}

// A button's shortcut is one the game knows; `autogun check` names the entity of any other.
TEST(UiContent, UnknownShortcutsAreReportedAtTheirButton) {
    struct Case {
        const char* shortcut;  // as written in the JSON
        const char* says;      // null: no problem
    } cases[] = {
        {R"("stats")", nullptr},
        {R"("inventory")", R"(scenes/Main.json: Canvas/Gun [ui.button.shortcut]: unknown shortcut "inventory")"},
        {R"("Stats")", R"(Canvas/Gun [ui.button.shortcut]: unknown shortcut "Stats")"},
        {R"(1)", R"(Canvas/Gun [ui.button.shortcut]: unknown shortcut 1: a shortcut is one of "stats")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortcut);
        testing_support::ContentDir dir;
        dir.write("scenes/Main.json", std::string(R"({"entities": [{"name": "Canvas", "components": [{"type": "canvas"}],
            "children": [{"name": "Gun", "components": [{"type": "ui.button", "shortcut": )") +
                                          c.shortcut + "}]}]}]}");
        Content content(dir.path());
        std::string found;
        for (const ContentError& e : content.validate()) found += e.text() + "\n";
        // (The folder holds no sounds: only what is said about the button matters here.)
        if (!c.says) EXPECT_EQ(found.find("Canvas/Gun"), std::string::npos) << found;
        else EXPECT_NE(found.find(c.says), std::string::npos) << "missing: " << c.says << "\nin:\n" << found;
    }
}

TEST(UiText, SettingTheSameTextKeepsItsVersion) {
    UIText a, b;
    EXPECT_NE(a.serial(), b.serial());
    a.setText("12");
    const uint32_t v = a.version();
    a.setText(12);
    EXPECT_EQ(a.version(), v);
    EXPECT_EQ(a.text(), "12");
    struct Case {
        int n;
        const char* text;
    } cases[] = {{0, "0"}, {-42, "-42"}, {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"}};
    for (const Case& c : cases) {
        a.setText(c.n);
        EXPECT_EQ(a.text(), c.text);
    }
    EXPECT_GT(a.version(), v);
}

// The layout rules that keep controls on every screen shape: the safe area, the expand fit,
// full-screen backdrops, and the checks that name what breaks them.
struct LayoutScene : ::testing::Test {
    TestEngine t{fixture("video")};
    void SetUp() override {
        ASSERT_TRUE(t->loadSceneNow("Layout")) << t->lastLoadError();
        t.frames(1);
    }
    Entity& at(const char* path) { return *t.scene().findPathAny(path); }
};

TEST_F(LayoutScene, SafeAreaOfPhoneShapes) {
    struct Case {
        glm::ivec2 screen;
        ui::Insets insets;
    } cases[] = {
        {{1280, 720}, {0, 0, 0, 0}},   {{1920, 1080}, {0, 0, 0, 0}},  {{1024, 768}, {0, 0, 0, 0}},
        {{2340, 1080}, {86, 0, 86, 0}}, {{2400, 1080}, {86, 0, 86, 0}}, {{2960, 1440}, {115, 0, 115, 0}},
        {{1080, 2340}, {0, 86, 0, 86}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::phoneSafeInsets(c.screen), c.insets) << c.screen.x << "x" << c.screen.y;
}

TEST_F(LayoutScene, ExpandKeepsTheReferenceRectInsideTheSafeArea) {
    for (glm::ivec2 screen : {glm::ivec2(1280, 720), glm::ivec2(2340, 1080), glm::ivec2(2960, 1440),
                              glm::ivec2(1024, 768), glm::ivec2(2048, 1536)}) {
        const ui::Insets in = ui::phoneSafeInsets(screen);
        const glm::vec2 safe = glm::vec2(screen) - glm::vec2(in.x + in.z, in.y + in.w);
        const float s = std::min(safe.x / 1280.0f, safe.y / 720.0f);
        const std::string label = std::to_string(screen.x) + "x" + std::to_string(screen.y);
        EXPECT_NEAR(at("Canvas").getExact<Canvas>()->scaleFor(screen), s, 1e-4f) << label;
        // The corner button keeps 20 reference pixels from the safe area's top right corner.
        expectRect(ui::screenRect(at("Canvas/Corner"), screen, in),
                   {float(screen.x) - in.z - 120 * s, 20 * s, 100 * s, 100 * s}, label + " Corner");
        // The backdrop covers the whole screen, cut-out strips included.
        expectRect(ui::screenRect(at("Canvas/Backdrop"), screen, in), {0, 0, float(screen.x), float(screen.y)},
                   label + " Backdrop");
    }
}

TEST_F(LayoutScene, ProblemsNameTheEntityAndWhatIsWrong) {
    std::vector<std::string> got = ui::layoutProblems(t.scene(), {2340, 1080}, ui::phoneSafeInsets({2340, 1080}));
    auto has = [&](const std::string& entity, const std::string& what) {
        for (const std::string& p : got)
            if (p.rfind(entity, 0) == 0 && p.find(what) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("Canvas/Clash1", "Canvas/Clash2")) << testing::PrintToString(got);
    EXPECT_TRUE(has("Canvas/Tiny", "too small to read")) << testing::PrintToString(got);
    EXPECT_TRUE(has("Canvas/OffEdge", "leaves the safe area")) << testing::PrintToString(got);
    // Buttons under the modal shield cannot be reached, so their overlap is no problem; the corner
    // button and the backdrop break no rule.
    for (const std::string& p : got) {
        EXPECT_EQ(p.find("UnderA"), std::string::npos) << p;
        EXPECT_EQ(p.find("Corner"), std::string::npos) << p;
        EXPECT_EQ(p.find("Backdrop"), std::string::npos) << p;
    }
    EXPECT_EQ(got.size(), 3u) << testing::PrintToString(got);
    // Without the shield the two buttons under it do overlap.
    at("Modal").setActive(false);
    got = ui::layoutProblems(t.scene(), {2340, 1080}, ui::phoneSafeInsets({2340, 1080}));
    EXPECT_TRUE(has("Canvas/UnderA", "Canvas/UnderB")) << testing::PrintToString(got);
}

// An image drawn over part of a label's letters is a fault; over all of it (a cover) or
// unseen (no alpha), or over only the blank of the label's rect, it is none. Texts measured
// as 0.6 of the pixel size a letter, one line of 1.2.
TEST(LayoutCover, AnImageOverPartOfTheLettersIsNamed) {
    TestEngine t{fixture("video")};
    ASSERT_TRUE(t->loadSceneNow("Covered")) << t->lastLoadError();
    t.frames(1);
    ui::setTextMeasure([](std::string_view text, int px, int) { return glm::vec2(0.6f * float(px * text.size()), 1.2f * float(px)); });
    const std::vector<std::string> got = ui::layoutProblems(t.scene(), {1280, 720}, ui::Insets(0.0f));
    ui::setTextMeasure(nullptr);
    ASSERT_EQ(got.size(), 1u) << testing::PrintToString(got);
    EXPECT_EQ(got[0].rfind("Canvas/Covered: its text", 0), 0u) << got[0];
    EXPECT_NE(got[0].find("partly covered by Canvas/Covered/Lock"), std::string::npos) << got[0];
}

TEST_F(LayoutScene, UprightScreenShowsOnlyTheTurnScreen) {
    const auto els = ui::layoutElements(t.scene(), {1080, 2340}, ui::phoneSafeInsets({1080, 2340}));
    ASSERT_EQ(els.size(), 3u);
    for (const auto& e : els) {
        EXPECT_EQ(e.path.rfind("(turn your phone)", 0), 0u) << e.path;
        EXPECT_GE(e.rect.x, 0.0f);
        EXPECT_LE(e.rect.x + e.rect.z, 1080.0f);
    }
    EXPECT_TRUE(ui::layoutProblems(t.scene(), {720, 1280}, ui::Insets(0.0f)).empty());
    // The game does not run upright, and no touch reaches it.
    t.device->setScreenSize({720, 1280});
    const long frame = t->time().frame;
    t.device->touch(TouchPhase::Began, {360, 640});
    t.frames(3);
    EXPECT_EQ(t->time().frame, frame);
    t.device->setScreenSize({1280, 720});
    t.frames(1);
    EXPECT_EQ(t->time().frame, frame + 1);
}
