#include "app/window_settings.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

namespace autogun::app {

namespace {
std::filesystem::path fileIn(const std::string& dir) { return std::filesystem::path(dir) / "window.json"; }
bool sane(int v) { return v >= 320 && v <= 16384; }

// Written whole to a temporary file, then renamed over the old one.
bool writeWhole(const std::filesystem::path& path, const std::string& text) {
    const auto tmp = std::filesystem::path(path.string() + ".tmp");
    {
        std::ofstream out(tmp, std::ios::trunc);
        if (!out) return false;
        out << text << "\n";
        if (!out.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}
}  // namespace

WindowSettings readWindowSettings(const std::string& storeDir) {
    WindowSettings w;
    if (storeDir.empty()) return w;
    std::ifstream in(fileIn(storeDir));
    if (!in) return w;
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object()) return w;
    if (j.contains("width") && j.contains("height") && j["width"].is_number_integer() && j["height"].is_number_integer()) {
        const int width = j["width"].get<int>(), height = j["height"].get<int>();
        if (sane(width) && sane(height)) w.size = {width, height};
    }
    if (j.contains("fullscreen") && j["fullscreen"].is_boolean()) w.fullscreen = j["fullscreen"].get<bool>();
    return w;
}

bool writeWindowSettings(const std::string& storeDir, const WindowSettings& w) {
    if (storeDir.empty()) return false;
    return writeWhole(fileIn(storeDir),
                      nlohmann::json{{"width", w.size.x}, {"height", w.size.y}, {"fullscreen", w.fullscreen}}.dump());
}

std::optional<std::string> readKnownRenderer(const std::string& storeDir, const std::string& environmentKey) {
    if (storeDir.empty()) return std::nullopt;
    std::ifstream in(std::filesystem::path(storeDir) / "renderer.json");
    if (!in) return std::nullopt;
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object() || !j.contains("environment") || !j.contains("drawnBy") || !j["environment"].is_string() ||
        !j["drawnBy"].is_string())
        return std::nullopt;
    if (j["environment"].get<std::string>() != environmentKey) return std::nullopt;
    std::string drawnBy = j["drawnBy"].get<std::string>();
    if (drawnBy.empty()) return std::nullopt;
    return drawnBy;
}

bool writeKnownRenderer(const std::string& storeDir, const std::string& environmentKey, const std::string& drawnBy) {
    if (storeDir.empty()) return false;
    return writeWhole(std::filesystem::path(storeDir) / "renderer.json",
                      nlohmann::json{{"environment", environmentKey}, {"drawnBy", drawnBy}}.dump());
}

}  // namespace autogun::app
