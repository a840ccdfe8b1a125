#pragma once
// The window's size and full-screen state between runs, kept in window.json in the stored-settings
// folder, beside the game's own keys and never among them. A missing or broken file gives the
// defaults; sizes out of reason are ignored.
#include <optional>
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

// What drew behind the accelerated renderer on this machine (renderer.json, beside window.json),
// as long as `environmentKey` is still the one it was found under; empty otherwise.
std::optional<std::string> readKnownRenderer(const std::string& storeDir, const std::string& environmentKey);
bool writeKnownRenderer(const std::string& storeDir, const std::string& environmentKey, const std::string& drawnBy);

}  // namespace autogun::app
