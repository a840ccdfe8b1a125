#pragma once
// SDL events to the game's input: finger events become touches, and on a desktop the mouse is
// the first touch (press = began, motion while pressed = moved, no motion = stationary,
// release = ended). A system cancel, or losing focus while pressed, gives cancelled.
// Escape and the phone's back key both read as Key::Escape.
#include <SDL.h>

#include <cstdint>

#include "platform/input.h"

namespace platform::sdl {

class InputMapper {
public:
    // Feeds one event. Positions come out in drawable pixels: `windowToPixels` scales mouse
    // coordinates (window units), finger positions (0..1) are multiplied by `drawable`.
    void handle(const SDL_Event& e, glm::vec2 windowToPixels, glm::ivec2 drawable);
    // Cancels every held touch (focus lost, the app went to the background).
    void cancelAll();
    // Writes this frame's touches and keys, then moves on to the next frame.
    void frame(InputState& out);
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

    Slot slots_[InputState::kMaxTouches];
    uint64_t nextOrder_ = 1;
    int nextId_ = 1;  // the mouse is touch id 0
    bool keys_[int(Key::Count)] = {};
};

}  // namespace platform::sdl
