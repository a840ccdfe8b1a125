// SDL input mapping: synthesised SDL events through the real device (dummy video driver).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/ads/ads.h"
#include "platform/engine/engine.h"
#include "platform/sdl/sdl_device.h"
#include "support.h"

using namespace platform;

namespace {

// Fixture for tests that talk to a real device. The helpers push events onto SDL's queue, poll()
// lets the device turn them into touches, keys and app events, and the test then reads in and
// events. Nothing reaches in until poll() runs, so events pushed between two polls belong to the
// same frame.
struct SdlInput : ::testing::Test {
    std::unique_ptr<sdl::SdlDevice> device;
    InputState in;
    AppEvents events;

    void SetUp() override {
        // The final 0 keeps a driver that the environment already names; dummy is only the
        // default. It has to be set before open() brings SDL's video up.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        std::string error;
        sdl::DeviceOptions o;
        o.size = {400, 200};
        o.software = true;
        device = sdl::SdlDevice::open(o, error);
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use device
        // without a null check. TearDown still runs, and resetting an empty pointer does nothing.
        ASSERT_NE(device, nullptr) << error;
        poll();  // drain the window's own start-up events
    }
    void TearDown() override { device.reset(); }

    // Plays one frame of input. The per-frame part of in is cleared and events starts afresh, so a
    // flag seen after this call was raised by this call. in itself is kept rather than rebuilt,
    // because a touch has to live on from one frame to the next.
    void poll() {
        in.clearFrame();
        events = AppEvents{};
        device->poll(in, events);
    }
    Uint32 windowId() const { return SDL_GetWindowID(device->window()); }
    // which tells a real mouse (0) from the mouse events SDL makes up out of touches
    // (SDL_TOUCH_MOUSEID).
    void mouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = windowId();
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    void mouseMove(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = windowId();
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
    }
    // Finger positions are fractions of the window, not pixels as for the mouse: (0.25, 0.75) in
    // the 400x200 window is the touch at (100, 150).
    void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }
    // Sends the press without a matching release. A test that needs the key let go must call
    // keyUp() itself.
    void key(SDL_Scancode sc, SDL_Keycode sym, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = windowId();
        e.key.state = SDL_PRESSED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = sym;
        SDL_PushEvent(&e);
    }
    void window(SDL_WindowEventID ev) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = windowId();
        e.window.event = ev;
        SDL_PushEvent(&e);
    }
    // The ASSERT guards the array reads below, but it leaves only this helper: the calling test
    // carries on after a failure. Half a pixel of tolerance absorbs the rounding of scaled finger
    // positions and of the diagonal steering offset.
    void expectTouch(int index, TouchPhase phase, glm::vec2 at, const char* what) {
        ASSERT_GT(in.touchCount, index) << what;
        EXPECT_EQ(in.touches[index].phase, phase) << what;
        EXPECT_NEAR(in.touches[index].position.x, at.x, 0.5f) << what;
        EXPECT_NEAR(in.touches[index].position.y, at.y, 0.5f) << what;
    }
};

}  // namespace

TEST_F(SdlInput, TheMouseIsTheFirstTouch) {
    EXPECT_EQ(device->screenSize(), glm::ivec2(400, 200));
    poll();
    EXPECT_EQ(in.touchCount, 0);

    mouseMove(10, 10);  // motion without a press is no touch
    poll();
    EXPECT_EQ(in.touchCount, 0);

    // One frame in the life of a single touch. The rows build on each other, so their order
    // matters; x and y are ignored for kind 3.
    struct Step {
        const char* what;
        int kind;  // 0 press, 1 move, 2 release, 3 nothing
        int x, y;
        TouchPhase phase;
    } steps[] = {
        {"press", 0, 100, 50, TouchPhase::Began},
        {"held still", 3, 0, 0, TouchPhase::Stationary},
        {"dragged", 1, 150, 60, TouchPhase::Moved},
        {"dragged again", 1, 160, 70, TouchPhase::Moved},
        {"held still again", 3, 0, 0, TouchPhase::Stationary},
        {"released", 2, 170, 80, TouchPhase::Ended},
    };
    // Where the touch was last put. A frame without an event must still report this position, so
    // "held still" expects (100, 50) from the press and "held still again" expects (160, 70) from
    // the second drag.
    glm::vec2 last{0};
    for (const Step& s : steps) {
        if (s.kind == 0) mouseButton(SDL_MOUSEBUTTONDOWN, s.x, s.y);
        if (s.kind == 1) mouseMove(s.x, s.y);
        if (s.kind == 2) mouseButton(SDL_MOUSEBUTTONUP, s.x, s.y);
        if (s.kind != 3) last = {float(s.x), float(s.y)};
        poll();
        EXPECT_EQ(in.touchCount, 1) << s.what;
        expectTouch(0, s.phase, last, s.what);
    }
    poll();
    EXPECT_EQ(in.touchCount, 0) << "gone after its end";

    // A click between two frames still begins, then ends in the next frame.
    mouseButton(SDL_MOUSEBUTTONDOWN, 20, 30);
    // Both events are queued before one poll. If press and release were folded into the same
    // frame, the game would never see the touch begin, so the end is held over to the next poll.
    mouseButton(SDL_MOUSEBUTTONUP, 20, 30);
    poll();
    expectTouch(0, TouchPhase::Began, {20, 30}, "quick click");
    poll();
    expectTouch(0, TouchPhase::Ended, {20, 30}, "quick click");
    poll();
    EXPECT_EQ(in.touchCount, 0);

    // Mouse events that a touch screen synthesises are not a second touch.
    mouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_TOUCH_MOUSEID);
    // The finger events already report that contact; counting the mouse copy too would turn one
    // finger into two touches.
    poll();
    EXPECT_EQ(in.touchCount, 0);
}

TEST_F(SdlInput, FingersInStartOrder) {
    finger(SDL_FINGERDOWN, 11, 0.5f, 0.5f);
    poll();
    expectTouch(0, TouchPhase::Began, {200, 100}, "first finger");
    finger(SDL_FINGERDOWN, 12, 0.25f, 0.75f);
    finger(SDL_FINGERMOTION, 11, 0.75f, 0.5f);
    poll();
    EXPECT_EQ(in.touchCount, 2);
    expectTouch(0, TouchPhase::Moved, {300, 100}, "first finger moved");
    expectTouch(1, TouchPhase::Began, {100, 150}, "second finger");
    EXPECT_NE(in.touches[0].id, in.touches[1].id);
    // The id is kept because the index is not stable: once the first finger is gone, the second
    // moves from index 1 to index 0 and only its id still identifies it.
    const int secondId = in.touches[1].id;
    finger(SDL_FINGERUP, 11, 0.75f, 0.5f);
    poll();
    expectTouch(0, TouchPhase::Ended, {300, 100}, "first finger lifted");
    expectTouch(1, TouchPhase::Stationary, {100, 150}, "second finger");
    // An ended touch stays in the list for the one frame that reports its end; the next poll drops
    // it and closes the gap.
    poll();
    EXPECT_EQ(in.touchCount, 1);
    expectTouch(0, TouchPhase::Stationary, {100, 150}, "the second finger is now the first touch");
    EXPECT_EQ(in.touches[0].id, secondId);
}

// Follows a held press through a loss of focus and back, then through the app's own background
// events. The cancel is not seen while suspended; it waits for the first poll after the return, so
// the game can let go of what it was holding.
TEST_F(SdlInput, LosingFocusCancelsAndSuspends) {
    mouseButton(SDL_MOUSEBUTTONDOWN, 40, 40);
    poll();
    expectTouch(0, TouchPhase::Began, {40, 40}, "press");
    window(SDL_WINDOWEVENT_FOCUS_LOST);
    poll();
    EXPECT_TRUE(events.background);
    EXPECT_TRUE(events.suspended);
    EXPECT_TRUE(device->inBackground());
    EXPECT_EQ(in.touchCount, 0) << "the game sees no touches while in the background";
    // No new event is pushed here: background marks the one poll in which focus went, while
    // suspended stays true for as long as the game is away.
    poll();
    EXPECT_FALSE(events.background) << "reported once";
    EXPECT_TRUE(events.suspended);
    window(SDL_WINDOWEVENT_FOCUS_GAINED);
    poll();
    EXPECT_FALSE(events.suspended);
    expectTouch(0, TouchPhase::Cancelled, {40, 40}, "the press held when focus went is cancelled");
    poll();
    EXPECT_EQ(in.touchCount, 0);
    // The release of that press belongs to no touch.
    mouseButton(SDL_MOUSEBUTTONUP, 40, 40);
    // The cancel already finished this touch, so a late release must neither revive it nor report
    // a second end.
    poll();
    EXPECT_EQ(in.touchCount, 0);

    // The app going to the background does the same; keys pressed meanwhile are dropped.
    mouseButton(SDL_MOUSEBUTTONDOWN, 40, 40);
    poll();
    SDL_Event e{};
    e.type = SDL_APP_WILLENTERBACKGROUND;
    SDL_PushEvent(&e);
    poll();
    EXPECT_TRUE(events.background);
    EXPECT_TRUE(events.suspended);
    key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    // Polling now makes the device take the key press while it is still in the background. Left in
    // the queue, it would arrive together with the return to the foreground and test something
    // else.
    poll();
    e.type = SDL_APP_DIDENTERFOREGROUND;
    SDL_PushEvent(&e);
    poll();
    EXPECT_FALSE(events.suspended);
    EXPECT_FALSE(in.keyDown[int(Key::Escape)]);
    expectTouch(0, TouchPhase::Cancelled, {40, 40}, "cancelled by the background");
}

TEST_F(SdlInput, EscapeAndBackKeyGoDownForOneFrame) {
    struct Case {
        SDL_Scancode sc;
        SDL_Keycode sym;
    } cases[] = {{SDL_SCANCODE_ESCAPE, SDLK_ESCAPE}, {SDL_SCANCODE_AC_BACK, SDLK_AC_BACK}};
    // Both keys must land on the same Key::Escape, so the game handles one back key whatever the
    // platform sends.
    for (const Case& c : cases) {
        key(c.sc, c.sym);
        poll();
        EXPECT_TRUE(in.keyDown[int(Key::Escape)]);
        poll();
        EXPECT_FALSE(in.keyDown[int(Key::Escape)]) << "only in the frame it went down";
        key(c.sc, c.sym, true);  // auto-repeat is not a new press
        poll();
        EXPECT_FALSE(in.keyDown[int(Key::Escape)]);
    }
    // An unrelated key shows that the flag follows the key pressed and not just any key event.
    key(SDL_SCANCODE_A, SDLK_a);
    poll();
    EXPECT_FALSE(in.keyDown[int(Key::Escape)]);
}

TEST_F(SdlInput, F11TogglesFullScreen) {
    ASSERT_FALSE(device->fullscreen());
    key(SDL_SCANCODE_F11, SDLK_F11);
    poll();
    EXPECT_TRUE(device->fullscreen());
    // F11 is used up by the device and must not look like the back key to the game.
    EXPECT_FALSE(in.keyDown[int(Key::Escape)]);
    key(SDL_SCANCODE_F11, SDLK_F11);
    poll();
    EXPECT_FALSE(device->fullscreen());
}

// The size kept for the next run is the windowed one, whatever SDL reads after full screen.
TEST_F(SdlInput, TheWindowedSizeSurvivesFullScreen) {
    // Pushes only the event and does not resize the real window, so a size the device picks up
    // this way comes from data1 and data2.
    auto resized = [&](int w, int h) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_RESIZED;
        e.window.windowID = windowId();
        e.window.data1 = w;
        e.window.data2 = h;
        SDL_PushEvent(&e);
        poll();
    };
    EXPECT_EQ(device->windowedSize(), glm::ivec2(400, 200)) << "the size it opened with";
    resized(700, 300);  // the player drags the window's edge
    EXPECT_EQ(device->windowedSize(), glm::ivec2(700, 300));
    key(SDL_SCANCODE_F11, SDLK_F11);
    poll();
    ASSERT_TRUE(device->fullscreen());
    // A resize that arrives during full screen must not replace the kept 700x300, or the next run
    // would open a window as big as the display.
    resized(1024, 768);  // the display's size, while full screen
    key(SDL_SCANCODE_F11, SDLK_F11);
    poll();
    ASSERT_FALSE(device->fullscreen());
    EXPECT_EQ(device->windowedSize(), glm::ivec2(700, 300));
}

TEST_F(SdlInput, QuitEvent) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    poll();
    EXPECT_TRUE(events.quit);
}

// Here the engine owns the device and does the polling, so frames are advanced with engine.frame()
// instead of the fixture's poll(). The path under test runs from a click through the drawn control
// to the ad's result and the listener.
TEST(SdlAdOverlay, TheControlsOfAFullScreenAdTakeTheTaps) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    std::string error;
    sdl::DeviceOptions o;
    o.size = {400, 200};
    o.software = true;
    auto dev = sdl::SdlDevice::open(o, error);
    ASSERT_NE(dev, nullptr) << error;
    // Taken before dev is moved into the engine, since dev is empty afterwards. The pointer is
    // good for as long as the engine keeps the device.
    sdl::SdlDevice* d = dev.get();
    EngineConfig config;
    config.contentDir = testing_support::fixture("video");
    config.headless = false;
    config.screen = {400, 200};
    Engine engine(config, std::move(dev));

    // Keeps results as "placement:result", so one comparison checks which ad finished, how, and
    // that it was reported exactly once.
    struct Recorder : ads::Listener {
        std::vector<std::string> finished;
        void onAdFinished(std::string_view placement, ads::AdResult r) override {
            finished.push_back(std::string(placement) + ":" + ads::resultName(r));
        }
    } rec;
    // Registered by address, and rec is destroyed before engine because it is declared later. It
    // must therefore be removed before the test ends.
    ads::addListener(&rec);
    ads::initialise("1234567", true);
    ads::setScriptedReady(true);
    engine.frame(1.0f / 60);
    ads::show("rewardedHealAD");
    ASSERT_TRUE(ads::fullscreen().active);
    EXPECT_TRUE(engine.suspended());
    engine.frame(1.0f / 60);  // draws the card with its skip control
    // The rectangle is x, y, width and height, and it is filled in by drawing, so a frame has to
    // run after show() before it can be read. A width of 0 means the control is not on screen.
    const glm::vec4 skip = d->renderer().adSkipRect;
    ASSERT_GT(skip.z, 0.0f);
    EXPECT_EQ(d->renderer().adCloseRect.z, 0.0f) << "no close control before the video has run";

    // Press and release are queued together, so two frames are needed: the first sees the touch
    // begin, the second sees it end.
    auto click = [&](glm::vec2 p) {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.windowID = SDL_GetWindowID(d->window());
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = int(p.x);
            e.button.y = int(p.y);
            SDL_PushEvent(&e);
        }
        engine.frame(1.0f / 60);
        engine.frame(1.0f / 60);
    };
    click({5, 5});  // beside the controls: nothing
    EXPECT_TRUE(ads::fullscreen().active);
    EXPECT_TRUE(rec.finished.empty());
    // Aims at the middle of the control: left edge plus half the width, top edge plus half the
    // height.
    click({skip.x + skip.z * 0.5f, skip.y + skip.w * 0.5f});
    engine.frame(1.0f / 60);
    EXPECT_FALSE(ads::fullscreen().active);
    EXPECT_FALSE(engine.suspended());
    EXPECT_EQ(rec.finished, std::vector<std::string>{"rewardedHealAD:skipped"});
    ads::removeListener(&rec);
}

namespace {

void keyUp(SdlInput& t, SDL_Scancode sc) {
    SDL_Event e{};
    e.type = SDL_KEYUP;
    e.key.windowID = t.windowId();
    e.key.state = SDL_RELEASED;
    e.key.keysym.scancode = sc;
    SDL_PushEvent(&e);
}
// Takes -1 to 1 and scales it to SDL's signed 16-bit range: -0.9 becomes -29490. Scaling by 32767
// keeps 1.0 from overflowing.
void padAxis(SDL_GameControllerAxis axis, float v) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = Uint8(axis);
    e.caxis.value = Sint16(v * 32767.0f);
    SDL_PushEvent(&e);
}
void padButton(SDL_GameControllerButton b, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = Uint8(b);
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}

}  // namespace

// Keys steer through the joystick: down at the screen's centre, then held a little way off in
// the keys' direction (24 px here: 12% of the 200 px short side), up when the keys are let go.
TEST_F(SdlInput, SteeringKeysHoldATouchFromTheCentre) {
    const glm::vec2 c{200, 100};
    // SDL_SCANCODE_UNKNOWN in press or release means no such event in this frame. Keys stay down
    // from row to row until a row releases them.
    struct Step {
        const char* what;
        SDL_Scancode press, release;
        TouchPhase phase;
        glm::vec2 at;
    } steps[] = {
        {"D down", SDL_SCANCODE_D, SDL_SCANCODE_UNKNOWN, TouchPhase::Began, c},
        {"held", SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_UNKNOWN, TouchPhase::Moved, c + glm::vec2(24, 0)},
        {"still held", SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_UNKNOWN, TouchPhase::Stationary, c + glm::vec2(24, 0)},
        {"and the up arrow", SDL_SCANCODE_UP, SDL_SCANCODE_UNKNOWN, TouchPhase::Moved, c + glm::vec2(24, -24) * 0.70710678f},
        {"D up", SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_D, TouchPhase::Moved, c + glm::vec2(0, -24)},
        {"all up", SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_UP, TouchPhase::Ended, c + glm::vec2(0, -24)},
    };
    // The touch begins at the centre and moves only in the next frame, which gives the joystick
    // its origin before its direction. With D and Up both held the offset keeps its length of 24
    // px, so each axis gets about 17 px: (217, 83), not (224, 76).
    for (const Step& s : steps) {
        // The key symbol is left at 0, so steering has to go by the scancode, that is by the key's
        // place and not by the letter the keyboard layout gives it.
        if (s.press != SDL_SCANCODE_UNKNOWN) key(s.press, 0);
        if (s.release != SDL_SCANCODE_UNKNOWN) keyUp(*this, s.release);
        poll();
        ASSERT_EQ(in.touchCount, 1) << s.what;
        EXPECT_TRUE(in.touches[0].steering) << s.what;
        EXPECT_EQ(in.touches[0].id, kSteeringTouchId);
        expectTouch(0, s.phase, s.at, s.what);
    }
    poll();
    EXPECT_EQ(in.touchCount, 0);
    // A mouse press while steering comes after the steering touch; the joystick keeps the keys.
    key(SDL_SCANCODE_LEFT, 0);
    poll();
    mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10);
    poll();
    ASSERT_EQ(in.touchCount, 2);
    EXPECT_TRUE(in.touches[0].steering);
    EXPECT_FALSE(in.touches[1].steering);
    EXPECT_TRUE(in.pointer);
    // Losing the window lets go of the keys: no endless steering.
    window(SDL_WINDOWEVENT_FOCUS_LOST);
    poll();
    window(SDL_WINDOWEVENT_FOCUS_GAINED);
    poll();
    // The first poll after the return may still carry the cancelled touches; the second shows what
    // is really left.
    poll();
    for (int i = 0; i < in.touchCount; ++i) EXPECT_FALSE(in.touches[i].steering);
}

TEST_F(SdlInput, GamePadSteersPausesAndPresses) {
    const glm::vec2 c{200, 100};
    padAxis(SDL_CONTROLLER_AXIS_LEFTX, 0.1f);  // inside the dead zone: nothing
    poll();
    EXPECT_EQ(in.touchCount, 0);
    // Beyond the dead zone the stick acts like a held key: a push of 0.9 still gives the full 24
    // px, ending at (176, 100).
    padAxis(SDL_CONTROLLER_AXIS_LEFTX, -0.9f);
    poll();
    expectTouch(0, TouchPhase::Began, c, "stick pushed");
    EXPECT_EQ(in.nav, NavStep::Left) << "a flick also steps the focus";
    poll();
    expectTouch(0, TouchPhase::Moved, c + glm::vec2(-24, 0), "stick held left");
    EXPECT_EQ(in.nav, NavStep::None) << "once per flick";
    padAxis(SDL_CONTROLLER_AXIS_LEFTX, 0.0f);
    poll();
    expectTouch(0, TouchPhase::Ended, c + glm::vec2(-24, 0), "stick let go");
    padButton(SDL_CONTROLLER_BUTTON_START, true);
    poll();
    EXPECT_TRUE(in.keyDown[int(Key::Escape)]) << "Start is the back key";
    padButton(SDL_CONTROLLER_BUTTON_START, false);
    padButton(SDL_CONTROLLER_BUTTON_A, true);
    poll();
    EXPECT_FALSE(in.keyDown[int(Key::Escape)]);
    EXPECT_TRUE(in.submit);
    padButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    // A has not been released, yet submit must be gone: like nav, it marks the press and not the
    // holding.
    poll();
    EXPECT_EQ(in.nav, NavStep::Down);
    EXPECT_FALSE(in.submit);
    key(SDL_SCANCODE_RETURN, SDLK_RETURN);
    poll();
    EXPECT_TRUE(in.submit);
}

// A pad plugged in while the game runs is opened; pulled out, it stops steering.
TEST_F(SdlInput, GamePadsArePluggedInAndOut) {
    // Six axes, fifteen buttons and no hats. The call returns a device index, which is also what
    // the detach below takes, or a negative value where SDL cannot make virtual pads.
    const int joystick = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    if (joystick < 0) GTEST_SKIP() << "SDL has no virtual game pads here: " << SDL_GetError();
    poll();
    // Two polls give SDL time to queue the arrival of the pad and the device time to handle it;
    // the removal below is given the same.
    poll();
    EXPECT_EQ(device->padsOpen(), 1);
    padAxis(SDL_CONTROLLER_AXIS_LEFTY, 1.0f);
    poll();
    EXPECT_EQ(in.touchCount, 1);
    SDL_JoystickDetachVirtual(joystick);
    poll();
    poll();
    EXPECT_EQ(device->padsOpen(), 0);
    // The stick was still pushed when the pad vanished, so no release will ever come from it. The
    // touch may be gone already or be reporting its end, but it must not still be held.
    for (int i = 0; i < in.touchCount; ++i) EXPECT_EQ(in.touches[i].phase, TouchPhase::Ended);
}
