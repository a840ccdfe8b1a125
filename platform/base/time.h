#pragma once
// Clocks. All game timing is in scaled time: the time scale is 1 in play and 0 when stopped.
//
//   deltaTime()                              this frame's scaled seconds (a physics step's in its hooks)
//   gameClock()                              scaled seconds since the application started
//   timeScale(), setTimeScale(0)             1 in play, 0 when stopped
//   time()                                   the engine's clocks as one Time (real time, frame, ...)
namespace platform {

struct Time {
    static constexpr float kPhysicsStep = 0.02f;  // scaled seconds per physics step
    static constexpr float kMaxDelta = 0.1f;      // a stall never fires a burst of more than 5 steps
    static constexpr int kMaxStepsPerFrame = 5;

    float scale = 1.0f;
    float delta = 0.0f;          // this frame's scaled delta
    float unscaledDelta = 0.0f;  // this frame's real delta (capped)
    double clock = 0.0;          // scaled seconds since the application started (not reset by scene loads)
    double realTime = 0.0;       // real seconds since the application started
    double physicsAccumulator = 0.0;
    bool inPhysicsStep = false;
    long frame = 0;
};

// The engine's clocks.
Time& time();


// Short forms used everywhere in the game.
float timeScale();
void setTimeScale(float s);
// Scaled delta: the physics step's during physics hooks, the frame's otherwise.
float deltaTime();
double gameClock();

}  // namespace platform
