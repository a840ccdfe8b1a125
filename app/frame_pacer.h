#pragma once
// Frame pacing for `autogun play`. A renderer may report vsync and still return from present
// at once (SDL's offscreen driver, some X servers, a minimised window): the loop then measures
// the frame rate it actually gets and, when frames come much faster than the display refreshes,
// paces itself to the display's rate.
#include <algorithm>

namespace autogun::app {

class FramePacer {
public:
    // `refreshHz` <= 0: unknown, taken as 60.
    FramePacer(int refreshHz, bool vsyncReported)
        : period_(1.0 / double(refreshHz > 0 ? refreshHz : 60)), pacing_(!vsyncReported) {}

    // Called once a frame has been presented at `now` (seconds on a steady clock); returns how
    // long to sleep before the next frame.
    double afterFrame(double now) {
        ++windowFrames_;
        if (windowStart_ < 0.0) windowStart_ = now;
        const double span = now - windowStart_;
        if (span >= kWindow) {
            measuredFps_ = double(windowFrames_ - 1) / span;
            // Vsync that holds gives about the refresh rate; well above it, present does not wait.
            if (!pacing_ && measuredFps_ > 1.5 / period_) pacing_ = true;
            windowStart_ = now;
            windowFrames_ = 1;
        }
        if (!pacing_) return 0.0;
        // Deadlines follow each other one period apart, so that sleeping in whole milliseconds
        // still gives the display's rate on average; a frame that ran late starts a new chain
        // (no burst of catch-up frames).
        deadline_ = deadline_ < 0.0 ? now + period_ : deadline_ + period_;
        if (deadline_ < now) deadline_ = now;
        return std::max(0.0, deadline_ - now);
    }

    bool pacing() const { return pacing_; }
    // Frames a second over the last measuring window (0 until one has passed).
    double measuredFps() const { return measuredFps_; }
    double period() const { return period_; }

private:
    static constexpr double kWindow = 0.5;
    double period_;
    bool pacing_;
    double windowStart_ = -1.0;
    long windowFrames_ = 0;
    double measuredFps_ = 0.0;
    double deadline_ = -1.0;
};

}  // namespace autogun::app
