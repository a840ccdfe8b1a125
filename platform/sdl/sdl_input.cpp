/*
 * Turns SDL events into one InputState per frame. Events change held state and one-shot flags
 * through handle(), and frame() then copies these out and clears the flags, so all the events of a
 * frame have to be fed before it is called. Fingers and the mouse live in slots that pass through
 * began, moved and ended, and a slot is freed only once its end has been reported. Keys, the d-pad
 * and the left stick are merged into one direction, which frame() presents as an extra touch
 * around the centre of the screen. When the window loses sight of its input, cancelAll() ends the
 * touches and clearKeys() drops the pending presses.
 */
#include "platform/sdl/sdl_input.h"

#include <algorithm>
#include <cmath>

namespace platform::sdl {

namespace {
constexpr float kDeadZone = 0.25f;   // of the stick's travel: resting sticks drift
constexpr float kFlick = 0.6f;       // a flick past this steps the menu focus
constexpr float kSteerReach = 0.12f; // of the screen's short side: the knob's distance from the ring

// 0 up, 1 down, 2 left, 3 right; -1 for other keys.
int steerIndex(SDL_Scancode sc) {
    // The index is shared: it selects the entry in steerHeld_ and kNav, and the d-pad uses the
    // same numbering for padHeld_. A change of order here has to be made in all of them and in
    // steerDirection().
    switch (sc) {
        case SDL_SCANCODE_W: case SDL_SCANCODE_UP: return 0;
        case SDL_SCANCODE_S: case SDL_SCANCODE_DOWN: return 1;
        case SDL_SCANCODE_A: case SDL_SCANCODE_LEFT: return 2;
        case SDL_SCANCODE_D: case SDL_SCANCODE_RIGHT: return 3;
        default: return -1;
    }
}
constexpr NavStep kNav[4] = {NavStep::Up, NavStep::Down, NavStep::Left, NavStep::Right};
}  // namespace

InputMapper::~InputMapper() { closePads(); }

// The mapper owns the handles it opened. The list is emptied after closing, so the destructor
// finds nothing left to close when this was called earlier.
void InputMapper::closePads() {
    for (SDL_GameController* p : pads_) SDL_GameControllerClose(p);
    pads_.clear();
}

void InputMapper::steerKey(SDL_Scancode sc, bool down) {
    if (const int i = steerIndex(sc); i >= 0) steerHeld_[i] = down;
}

// One step is kept per frame: a later key, d-pad press or stick flick replaces an earlier one that
// frame() has not yet handed out.
void InputMapper::navKey(SDL_Scancode sc) {
    if (const int i = steerIndex(sc); i >= 0) nav_ = kNav[i];
}

// Gives a unit vector or exactly zero, and frame() relies on that zero to know that steering
// stopped. Up with right sums to (1, -1) and comes out near (0.71, -0.71), so diagonals are no
// stronger; left with right cancels to zero, which must not be normalised.
glm::vec2 InputMapper::steerDirection() const {
    // The stick wins while it is pushed; otherwise keys and the d-pad, in screen axes (y down).
    if (glm::length(stick_) > kDeadZone) return glm::normalize(stick_);
    glm::vec2 d{0.0f};
    for (int i = 0; i < 4; ++i) {
        if (!steerHeld_[i] && !padHeld_[i]) continue;
        d += i == 0 ? glm::vec2(0, -1) : i == 1 ? glm::vec2(0, 1) : i == 2 ? glm::vec2(-1, 0) : glm::vec2(1, 0);
    }
    return glm::length(d) > 0.0f ? glm::normalize(d) : d;
}

// Ended slots are passed over: SDL may use a finger id again before frame() has reported the old
// touch's end, and the new touch then gets a slot of its own.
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

// Takes a free slot and resets it, so nothing of the previous touch leaks in. The order number
// comes from a counter that only grows, which lets frame() sort touches by age whichever slot they
// landed in.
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

// Only marks the end; the slot stays in use until frame() has reported it. A null slot is accepted
// and ignored.
void InputMapper::end(Slot* s, glm::vec2 at, bool cancelled) {
    if (!s) return;
    s->position = at;
    s->ended = true;
    s->cancelled = cancelled;
}

void InputMapper::handle(const SDL_Event& e, glm::vec2 windowToPixels, glm::ivec2 drawable) {
    const glm::vec2 dsize(drawable);
    lastDrawable_ = drawable;
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // Touch screens also send mouse events; those fingers are handled as fingers.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            pointer_ = true;
            // A press while another is still held means its release was not seen. The old touch is
            // ended where it last was, so there is at most one live mouse slot for findMouse() to
            // find.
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
                // Motion that leaves the pixel position unchanged does not count, so the touch
                // still reads as stationary.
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
            pointer_ = true;
            if (Slot* old = findFinger(e.tfinger.fingerId)) end(old, old->position, false);
            if (Slot* s = begin()) {
                s->fingerId = e.tfinger.fingerId;
                s->id = nextId_++;
                // Finger ids run from 1 to 1,000,000 and then start at 1 again, skipping 0, which
                // belongs to the mouse.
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
        case SDL_KEYDOWN: {
            const SDL_Scancode sc = e.key.keysym.scancode;
            navKey(sc);  // held keys repeat the focus step, as menus do
            // Everything below fires once per physical press: holding Escape or Return does not
            // trigger it again.
            if (e.key.repeat) break;
            steerKey(sc, true);
            if (sc == SDL_SCANCODE_ESCAPE || sc == SDL_SCANCODE_AC_BACK || e.key.keysym.sym == SDLK_AC_BACK)
                keys_[int(Key::Escape)] = true;
            else if (sc == SDL_SCANCODE_F11)
                keys_[int(Key::F11)] = true;
            else if (sc == SDL_SCANCODE_F5)
                keys_[int(Key::F5)] = true;
            else if (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER || sc == SDL_SCANCODE_SPACE)
                submit_ = true;
            else if (sc == SDL_SCANCODE_TAB)
                shortcut_[int(Shortcut::Stats)] = true;
            break;
        }
        case SDL_KEYUP:
            steerKey(e.key.keysym.scancode, false);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // SDL gives a device index in the added event but an instance id in the removed one,
            // hence the different lookup below.
            if (SDL_GameController* p = SDL_GameControllerOpen(e.cdevice.which)) pads_.push_back(p);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            for (size_t i = 0; i < pads_.size(); ++i)
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pads_[i])) == e.cdevice.which) {
                    SDL_GameControllerClose(pads_[i]);
                    pads_.erase(pads_.begin() + long(i));
                    break;
                }
            // A pad pulled out mid-push must not keep steering.
            stick_ = glm::vec2(0.0f);
            // The stick and d-pad state is shared by all open pads, so removing one clears it for
            // the others too, until their next event.
            for (bool& h : padHeld_) h = false;
            break;
        case SDL_CONTROLLERAXISMOTION: {
            const int axis = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ? 0 : e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY ? 1 : -1;
            if (axis < 0) break;
            // SDL's axis goes from -32768 to 32767, so the lowest value divides to just under -1
            // and needs the clamp.
            const float v = std::clamp(float(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
            stick_[axis] = v;
            // Two thresholds keep a wavering stick from stepping repeatedly. A push to 0.7 steps
            // the focus and latches the axis; falling to 0.5 and rising to 0.7 again does nothing,
            // and only a return below 0.25 arms it for the next step.
            if (!stickLatched_[axis] && std::fabs(v) > kFlick) {
                stickLatched_[axis] = true;
                nav_ = axis == 0 ? (v < 0 ? NavStep::Left : NavStep::Right) : (v < 0 ? NavStep::Up : NavStep::Down);
            } else if (std::fabs(v) < kDeadZone) {
                stickLatched_[axis] = false;
            }
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            const int b = e.cbutton.button;
            const int dpad = b == SDL_CONTROLLER_BUTTON_DPAD_UP     ? 0
                             : b == SDL_CONTROLLER_BUTTON_DPAD_DOWN ? 1
                             : b == SDL_CONTROLLER_BUTTON_DPAD_LEFT ? 2
                             : b == SDL_CONTROLLER_BUTTON_DPAD_RIGHT ? 3 : -1;
            if (dpad >= 0) {
                padHeld_[dpad] = down;
                if (down) nav_ = kNav[dpad];
            } else if (down && (b == SDL_CONTROLLER_BUTTON_START || b == SDL_CONTROLLER_BUTTON_BACK)) {
                keys_[int(Key::Escape)] = true;
            } else if (down && b == SDL_CONTROLLER_BUTTON_A) {
                submit_ = true;
            } else if (down && b == SDL_CONTROLLER_BUTTON_Y) {
                shortcut_[int(Shortcut::Stats)] = true;
            }
            break;
        }
        default:
            break;
    }
}

// The touches are marked here and reported as cancelled by a later frame(). With the steering
// state cleared, a steering touch in progress gets its Ended there as well.
void InputMapper::cancelAll() {
    for (Slot& s : slots_)
        if (s.used && !s.ended) end(&s, s.position, true);
    // Keys let go while the window could not see them would steer for ever.
    for (bool& h : steerHeld_) h = false;
    for (bool& h : padHeld_) h = false;
    stick_ = glm::vec2(0.0f);
}

// Each slot in use writes one touch, sorted by age; the steering touch is then inserted at its own
// age, and the one-shot flags are handed over and reset.
void InputMapper::frame(InputState& out, glm::ivec2 drawable) {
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
        t.steering = false;
        t.id = s.id;
        t.position = s.position;
        if (s.began) {
            // A tap that began and ended between two frames still shows its began; the end
            // follows in the next frame.
            t.phase = TouchPhase::Began;
            s.began = false;
            // Motion that came in along with the press is already in the reported position, so it
            // must not show up as a move next frame.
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
    // The steering touch, in start order among the others: first while it was there first.
    const glm::vec2 dir = steerDirection();
    const glm::vec2 centre = glm::vec2(drawable) * 0.5f;
    Touch steer;
    steer.id = kSteeringTouchId;
    steer.steering = true;
    bool addSteer = false;
    if (dir != glm::vec2(0.0f)) {
        addSteer = true;
        if (!steering_) {
            // Down at the player first, so the ring sits there; the knob follows next frame.
            steering_ = true;
            // Drawn from the same counter as the fingers, so that their ages can be compared
            // below.
            steerOrder_ = nextOrder_++;
            steerAt_ = centre;
            steer.phase = TouchPhase::Began;
        } else {
            // On a 1280x720 screen the knob sits 0.12 * 720 = 86.4 pixels from the centre:
            // steering right puts it at (726.4, 360).
            const glm::vec2 at = centre + dir * (kSteerReach * float(std::min(drawable.x, drawable.y)));
            steer.phase = at != steerAt_ ? TouchPhase::Moved : TouchPhase::Stationary;
            steerAt_ = at;
        }
    } else if (steering_) {
        addSteer = true;
        steering_ = false;
        steer.phase = TouchPhase::Ended;
    }
    steer.position = steerAt_;
    if (addSteer && out.touchCount < InputState::kMaxTouches) {
        // Here order[i] still matches out.touches[i], and slots freed above keep their order
        // number until begin() reuses them. With fingers of order 3 and 7 and steering of order 5,
        // the steering touch goes to index 1 and the second finger moves to index 2.
        int at = out.touchCount;
        for (int i = 0; i < n && i < out.touchCount; ++i)
            if (order[i]->order > steerOrder_) {
                at = i;
                break;
            }
        // Shifted from the back, so no touch is overwritten before it has been copied.
        for (int i = out.touchCount; i > at; --i) out.touches[i] = out.touches[i - 1];
        out.touches[at] = steer;
        ++out.touchCount;
    }
    out.nav = nav_;
    out.submit = submit_;
    out.pointer = pointer_;
    // Reset once handed out, so a press is seen by one frame only.
    nav_ = NavStep::None;
    submit_ = pointer_ = false;
    for (int k = 0; k < int(Shortcut::Count); ++k) {
        out.shortcut[k] = shortcut_[k];
        shortcut_[k] = false;
    }
    for (int k = 0; k < int(Key::Count); ++k) {
        out.keyDown[k] = keys_[k];
        keys_[k] = false;
    }
}

// Only pending presses are dropped; directions still held are left to cancelAll().
void InputMapper::clearKeys() {
    for (bool& k : keys_) k = false;
    for (bool& k : shortcut_) k = false;
    nav_ = NavStep::None;
    submit_ = pointer_ = false;
}

// Touches whose end is still to be reported are not counted, nor is the steering touch, which has
// no slot.
int InputMapper::held() const {
    int n = 0;
    for (const Slot& s : slots_) n += s.used && !s.ended;
    return n;
}

}  // namespace platform::sdl
