#pragma once
// The loop that runs the game's frames, as each system wants it run. On the desktop and on a
// phone this is a loop that sleeps between frames; in a browser the page must not block, so the
// browser's animation frames call `frame`, and runFrameLoop never returns: Emscripten leaves the
// caller's stack as it is, so that the caller's locals that `frame` uses stay alive.
#include <functional>
#include <string>

namespace platform::sdl {

// What a frame asks for next: seconds to wait before the next one, or stop.
struct FrameWait {
    double seconds = 0.0;
    bool stop = false;
};

// Runs `frame` until it asks to stop, then `finished` (with the program's exit status).
// A browser ignores the waits: the display's refresh paces its frames.
void runFrameLoop(std::function<FrameWait()> frame, std::function<void()> finished);

// Where the program runs inside a page (a browser), the page's script and the browser tests may
// ask it questions between frames (Module.autogunInspect("scene")); `answer` replies in one line.
// Elsewhere nothing asks (`autogun sim` answers such questions headless).
void setInspector(std::function<std::string(const std::string&)> answer);

// True where frames come from the display (a browser): the caller need not pace them.
bool framesPacedBySystem();

}  // namespace platform::sdl
