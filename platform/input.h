#pragma once
// Input as the game reads it: touches (the mouse acts as the first touch on a desktop) and
// "key went down this frame" for the Escape key (also the phone's back key).
#include <glm/glm.hpp>

namespace platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
    int id = 0;
    glm::vec2 position{0.0f};  // screen pixels, origin top left
    TouchPhase phase = TouchPhase::Began;
};

enum class Key { Escape, F11, Count };

// One frame's input, fixed at the start of the frame.
struct InputState {
    static constexpr int kMaxTouches = 10;
    Touch touches[kMaxTouches];
    int touchCount = 0;
    bool keyDown[int(Key::Count)] = {};
    // A pointer press and release on the same spot this frame (UI clicks), in screen pixels.
    void clearFrame() {
        for (bool& k : keyDown) k = false;
    }
};

namespace input {
int touchCount();
// Touch `i` of this frame (0 is the first touch); only valid while i < touchCount().
const Touch& touch(int i);
bool keyDown(Key k);
// Makes `k` read as gone down for the rest of this frame, as the real key would: an on-screen
// button that stands for a key (the HUD's pause button for the back key). UI clicks fire before
// any hook of the frame runs, so every behaviour sees it.
void pressKey(Key k);
}  // namespace input

}  // namespace platform
