#pragma once
// The device behind the engine: a window with SDL, or the headless twin for tests and
// `autogun sim`. Both run the same frame; only what they read from and draw to differs.
//
//   device.poll(input, events)               this frame's input and app events (quit, background)
//   device.render(scene)                     draws the frame (nothing headless)
//   device.screenSize(), safeInsets(screen)  the screen in pixels, and the strips it may hide
//   device.notice(text), openUrl(url)        a short message on screen; the system browser
#include <string>

#include <glm/glm.hpp>

#include "platform/core/input.h"

namespace platform {

class Scene;

struct AppEvents {
    bool quit = false;
    bool background = false;  // focus lost or the app went to the background this frame
    bool suspended = false;   // while true the game loop does not run (background, full-screen ad)
    bool lowMemory = false;   // the system is short of memory: save now, the app may be killed
};

class Device {
public:
    virtual ~Device() = default;
    virtual bool headless() const = 0;
    // Fills this frame's input and reports app events.
    virtual void poll(InputState& input, AppEvents& events) = 0;
    virtual void render(Scene& scene) = 0;
    // The screen (or window drawable) size in pixels.
    virtual glm::ivec2 screenSize() const = 0;
    // The strips of a screen of that size that a camera cut-out or rounded corners may hide, in
    // pixels: left, top, right, bottom. UI controls stay out of them.
    virtual glm::vec4 safeInsets(glm::ivec2 screen) const { return glm::vec4(0.0f); }
    // Shows a short message on screen (content errors that play survives).
    virtual void notice(const std::string& message) {}
    // Opens an https URL in the system browser. Returns false when refused or failed.
    virtual bool openUrl(const std::string& url) = 0;
};

}  // namespace platform
