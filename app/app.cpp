#include "app/app.h"

#include "app/command_line.h"
#include "app/play.h"
#include "app/playtest.h"
#include "app/sim.h"

#include <SDL.h>

#include <CLI/CLI.hpp>
#include <filesystem>

namespace autogun::app {

std::string defaultContentDir() {
    std::error_code ec;
    // From the program's own place (SDL's base path): beside it in a build folder, or in the
    // installed tree's share/autogun.
    if (char* base = SDL_GetBasePath()) {
        const std::filesystem::path dir(base);
        SDL_free(base);
        for (const auto& candidate : {dir / "content", dir / ".." / "share" / "autogun" / "content"})
            if (std::filesystem::exists(candidate / "build.json", ec))
                return std::filesystem::weakly_canonical(candidate, ec).string();
    }
    return AUTOGUN_SOURCE_CONTENT;
}

int main(int argc, char** argv) {
    CLI::App cli{"Autogun: a top-down action shooter with an auto-aiming gun"};
    cli.require_subcommand(0, 1);
    std::string contentDir = defaultContentDir();

    auto* checkCmd = cli.add_subcommand("check", "Validate every scene and template of the content");
    checkCmd->add_option("--content", contentDir, "Content folder");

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
        a->add_flag("--software", playOpt.software, "Draw with the software renderer");
    }

    if (const int status = parseCommandLine(cli, argc, argv); status >= 0) return status;
    if (*checkCmd) return check(contentDir);
    if (*simCmd) return sim(simOpt);
    if (*playtestCmd) return playtest(playtestOpt);
    playOpt.contentDir = contentDir;
    if (cli.count("--seed") || playCmd->count("--seed")) playOpt.seed = seed;
    return play(playOpt);
}

}  // namespace autogun::app
