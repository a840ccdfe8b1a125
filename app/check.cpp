/*
 * Validates a content folder without opening a window. An engine on a headless device supplies the
 * content, whose own validation reports first; then the .wav, .svg and .png files are decoded and
 * the sprite tables examined. All findings gather in one list, which is printed to standard output
 * and alone decides the exit status.
 */
#include <cstdio>
#include <memory>

#include "app/app.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/render.h"
#include "platform/sdl/asset_decode.h"

namespace autogun::app {

namespace {

// Every sound and sprite is decoded as the game would decode it, so that a broken file is found
// here rather than in play.
std::vector<std::string> assetProblems(const platform::Content& content) {
    std::vector<std::string> out;
    std::string why;
    // `why` is shared by all the decodes, so the reason is copied into the line before the next
    // call can overwrite it.
    for (const std::string& f : platform::files::list(content.path("sounds"), ".wav"))
        if (!platform::sdl::decodeSound(content.path("sounds/" + f), why)) out.push_back("sounds/" + f + ": " + why);
    for (const char* ext : {".svg", ".png"})
        for (const std::string& f : platform::files::list(content.path("sprites"), ext))
            if (!platform::sdl::decodeSprite(content.path("sprites/" + f), why)) out.push_back("sprites/" + f + ": " + why);
    for (const std::string& p : platform::sprites::tableProblems(content.path("sprites"))) out.push_back(p);
    return out;
}

}  // namespace

int check(const std::string& contentDir) {
    platform::EngineConfig config;
    config.contentDir = contentDir;
    platform::Engine engine(config, std::make_unique<platform::HeadlessDevice>());
    std::vector<std::string> lines;
    for (auto& e : engine.content().validate()) lines.push_back(e.text());
    for (auto& p : assetProblems(engine.content())) lines.push_back(p);
    for (auto& l : lines) std::fprintf(stdout, "%s\n", l.c_str());
    const size_t scenes = engine.content().buildList().size();
    const size_t templates = engine.content().templateNames().size();
    // A single finding of either kind gives status 1, so a script can go by the status without
    // reading the text.
    if (lines.empty()) {
        std::fprintf(stdout, "content OK: %zu scenes, %zu templates in %s\n", scenes, templates, contentDir.c_str());
        return 0;
    }
    std::fprintf(stdout, "%zu content problem%s in %s\n", lines.size(), lines.size() == 1 ? "" : "s", contentDir.c_str());
    return 1;
}

}  // namespace autogun::app
