/*
 * Turns injected touches, keys and app events into the input of one frame. touch() and the
 * header's setters leave state behind; the next poll() hands it over and clears the one-shot
 * parts.
 */
#include "platform/headless/headless_device.h"

#include "platform/base/log.h"
#include "platform/ui/ui.h"

namespace platform {

void HeadlessDevice::touch(TouchPhase phase, glm::vec2 position) {
    touch_.id = 0;
    touch_.phase = phase;
    touch_.position = position;
    fresh_ = true;
}

void HeadlessDevice::poll(InputState& input, AppEvents& events) {
    input.touchCount = 0;
    if (fresh_) {
        input.touches[0] = touch_;
        input.touchCount = 1;
        // Began, Moved and Stationary keep the finger down for later polls. Ended and Cancelled
        // are reported once, then the touch count drops to 0.
        held_ = touch_.phase == TouchPhase::Began || touch_.phase == TouchPhase::Moved ||
                touch_.phase == TouchPhase::Stationary;
        fresh_ = false;
    } else if (held_) {
        touch_.phase = TouchPhase::Stationary;
        input.touches[0] = touch_;
        input.touchCount = 1;
    }
    for (int k = 0; k < int(Key::Count); ++k) {
        input.keyDown[k] = keys_[k];
        keys_[k] = false;
    }
    // Quit stays set once requested, while background is cleared after one poll.
    events.quit = quit_;
    events.background = background_;
    background_ = false;
}

glm::vec4 HeadlessDevice::safeInsets(glm::ivec2 screen) const {
    return insets_ ? *insets_ : ui::phoneSafeInsets(screen);
}

bool HeadlessDevice::openUrl(const std::string& url) {
    if (url.rfind("https://", 0) != 0) {
        log::warning("refused to open a URL that is not https");
        return false;
    }
    openedUrls.push_back(url);
    return true;
}

}  // namespace platform
