#include "platform/sdl/frame_loop.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace platform::sdl {

#ifdef __EMSCRIPTEN__

namespace {

FrameLoop::Handle running;  // one game per page
std::function<std::string(const std::string&)> inspector;

void step() {
    if (!running || running.done()) return;
    running.resume();
    if (running.done()) emscripten_cancel_main_loop();  // the game quit: the page stays as it is
}

// The page's lifecycle as a phone's: hidden (another tab, the phone locked, the page closed)
// is the background. A hidden page gets no animation frames, so one frame runs at once to act
// on it: pause and save before the browser may drop the page.
void lifecycle(bool hidden) {
    SDL_Event e{};
    e.type = hidden ? SDL_APP_DIDENTERBACKGROUND : SDL_APP_DIDENTERFOREGROUND;
    SDL_PushEvent(&e);
    step();
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void autogun_page_hidden() { lifecycle(true); }
extern "C" EMSCRIPTEN_KEEPALIVE void autogun_page_shown() { lifecycle(false); }

// The answer stays valid until the next question (the page copies it at once).
extern "C" EMSCRIPTEN_KEEPALIVE const char* autogun_inspect(const char* question) {
    static std::string answer;
    answer = inspector ? inspector(question ? question : "") : std::string();
    return answer.c_str();
}

void setInspector(std::function<std::string(const std::string&)> answer) { inspector = std::move(answer); }

int runFrameLoop(FrameLoop loop) {
    FrameLoop::Handle h = loop.release();
    if (h.done()) {
        const int status = h.promise().status;
        h.destroy();
        return status;
    }
    running = h;  // kept for the page's life
    // The page tells of its lifecycle; SDL already tells of visibility, the page also of leaving.
    EM_ASM({
        const hidden = () => {
            Module._autogun_page_hidden();
            if (Module.autogunPersistNow) Module.autogunPersistNow();
        };
        document.addEventListener('visibilitychange', () => {
            if (document.visibilityState === 'hidden') hidden();
            else Module._autogun_page_shown();
        });
        window.addEventListener('pagehide', hidden);
        Module.autogunInspect = (question) => Module.ccall('autogun_inspect', 'string', ['string'], [question]);
    });
    // 0: the browser's animation frames; true: this call does not return (the page goes on).
    emscripten_set_main_loop(step, 0, true);
    return 0;
}

bool framesPacedBySystem() { return true; }

#else

int runFrameLoop(FrameLoop loop) {
    FrameLoop::Handle h = loop.release();
    while (!h.done()) {
        const double wait = h.promise().wait;
        if (wait > 0.0) SDL_Delay(Uint32(wait * 1000.0));
        h.resume();
    }
    const int status = h.promise().status;
    h.destroy();
    return status;
}

void setInspector(std::function<std::string(const std::string&)>) {}

bool framesPacedBySystem() { return false; }

#endif

}  // namespace platform::sdl
