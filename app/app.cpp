#include "app/app.h"

#include "app/command_line.h"
#include "app/play.h"
#include "app/playtest.h"
#include "app/sim.h"
#include "app/version.h"

#include <SDL.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <locale>
#include <sstream>

#include "platform/base/files.h"

namespace autogun::app {

std::string sourceContentDir() {
#ifdef __ANDROID__
    return "";
#else
    char* base = SDL_GetBasePath();
    if (!base) return "";
    const std::string dir(base);
    SDL_free(base);
    std::string named;
    if (!platform::files::read(platform::files::join(dir, "content-source.txt"), named)) return "";
    while (!named.empty() && (named.back() == '\n' || named.back() == '\r')) named.pop_back();
    if (named.empty() || !platform::files::exists(platform::files::join(named, "build.json"))) return "";
    return named;
#endif
}

std::string defaultContentDir() {
#ifdef __ANDROID__
    return "";  // the package's assets: relative paths are opened from there
#else
    // A build folder plays and checks the source tree's content: an edit is seen at once.
    if (std::string source = sourceContentDir(); !source.empty()) return source;
    // Else beside the program: a copy there, or an installed game's share folder.
    if (char* base = SDL_GetBasePath()) {
        const std::string dir(base);
        SDL_free(base);
        for (const char* rel : {"content", "../share/autogun/content"}) {
            const std::string candidate = platform::files::join(dir, rel);
            if (platform::files::exists(platform::files::join(candidate, "build.json"))) {
                std::error_code ec;
                const std::string clean = std::filesystem::weakly_canonical(candidate, ec).string();
                return ec ? candidate : clean;
            }
        }
    }
    return "content";
#endif
}

bool openContent(const std::string& path, std::string& error) {
    std::error_code ec;
    if (path.empty() || platform::files::isMounted(path) || !std::filesystem::is_regular_file(path, ec)) return true;
    std::string bytes;
    if (!platform::files::read(path, bytes)) {
        error = "cannot read the content archive " + path;
        return false;
    }
    if (!platform::files::mountArchive(path, bytes, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// A decimal number as "-1.5e-3". The libc++ of Android's NDK has no std::from_chars for
// doubles, so the grammar is checked here and a classic-locale stream converts.
bool parseDouble(std::string_view s, double& out) {
    auto digit = [&](size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
    size_t i = 0, digits = 0;
    if (i < s.size() && s[i] == '-') ++i;
    for (; digit(i); ++i) ++digits;
    if (i < s.size() && s[i] == '.')
        for (++i; digit(i); ++i) ++digits;
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (!digit(i)) return false;
        while (digit(i)) ++i;
    }
    if (i != s.size()) return false;
    std::istringstream in{std::string(s)};
    in.imbue(std::locale::classic());
    in >> out;
    return !in.fail() && std::isfinite(out);
}

int main(int argc, char** argv) {
    CLI::App cli{"Autogun: a top-down action shooter with an auto-aiming gun"};
    cli.require_subcommand(0, 1);
    cli.set_version_flag("--version", "autogun " AUTOGUN_VERSION, "Print the version and exit");
    std::string contentDir = defaultContentDir();

    auto* checkCmd = cli.add_subcommand("check", "Validate every scene and template of the content");
    checkCmd->add_option("--content", contentDir, "Content folder or zip archive");
    bool writeIndex = false;
    checkCmd->add_flag("--write-index", writeIndex, "Rewrite the content's index.json from its folder, and check nothing else");

    SimOptions simOpt;
    auto* simCmd = addSimCommand(cli, simOpt);

    PlaytestOptions playtestOpt;
    auto* playtestCmd = addPlaytestCommand(cli, playtestOpt);

    // `play` is also what runs without a subcommand, with the same options.
    PlayOptions playOpt;
    uint64_t seed = 0;
    auto* playCmd = cli.add_subcommand("play", "Play in a window (the default)");
    for (CLI::App* a : {static_cast<CLI::App*>(&cli), playCmd}) {
        a->add_option("scene", playOpt.scene, "Scene to start in: a build index or a scene name (default: build index 0)");
        a->add_option("--content", contentDir, "Content folder");
        a->add_option("--store", playOpt.storeDir, "Stored-settings folder (default: the per-user data folder)");
        a->add_option("--seed", seed, "Random seed (default: a fresh one, written to the log)")->check(wholeNumber());
        a->add_option("--quit-after", playOpt.quitAfter, "Quit after this many seconds")
            ->check(positiveSeconds("--quit-after"))
            ->group("");
        CLI::Option* software = a->add_flag("--software", playOpt.software, "Draw with the software renderer");
        a->add_flag("--accelerated", playOpt.accelerated,
                    "Draw with the accelerated renderer even when it is a software rasteriser (by default the "
                    "software renderer is taken then)")
            ->excludes(software);
        a->add_flag("--watch", playOpt.watch,
                    "Reload the current scene whenever a content file changes (F5 does it by hand in a build folder)");
        a->add_option("--log-frame-rate", playOpt.logFrameRate, "Log the frame rate every this many seconds")
            ->check(positiveSeconds("--log-frame-rate"))
            ->group("");
    }

    if (const int status = parseCommandLine(cli, argc, argv); status >= 0) return status;
    if (*checkCmd) return check(contentDir, writeIndex);
    if (*simCmd) return sim(simOpt);
    if (*playtestCmd) return playtest(playtestOpt);
    playOpt.contentDir = contentDir;
    if (std::string why; !openContent(contentDir, why)) {
        std::fprintf(stderr, "autogun: %s\n", why.c_str());
        return 1;
    }
    if (cli.count("--seed") || playCmd->count("--seed")) playOpt.seed = seed;
    return play(playOpt);
}

}  // namespace autogun::app
