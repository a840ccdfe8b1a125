#include "app/command_line.h"
#include "app/playtest.h"
#include "app/sim.h"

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
        if (value.empty()) return std::string("an empty value is not allowed");
        if (value.find_first_not_of(" \t\r\n\v\f") == std::string::npos) return std::string("a blank value is not allowed");
        return std::string();
    },
    "", "non-empty");

void requireValues(CLI::App& app) {
    for (CLI::Option* opt : app.get_options()) {
        if (opt->get_type_size() != 0) opt->check(kNonEmpty);  // flags take no value
    }
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) requireValues(*sub);
}

}  // namespace

CLI::Validator positiveSeconds(const std::string& option) {
    return CLI::Validator(
        [option](std::string& value) {
            // "nan" and "inf" read as numbers but would never end.
            try {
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
    static const CLI::Validator v(
        [](std::string& value) {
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
        return -1;
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return cli.exit(e);  // --help
        std::string message = e.what();
        // CLI11 leaves the name of a hidden option out of its message; the check names it.
        if (message.rfind(": ", 0) == 0) message.erase(0, 2);
        std::fprintf(stderr, "autogun: %s\nRun with --help for the options.\n", message.c_str());
        return kBadCommandLine;
    }
}

// ---------------------------------------------------------------- subcommands' options

CLI::App* addSimCommand(CLI::App& cli, SimOptions& o) {
    auto* cmd = cli.add_subcommand("sim", "Play a scene headless from a script and print what it asks for");
    cmd->add_option("SCENE", o.scene, "Scene name or build index (default: build index 0)")->type_name("SCENE");
    cmd->add_option("--script", o.script, "Script file (JSON); - reads standard input")->type_name("FILE");
    cmd->add_option("--seed", o.seed, "Seed of the random source (default 1)")->type_name("N");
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
    cmd->footer("One JSON line per scene: scene, index, seed, skill, cleared, next (the build index it left for), time (game seconds),\n"
                "heartsLost, deaths, enemiesKilled, gems, stuck (where and why it last got stuck, or null);\n"
                "a survival scene is played for one life: firstLife (seconds) and scores (the run score every 30 s) follow.\n"
                "Exit status: 0 every scene cleared, 1 some scene not cleared, 2 bad command line, 3 content errors.");
    return cmd;
}

}  // namespace autogun::app
