#pragma once
// A throw-away content folder written by a test: build list, scenes, animations, particles,
// sprites, sounds and settings, removed when the test ends.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/content/content_index.h"
#include "platform/base/os.h"

namespace testing_support {

class ContentDir {
public:
    ContentDir() {
        static int serial = 0;
        path_ = (std::filesystem::temp_directory_path() /
                 ("autogun-content-" + std::to_string(platform::os::processId()) + "-" + std::to_string(serial++)))
                    .string();
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        write("build.json", R"({"scenes": [{"index": 0, "scene": "Main"}, {"index": 1, "scene": "Other"}]})");
        scene("Main", nlohmann::json::array());
        scene("Other", nlohmann::json::array());
    }
    ~ContentDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ContentDir(const ContentDir&) = delete;
    ContentDir& operator=(const ContentDir&) = delete;

    const std::string& path() const { return path_; }

    // Writes a file and keeps the folder's index (index.json) naming every file written.
    void write(const std::string& rel, const std::string& text) const {
        const auto p = std::filesystem::path(path_) / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        if (rel == platform::content_index::kFile) return;
        files_.insert(rel);
        std::ofstream(std::filesystem::path(path_) / platform::content_index::kFile, std::ios::binary)
            << platform::content_index::text({files_.begin(), files_.end()});
    }
    void json(const std::string& rel, const nlohmann::json& j) const { write(rel, j.dump(2)); }
    void scene(const std::string& name, const nlohmann::json& entities) const {
        json("scenes/" + name + ".json", {{"entities", entities}});
    }
    // A blank SVG sprite of the given pixel size.
    void sprite(const std::string& name, int w = 32, int h = 32) const {
        write("sprites/" + name + ".svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) +
                                              "\" height=\"" + std::to_string(h) + "\"></svg>");
    }
    // A silent 16-bit mono WAV of `seconds` at 8 kHz.
    void sound(const std::string& name, double seconds) const {
        const uint32_t rate = 8000, samples = uint32_t(seconds * rate), data = samples * 2;
        std::string b;
        auto u32 = [&b](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(char((v >> (8 * i)) & 0xff)); };
        auto u16 = [&b](uint16_t v) { b.push_back(char(v & 0xff)); b.push_back(char(v >> 8)); };
        b += "RIFF";
        u32(36 + data);
        b += "WAVEfmt ";
        u32(16);
        u16(1);         // PCM
        u16(1);         // mono
        u32(rate);
        u32(rate * 2);  // byte rate
        u16(2);         // block align
        u16(16);        // bits
        b += "data";
        u32(data);
        b.append(data, '\0');
        write("sounds/" + name + ".wav", b);
    }

private:
    std::string path_;
    mutable std::set<std::string> files_;  // every file written, for the index
};

}  // namespace testing_support
