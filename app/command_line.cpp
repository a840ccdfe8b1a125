/*
 * Turns the program's arguments into option structs and hands them to one subcommand's function,
 * whose return value becomes the exit status. main declares the variables, registers options that
 * write into them, and then calls parseCommandLine, so registration has to be finished before that
 * call. A status of 0 or more ends the program there; -1 lets main go on to dispatch. Mistakes
 * found later, against the content itself, leave with the same status 2 as a parse error.
 */
#include "app/command_line.h"

#include "app/app.h"
#include "app/new_level.h"
#include "app/play.h"
#include "app/playtest.h"
#include "app/sim.h"
#include "app/version.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <string>

namespace autogun::app {

namespace {

// An empty value is a mistake (a shell variable that was not set), never a request for the
// default; a blank one would become a folder named " ".
const CLI::Validator kNonEmpty(
    [](std::string& value) {
        // A validator answers with an empty string to accept a value and with the message to
        // refuse it. This test comes before the blank one because an empty value has no non-blank
        // character either and would be reported as blank.
        if (value.empty()) return std::string("an empty value is not allowed");
        if (value.find_first_not_of(" \t\r\n\v\f") == std::string::npos) return std::string("a blank value is not allowed");
        return std::string();
    },
    "", "non-empty");

// Recurses through the tree of subcommands. The filter that accepts everything matters: without a
// filter CLI11 returns the subcommands that were parsed, and before parsing there are none.
void requireValues(CLI::App& app) {
    for (CLI::Option* opt : app.get_options()) {
        if (opt->get_type_size() != 0) opt->check(kNonEmpty);  // flags take no value
    }
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) requireValues(*sub);
}

}  // namespace

// The name is captured by value because the validator outlives this call. It goes into the message
// since the hidden options that use this check get no name from CLI11.
CLI::Validator positiveSeconds(const std::string& option) {
    return CLI::Validator(
        [option](std::string& value) {
            // "nan" and "inf" read as numbers but would never end.
            try {
                // stod stops at the first character it cannot use, so `used` has to reach the end
                // of the text: "10s" converts to 10 with used 2 of 3 and is refused. Text with no
                // number, or one out of range, makes stod throw; the empty catch then falls
                // through to the same message as a value of 0 or one above 1e7.
                size_t used = 0;
                const double d = std::stod(value, &used);
                if (used == value.size() && std::isfinite(d) && d > 0.0 && d <= 1e7) return std::string();
            } catch (const std::exception&) {
            }
            return option + ": expected seconds, more than 0, not \"" + value + "\"";
        },
        "SECONDS", "seconds");
}

const CLI::Validator& wholeNumber() {
    // One shared instance, built on first use, so the returned reference stays valid for the rest
    // of the program.
    static const CLI::Validator v(
        [](std::string& value) {
            // Works on the text before it is converted, so a sign, a space or a decimal point is
            // refused. The largest 64-bit number, 18446744073709551615, has 20 digits; the limit
            // is on length, not on value.
            if (value.empty() || value.size() > 20 || value.find_first_not_of("0123456789") != std::string::npos)
                return "expected a whole number >= 0, not \"" + value + "\"";
            return std::string();
        },
        "N", "whole number");
    return v;
}

int parseCommandLine(CLI::App& cli, int argc, char** argv) {
    // Applied here, after every subcommand has added its options, so that none is left out.
    requireValues(cli);
    try {
        cli.parse(argc, argv);
        // Negative, so that it cannot be mistaken for an exit status: the caller stops on anything
        // from 0 up.
        return -1;
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help and --version by throwing too, with exit code 0; exit() prints the
        // text and returns that 0.
        if (e.get_exit_code() == 0) return cli.exit(e);  // --help
        // A copy that can be edited: ": --quit-after: expected seconds..." loses its first two
        // characters and starts with the option's name.
        std::string message = e.what();
        // CLI11 leaves the name of a hidden option out of its message; the check names it.
        if (message.rfind(": ", 0) == 0) message.erase(0, 2);
        std::fprintf(stderr, "autogun: %s\nRun with --help for the options.\n", message.c_str());
        // CLI11's own error codes are dropped here, so that scripts see one status for a bad
        // command line.
        return kBadCommandLine;
    }
}

// ---------------------------------------------------------------- subcommands' options

CLI::App* addSimCommand(CLI::App& cli, SimOptions& o) {
    // The parent app owns the subcommand; the pointer is returned so that main can ask after
    // parsing whether it was chosen. The options write straight into `o`, which must therefore
    // outlive the parse.
    auto* cmd = cli.add_subcommand("sim", "Play a scene headless from a script and print what it asks for");
    cmd->add_option("SCENE", o.scene, "Scene name or build index (default: build index 0)")->type_name("SCENE");
    cmd->add_option("--script", o.script, "Script file (JSON); - reads standard input")->type_name("FILE");
    cmd->add_option("--seed", o.seed, "Seed of the random source (default 1)")->type_name("N");
    // The limit is help text here: no range check is attached to the option in this function.
    cmd->add_option("--dt", o.dt, "Frame delta in seconds (default 1/60, at most 0.1)")->type_name("SECONDS");
    cmd->add_option("--frames", o.frames, "Frames to run after the script (default 0)")->type_name("N");
    cmd->add_option("--store", o.store, "Stored-settings folder (default: a fresh temporary one, removed at exit)")->type_name("DIR");
    cmd->add_option("--screen", o.screen, "Screen size for touches and UI layout (default 1280x720)")->type_name("WxH");
    cmd->add_option("--content", o.content, "Content folder (build.json, scenes, templates)")->type_name("DIR");
    cmd->footer(simHelpFooter());
    return cmd;
}

CLI::App* addPlaytestCommand(CLI::App& cli, PlaytestOptions& o) {
    auto* cmd = cli.add_subcommand("playtest", "Play scenes headless with a bot and report how far it got");
    cmd->add_option("SCENE", o.scenes, "Scene names or build indexes (default: every story level of the build)")->type_name("SCENE...");
    cmd->add_option("--seed", o.seed, "Seed of the random source (default 1)")->type_name("N");
    cmd->add_option("--minutes", o.minutes, "Game-time limit per scene in minutes (default 10)")->type_name("M");
    cmd->add_option("--content", o.content, "Content folder (build.json, scenes, templates)")->type_name("DIR");
    cmd->add_option("--skill", o.skill, "How well the bot plays: novice, casual or expert (default expert)")->type_name("SKILL");
    cmd->add_flag("--trace", o.trace, "A line a second on standard error: where the bot is and what it walks toward");
    // This text describes what playtest prints and returns, so a change there has to be repeated
    // here. Status 2 is kBadCommandLine.
    cmd->footer("One JSON line per scene: scene, index, seed, skill, cleared, next (the build index it left for), time (game seconds),\n"
                "heartsLost, deaths, enemiesKilled, gems, stuck (where and why it last got stuck, or null);\n"
                "a survival scene is played for one life: firstLife (seconds) and scores (the run score every 30 s) follow.\n"
                "Exit status: 0 every scene cleared, 1 some scene not cleared, 2 bad command line, 3 content errors.");
    return cmd;
}

// ---------------------------------------------------------------- the program

int main(int argc, char** argv) {
    CLI::App cli{"Autogun: a top-down action shooter with an auto-aiming gun"};
    // None or one: without a subcommand the program plays, and two in one command line are a parse
    // error.
    cli.require_subcommand(0, 1);
    cli.set_version_flag("--version", "autogun " AUTOGUN_VERSION, "Print the version and exit");
    // Holds the default before parsing, and an option that is not given leaves it alone. check,
    // new-level, play and the bare program share this variable; sim and playtest have a content
    // field of their own.
    std::string contentDir = defaultContentDir();

    auto* checkCmd = cli.add_subcommand("check", "Validate every scene and template of the content");
    checkCmd->add_option("--content", contentDir, "Content folder or zip archive");
    bool writeIndex = false;
    checkCmd->add_flag("--write-index", writeIndex, "Rewrite the content's index.json from its folder, and check nothing else");

    SimOptions simOpt;
    auto* simCmd = addSimCommand(cli, simOpt);

    PlaytestOptions playtestOpt;
    auto* playtestCmd = addPlaytestCommand(cli, playtestOpt);

    std::string levelName;
    auto* newLevelCmd = cli.add_subcommand(
        "new-level", "Make a new level: a small Tiled map, its scene (from Level2) and its build-list entry");
    // required() makes a missing NAME a parse error, so newLevel is not reached without one.
    newLevelCmd->add_option("NAME", levelName, "The level's scene name (letters, digits and _)")->required()->type_name("NAME");
    newLevelCmd->add_option("--content", contentDir, "Content folder")->type_name("DIR");

    // `play` is also what runs without a subcommand, with the same options.
    PlayOptions playOpt;
    uint64_t seed = 0;
    auto* playCmd = cli.add_subcommand("play", "Play in a window (the default)");
    // Both apps bind to the same variables, so `autogun Level2` and `autogun play Level2` fill
    // playOpt alike.
    for (CLI::App* a : {static_cast<CLI::App*>(&cli), playCmd}) {
        // Without a subcommand, a mistyped one lands here as a scene name: "chek" is looked up as
        // a scene, and when there is none the message can suggest `autogun check`, one edit away.
        a->add_option("scene", playOpt.scene, "Scene to start in: a build index or a scene name (default: build index 0)");
        a->add_option("--content", contentDir, "Content folder");
        a->add_option("--store", playOpt.storeDir, "Stored-settings folder (default: the per-user data folder)");
        a->add_option("--seed", seed, "Random seed (default: a fresh one, written to the log)")->check(wholeNumber());
        a->add_option("--quit-after", playOpt.quitAfter, "Quit after this many seconds")
            ->check(positiveSeconds("--quit-after"))
            ->group("");
        // Kept for excludes() below, which pairs the two flags within the same app; giving both is
        // a parse error.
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

    // Has to follow the last add_option: the check for empty values is attached to the options
    // that exist at this point.
    if (const int status = parseCommandLine(cli, argc, argv); status >= 0) return status;
    // For mistakes that show only once the content is looked at, after parsing has succeeded.
    auto badCommandLine = [](const std::string& why) {
        std::fprintf(stderr, "autogun: %s\n", why.c_str());
        return kBadCommandLine;
    };
    std::string why;
    // An app converts to true when it was parsed. At most one subcommand can be, so the order of
    // these tests does not matter.
    if (*checkCmd) {
        // Mounts an archive as well as testing the path; check() opens the content again, finds it
        // mounted and does not read it twice.
        if (!findContent(contentDir, why)) return badCommandLine(why);
        return check(contentDir, writeIndex);
    }
    if (*simCmd) return sim(simOpt);
    if (*playtestCmd) return playtest(playtestOpt);
    if (*newLevelCmd) {
        if (!findContent(contentDir, why)) return badCommandLine(why);
        return newLevel(contentDir, levelName);
    }
    // Reached by `play` and by no subcommand alike, so playCmd itself is not tested.
    playOpt.contentDir = contentDir;
    // Checked before a window opens: a mistyped subcommand or scene would open one on nothing.
    if (!findContent(contentDir, why) || !sceneArgumentFound(contentDir, playOpt.scene, why)) return badCommandLine(why);
    // Copied only when given, so that `--seed 0` differs from no seed at all. Each app counts its
    // own option, hence both tests; count() throws for a name the app does not have, so --seed
    // must stay registered on both.
    if (cli.count("--seed") || playCmd->count("--seed")) playOpt.seed = seed;
    return play(playOpt);
}

}  // namespace autogun::app
