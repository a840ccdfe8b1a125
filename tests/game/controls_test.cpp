// Keyboards and game pads on the real SDL device (dummy video driver), with synthesised SDL
// events: the keys and the stick steer the player through the joystick, Start pauses, and the
// menu focus walks and presses buttons.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>

#include "game/menus/KeyEscape.h"
#include "game/player/MovePlayer.h"
#include "platform/content/content.h"
#include "platform/engine/engine.h"
#include "platform/sdl/sdl_device.h"
#include "platform/store/settings.h"
#include "platform/ui/ui.h"

using namespace platform;

namespace {

struct OnDevice {
    std::unique_ptr<Engine> engine;
    sdl::SdlDevice* device = nullptr;

    explicit OnDevice(const char* scene) {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        std::string error;
        sdl::DeviceOptions o;
        o.size = {1280, 720};
        o.software = true;
        o.vsync = false;
        auto dev = sdl::SdlDevice::open(o, error);
        if (!dev) ADD_FAILURE() << error;
        device = dev.get();
        EngineConfig config;
        config.contentDir = AUTOGUN_SOURCE_CONTENT;
        config.headless = false;
        config.screen = device->screenSize();
        engine = std::make_unique<Engine>(config, std::move(dev));
        EXPECT_TRUE(engine->loadSceneNow(scene)) << engine->lastLoadError();
        frames(3);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine->frame(1.0f / 60.0f);
    }
    Entity& at(const char* path) { return *engine->scene()->findPathAny(path); }
    // A gun-part box dropped on the player opens the offer within a few frames.
    bool openGunPartOffer() {
        const Template* box = engine->content().findTemplate("GunPartBox");
        if (!box) return false;
        spawn(*box, at("Player1").position(), glm::quat(1, 0, 0, 0));
        for (int i = 0; i < 10 && !at("HUD/Canvas/OfferPanel").activeSelf(); ++i) frames(1);
        return at("HUD/Canvas/OfferPanel").activeSelf();
    }
    void key(SDL_Scancode sc, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(device->window());
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = sc;
        SDL_PushEvent(&e);
    }
    // A held key as the system repeats it.
    void repeat(SDL_Scancode sc) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(device->window());
        e.key.state = SDL_PRESSED;
        e.key.repeat = 1;
        e.key.keysym.scancode = sc;
        SDL_PushEvent(&e);
    }
    void pad(SDL_GameControllerButton b) {
        for (bool down : {true, false}) {
            SDL_Event e{};
            e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
            e.cbutton.button = Uint8(b);
            SDL_PushEvent(&e);
            frames(1);
        }
    }
    // A key pressed and let go, then a frame.
    void tap(SDL_Scancode sc) {
        key(sc, true);
        key(sc, false);
        frames(1);
    }
    // A left click at the centre of the element, as a player's mouse gives it.
    void click(const char* path) {
        const glm::vec4 r = ui::screenRect(at(path));
        for (bool down : {true, false}) {
            SDL_Event e{};
            e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.windowID = SDL_GetWindowID(device->window());
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = int(r.x + r.z / 2);
            e.button.y = int(r.y + r.w / 2);
            SDL_PushEvent(&e);
            frames(1);
        }
    }
    // Key steps until the focus rests on the element (at most `limit`); whether it got there.
    bool walkTo(const char* path, SDL_Scancode sc, int limit = 8) {
        Entity* want = &at(path);
        for (int i = 0; i < limit && ui::focused() != want; ++i) tap(sc);
        return ui::focused() == want;
    }
    // The focus frame shows only on a button that a click at its centre would press.
    void expectFocusReachable(const char* when) {
        Entity* e = ui::focused();
        if (!e) return;
        const glm::vec4 r = ui::screenRect(*e);
        EXPECT_EQ(ui::buttonAt({r.x + r.z / 2, r.y + r.w / 2}), e) << when << ": the focus shows on covered " << focusName();
    }
    std::string focusName() {
        std::string name;
        for (Entity* e = ui::focused(); e && !e->getExact<Canvas>(); e = e->parent())
            name = e->name() + (name.empty() ? "" : "/" + name);
        return name.empty() ? "no focus" : name;
    }
    void stick(float x, float y) {
        for (auto [axis, v] : {std::pair{SDL_CONTROLLER_AXIS_LEFTX, x}, std::pair{SDL_CONTROLLER_AXIS_LEFTY, y}}) {
            SDL_Event e{};
            e.type = SDL_CONTROLLERAXISMOTION;
            e.caxis.axis = Uint8(axis);
            e.caxis.value = Sint16(v * 32767.0f);
            SDL_PushEvent(&e);
        }
    }
};

TEST(Controls, KeysAndStickSteerThePlayer) {
    OnDevice f("Level1");
    Entity& player = f.at("Player1");
    struct Case {
        const char* what;
        SDL_Scancode key;
        glm::vec2 stick;
        glm::vec2 dir;
    } cases[] = {
        {"D", SDL_SCANCODE_D, {0, 0}, {1, 0}},
        {"left arrow", SDL_SCANCODE_LEFT, {0, 0}, {-1, 0}},
        {"W", SDL_SCANCODE_W, {0, 0}, {0, 1}},
        {"stick down", SDL_SCANCODE_UNKNOWN, {0, 1}, {0, -1}},
    };
    for (const Case& c : cases) {
        const glm::vec3 before = player.position();
        if (c.key != SDL_SCANCODE_UNKNOWN) f.key(c.key, true);
        else f.stick(c.stick.x, c.stick.y);
        f.frames(30);
        const glm::vec2 moved = glm::vec2(player.position() - before);
        EXPECT_GT(glm::dot(moved, c.dir), 0.5f) << c.what << ": moved " << moved.x << ", " << moved.y;
        EXPECT_LT(std::fabs(glm::dot(moved, glm::vec2(c.dir.y, -c.dir.x))), 0.3f) << c.what;
        // The same keys walk a menu's focus; in play no HUD button takes it (no frame shows).
        EXPECT_EQ(ui::focused(), nullptr) << c.what << " put the focus on " << ui::focused()->name();
        if (c.key != SDL_SCANCODE_UNKNOWN) f.key(c.key, false);
        else f.stick(0, 0);
        f.frames(2);
        const glm::vec3 stopped = player.position();
        f.frames(10);
        EXPECT_LT(glm::distance(stopped, player.position()), 0.05f) << c.what << ": let go, the player stops";
    }
}

// Steering keys and the stick are also focus steps: in every level, while the game runs, they
// must only steer. The HUD's buttons are for fingers; panels that stop the game take the focus.
TEST(Controls, SteeringInAnyLevelShowsNoMenuFocus) {
    OnDevice f("Level1");
    int levels = 0;
    for (int n = 1; n < 64; ++n) {
        const std::string name = f.engine->content().sceneNameOf(n);
        if (name.empty() || name == "Ending") continue;
        ASSERT_TRUE(f.engine->loadSceneNow(name)) << f.engine->lastLoadError();
        f.frames(3);
        if (!f.engine->scene()->findPathAny("Player1")) continue;
        ++levels;
        for (SDL_Scancode sc : {SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT, SDL_SCANCODE_W}) {
            f.key(sc, true);
            f.frames(2);
            f.key(sc, false);
            f.frames(1);
            EXPECT_EQ(ui::focused(), nullptr) << name << ": steering put the focus on " << ui::focused()->name();
        }
    }
    EXPECT_GE(levels, 20);
}

TEST(Controls, StartPausesAndThePadWalksThePauseMenu) {
    OnDevice f("Level1");
    auto& pause = *f.at("HUD/CanvasPause").get<game::KeyEscape>();
    f.pad(SDL_CONTROLLER_BUTTON_START);
    EXPECT_TRUE(pause.gamePause);
    // Scaled time stands still from here on, so the presses below also show that the menu answers
    // while the game is paused.
    EXPECT_EQ(f.engine->time().scale, 0.0f);
    // The pause panel's buttons take the focus (the HUD's under the backdrop cannot).
    f.pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    ASSERT_NE(ui::focused(), nullptr);
    EXPECT_EQ(ui::focused()->name(), "ContinueButton");
    f.pad(SDL_CONTROLLER_BUTTON_A);
    EXPECT_FALSE(pause.gamePause);
    EXPECT_EQ(f.engine->time().scale, 1.0f);
}

// The HUD's "MY GUN" button takes no focus, so Tab and the pad's Y press it: in play they open
// the YOUR GUN panel (and close it again); while a panel covers the button or the button is
// hidden they do nothing.
TEST(Controls, TabAndPadYOpenTheGunPanelWhileItsButtonIsReachable) {
    struct Press {
        const char* what;
        void (*press)(OnDevice&);
    } presses[] = {
        {"Tab", [](OnDevice& f) { f.tap(SDL_SCANCODE_TAB); }},
        {"pad Y", [](OnDevice& f) { f.pad(SDL_CONTROLLER_BUTTON_Y); }},
    };
    struct When {
        const char* what;
        void (*before)(OnDevice&);
        bool opens;
    } whens[] = {
        {"in play", [](OnDevice&) {}, true},
        // The pause panel's backdrop covers the button.
        {"paused", [](OnDevice& f) { f.pad(SDL_CONTROLLER_BUTTON_START); }, false},
        // A gun-part offer hides the button until it is answered.
        {"during a gun-part offer",
         [](OnDevice& f) {
             ASSERT_TRUE(f.openGunPartOffer());
             ASSERT_FALSE(f.at("HUD/Canvas/StatsButton").activeInHierarchy());
         },
         false},
    };
    for (const When& w : whens)
        for (const Press& p : presses) {
            SCOPED_TRACE(std::string(p.what) + " " + w.what);
            OnDevice f("Level1");
            ASSERT_TRUE(f.at("HUD/Canvas/StatsButton").activeInHierarchy());
            w.before(f);
            if (::testing::Test::HasFatalFailure()) return;
            const bool paused = f.at("HUD/CanvasPause").get<game::KeyEscape>()->gamePause;
            p.press(f);
            f.frames(1);
            EXPECT_EQ(f.at("HUD/Canvas/StatsPanel").activeSelf(), w.opens);
            EXPECT_EQ(f.at("HUD/CanvasPause").get<game::KeyEscape>()->gamePause, paused) << "the pause stays as it was";
            // The shortcut is no focus step: the HUD still shows no focus frame.
            if (!w.opens) continue;
            EXPECT_EQ(ui::focused(), nullptr) << "the focus went to " << f.focusName();
            // The panel's OK carries the same shortcut: the key closes what it opened.
            p.press(f);
            f.frames(1);
            EXPECT_FALSE(f.at("HUD/Canvas/StatsPanel").activeSelf()) << "pressed again";
        }
}

TEST(Controls, MenuFocusWalksWithKeysAndEnterPresses) {
    OnDevice f("MainMenu");
    EXPECT_EQ(ui::focused(), nullptr) << "no focus until a key asks for it";
    f.key(SDL_SCANCODE_DOWN, true);
    // Press and release are both queued before the frame runs, so a tap shorter than one frame
    // must still move the focus.
    f.key(SDL_SCANCODE_DOWN, false);
    f.frames(1);
    ASSERT_NE(ui::focused(), nullptr);
    const std::string first = ui::focused()->name();
    // Down from the top row reaches the play button; Enter opens the level panel.
    for (int i = 0; i < 4 && ui::focused() && ui::focused()->name() != "PlayButton"; ++i) {
        f.key(SDL_SCANCODE_DOWN, true);
        f.key(SDL_SCANCODE_DOWN, false);
        f.frames(1);
    }
    ASSERT_NE(ui::focused(), nullptr);
    ASSERT_EQ(ui::focused()->name(), "PlayButton") << "first focus " << first;
    f.key(SDL_SCANCODE_RETURN, true);
    f.key(SDL_SCANCODE_RETURN, false);
    f.frames(2);
    EXPECT_TRUE(f.at("Canvas/LevelPanel").activeInHierarchy());
    // A mouse press hides the focus.
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    // The event names the device's own window, as the key events do.
    e.button.windowID = SDL_GetWindowID(f.device->window());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 5;
    e.button.y = 5;
    SDL_PushEvent(&e);
    f.frames(1);
    EXPECT_EQ(ui::focused(), nullptr);
}

// The focus only rests where a click at the button's centre lands, and a panel that opens takes
// it: its first button, top left first, whichever way the panel was opened. When the focused
// button goes, the focus moves to the one nearest to it.
// A panel that opens while the player walks (a key held down, repeating) takes the focus at its
// first button and keeps it there until the key is let go; a step after that walks it again.
TEST(Controls, KeysHeldFromBeforeAPanelOpensDoNotWalkItsFocus) {
    OnDevice f("Level1");
    f.key(SDL_SCANCODE_RIGHT, true);
    f.frames(5);
    ASSERT_TRUE(f.openGunPartOffer());
    for (int i = 0; i < 6; ++i) {
        f.repeat(SDL_SCANCODE_RIGHT);
        f.frames(1);
    }
    Entity* yes = &f.at("HUD/Canvas/OfferPanel/Window/Yes");
    EXPECT_TRUE(ui::focused() == nullptr || ui::focused() == yes) << "the held key walked the focus to " << f.focusName();
    f.key(SDL_SCANCODE_RIGHT, false);
    f.frames(1);
    f.tap(SDL_SCANCODE_RIGHT);
    if (ui::focused() == yes) f.tap(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(ui::focused(), &f.at("HUD/Canvas/OfferPanel/Window/No")) << f.focusName();
}

TEST(Controls, OpenedPanelsTakeTheFocusAndLostFocusStaysNear) {
    struct Case {
        const char* what;
        const char* scene;
        void (*open)(OnDevice&);  // brings the panel up (and may walk the focus first)
        const char* first;        // where the next key step lands
        const char* within;       // every later step stays among the buttons under this path
    } cases[] = {
        {"rating panel by Enter", "MainMenu",
         [](OnDevice& f) {
             ASSERT_TRUE(f.walkTo("Canvas/RateUsUfak", SDL_SCANCODE_RIGHT)) << f.focusName();
             f.tap(SDL_SCANCODE_RETURN);
         },
         "RatePanel/BackButton", nullptr},
        {"rating panel by a click", "MainMenu", [](OnDevice& f) { f.click("Canvas/RateUsUfak"); },
         "RatePanel/BackButton", nullptr},
        {"level panel by Enter", "MainMenu",
         [](OnDevice& f) {
             ASSERT_TRUE(f.walkTo("Canvas/PlayButton", SDL_SCANCODE_DOWN)) << f.focusName();
             f.tap(SDL_SCANCODE_RETURN);
         },
         "LevelPanel/Level01", nullptr},
        {"level panel by a click", "MainMenu", [](OnDevice& f) { f.click("Canvas/PlayButton"); },
         "LevelPanel/Level01", "LevelPanel"},
        // Closing a panel leaves the focus nearest to the button that closed it.
        {"level panel closed by its back button", "MainMenu",
         [](OnDevice& f) {
             f.click("Canvas/PlayButton");
             ASSERT_TRUE(f.walkTo("Canvas/BackButton", SDL_SCANCODE_DOWN)) << f.focusName();
             f.tap(SDL_SCANCODE_RETURN);
         },
         "SurvivalButton", nullptr},
        // The sound switch beside an open panel: the focus stays on the switch, not the panel.
        {"sound switched beside the level panel", "MainMenu",
         [](OnDevice& f) {
             f.click("Canvas/PlayButton");
             ASSERT_TRUE(f.walkTo("Canvas/SoundOn", SDL_SCANCODE_UP)) << f.focusName();
             f.tap(SDL_SCANCODE_RETURN);
         },
         "SoundOff", nullptr},
        {"pause panel", "Level1", [](OnDevice& f) { f.pad(SDL_CONTROLLER_BUTTON_START); },
         "PausePanel/Window/ContinueButton", "PausePanel/Window"},
        {"gun-part offer", "Level1",
         [](OnDevice& f) {
             ASSERT_TRUE(f.openGunPartOffer());
         },
         "OfferPanel/Window/Yes", "OfferPanel/Window"},
        {"stats panel by a click", "Level1", [](OnDevice& f) { f.click("HUD/Canvas/StatsButton"); },
         "StatsPanel/Window/OK", "StatsPanel/Window"},
        {"pause over the gun-part offer", "Level1",
         [](OnDevice& f) {
             ASSERT_TRUE(f.openGunPartOffer());
             f.tap(SDL_SCANCODE_DOWN);
             f.pad(SDL_CONTROLLER_BUTTON_START);
         },
         "PausePanel/Window/ContinueButton", "PausePanel/Window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OnDevice f(c.scene);
        c.open(f);
        if (::testing::Test::HasFatalFailure()) return;
        f.frames(2);
        f.expectFocusReachable("opened");
        f.tap(SDL_SCANCODE_DOWN);
        EXPECT_EQ(f.focusName(), c.first);
        if (!c.within) continue;
        for (SDL_Scancode sc : {SDL_SCANCODE_RIGHT, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_UP,
                                SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT}) {
            f.tap(sc);
            EXPECT_EQ(f.focusName().rfind(c.within, 0), 0u) << "stepped out to " << f.focusName();
            f.expectFocusReachable("stepped");
        }
    }
}

}  // namespace
