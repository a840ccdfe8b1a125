#pragma once
// The loop that runs the game's frames, as each system wants it run. The frames are written as
// one coroutine (`co_await nextFrame(seconds)` between frames, `co_return status` at the end),
// whose locals live in its heap frame. On the desktop and on a phone, runFrameLoop resumes it in
// a loop that sleeps as asked; in a browser the page must not block, so the browser's animation
// frames resume it (the waits are the display's) and runFrameLoop does not return once the
// frames have begun.
#include <coroutine>
#include <functional>
#include <string>

namespace platform::sdl {

class FrameLoop {
public:
    struct promise_type {
        double wait = 0.0;  // seconds asked for before the next frame
        int status = 0;
        FrameLoop get_return_object() { return FrameLoop(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_never initial_suspend() noexcept { return {}; }  // up to the first frame at once
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_value(int s) { status = s; }
        void unhandled_exception() { throw; }
    };
    using Handle = std::coroutine_handle<promise_type>;
    explicit FrameLoop(Handle h) : h_(h) {}
    FrameLoop(FrameLoop&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;
    FrameLoop& operator=(FrameLoop&&) = delete;
    ~FrameLoop() {
        if (h_) h_.destroy();
    }
    Handle release() {
        Handle h = h_;
        h_ = nullptr;
        return h;
    }

private:
    Handle h_;
};

// co_await nextFrame(s): this frame is done; the next one comes after `s` seconds (0: at once).
struct NextFrame {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(FrameLoop::Handle h) const noexcept { h.promise().wait = seconds; }
    void await_resume() const noexcept {}
};
inline NextFrame nextFrame(double seconds) { return {seconds}; }

// Runs the frames until the coroutine returns, and returns its status. In a browser it returns
// only when the coroutine ends before its first frame (start-up failed).
int runFrameLoop(FrameLoop loop);

// Where the program runs inside a page (a browser), the page's script and the browser tests may
// ask it questions between frames (Module.autogunInspect("scene")); `answer` replies in one line.
// Elsewhere nothing asks (`autogun sim` answers such questions headless).
void setInspector(std::function<std::string(const std::string&)> answer);

// True where frames come from the display (a browser): the caller need not pace them.
bool framesPacedBySystem();

}  // namespace platform::sdl
