#include <cstdio>
#include <memory>

#include "app/app.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/headless/headless_device.h"

namespace autogun::app {

int check(const std::string& contentDir) {
    platform::EngineConfig config;
    config.contentDir = contentDir;
    platform::Engine engine(config, std::make_unique<platform::HeadlessDevice>());
    const auto errors = engine.content().validate();
    for (auto& e : errors) std::fprintf(stdout, "%s\n", e.text().c_str());
    const size_t scenes = engine.content().buildList().size();
    const size_t templates = engine.content().templateNames().size();
    if (errors.empty()) {
        std::fprintf(stdout, "content OK: %zu scenes, %zu templates in %s\n", scenes, templates, contentDir.c_str());
        return 0;
    }
    std::fprintf(stdout, "%zu content problem%s in %s\n", errors.size(), errors.size() == 1 ? "" : "s", contentDir.c_str());
    return 1;
}

}  // namespace autogun::app
