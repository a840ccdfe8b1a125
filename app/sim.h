#pragma once
// `autogun sim`: plays a scene headless from a script of steps and prints queried state as
// JSON lines. It holds no game rule: everything goes through the engine, the registry and the
// headless backends.
#include <cstdint>
#include <iosfwd>
#include <string>

namespace CLI {
class App;
}

namespace autogun::app {

// The command line as given; values are checked by sim() so that bad ones get exit status 2.
struct SimOptions {
    std::string scene;            // a scene name or a build index; empty: build index 0
    std::string script;           // a script file, "-" for `in`; empty: no steps
    std::string seed = "1";
    std::string dt;               // seconds; empty: 1/60
    std::string frames = "0";     // frames to run after the script
    std::string store;            // empty: a fresh store in a temporary folder, removed at exit
    std::string screen = "1280x720";
    std::string content;          // empty: defaultContentDir()
    // Frames one step (or --frames) may ask for: ten million are about 46 hours of game time at
    // 60 frames a second; a run that could not finish in reasonable time is refused up front.
    int64_t maxFrames = 10'000'000;
};

// Exit statuses.
constexpr int kSimOk = 0;
constexpr int kSimFailed = 1;        // the game itself threw while running
constexpr int kSimBadScript = 2;     // command line, script, unknown path/class/field/method
constexpr int kSimContentError = 3;  // the scene or a spawned template has content errors

// Adds the `sim` subcommand (its options fill `options`); with the other subcommands' options in
// app/command_line.cpp, the one source that compiles the command-line library.
CLI::App* addSimCommand(CLI::App& cli, SimOptions& options);
// The script steps, for the subcommand's help.
const char* simHelpFooter();

// Runs the runner: print lines go to `out`, the runner's own messages to `err`; a script "-" is
// read from `in`. Returns the exit status.
int sim(const SimOptions& options, std::ostream& out, std::ostream& err, std::istream& in);
int sim(const SimOptions& options);

}  // namespace autogun::app
