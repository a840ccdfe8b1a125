#include "app/command_line.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <string>

namespace autogun::app {

namespace {

// An empty value is a mistake (a shell variable that was not set), never a request for the default.
const CLI::Validator kNonEmpty(
    [](std::string& value) { return value.empty() ? std::string("an empty value is not allowed") : std::string(); },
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

}  // namespace autogun::app
