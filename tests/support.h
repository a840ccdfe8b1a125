#pragma once
// Shared helpers for tests: an engine on the headless device with a fixture content folder.
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/log.h"
#include "platform/base/os.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_device.h"

namespace testing_support {

// Appended in place: GCC 12 misreads `std::string(...) + "/" + name` once inlined (-Warray-bounds).
inline std::string fixture(const std::string& name) {
    std::string path = AUTOGUN_FIXTURES;
    path += '/';
    path += name;
    return path;
}

// A fresh folder for one test, removed with everything in it afterwards.
struct TempDir {
    std::string path;
    explicit TempDir(const std::string& prefix = "autogun-test-") : path(platform::os::makeTempFolder(prefix)) {
        if (path.empty()) throw std::runtime_error("cannot make a temporary folder");
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& rel) const { return path + "/" + rel; }
    // Writes a file below the folder, making the folders on its way.
    void write(const std::string& rel, const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(file(rel)).parent_path());
        std::ofstream(file(rel)) << text;
    }
};

// Collects the log's warnings while alive.
struct Warnings {
    std::vector<std::string> lines;
    Warnings() {
        platform::log::setSink([this](platform::log::Level level, std::string_view line) {
            if (level == platform::log::Level::Warning) lines.emplace_back(line);
        });
    }
    ~Warnings() { platform::log::setSink(nullptr); }
    Warnings(const Warnings&) = delete;
    Warnings& operator=(const Warnings&) = delete;
};

struct TestEngine {
    // Non-owning: the constructor hands the device itself to the engine, so don't delete it or use
    // it after the engine is gone.
    platform::HeadlessDevice* device = nullptr;
    std::unique_ptr<platform::Engine> engine;

    explicit TestEngine(const std::string& contentDir = fixture("core"), std::string storeDir = "",
                        glm::ivec2 screen = {1280, 720}, uint64_t seed = 1) {
        platform::EngineConfig config;
        config.contentDir = contentDir;
        config.storeDir = std::move(storeDir);
        config.seed = seed;
        config.screen = screen;
        auto dev = std::make_unique<platform::HeadlessDevice>(screen);
        // Taken before the move below, which leaves dev null.
        device = dev.get();
        engine = std::make_unique<platform::Engine>(config, std::move(dev));
    }
    platform::Engine* operator->() { return engine.get(); }
    // Dereferences the engine's scene pointer unchecked, so load a scene first.
    platform::Scene& scene() { return *engine->scene(); }
    void frames(int n, float dt = 1.0f / 60.0f) { engine->run(n, dt); }
};

}  // namespace testing_support
