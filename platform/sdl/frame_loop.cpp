#include "platform/sdl/frame_loop.h"

#include <SDL.h>

#include <memory>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace platform::sdl {

#ifdef __EMSCRIPTEN__

namespace {

struct Loop {
    std::function<FrameWait()> frame;
    std::function<void()> finished;
    bool done = false;
};
Loop* running = nullptr;  // one game per page
std::function<std::string(const std::string&)> inspector;

void step(void* arg) {
    Loop* loop = static_cast<Loop*>(arg);
    if (loop->done) return;
    if (loop->frame().stop) {
        loop->done = true;
        emscripten_cancel_main_loop();
        loop->finished();
    }
}

// The page's lifecycle as a phone's: hidden (another tab, the phone locked, the page closed)
// is the background. A hidden page gets no animation frames, so one frame runs at once to act
// on it: pause and save before the browser may drop the page.
void lifecycle(bool hidden) {
    SDL_Event e{};
    e.type = hidden ? SDL_APP_DIDENTERBACKGROUND : SDL_APP_DIDENTERFOREGROUND;
    SDL_PushEvent(&e);
    if (running) step(running);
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

void runFrameLoop(std::function<FrameWait()> frame, std::function<void()> finished) {
    running = new Loop{std::move(frame), std::move(finished)};
    // The page tells of its lifecycle; SDL already tells of visibility, the page also of leaving.
    EM_ASM({
        const hidden = () => Module._autogun_page_hidden();
        document.addEventListener('visibilitychange', () => {
            if (document.visibilityState === 'hidden') hidden();
            else Module._autogun_page_shown();
        });
        Module.autogunInspect = (question) => Module.ccall('autogun_inspect', 'string', ['string'], [question]);
        window.addEventListener('pagehide', hidden);
    });
    // 0: the browser's animation frames; true: this call does not return (the page goes on).
    emscripten_set_main_loop_arg(step, running, 0, true);
}

bool framesPacedBySystem() { return true; }

#else

void runFrameLoop(std::function<FrameWait()> frame, std::function<void()> finished) {
    for (;;) {
        const FrameWait wait = frame();
        if (wait.stop) break;
        if (wait.seconds > 0.0) SDL_Delay(Uint32(wait.seconds * 1000.0));
    }
    finished();
}

void setInspector(std::function<std::string(const std::string&)>) {}

bool framesPacedBySystem() { return false; }

#endif

}  // namespace platform::sdl
