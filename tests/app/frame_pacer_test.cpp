// Frame pacing: vsync that does not wait is found by measuring, and the loop then keeps the
// display's rate.
#include <gtest/gtest.h>

#include "app/frame_pacer.h"

using autogun::app::FramePacer;

namespace {
// Runs frames that take `work` seconds each (plus what the pacer asks to sleep) for `seconds`;
// returns the frames per second obtained over the last second.
double run(FramePacer& p, double work, double seconds) {
    double now = 0.0;
    long framesInLastSecond = 0;
    while (now < seconds) {
        now += work;
        if (now >= seconds - 1.0) ++framesInLastSecond;
        now += p.afterFrame(now);
    }
    return double(framesInLastSecond);
}
}  // namespace

TEST(FramePacer, VsyncThatDoesNotWaitIsDetectedAndPacedToTheDisplay) {
    struct Case {
        int refresh;
        double expectFps;
    } cases[] = {{60, 60.0}, {0, 60.0}, {144, 144.0}};
    for (const Case& c : cases) {
        FramePacer p(c.refresh, true);
        EXPECT_FALSE(p.pacing());
        const double fps = run(p, 0.0005, 3.0);  // present returns at once: 2,000 frames a second
        EXPECT_TRUE(p.pacing()) << c.refresh;
        EXPECT_NEAR(fps, c.expectFps, 1.5) << c.refresh;
    }
}

TEST(FramePacer, VsyncThatWaitsIsLeftAloneAndNoVsyncIsPacedFromTheStart) {
    FramePacer real(60, true);
    const double fps = run(real, 1.0 / 60.0, 3.0);  // present waits for the display
    EXPECT_FALSE(real.pacing());
    EXPECT_NEAR(real.measuredFps(), 60.0, 1.0);
    EXPECT_NEAR(fps, 60.0, 1.5);

    FramePacer none(60, false);
    EXPECT_TRUE(none.pacing());
    EXPECT_NEAR(run(none, 0.002, 3.0), 60.0, 1.5);
    // A frame slower than the period is not followed by a burst of catch-up frames.
    FramePacer slow(60, false);
    EXPECT_NEAR(run(slow, 0.025, 3.0), 40.0, 1.5);
}

TEST(FramePacer, VsyncThatStopsWaitingMidRunIsCaughtWithinASecond) {
    // Paced by the display for two seconds, then present stops waiting (the window went to a
    // display or a state where it returns at once).
    FramePacer p(60, true);
    double now = 0.0;
    while (now < 2.0) {
        now += 1.0 / 60.0;
        now += p.afterFrame(now);
    }
    EXPECT_FALSE(p.pacing());
    const double changed = now;
    double caughtAt = -1.0;
    long framesInLastSecond = 0;
    while (now < changed + 2.0) {
        now += 0.0005;
        if (now >= changed + 1.0) ++framesInLastSecond;
        now += p.afterFrame(now);
        if (caughtAt < 0.0 && p.pacing()) caughtAt = now;
    }
    ASSERT_GE(caughtAt, 0.0);
    EXPECT_LE(caughtAt - changed, 1.0);
    EXPECT_NEAR(double(framesInLastSecond), 60.0, 1.5);
}
