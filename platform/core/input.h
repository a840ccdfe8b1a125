#pragma once
// Input as the game reads it: touches (the mouse acts as the first touch on a desktop) and
// "key went down this frame" for the Escape key (also the phone's back key).
//
//   input::touchCount(), touch(i)            this frame's touches (0 is the first)
//   input::keyDown(Key::Escape)              the key went down this frame (the back key too)
//   input::pressKey(Key::Escape)             reads as gone down for the rest of this frame
//   InputState                               one frame's input, as a device fills it
//   shortcutFromName("stats")                a shortcut content names
//
// Keyboards and game pads steer through the same joystick a finger uses: WASD, the arrow keys,
// the d-pad or the left stick hold a steering touch that goes down at the screen's centre (where
// the view keeps the player) and is then held a little way off in the pressed direction. It
// steers like a finger but never presses a UI button. The same keys, the d-pad and flicks of
// the stick also walk the menu focus (`nav`); Enter, Space or the pad's A press the focused
// button (`submit`); Start and Back on a pad are the back key.
//
// A button may also name a shortcut in content ("shortcut": "stats"): the shortcut's key or pad
// button presses it as a click would while a click could reach it, focusable or not (the HUD's
// buttons take no focus, so the steering keys only steer). Tab and the pad's Y are "stats".
#include <optional>
#include <string_view>

#include <glm/glm.hpp>

namespace platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
    int id = 0;
    glm::vec2 position{0.0f};  // screen pixels, origin top left
    TouchPhase phase = TouchPhase::Began;
    bool steering = false;     // the keys' or the stick's touch: no UI presses
};

// The id of the steering touch (finger ids are positive, the mouse is 0).
constexpr int kSteeringTouchId = -1;

enum class NavStep { None, Up, Down, Left, Right };

enum class Key { Escape, F11, F5, Count };

// The shortcuts a button can name in content, and their names there.
enum class Shortcut { Stats, Count };
constexpr std::string_view kShortcutNames[int(Shortcut::Count)] = {"stats"};
inline std::optional<Shortcut> shortcutFromName(std::string_view name) {
    for (int i = 0; i < int(Shortcut::Count); ++i)
        if (kShortcutNames[i] == name) return Shortcut(i);
    return std::nullopt;
}

// One frame's input, fixed at the start of the frame.
struct InputState {
    static constexpr int kMaxTouches = 10;
    Touch touches[kMaxTouches];
    int touchCount = 0;
    bool keyDown[int(Key::Count)] = {};
    NavStep nav = NavStep::None;  // a step of the menu focus asked for this frame
    bool submit = false;          // the focused button is pressed this frame
    bool pointer = false;         // a finger or the mouse went down this frame (hides the focus)
    bool shortcut[int(Shortcut::Count)] = {};  // a shortcut's key or pad button went down this frame
    void clearFrame() {
        for (bool& k : keyDown) k = false;
        for (bool& k : shortcut) k = false;
        nav = NavStep::None;
        submit = false;
        pointer = false;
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
