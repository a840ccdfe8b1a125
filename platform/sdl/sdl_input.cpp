#include "platform/sdl/sdl_input.h"

#include <algorithm>

namespace platform::sdl {

InputMapper::Slot* InputMapper::findFinger(int64_t fingerId) {
    for (Slot& s : slots_)
        if (s.used && !s.mouse && !s.ended && s.fingerId == fingerId) return &s;
    return nullptr;
}

InputMapper::Slot* InputMapper::findMouse() {
    for (Slot& s : slots_)
        if (s.used && s.mouse && !s.ended) return &s;
    return nullptr;
}

InputMapper::Slot* InputMapper::begin() {
    for (Slot& s : slots_)
        if (!s.used) {
            s = Slot{};
            s.used = true;
            s.order = nextOrder_++;
            s.began = true;
            return &s;
        }
    return nullptr;  // more fingers than we track: the extra ones are ignored
}

void InputMapper::end(Slot* s, glm::vec2 at, bool cancelled) {
    if (!s) return;
    s->position = at;
    s->ended = true;
    s->cancelled = cancelled;
}

void InputMapper::handle(const SDL_Event& e, glm::vec2 windowToPixels, glm::ivec2 drawable) {
    const glm::vec2 dsize(drawable);
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // Touch screens also send mouse events; those fingers are handled as fingers.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (Slot* old = findMouse()) end(old, old->position, false);
            if (Slot* s = begin()) {
                s->mouse = true;
                s->id = 0;
                s->position = glm::vec2(float(e.button.x), float(e.button.y)) * windowToPixels;
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            if (Slot* s = findMouse()) {
                const glm::vec2 p = glm::vec2(float(e.motion.x), float(e.motion.y)) * windowToPixels;
                if (p != s->position) {
                    s->position = p;
                    s->moved = true;
                }
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (Slot* s = findMouse()) end(s, glm::vec2(float(e.button.x), float(e.button.y)) * windowToPixels, false);
            break;
        case SDL_FINGERDOWN:
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            if (Slot* old = findFinger(e.tfinger.fingerId)) end(old, old->position, false);
            if (Slot* s = begin()) {
                s->fingerId = e.tfinger.fingerId;
                s->id = nextId_++;
                if (nextId_ > 1'000'000) nextId_ = 1;
                s->position = glm::vec2(e.tfinger.x, e.tfinger.y) * dsize;
            }
            break;
        case SDL_FINGERMOTION:
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            if (Slot* s = findFinger(e.tfinger.fingerId)) {
                const glm::vec2 p = glm::vec2(e.tfinger.x, e.tfinger.y) * dsize;
                if (p != s->position) {
                    s->position = p;
                    s->moved = true;
                }
            }
            break;
        case SDL_FINGERUP:
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            if (Slot* s = findFinger(e.tfinger.fingerId)) end(s, glm::vec2(e.tfinger.x, e.tfinger.y) * dsize, false);
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat) break;
            if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK ||
                e.key.keysym.sym == SDLK_AC_BACK)
                keys_[int(Key::Escape)] = true;
            else if (e.key.keysym.scancode == SDL_SCANCODE_F11)
                keys_[int(Key::F11)] = true;
            break;
        default:
            break;
    }
}

void InputMapper::cancelAll() {
    for (Slot& s : slots_)
        if (s.used && !s.ended) end(&s, s.position, true);
}

void InputMapper::frame(InputState& out) {
    // Touches in start order: the earliest held touch is touch 0 (the joystick's).
    Slot* order[InputState::kMaxTouches];
    int n = 0;
    for (Slot& s : slots_)
        if (s.used) order[n++] = &s;
    // At most ten touches: an insertion sort (std::sort trips a false array-bounds warning here).
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && order[j]->order < order[j - 1]->order; --j) std::swap(order[j], order[j - 1]);
    out.touchCount = 0;
    for (int i = 0; i < n; ++i) {
        Slot& s = *order[i];
        Touch& t = out.touches[out.touchCount++];
        t.id = s.id;
        t.position = s.position;
        if (s.began) {
            // A tap that began and ended between two frames still shows its began; the end
            // follows in the next frame.
            t.phase = TouchPhase::Began;
            s.began = false;
            s.moved = false;
            continue;
        }
        if (s.ended) {
            t.phase = s.cancelled ? TouchPhase::Cancelled : TouchPhase::Ended;
            s.used = false;
            continue;
        }
        t.phase = s.moved ? TouchPhase::Moved : TouchPhase::Stationary;
        s.moved = false;
    }
    for (int k = 0; k < int(Key::Count); ++k) {
        out.keyDown[k] = keys_[k];
        keys_[k] = false;
    }
}

void InputMapper::clearKeys() {
    for (bool& k : keys_) k = false;
}

int InputMapper::held() const {
    int n = 0;
    for (const Slot& s : slots_) n += s.used && !s.ended;
    return n;
}

}  // namespace platform::sdl
