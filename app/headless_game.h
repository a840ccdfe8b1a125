#pragma once
// The engine a headless command plays on (`autogun sim`, `autogun playtest`): the content, a
// store folder (a fresh temporary one unless one is named, removed afterwards), the headless
// device at a screen size, and a seed.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace platform {
class Engine;
class HeadlessDevice;
}  // namespace platform

namespace autogun::app {

class HeadlessGame {
public:
    struct Setup {
        std::string contentDir;
        std::string storeDir;                // empty: a fresh temporary folder
        const char* tempPrefix = "autogun-";  // of the temporary folder's name
        uint64_t seed = 1;
        glm::ivec2 screen{1280, 720};
    };
    // No temporary store folder could be made (what() says why).
    struct NoTempFolder : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // Throws NoTempFolder, or the store's StoreError when the store cannot be opened.
    explicit HeadlessGame(const Setup& setup);
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    platform::Engine& engine() { return *engine_; }
    platform::HeadlessDevice& device() { return *device_; }
    // What the content reader found wrong, one line each; empty when nothing.
    std::vector<std::string> contentProblems() const;

private:
    // Removed with everything in it; declared first so that the engine (which persists the
    // store) goes before it, also when the engine cannot be built.
    struct TempFolder {
        std::string path;
        ~TempFolder();
    } tempStore_;
    platform::HeadlessDevice* device_ = nullptr;
    std::unique_ptr<platform::Engine> engine_;
};

}  // namespace autogun::app
