/*
 * Sets up an engine that plays without a window, over a named store folder or a temporary one that
 * is deleted when the object goes.
 */
#include "app/headless_game.h"

#include <filesystem>

#include "platform/base/os.h"
#include "platform/content/content.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_device.h"

namespace autogun::app {

HeadlessGame::HeadlessGame(const Setup& setup) {
    std::string storeDir = setup.storeDir;
    if (storeDir.empty()) {
        std::string why;
        tempStore_.path = platform::os::makeTempFolder(setup.tempPrefix, &why);
        if (tempStore_.path.empty()) throw NoTempFolder(why);
        // A signal can end the process without running destructors, so the folder is registered as
        // soon as it exists.
        platform::os::removeOnSignal(tempStore_.path);
        storeDir = tempStore_.path;
    }
    platform::EngineConfig config;
    config.contentDir = setup.contentDir;
    config.storeDir = storeDir;
    config.seed = setup.seed;
    config.headless = true;
    config.screen = setup.screen;
    auto device = std::make_unique<platform::HeadlessDevice>(setup.screen);
    // Must come before the move below, which leaves `device` null.
    device_ = device.get();
    engine_ = std::make_unique<platform::Engine>(config, std::move(device));
}

// Defined here because unique_ptr needs the complete Engine type to delete it.
HeadlessGame::~HeadlessGame() = default;

HeadlessGame::TempFolder::~TempFolder() {
    if (path.empty()) return;
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    platform::os::keepOnSignal(path);
}

std::vector<std::string> HeadlessGame::contentProblems() const {
    std::vector<std::string> lines;
    for (const auto& e : engine_->content().errors()) lines.push_back(e.text());
    return lines;
}

}  // namespace autogun::app
