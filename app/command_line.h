#pragma once
// The command line's one rule, for every subcommand and every option added later: a bad command
// line (unknown option, stray argument, missing or empty value, a value out of range) exits with
// status 2 and a message; asking for help exits 0.
#include <CLI/CLI.hpp>

namespace autogun::app {

constexpr int kBadCommandLine = 2;

// Parses; returns -1 when the program should go on, else the exit status (help printed, or
// the message about a bad command line written to stderr).
int parseCommandLine(CLI::App& cli, int argc, char** argv);

// Checks for option values: seconds (finite, more than 0; named, for hidden options), a whole number >= 0 (digits only,
// so that "-1" cannot wrap around).
CLI::Validator positiveSeconds(const std::string& option);
const CLI::Validator& wholeNumber();

}  // namespace autogun::app
