#pragma once
// `autogun playtest`: a headless player that plays scenes through the same floating joystick
// and UI taps a person uses (it never moves an entity or writes a game field). It plans walks
// over the level's floor toward enemies, pickups and, once the way is open, the exit portal;
// stands on special guns to take them; taps YES on a gun-part offer; taps RESTART after a game
// over. One JSON line per scene says how it went. The same content, seed and options give the
// same lines.
#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace autogun::app {

struct PlaytestOptions {
    std::vector<std::string> scenes;  // names or build indexes; empty: every story level of the build
    std::string seed = "1";
    std::string minutes = "10";       // game-time limit per scene
    std::string content;              // empty: defaultContentDir()
    bool trace = false;               // a line a second on standard error: where, toward what
};

// Exit statuses: 0 every scene cleared, 1 some scene not cleared (or survived to the time
// limit, for survival scenes, which have no exit), 2 bad command line, 3 content errors.
constexpr int kPlaytestCleared = 0;
constexpr int kPlaytestNotCleared = 1;
constexpr int kPlaytestBadCommand = 2;
constexpr int kPlaytestContentError = 3;

CLI::App* addPlaytestCommand(CLI::App& cli, PlaytestOptions& options);
int playtest(const PlaytestOptions& options, std::ostream& out, std::ostream& err);
int playtest(const PlaytestOptions& options);

}  // namespace autogun::app
