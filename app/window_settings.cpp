/*
 * Keeps two small JSON records in the store folder, one for the window and one for the renderer
 * last found. Both readers parse through readJson and treat anything but an object as nothing
 * stored, giving the defaults or nullopt. Both writers build a fresh object and hand it to
 * writeWhole. An empty folder name means no storage: reads give the fallback and writes return
 * false.
 */
#include "app/window_settings.h"

#include <cstdio>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/base/json_text.h"
#include "platform/base/os.h"

namespace autogun::app {

namespace {
std::filesystem::path fileIn(const std::string& dir) { return std::filesystem::path(dir) / "window.json"; }
// Both ends are included: 320 passes, 319 does not.
bool sane(int v) { return v >= 320 && v <= 16384; }
// Both files hold a line of JSON; anything much bigger is not one of them.
constexpr size_t kMaxFileBytes = 64 << 10;

// The file's JSON, or a discarded value when it is missing, not a regular file (a folder, or a
// FIFO that would hold the start up), too big, or not JSON.
nlohmann::json readJson(const std::filesystem::path& path) {
    std::string text;
    if (!platform::os::readRegularFile(path.string(), text, kMaxFileBytes)) return nlohmann::json::value_t::discarded;
    return platform::jsontext::parsePlain(text, false);
}

// Written whole to a temporary file, then renamed over the old one.
bool writeWhole(const std::filesystem::path& path, const std::string& text) {
    // The temporary file sits in the same folder as its target, so the rename stays within one
    // file system.
    const auto tmp = std::filesystem::path(path.string() + ".tmp");
    std::FILE* out = platform::os::openRegularFile(tmp.string(), "wb");
    if (!out) return false;
    const std::string line = text + "\n";
    bool ok = std::fwrite(line.data(), 1, line.size(), out) == line.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts because buffered data may fail only when flushed here.
    ok = std::fclose(out) == 0 && ok;
    std::error_code ec;
    if (ok) std::filesystem::rename(tmp, path, ec);
    if (!ok || ec) std::filesystem::remove(tmp, ec);
    return ok && !ec;
}
}  // namespace

WindowSettings readWindowSettings(const std::string& storeDir) {
    WindowSettings w;
    if (storeDir.empty()) return w;
    const nlohmann::json j = readJson(fileIn(storeDir));
    if (!j.is_object()) return w;
    // Width and height stand or fall together: 1920 by 100 leaves the default 1280 by 720, not a
    // mix. A value written as 1920.0 is no integer and is ignored.
    if (j.contains("width") && j.contains("height") && j["width"].is_number_integer() && j["height"].is_number_integer()) {
        const int width = j["width"].get<int>(), height = j["height"].get<int>();
        if (sane(width) && sane(height)) w.size = {width, height};
    }
    // Judged apart from the size, so a bad size does not lose it.
    if (j.contains("fullscreen") && j["fullscreen"].is_boolean()) w.fullscreen = j["fullscreen"].get<bool>();
    return w;
}

bool writeWindowSettings(const std::string& storeDir, const WindowSettings& w) {
    if (storeDir.empty()) return false;
    // The size is written unchecked; the limits apply only on reading.
    return writeWhole(fileIn(storeDir),
                      platform::jsontext::dump(nlohmann::json{{"width", w.size.x}, {"height", w.size.y}, {"fullscreen", w.fullscreen}}));
}

std::optional<std::string> readKnownRenderer(const std::string& storeDir, const std::string& environmentKey) {
    if (storeDir.empty()) return std::nullopt;
    const nlohmann::json j = readJson(std::filesystem::path(storeDir) / "renderer.json");
    // The presence checks must come first, since indexing a const object by a missing key is
    // undefined.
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
    // Holds one environment at a time: a record for another key replaces the former.
    return writeWhole(std::filesystem::path(storeDir) / "renderer.json",
                      platform::jsontext::dump(nlohmann::json{{"environment", environmentKey}, {"drawnBy", drawnBy}}));
}

}  // namespace autogun::app
