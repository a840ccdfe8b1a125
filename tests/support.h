#pragma once
// Shared helpers for tests: an engine on the headless device with a fixture content folder.
#include <memory>
#include <string>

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

struct TestEngine {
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
        device = dev.get();
        engine = std::make_unique<platform::Engine>(config, std::move(dev));
    }
    platform::Engine* operator->() { return engine.get(); }
    platform::Scene& scene() { return *engine->scene(); }
    void frames(int n, float dt = 1.0f / 60.0f) { engine->run(n, dt); }
};

}  // namespace testing_support
