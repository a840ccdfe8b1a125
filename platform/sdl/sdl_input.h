#pragma once
// SDL events to the game's input: finger events become touches, and on a desktop the mouse is
// the first touch (press = began, motion while pressed = moved, no motion = stationary,
// release = ended). A system cancel, or losing focus while pressed, gives cancelled.
// Escape and the phone's back key both read as Key::Escape. Steering keys, game pads (opened as
// they are plugged in) and menu focus: see platform/input.h.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/core/input.h"

namespace platform::sdl {

class InputMapper {
public:
    InputMapper() = default;
    InputMapper(const InputMapper&) = delete;
    InputMapper& operator=(const InputMapper&) = delete;
    ~InputMapper();
    // Feeds one event. Positions come out in drawable pixels: `windowToPixels` scales mouse
    // coordinates (window units), finger positions (0..1) are multiplied by `drawable`.
    void handle(const SDL_Event& e, glm::vec2 windowToPixels, glm::ivec2 drawable);
    // Cancels every held touch (focus lost, the app went to the background).
    void cancelAll();
    // Writes this frame's touches and keys, then moves on to the next frame. The steering touch
    // is placed for a screen of `drawable` pixels.
    void frame(InputState& out, glm::ivec2 drawable);
    void frame(InputState& out) { frame(out, lastDrawable_); }
    void closePads();
    // Game pads open now (for tests).
    int pads() const { return int(pads_.size()); }
    // Forgets keys that went down (they happened while the game could not see them).
    void clearKeys();
    // Touches currently held (for tests).
    int held() const;

private:
    struct Slot {
        bool used = false;
        bool mouse = false;
        int64_t fingerId = 0;
        uint64_t order = 0;      // start order: the earliest held touch is touch 0
        int id = 0;
        glm::vec2 position{0.0f};
        bool began = false;      // began since the last frame
        bool moved = false;
        bool ended = false;      // ended (or cancelled) since the last frame
        bool cancelled = false;
    };
    Slot* findFinger(int64_t fingerId);
    Slot* findMouse();
    Slot* begin();
    void end(Slot* s, glm::vec2 at, bool cancelled);

    void steerKey(SDL_Scancode sc, bool down);
    void navKey(SDL_Scancode sc);
    glm::vec2 steerDirection() const;

    Slot slots_[InputState::kMaxTouches];
    glm::ivec2 lastDrawable_{1280, 720};
    // Steering: held keys (up, down, left, right), the d-pad, and the left stick.
    bool steerHeld_[4] = {};
    bool padHeld_[4] = {};
    glm::vec2 stick_{0.0f};
    bool stickLatched_[2] = {};  // a flick of the stick steps the focus once until it comes back
    bool steering_ = false;
    uint64_t steerOrder_ = 0;
    glm::vec2 steerAt_{0.0f};
    NavStep nav_ = NavStep::None;
    bool submit_ = false;
    bool pointer_ = false;
    std::vector<SDL_GameController*> pads_;
    uint64_t nextOrder_ = 1;
    int nextId_ = 1;  // the mouse is touch id 0
    bool keys_[int(Key::Count)] = {};
    bool shortcut_[int(Shortcut::Count)] = {};
};

}  // namespace platform::sdl
