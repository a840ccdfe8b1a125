#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include "app/app.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/Spawn.h"
#include "game/player/MovePlayer.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"
#include "platform/content/content.h"
#include "platform/content/content_index.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/render/render.h"
#include "platform/sdl/asset_decode.h"
#include "platform/sdl/sdl_renderer.h"

namespace autogun::app {

namespace {

// Every sound and sprite is decoded as the game would decode it, so that a broken file is found
// here rather than in play.
std::vector<std::string> assetProblems(const platform::Content& content) {
    using platform::content_index::inFolder;
    std::vector<std::string> out;
    std::string why;
    for (const std::string& f : inFolder(content.files(), "sounds", ".wav"))
        if (!platform::sdl::decodeSound(content.path("sounds/" + f), why)) out.push_back("sounds/" + f + ": " + why);
    for (const char* ext : {".wav", ".ogg"})
        for (const std::string& f : inFolder(content.files(), "music", ext))
            if (!platform::sdl::decodeMusic(content.path("music/" + f), why)) out.push_back("music/" + f + ": " + why);
    for (const char* ext : {".svg", ".png"})
        for (const std::string& f : inFolder(content.files(), "sprites", ext))
            if (!platform::sdl::decodeSprite(content.path("sprites/" + f), why)) out.push_back("sprites/" + f + ": " + why);
    for (const std::string& p : platform::sprites::tableProblems(content.path("sprites"))) out.push_back(p);
    // The UI font the game would open: without one no label, button or score shows at all.
    const std::string font = platform::sdl::Renderer::findFont(content.dir());
    if (font.empty()) out.push_back("fonts: no UI font (a .ttf file under fonts/)");
    else if (!platform::sdl::decodeFont(font, why)) out.push_back(font + ": " + why);
    return out;
}

// Rewrites index.json from the folder; a folder's own listing, which only this tool does.
int writeIndex(const std::string& contentDir) {
    if (platform::files::isMounted(contentDir)) {
        std::fprintf(stderr, "autogun: %s is an archive; its index is written when it is packed\n", contentDir.c_str());
        return 1;
    }
    const std::vector<std::string> found = platform::content_index::scan(contentDir);
    const std::string text = platform::content_index::text(found);
    const std::string file = platform::files::join(contentDir, platform::content_index::kFile);
    std::string old;
    if (platform::files::read(file, old) && old == text) {
        std::fprintf(stdout, "index.json is up to date: %zu files in %s\n", found.size(), contentDir.c_str());
        return 0;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "autogun: cannot write %s\n", file.c_str());
        return 1;
    }
    std::fprintf(stdout, "wrote index.json: %zu files in %s\n", found.size(), contentDir.c_str());
    return 0;
}

// An index that does not name exactly the files there is stale: the game would miss new
// templates and fonts on a phone.
void compareIndex(const platform::Content& content, std::vector<platform::ContentError>& errors) {
    std::vector<std::string> indexed;
    std::string why;
    if (!platform::content_index::read(content.dir(), indexed, why)) return;  // reported by the load
    const std::vector<std::string> found = platform::content_index::scan(content.dir());
    std::vector<std::string> added, gone;
    std::set_difference(found.begin(), found.end(), indexed.begin(), indexed.end(), std::back_inserter(added));
    std::set_difference(indexed.begin(), indexed.end(), found.begin(), found.end(), std::back_inserter(gone));
    const std::string fix = " (the index is stale: build again, or run `autogun check --write-index`)";
    for (auto& f : added) errors.push_back({platform::content_index::kFile, "", "", "\"" + f + "\" is not in the index" + fix});
    for (auto& f : gone) errors.push_back({platform::content_index::kFile, "", "", "\"" + f + "\" is in the index but not in the content" + fix});
}

// A scene whose enemies, placed, laid by a map or inside templates, and kept alive by its
// spawners, are more than the engine holds within a frame.
void enemyCountProblems(const std::string& file, const platform::Scene& scene, std::vector<std::string>& out) {
    size_t placed = 0;
    for ([[maybe_unused]] const game::Enemy* e : scene.all<game::Enemy>()) ++placed;
    const std::string limit = "the engine holds " + std::to_string(kMostEnemies) + " within a frame";
    if (placed > size_t(kMostEnemies)) {
        out.push_back(file + ": " + std::to_string(placed) + " enemies (entities with the Enemy behaviour), more than " + limit);
        return;
    }
    constexpr size_t kPerSpawner = game::Spawn::kMostWalkers + game::Spawn::kMostGunners;
    size_t alive = placed;
    for (const game::Spawn* s : scene.all<game::Spawn>()) {
        const size_t before = alive;
        alive += kPerSpawner;
        if (alive > size_t(kMostEnemies))
            out.push_back(file + ": " + s->entity().path() + " [Spawn]: keeps up to " + std::to_string(kPerSpawner) +
                          " enemies alive, which with the scene's other " + std::to_string(before) + " makes " +
                          std::to_string(alive) + ", more than " + limit);
    }
}

// The game opens at build index 0, a level button loads the index bound to it, and a level
// portal the player's next level: each of them must name a scene of the build, or the game
// opens on nothing, or the button or portal does nothing.
void buildIndexProblems(platform::Content& content, std::vector<std::string>& out) {
    const auto& build = content.buildList();
    if (build.empty()) return;  // reported as such
    if (!build.count(0)) out.push_back("build.json [scenes]: no scene at build index 0: the game opens there");
    std::set<std::string> seen;
    for (const auto& [index, name] : build) {
        if (!seen.insert(name).second) continue;
        platform::Scene scratch(name, index);
        std::vector<platform::ContentError> ignored;  // the scene's own problems are listed already
        content.buildScene(name, scratch, ignored);
        const std::string file = "scenes/" + name + ".json";
        enemyCountProblems(file, scratch, out);
        bool portal = false;
        for (const auto& e : scratch.entities()) {
            portal = portal || e->tag() == "TeleportLevel";
            const auto* button = e->getExact<platform::UIButton>();
            if (!button) continue;
            for (const platform::ButtonBinding& b : button->onClick)
                if (b.method && b.method->argIsBuildIndex && !build.count(b.arg))
                    out.push_back(file + ": " + e->path() + " [ui.button.onClick]: " + b.method->name + " loads build index " +
                                  std::to_string(b.arg) + ", which build.json does not have");
        }
        if (!portal) continue;
        for (const game::MovePlayer* p : scratch.all<game::MovePlayer>())
            if (!build.count(p->sceneANumber))
                out.push_back(file + ": " + p->entity().path() + " [MovePlayer.sceneANumber]: the level portal loads build index " +
                              std::to_string(p->sceneANumber) + ", which build.json does not have");
    }
}

}  // namespace

std::vector<std::string> contentProblems(const std::string& contentDir, size_t* scenes, size_t* templates) {
    platform::EngineConfig config;
    config.contentDir = contentDir;
    platform::Engine engine(config, std::make_unique<platform::HeadlessDevice>());
    auto errors = engine.content().validate();
    compareIndex(engine.content(), errors);
    std::vector<std::string> lines;
    for (auto& e : errors) lines.push_back(e.text());
    for (auto& p : assetProblems(engine.content())) lines.push_back(p);
    buildIndexProblems(engine.content(), lines);
    if (scenes) *scenes = engine.content().buildList().size();
    if (templates) *templates = engine.content().templateNames().size();
    return lines;
}

int check(const std::string& contentDir, bool rewriteIndex) {
    std::string why;
    if (!openContent(contentDir, why)) {
        std::fprintf(stderr, "autogun: %s\n", why.c_str());
        return 1;
    }
    if (rewriteIndex) return writeIndex(contentDir);
    size_t scenes = 0, templates = 0;
    const std::vector<std::string> lines = contentProblems(contentDir, &scenes, &templates);
    for (auto& l : lines) std::fprintf(stdout, "%s\n", l.c_str());
    if (lines.empty()) {
        std::fprintf(stdout, "content OK: %zu scenes, %zu templates in %s\n", scenes, templates, contentDir.c_str());
        return 0;
    }
    std::fprintf(stdout, "%zu content problem%s in %s\n", lines.size(), lines.size() == 1 ? "" : "s", contentDir.c_str());
    return 1;
}

}  // namespace autogun::app
