#pragma once
// `autogun playtest`: a headless player that plays scenes through the same floating joystick
// and UI taps a person uses (it never moves an entity or writes a game field). It plans walks
// over the level's floor toward enemies, pickups and, once the way is open, the exit portal;
// stands on special guns to take them; taps YES on a gun-part offer; taps RESTART after a game
// over. One JSON line per scene says how it went. The same content, seed and options give the
// same lines.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace platform {
class Engine;
class HeadlessDevice;
}  // namespace platform

namespace autogun::app {

struct PlaytestOptions {
    std::vector<std::string> scenes;  // names or build indexes; empty: every story level of the build
    std::string seed = "1";
    std::string minutes = "10";       // game-time limit per scene
    std::string content;              // empty: defaultContentDir()
    bool trace = false;               // a line a second on standard error: where, toward what
    std::string skill = "expert";     // novice, casual or expert (see PlaytestSkill)
};

// How well the bot plays. The expert is the bot as it always was: it sees a threat at once,
// steers exactly and plans round every hazard. A casual player reacts a quarter of a second
// late and steers a little off; a novice reacts later still, wobbles, walks straight at a
// pickup it can see, now and then forgets a hazard, and never reads a boss's charge.
struct PlaytestSkill {
    std::string name = "expert";
    float reaction = 0.0f;      // seconds a threat is seen before the bot answers it
    float replan = 0.2f;        // seconds between two looks at the plan
    float wobble = 0.0f;        // largest steering error, radians (drawn afresh every 0.3 s)
    float forgetHazards = 0.0f; // chance that a plan leaves the hazards out
    bool straightAtPickups = false;
    bool readsCharges = true;   // steps out of a boss's charge line
    float tooClose = 2.0f;      // an enemy nearer than this: step back
};
// The skill of that name, or nothing for a name that is not one.
std::optional<PlaytestSkill> playtestSkill(std::string_view name);

// Exit statuses: 0 every scene cleared, 1 some scene not cleared (or survived to the time
// limit, for survival scenes, which have no exit), 2 bad command line, 3 content errors.
constexpr int kPlaytestCleared = 0;
constexpr int kPlaytestNotCleared = 1;
constexpr int kPlaytestBadCommand = 2;
constexpr int kPlaytestContentError = 3;

CLI::App* addPlaytestCommand(CLI::App& cli, PlaytestOptions& options);

// The same bot for a harness that runs the frames itself (the soak): after each frame it looks
// at the scene and works the joystick and the buttons through `device`, as playtest does. It
// plays the scene loaded now; a RESTART is followed, another scene is not.
class PlaytestBot {
public:
    // Throws std::runtime_error when the scene has no level map to plan on.
    PlaytestBot(platform::Engine& engine, platform::HeadlessDevice& device, uint64_t seed,
                const PlaytestSkill& skill = PlaytestSkill{});
    ~PlaytestBot();
    PlaytestBot(const PlaytestBot&) = delete;
    PlaytestBot& operator=(const PlaytestBot&) = delete;
    // One look and move, after a frame. False when the scene has no player to play.
    bool afterFrame();
    int deaths() const;
    int enemiesKilled() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};
int playtest(const PlaytestOptions& options, std::ostream& out, std::ostream& err);
int playtest(const PlaytestOptions& options);

}  // namespace autogun::app
