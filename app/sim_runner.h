#pragma once
// The runner behind `autogun sim`, shared by its parts: sim.cpp (options, script file, engine,
// scene loads), sim_script.cpp (compiling the script's steps and queries), sim_paths.cpp (PATH
// lookups), sim_steps.cpp (running the steps), sim_queries.cpp (evaluating and printing queries).
#include <charconv>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/headless_game.h"
#include "app/sim.h"
#include "platform/ads/ads.h"
#include "platform/base/json_text.h"
#include "platform/core/input.h"
#include "platform/core/registry.h"

namespace platform {
class Engine;
class HeadlessDevice;
}  // namespace platform

namespace autogun::app::simulation {

using platform::ClassInfo;
using platform::Entity;
using platform::FieldInfo;
using platform::json;
using platform::MethodInfo;

// The runner's bounds: a run that could not finish in reasonable time is refused up front
// (SimOptions::maxFrames frames per step).
// A frame delta below this (1/10,000 s) would take forever to cover any span of game time.
constexpr double kMinDelta = 1e-4;

// ---------------------------------------------------------------- failures

struct Failure {
    int status;
    std::string message;
    std::vector<std::string> lines;  // content errors, printed before the message
};

[[noreturn]] inline void fail(int status, std::string message, std::vector<std::string> lines = {}) {
    throw Failure{status, std::move(message), std::move(lines)};
}

inline std::string quote(std::string_view s) { return platform::jsontext::dumpLine(json(std::string(s))); }

// ---------------------------------------------------------------- command line values

inline bool parseInt64(std::string_view s, int64_t& out) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

inline bool parseUint64(std::string_view s, uint64_t& out) {
    if (s.empty() || s[0] == '-' || s[0] == '+') return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

inline bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A screen size "WxH" in pixels, each from 1 to 16384.
inline bool parseScreen(std::string_view s, glm::ivec2& out) {
    const size_t x = s.find('x');
    int64_t w = 0, h = 0;
    if (x == std::string_view::npos || !parseInt64(s.substr(0, x), w) || !parseInt64(s.substr(x + 1), h) || w < 1 ||
        h < 1 || w > 16384 || h > 16384)
        return false;
    out = {int(w), int(h)};
    return true;
}

// Scene names become file names under scenes/: keep them inside that folder.
inline bool safeSceneName(std::string_view s) {
    if (s.empty() || s[0] == '.') return false;
    for (char c : s)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

// A scene named on the command line or in a load step: a build index or a name.
struct SceneRef {
    bool byIndex = false;
    int index = 0;
    std::string name;
    std::string text() const { return byIndex ? "build index " + std::to_string(index) : "scene " + quote(name); }
};

// ---------------------------------------------------------------- the script

enum class QueryKind {
    Field, Position, Rotation, Active, Exists, Tag, Sprite, Color, Order, Text, Interactable,
    StoreInt, StoreFloat, StoreString, TimeScale, TimeClock, SceneName, SceneIndex, Count, Sounds, Log, Ads,
    Layout, LayoutProblems, View
};

struct Query {
    QueryKind kind;
    std::string text;  // as written: the key of its value in the print line
    std::string path;
    const ClassInfo* cls = nullptr;
    const FieldInfo* field = nullptr;
    std::string key;  // store key or tag
};

enum class StepKind { Run, RunSeconds, Touch, TouchWorld, Key, Click, Call, Set, Spawn, Load, Store, Ads, Screen, Print };

struct StoreOp {
    enum Kind { Int, Float, String, Delete } kind;
    std::string key;
    json value;
};

struct Step {
    StepKind kind;
    std::string name;  // the step's key, for messages
    int64_t frames = 0;
    double seconds = 0.0;
    platform::TouchPhase phase = platform::TouchPhase::Began;
    glm::vec2 point{0.0f};
    platform::Key key = platform::Key::Escape;
    std::string path;
    const ClassInfo* cls = nullptr;
    const MethodInfo* method = nullptr;
    const FieldInfo* field = nullptr;
    std::optional<int> arg;
    json value;
    const platform::Template* tmpl = nullptr;
    glm::vec3 at{0.0f};
    std::optional<std::string> spawnName;
    SceneRef scene;
    std::vector<StoreOp> store;
    std::optional<bool> adsReady;
    std::optional<platform::ads::AdResult> adsResult;
    glm::ivec2 screen{0};
    std::vector<Query> queries;
};

// ---------------------------------------------------------------- the runner

class Runner;

// What a field setter needs when the script sets a field: references resolve at once, through
// the same PATH rules as the script's own paths.
class SetContext : public platform::FieldContext {
public:
    SetContext(Runner& runner, Entity& target) : runner_(runner), target_(target) {}
    void error(const std::string& message) override { errors.push_back(message); }
    void resolveEntity(const std::string& path, Assign assign) override;
    const platform::Template* findTemplate(std::string_view name) override;
    bool requireFile(const std::string& relativePath, const std::string& what) override;
    std::string contentPath(const std::string& relativePath) override;
    std::vector<std::string> errors;

private:
    Runner& runner_;
    Entity& target_;
};

// Clicks asked for by the script, delivered at the start of the next frame that runs, where a
// real click's button would fire.
class ClickSystem {
public:
    explicit ClickSystem(platform::Engine& engine) : engine_(engine) {}
    // At the start of a frame, once the UI has read the frame's input.
    void beginFrame();
    std::vector<platform::EntityRef> pending;

private:
    platform::Engine& engine_;
};

class Runner {
public:
    Runner(const SimOptions& options, std::ostream& out, std::ostream& err, std::istream& in)
        : options_(options), out_(out), err_(err), in_(in) {}
    ~Runner();
    int main();

    // PATH lookup; null with `why` set when nothing matches.
    Entity* lookup(std::string_view path, std::string& why) const;
    platform::Engine& engine() { return *engine_; }

private:
    void readOptions();
    json readScript();
    void startEngine();
    void loadScene(const SceneRef& ref);
    [[noreturn]] void contentFailure(const std::string& sceneName, int index);
    std::vector<Step> compile(const json& script);
    Step compileStep(const json& j);
    // One per kind of step: `v` is the step's own value, `j` the whole step (for its extra keys).
    void compileRun(const json& v, const json& j, Step& s);
    void compileRunSeconds(const json& v, const json& j, Step& s);
    void compileTouch(const json& v, const json& j, Step& s);
    void compileKey(const json& v, const json& j, Step& s);
    void compileClick(const json& v, const json& j, Step& s);
    void compileCall(const json& v, const json& j, Step& s);
    void compileSet(const json& v, const json& j, Step& s);
    void compileSpawn(const json& v, const json& j, Step& s);
    void compileLoad(const json& v, const json& j, Step& s);
    void compileStore(const json& v, const json& j, Step& s);
    void compileAds(const json& v, const json& j, Step& s);
    void compileScreen(const json& v, const json& j, Step& s);
    void compilePrint(const json& v, const json& j, Step& s);
    Query compileQuery(const std::string& q);
    std::string compilePath(const json& j, const char* what);
    void compileMember(const std::string& text, bool method, Step& s);
    SceneRef sceneRef(const json& j);
    void execute(const Step& s);
    void runFrames(int64_t n);
    Entity& resolve(const std::string& path) const;
    platform::Behaviour& behaviourOf(Entity& e, const ClassInfo& cls, const std::string& path) const;
    json evaluate(const Query& q);
    void print(const Step& s);
    [[noreturn]] void stepFail(const std::string& message) const;

    const SimOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    std::istream& in_;

    // Parsed options.
    SceneRef firstScene_;
    std::string scriptFile_;
    uint64_t seed_ = 1;
    float dt_ = 1.0f / 60.0f;
    int64_t frames_ = 0;
    glm::ivec2 screen_{1280, 720};
    std::string contentDir_;
    std::string storeDir_;

    std::unique_ptr<HeadlessGame> game_;
    platform::Engine* engine_ = nullptr;  // the game's
    platform::HeadlessDevice* device_ = nullptr;
    std::unique_ptr<ClickSystem> clicks_;
    long framesRun_ = 0;
    std::vector<std::string> logLines_;
    long stepIndex_ = -1;
    std::string stepName_;
};

}  // namespace autogun::app::simulation
