#pragma once
// The headless device: no window, no sound card. Input comes from whoever drives the engine
// (tests, `autogun sim`); what would be drawn or opened is recorded instead.
//
//   device.touch(phase, position)            a touch for the next poll (the mouse's, id 0)
//   device.pressKey(Key::Escape)             a key that goes down at the next poll
//   device.setScreenSize(s), setSafeInsets(i)   the screen's shape and the strips it hides
//   device.requestQuit(), setBackground(b)   app events for the next poll
//   device.notices, device.openedUrls        what would have been shown and opened
#include <optional>
#include <string>
#include <vector>

#include "platform/core/device.h"

namespace platform {

class HeadlessDevice : public Device {
public:
    explicit HeadlessDevice(glm::ivec2 screen = {1280, 720}) : screen_(screen) {}
    bool headless() const override { return true; }
    void poll(InputState& input, AppEvents& events) override;
    void render(Scene&) override {}
    glm::ivec2 screenSize() const override { return screen_; }
    void setScreenSize(glm::ivec2 s) { screen_ = s; }
    // A phone's insets for the screen shape unless set (ui::phoneSafeInsets).
    glm::vec4 safeInsets(glm::ivec2 screen) const override;
    void setSafeInsets(std::optional<glm::vec4> insets) { insets_ = insets; }
    void notice(const std::string& message) override { notices.push_back(message); }
    bool openUrl(const std::string& url) override;

    // Input for the next frame. Touches held from earlier frames read as stationary.
    void touch(TouchPhase phase, glm::vec2 position);
    void pressKey(Key k) { keys_[int(k)] = true; }
    void requestQuit() { quit_ = true; }
    void setBackground(bool b) { background_ = b; }

    std::vector<std::string> notices;
    std::vector<std::string> openedUrls;

private:
    glm::ivec2 screen_;
    std::optional<glm::vec4> insets_;
    bool held_ = false;
    bool fresh_ = false;
    Touch touch_;
    bool keys_[int(Key::Count)] = {};
    bool quit_ = false;
    bool background_ = false;
};

}  // namespace platform
