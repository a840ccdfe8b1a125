#include "app/app.h"

#include "app/command_line.h"
#include "app/play.h"
#include "app/playtest.h"
#include "app/sim.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <filesystem>
#include <locale>
#include <sstream>

namespace autogun::app {

std::string defaultContentDir() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto beside = exe.parent_path() / "content";
        if (std::filesystem::exists(beside / "build.json", ec)) return beside.string();
    }
    return AUTOGUN_SOURCE_CONTENT;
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
