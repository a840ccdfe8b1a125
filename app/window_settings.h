#pragma once
// The window's size and full-screen state between runs, kept in window.json in the stored-settings
// folder, beside the game's own keys and never among them. A missing or broken file gives the
// defaults; sizes out of reason are ignored.
#include <string>

#include <glm/glm.hpp>

namespace autogun::app {

struct WindowSettings {
    glm::ivec2 size{1280, 720};
    bool fullscreen = false;
};

WindowSettings readWindowSettings(const std::string& storeDir);
// Written whole to a temporary file, then renamed over the old one. False when it cannot be.
bool writeWindowSettings(const std::string& storeDir, const WindowSettings& w);

}  // namespace autogun::app
