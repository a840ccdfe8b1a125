#include "app/sim.h"

#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <locale>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "platform/ads/ads.h"
#include "platform/base/json_text.h"
#include "platform/audio/audio.h"
#include "platform/content/content.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/base/json_text.h"
#include "platform/base/log.h"
#include "platform/base/os.h"
#include "platform/core/registry.h"
#include "platform/render/render.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/sdl/sdl_text_measure.h"
#include "platform/store/settings.h"
#include "platform/ui/ui.h"

namespace autogun::app {

namespace {

using platform::ClassInfo;
using platform::Entity;
using platform::FieldInfo;
using platform::json;
using platform::MethodInfo;

constexpr const char* kHelpFooter = R"(Script: {"steps": [STEP, ...]}, run in order. Steps:
  {"run": N}                  run N frames
  {"run_seconds": S}          run frames until S seconds of frame time (unscaled) have passed
  {"touch": {"phase": "began"|"moved"|"stationary"|"ended"|"cancelled", "x": X, "y": Y}}
                              the first touch of the next frame, screen pixels, origin top left;
                              a held touch reads stationary in the following frames
  {"touch_world": {...}}      the same in world units, through the main view
  {"key": "escape"}           the Escape key goes down in the next frame ("f11" also works)
  {"click": "PATH"}           click the UI button at PATH in the next frame
  {"call": "PATH:Class.Method", "arg": N}   call a registered method now ("arg" optional)
  {"set": "PATH:Class.field", "value": V}   set a registered field now
  {"spawn": "TEMPLATE", "at": [X, Y, Z], "name": "NAME"}   spawn a template now
  {"load": "SCENE"}           load a scene (name or build index) now
  {"store": {"int": {...}, "float": {...}, "string": {...}, "delete": [...]}}
  {"ads": {"ready": true|false, "result": "finished"|"skipped"|"failed"}}
  {"print": [QUERY, ...]}     one line: {"frame": F, "time": T, "values": {QUERY: VALUE}}
Queries: PATH:Class.field  PATH.position  PATH.rotation  PATH.active  PATH.exists  PATH.tag
  PATH.sprite  PATH.color  PATH.order  PATH.text  PATH.interactable
  store.int.KEY  store.float.KEY  store.string.KEY  time.scale  time.clock
  scene.name  scene.index  count.TAG  sounds  log  ads  layout  layout.problems  view
PATH: an entity path ("Player1/gun1"), PATH#K (the K-th active entity of that name, from 0),
  or @Class (the entity of the first active behaviour of that class).
Exit status: 0 done, 1 the game failed, 2 bad command line or script, 3 content errors.)";

// ---------------------------------------------------------------- output

// Floats print as the shortest text that reads back to the same value: as a float when the
// value is one (every engine field is), else as a double. to_chars ignores the locale.
void appendNumber(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    if (d == 0.0) d = 0.0;  // no "-0"
    char buf[64];
    std::to_chars_result r;
    if (std::fabs(d) <= double(FLT_MAX) && double(float(d)) == d)
        r = std::to_chars(buf, buf + sizeof buf, float(d));
    else
        r = std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, r.ptr);
}

void appendJson(std::string& out, const json& j) {
    switch (j.type()) {
        case json::value_t::boolean: out += j.get<bool>() ? "true" : "false"; break;
        case json::value_t::number_integer: out += std::to_string(j.get<int64_t>()); break;
        case json::value_t::number_unsigned: out += std::to_string(j.get<uint64_t>()); break;
        case json::value_t::number_float: appendNumber(out, j.get<double>()); break;
        case json::value_t::string: out += j.dump(-1, ' ', false, json::error_handler_t::replace); break;
        case json::value_t::array: {
            out += '[';
            bool first = true;
            for (const json& e : j) {
                if (!first) out += ", ";
                first = false;
                appendJson(out, e);
            }
            out += ']';
            break;
        }
        case json::value_t::object: {
            out += '{';
            bool first = true;
            for (auto& [k, v] : j.items()) {  // keys in sorted order
                if (!first) out += ", ";
                first = false;
                out += json(k).dump(-1, ' ', false, json::error_handler_t::replace);
                out += ": ";
                appendJson(out, v);
            }
            out += '}';
            break;
        }
        default: out += "null"; break;
    }
}

json vec3Json(glm::vec3 v) { return json::array({v.x, v.y, v.z}); }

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

[[noreturn]] void fail(int status, std::string message, std::vector<std::string> lines = {}) {
    throw Failure{status, std::move(message), std::move(lines)};
}

std::string quote(std::string_view s) { return json(std::string(s)).dump(-1, ' ', false, json::error_handler_t::replace); }

// ---------------------------------------------------------------- command line values

bool parseInt64(std::string_view s, int64_t& out) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool parseUint64(std::string_view s, uint64_t& out) {
    if (s.empty() || s[0] == '-' || s[0] == '+') return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Scene names become file names under scenes/: keep them inside that folder.
bool safeSceneName(std::string_view s) {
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

enum class StepKind { Run, RunSeconds, Touch, TouchWorld, Key, Click, Call, Set, Spawn, Load, Store, Ads, Print };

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
    std::vector<Query> queries;
};

// The entity-property queries: PATH.<name>.
struct Property {
    const char* name;
    QueryKind kind;
};
constexpr Property kProperties[] = {
    {"position", QueryKind::Position}, {"rotation", QueryKind::Rotation}, {"active", QueryKind::Active},
    {"exists", QueryKind::Exists},     {"tag", QueryKind::Tag},           {"sprite", QueryKind::Sprite},
    {"color", QueryKind::Color},       {"order", QueryKind::Order},       {"text", QueryKind::Text},
    {"interactable", QueryKind::Interactable},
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
    std::filesystem::path tempStore_;

    std::unique_ptr<platform::Engine> engine_;
    platform::HeadlessDevice* device_ = nullptr;
    std::unique_ptr<ClickSystem> clicks_;
    long framesRun_ = 0;
    std::vector<std::string> logLines_;
    long stepIndex_ = -1;
    std::string stepName_;
};

void SetContext::resolveEntity(const std::string& path, Assign assign) {
    std::string full = path;
    // "./child" is relative to the root of the entity being set, as in template content.
    if (path.rfind("./", 0) == 0) full = target_.root()->path() + path.substr(1);
    std::string why;
    Entity* e = runner_.lookup(full, why);
    if (!e) errors.push_back(why);
    assign(e, *this);
}

const platform::Template* SetContext::findTemplate(std::string_view name) {
    return runner_.engine().content().findTemplate(name);
}

bool SetContext::requireFile(const std::string& relativePath, const std::string& what) {
    if (platform::files::exists(runner_.engine().content().path(relativePath))) return true;
    errors.push_back("no " + what + " file " + quote(relativePath));
    return false;
}

std::string SetContext::contentPath(const std::string& relativePath) {
    return runner_.engine().content().path(relativePath);
}

void ClickSystem::beginFrame() {
    // A full-screen ad covers the buttons: the click waits for the game to run again.
    if (engine_.suspended() || pending.empty()) return;
    auto clicks = std::move(pending);
    pending.clear();
    for (auto& ref : clicks)
        if (Entity* e = ref.get()) platform::ui::press(*e);
}

Runner::~Runner() {
    engine_.reset();  // persists the store first
    platform::log::setSink(nullptr);
    platform::log::setEcho(true);
    if (!tempStore_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(tempStore_, ec);
    }
}

int Runner::main() {
    try {
        readOptions();
        const json script = readScript();
        startEngine();
        loadScene(firstScene_);
        const std::vector<Step> steps = compile(script);
        for (size_t i = 0; i < steps.size(); ++i) {
            stepIndex_ = long(i);
            stepName_ = steps[i].name;
            execute(steps[i]);
        }
        stepIndex_ = -1;
        runFrames(frames_);
        out_.flush();
        // A store that still cannot take the values at the end is a failure, not a quiet loss.
        if (const std::string lost = engine_->saveStoredSettings(); !lost.empty()) fail(kSimFailed, lost);
        return kSimOk;
    } catch (const Failure& f) {
        out_.flush();
        for (auto& l : f.lines) err_ << l << '\n';
        err_ << "autogun sim: " << f.message << '\n';
        err_.flush();
        return f.status;
    }
}

[[noreturn]] void Runner::stepFail(const std::string& message) const {
    if (stepIndex_ < 0) fail(kSimBadScript, message);
    const std::string where = "steps[" + std::to_string(stepIndex_) + "]";
    fail(kSimBadScript, (stepName_.empty() ? where : where + " (" + stepName_ + ")") + ": " + message);
}

void Runner::readOptions() {
    const SimOptions& o = options_;
    if (o.scene.empty()) {
        firstScene_ = SceneRef{true, 0, ""};
    } else if (const platform::SceneArgument a = platform::readSceneArgument(o.scene); a.kind != a.kName) {
        if (a.kind == a.kIndexTooLarge) fail(kSimBadScript, "SCENE " + quote(o.scene) + " is not a build index");
        firstScene_ = SceneRef{true, a.index, ""};
    } else {
        if (!safeSceneName(o.scene)) fail(kSimBadScript, "SCENE " + quote(o.scene) + " is not a scene name");
        firstScene_ = SceneRef{false, 0, o.scene};
    }
    if (!parseUint64(o.seed, seed_)) fail(kSimBadScript, "--seed " + quote(o.seed) + ": expected a whole number >= 0");
    if (!o.dt.empty()) {
        double dt = 0.0;
        // The frame delta is a float: a value that rounds to 0 would let no time pass at all
        // (and a run_seconds step would never end).
        if (!parseDouble(o.dt, dt) || !(dt >= kMinDelta) || dt > double(platform::Time::kMaxDelta) + 1e-12)
            fail(kSimBadScript, "--dt " + quote(o.dt) + ": expected seconds in (0, 0.1], at least 0.0001");
        dt_ = float(dt);
    }
    if (!parseInt64(o.frames, frames_) || frames_ < 0 || frames_ > o.maxFrames)
        fail(kSimBadScript, "--frames " + quote(o.frames) + ": expected a whole number from 0 to " + std::to_string(o.maxFrames));
    {
        const size_t x = o.screen.find('x');
        int64_t w = 0, h = 0;
        if (x == std::string::npos || !parseInt64(std::string_view(o.screen).substr(0, x), w) ||
            !parseInt64(std::string_view(o.screen).substr(x + 1), h) || w < 1 || h < 1 || w > 16384 || h > 16384)
            fail(kSimBadScript, "--screen " + quote(o.screen) + ": expected WxH in pixels, e.g. 1280x720");
        screen_ = {int(w), int(h)};
    }
    contentDir_ = o.content.empty() ? defaultContentDir() : o.content;
    if (std::string why; !findContent(contentDir_, why)) fail(kSimBadScript, why);
    scriptFile_ = o.script;
    storeDir_ = o.store;
}

json Runner::readScript() {
    if (scriptFile_.empty()) return json{{"steps", json::array()}};
    std::string text;
    const std::string tooBig = "more than " + std::to_string(platform::files::kMaxFileBytes >> 20) + " MiB";
    if (scriptFile_ == "-") {
        // Standard input may never end (a device, a pipe left open): read no more than the cap.
        std::vector<char> chunk(64 * 1024);
        while (in_ && text.size() <= size_t(platform::files::kMaxFileBytes)) {
            in_.read(chunk.data(), std::streamsize(chunk.size()));
            text.append(chunk.data(), size_t(in_.gcount()));
        }
        if (text.size() > size_t(platform::files::kMaxFileBytes)) fail(kSimBadScript, "--script -: " + tooBig);
    } else {
        // A device or a FIFO would be read without end; only a regular file is a script.
        std::error_code ec;
        if (std::filesystem::exists(scriptFile_, ec) && !std::filesystem::is_regular_file(scriptFile_, ec))
            fail(kSimBadScript, "--script " + quote(scriptFile_) + ": not a regular file (use - for standard input)");
        if (std::filesystem::is_regular_file(scriptFile_, ec) &&
            std::filesystem::file_size(scriptFile_, ec) > uintmax_t(platform::files::kMaxFileBytes))
            fail(kSimBadScript, "--script " + quote(scriptFile_) + ": " + tooBig);
        if (!platform::files::read(scriptFile_, text)) fail(kSimBadScript, "--script " + quote(scriptFile_) + ": cannot read the file");
    }
    json script;
    std::string why;
    if (!platform::jsontext::parse(text, script, why)) fail(kSimBadScript, "the script is not valid JSON: " + why);
    return script;
}

void Runner::startEngine() {
    // The game's log lines are kept for the `log` query; stderr stays for the runner's own errors.
    platform::log::setEcho(false);
    platform::log::setSink([this](platform::log::Level level, std::string_view line) {
        logLines_.push_back((level == platform::log::Level::Info ? "info: " : "warning: ") + std::string(line));
    });
    if (storeDir_.empty()) {
        std::string why;
        const std::string tmpl = platform::os::makeTempFolder("autogun-sim-", &why);
        if (tmpl.empty()) fail(kSimFailed, "cannot make a temporary store folder: " + why);
        tempStore_ = tmpl;
        storeDir_ = tmpl;
    }
    platform::EngineConfig config;
    config.contentDir = contentDir_;
    config.storeDir = storeDir_;
    config.seed = seed_;
    config.headless = true;
    config.screen = screen_;
    auto device = std::make_unique<platform::HeadlessDevice>(screen_);
    device_ = device.get();
    try {
        engine_ = std::make_unique<platform::Engine>(config, std::move(device));
    } catch (const platform::StoreError& e) {
        fail(kSimBadScript, "--store: " + std::string(e.what()));
    }
    clicks_ = std::make_unique<ClickSystem>(*engine_);
    engine_->atFrameStart = [clicks = clicks_.get()] { clicks->beginFrame(); };
    // Layout checks measure text with the font a window draws it with.
    platform::sdl::installTextMeasure(platform::sdl::Renderer::findFont(contentDir_));

    const auto& errors = engine_->content().errors();
    if (!errors.empty()) {
        std::vector<std::string> lines;
        for (auto& e : errors) lines.push_back(e.text());
        fail(kSimContentError,
             std::to_string(errors.size()) + " content problem" + (errors.size() == 1 ? "" : "s") + " in " + contentDir_,
             lines);
    }
}

[[noreturn]] void Runner::contentFailure(const std::string& sceneName, int index) {
    // Build the scene once more on the side for the problems one by one, as `check` lists them.
    std::vector<platform::ContentError> errors;
    {
        platform::Scene scratch(sceneName, index);
        engine_->content().buildScene(sceneName, scratch, errors);
    }
    std::vector<std::string> lines;
    for (auto& e : errors) lines.push_back(e.text());
    if (lines.empty()) lines.push_back(engine_->lastLoadError());
    fail(kSimContentError, "scene " + quote(sceneName) + " cannot be loaded: " + std::to_string(lines.size()) +
                               " content problem" + (lines.size() == 1 ? "" : "s"),
         lines);
}

void Runner::loadScene(const SceneRef& ref) {
    platform::Content& content = engine_->content();
    std::string name;
    int index = -1;
    if (ref.byIndex) {
        name = content.sceneNameOf(ref.index);
        index = ref.index;
        if (name.empty()) stepFail("no scene at build index " + std::to_string(ref.index) + " in " + content.path("build.json"));
    } else {
        name = ref.name;
        index = content.buildIndexOf(name);
        if (index < 0 && !content.sceneFileExists(name))
            stepFail("no scene named " + quote(name) + " in " + content.dir() + sceneSuggestion(content.dir(), name));
    }
    const bool ok = ref.byIndex ? engine_->loadSceneNow(ref.index) : engine_->loadSceneNow(std::string_view(name));
    if (!ok) contentFailure(name, index);
}

// ---------------------------------------------------------------- compiling the script

std::vector<Step> Runner::compile(const json& script) {
    if (!script.is_object()) fail(kSimBadScript, "the script must be an object {\"steps\": [...]}");
    for (auto& [k, v] : script.items())
        if (k != "steps" && k != "comment") fail(kSimBadScript, "the script has an unknown key " + quote(k));
    if (!script.contains("steps") || !script["steps"].is_array())
        fail(kSimBadScript, "the script needs \"steps\": a list of steps");
    std::vector<Step> steps;
    const json& list = script["steps"];
    for (size_t i = 0; i < list.size(); ++i) {
        stepIndex_ = long(i);
        stepName_.clear();
        steps.push_back(compileStep(list[i]));
    }
    stepIndex_ = -1;
    return steps;
}

namespace {
struct StepName {
    const char* name;
    StepKind kind;
    std::initializer_list<const char*> extra;  // keys allowed beside the step's own
};
const StepName kSteps[] = {
    {"run", StepKind::Run, {}},           {"run_seconds", StepKind::RunSeconds, {}},
    {"touch", StepKind::Touch, {}},       {"touch_world", StepKind::TouchWorld, {}},
    {"key", StepKind::Key, {}},           {"click", StepKind::Click, {}},
    {"call", StepKind::Call, {"arg"}},    {"set", StepKind::Set, {"value"}},
    {"spawn", StepKind::Spawn, {"at", "name"}}, {"load", StepKind::Load, {}},
    {"store", StepKind::Store, {}},       {"ads", StepKind::Ads, {}},
    {"print", StepKind::Print, {}},
};
}  // namespace

Step Runner::compileStep(const json& j) {
    if (!j.is_object()) stepFail("a step must be an object such as {\"run\": 10}");
    const StepName* found = nullptr;
    for (auto& [k, v] : j.items())
        for (const StepName& s : kSteps)
            if (k == s.name) {
                if (found) stepFail("a step does one thing, this one holds both " + quote(found->name) + " and " + quote(k));
                found = &s;
            }
    if (!found) {
        std::string keys;
        for (auto& [k, v] : j.items()) keys += (keys.empty() ? "" : ", ") + quote(k);
        stepFail("unknown step" + (keys.empty() ? std::string(" (empty object)") : " " + keys));
    }
    stepName_ = found->name;
    for (auto& [k, v] : j.items()) {
        if (k == found->name || k == "comment") continue;
        bool ok = false;
        for (const char* e : found->extra) ok = ok || k == e;
        if (!ok) stepFail("unknown key " + quote(k));
    }

    Step s;
    s.kind = found->kind;
    s.name = found->name;
    const json& v = j[found->name];
    switch (s.kind) {
        case StepKind::Run: {
            int32_t n = 0;
            if (!v.is_number_integer() || !platform::jsontext::toInt(v, n) || n < 0 || n > options_.maxFrames)
                stepFail("expected a whole number of frames from 0 to " + std::to_string(options_.maxFrames));
            s.frames = n;
            break;
        }
        case StepKind::RunSeconds:
            if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0.0)
                stepFail("expected seconds >= 0");
            s.seconds = v.get<double>();
            if (s.seconds / double(dt_) > double(options_.maxFrames))
                stepFail("more than " + std::to_string(options_.maxFrames) + " frames at --dt " + std::to_string(dt_) + " s");
            break;
        case StepKind::Touch:
        case StepKind::TouchWorld: {
            if (!v.is_object()) stepFail("expected {\"phase\": ..., \"x\": X, \"y\": Y}");
            for (auto& [k, x] : v.items())
                if (k != "phase" && k != "x" && k != "y") stepFail("unknown key " + quote(k) + " in the touch");
            static const std::pair<const char*, platform::TouchPhase> phases[] = {
                {"began", platform::TouchPhase::Began},         {"moved", platform::TouchPhase::Moved},
                {"stationary", platform::TouchPhase::Stationary}, {"ended", platform::TouchPhase::Ended},
                {"cancelled", platform::TouchPhase::Cancelled}};
            bool ok = false;
            if (v.contains("phase") && v["phase"].is_string())
                for (auto& [n, p] : phases)
                    if (v["phase"].get<std::string>() == n) {
                        s.phase = p;
                        ok = true;
                    }
            if (!ok) stepFail("\"phase\" must be one of \"began\", \"moved\", \"stationary\", \"ended\", \"cancelled\"");
            if (!v.contains("x") || !v["x"].is_number() || !v.contains("y") || !v["y"].is_number())
                stepFail("the touch needs numbers \"x\" and \"y\"");
            s.point = {v["x"].get<float>(), v["y"].get<float>()};
            if (!std::isfinite(s.point.x) || !std::isfinite(s.point.y)) stepFail("\"x\" and \"y\" must be finite");
            break;
        }
        case StepKind::Key:
            if (v == "escape") s.key = platform::Key::Escape;
            else if (v == "f11") s.key = platform::Key::F11;
            else stepFail("unknown key " + platform::jsontext::brief(v) + " (known: \"escape\", \"f11\")");
            break;
        case StepKind::Click:
            s.path = compilePath(v, "an entity path");
            break;
        case StepKind::Call:
            if (!v.is_string()) stepFail("expected \"PATH:Class.Method\"");
            compileMember(v.get<std::string>(), true, s);
            if (j.contains("arg")) {
                const json& a = j["arg"];
                int32_t n = 0;
                if (!a.is_number_integer() || !platform::jsontext::toInt(a, n))
                    stepFail("\"arg\" must be a whole number in the 32-bit range");
                s.arg = n;
            }
            if (s.method->takesInt && !s.arg) stepFail(s.cls->name + "." + s.method->name + " takes an int: give \"arg\"");
            if (!s.method->takesInt && s.arg) stepFail(s.cls->name + "." + s.method->name + " takes no argument");
            break;
        case StepKind::Set:
            if (!v.is_string()) stepFail("expected \"PATH:Class.field\"");
            compileMember(v.get<std::string>(), false, s);
            if (!j.contains("value")) stepFail("a set step needs \"value\"");
            s.value = j["value"];
            break;
        case StepKind::Spawn: {
            if (!v.is_string()) stepFail("expected a template name");
            s.tmpl = engine_->content().findTemplate(v.get<std::string>());
            if (!s.tmpl) stepFail("no template named " + quote(v.get<std::string>()));
            if (j.contains("at")) {
                const json& a = j["at"];
                const bool ok = a.is_array() && (a.size() == 2 || a.size() == 3) && a[0].is_number() && a[1].is_number() &&
                                (a.size() == 2 || a[2].is_number());
                if (!ok) stepFail("\"at\" must be [x, y] or [x, y, z]");
                s.at = {a[0].get<float>(), a[1].get<float>(), a.size() == 3 ? a[2].get<float>() : 0.0f};
                if (!platform::insideWorld(s.at)) stepFail("\"at\" is outside the world (at most 100000 units from the origin)");
            }
            if (j.contains("name")) {
                if (!j["name"].is_string() || j["name"].get<std::string>().empty())
                    stepFail("\"name\" must be a non-empty string");
                s.spawnName = j["name"].get<std::string>();
            }
            break;
        }
        case StepKind::Load:
            s.scene = sceneRef(v);
            break;
        case StepKind::Store: {
            if (!v.is_object()) stepFail("expected {\"int\": {...}, \"float\": {...}, \"string\": {...}, \"delete\": [...]}");
            for (auto& [k, x] : v.items())
                if (k != "int" && k != "float" && k != "string" && k != "delete") stepFail("unknown store part " + quote(k));
            auto part = [&](const char* name, StoreOp::Kind kind) {
                if (!v.contains(name)) return;
                const json& p = v[name];
                if (!p.is_object()) stepFail(std::string("\"") + name + "\" must be an object of KEY: value");
                for (auto& [key, x] : p.items()) {
                    if (key.empty()) stepFail("a stored-settings key cannot be empty");
                    int32_t i = 0;
                    float f = 0.0f;
                    if (kind == StoreOp::Int && (!x.is_number_integer() || !platform::jsontext::toInt(x, i)))
                        stepFail("int " + quote(key) + " must be a whole number in the 32-bit range");
                    if (kind == StoreOp::Float && !platform::jsontext::toFloat(x, f))
                        stepFail("float " + quote(key) + " must be a number in the range of a float");
                    if (kind == StoreOp::String && !x.is_string()) stepFail("string " + quote(key) + " must be a string");
                    s.store.push_back(StoreOp{kind, key, x});
                }
            };
            part("int", StoreOp::Int);
            part("float", StoreOp::Float);
            part("string", StoreOp::String);
            if (v.contains("delete")) {
                const json& d = v["delete"];
                if (!d.is_array()) stepFail("\"delete\" must be a list of keys");
                for (const json& key : d) {
                    if (!key.is_string() || key.get<std::string>().empty()) stepFail("\"delete\" must list key names");
                    s.store.push_back(StoreOp{StoreOp::Delete, key.get<std::string>(), nullptr});
                }
            }
            break;
        }
        case StepKind::Ads:
            if (!v.is_object()) stepFail("expected {\"ready\": true|false, \"result\": \"finished\"|\"skipped\"|\"failed\"}");
            for (auto& [k, x] : v.items()) {
                if (k == "ready") {
                    if (!x.is_boolean()) stepFail("\"ready\" must be true or false");
                    s.adsReady = x.get<bool>();
                } else if (k == "result") {
                    bool ok = false;
                    for (auto r : {platform::ads::AdResult::Finished, platform::ads::AdResult::Skipped,
                                   platform::ads::AdResult::Failed})
                        if (x == platform::ads::resultName(r)) {
                            s.adsResult = r;
                            ok = true;
                        }
                    if (!ok) stepFail("\"result\" must be \"finished\", \"skipped\" or \"failed\"");
                } else {
                    stepFail("unknown key " + quote(k) + " in the ads step");
                }
            }
            break;
        case StepKind::Print:
            if (!v.is_array()) stepFail("expected a list of queries");
            for (const json& q : v) {
                if (!q.is_string()) stepFail("each query is a string, not " + platform::jsontext::brief(q));
                s.queries.push_back(compileQuery(q.get<std::string>()));
            }
            break;
    }
    return s;
}

SceneRef Runner::sceneRef(const json& j) {
    if (j.is_number_integer()) {
        int32_t i = 0;
        if (!platform::jsontext::toInt(j, i) || i < 0) stepFail("no build index " + platform::jsontext::brief(j));
        return SceneRef{true, int(i), ""};
    }
    if (!j.is_string()) stepFail("expected a scene name or build index");
    const std::string s = j.get<std::string>();
    if (const platform::SceneArgument a = platform::readSceneArgument(s); a.kind != a.kName) {
        if (a.kind == a.kIndexTooLarge) stepFail("no build index " + quote(s));
        return SceneRef{true, a.index, ""};
    }
    if (!safeSceneName(s)) stepFail(quote(s) + " is not a scene name");
    return SceneRef{false, 0, s};
}

std::string Runner::compilePath(const json& j, const char* what) {
    if (!j.is_string() || j.get<std::string>().empty()) stepFail(std::string("expected ") + what);
    const std::string p = j.get<std::string>();
    if (p[0] == '@') {
        std::string cls = p.substr(1);
        if (const size_t hash = cls.find('#'); hash != std::string::npos) cls = cls.substr(0, hash);
        if (!platform::Registry::find(cls)) stepFail("unknown class " + quote(cls) + " in path " + quote(p));
    }
    return p;
}

// "PATH:Class.member" for call and set steps and field queries.
void Runner::compileMember(const std::string& text, bool method, Step& s) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) stepFail("expected \"PATH:Class." + std::string(method ? "Method" : "field") + "\", got " + quote(text));
    s.path = compilePath(json(text.substr(0, colon)), "an entity path");
    const std::string member = text.substr(colon + 1);
    const size_t dot = member.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == member.size())
        stepFail("expected \"PATH:Class." + std::string(method ? "Method" : "field") + "\", got " + quote(text));
    const std::string cls = member.substr(0, dot), name = member.substr(dot + 1);
    s.cls = platform::Registry::find(cls);
    if (!s.cls) stepFail("unknown class " + quote(cls));
    if (method) {
        s.method = s.cls->method(name);
        if (!s.method) stepFail(cls + " has no method " + quote(name));
    } else {
        s.field = s.cls->field(name);
        if (!s.field) stepFail(cls + " has no field " + quote(name));
    }
}

Query Runner::compileQuery(const std::string& q) {
    Query out;
    out.text = q;
    auto prefixed = [&](std::string_view prefix, QueryKind kind) {
        if (q.size() <= prefix.size() || q.compare(0, prefix.size(), prefix) != 0) return false;
        out.kind = kind;
        out.key = q.substr(prefix.size());
        return true;
    };
    if (q == "sounds") { out.kind = QueryKind::Sounds; return out; }
    if (q == "log") { out.kind = QueryKind::Log; return out; }
    if (q == "ads") { out.kind = QueryKind::Ads; return out; }
    if (q == "layout") { out.kind = QueryKind::Layout; return out; }
    if (q == "layout.problems") { out.kind = QueryKind::LayoutProblems; return out; }
    if (q == "view") { out.kind = QueryKind::View; return out; }
    if (q == "time.scale") { out.kind = QueryKind::TimeScale; return out; }
    if (q == "time.clock") { out.kind = QueryKind::TimeClock; return out; }
    if (q == "scene.name") { out.kind = QueryKind::SceneName; return out; }
    if (q == "scene.index") { out.kind = QueryKind::SceneIndex; return out; }
    if (prefixed("store.int.", QueryKind::StoreInt) || prefixed("store.float.", QueryKind::StoreFloat) ||
        prefixed("store.string.", QueryKind::StoreString) || prefixed("count.", QueryKind::Count))
        return out;
    if (const size_t colon = q.rfind(':'); colon != std::string::npos) {
        Step s;
        compileMember(q, false, s);
        out.kind = QueryKind::Field;
        out.path = s.path;
        out.cls = s.cls;
        out.field = s.field;
        return out;
    }
    if (const size_t dot = q.rfind('.'); dot != std::string::npos && dot > 0) {
        const std::string prop = q.substr(dot + 1);
        for (const Property& p : kProperties)
            if (prop == p.name) {
                out.kind = p.kind;
                out.path = compilePath(json(q.substr(0, dot)), "an entity path");
                return out;
            }
    }
    stepFail("unknown query " + quote(q));
}

// ---------------------------------------------------------------- paths

Entity* Runner::lookup(std::string_view path, std::string& why) const {
    platform::Scene& sc = *engine_->scene();
    if (path.empty()) {
        why = "empty entity path";
        return nullptr;
    }
    // "#K" picks among several entities of that name.
    std::optional<size_t> nth;
    std::string_view base = path;
    if (const size_t hash = path.rfind('#'); hash != std::string_view::npos && allDigits(path.substr(hash + 1))) {
        uint64_t k = 0;
        if (!parseUint64(path.substr(hash + 1), k)) {
            why = "bad index in " + quote(path);
            return nullptr;
        }
        nth = size_t(k);
        base = path.substr(0, hash);
    }
    if (!base.empty() && base[0] == '@') {
        const std::string_view clsName = base.substr(1);
        const ClassInfo* cls = platform::Registry::find(clsName);
        if (!cls) {
            why = "unknown class " + quote(clsName) + " in path " + quote(path);
            return nullptr;
        }
        const auto* list = sc.classList(cls->typeId);
        size_t k = 0;
        if (list)
            for (platform::Behaviour* b : *list)
                if (b->live() && !b->entity().destroying() && k++ == nth.value_or(0)) return &b->entity();
        // With no active one, the first one at all, so that `@Class.active` can read false.
        if (list && !nth)
            for (platform::Behaviour* b : *list)
                if (!b->removed() && !b->entity().destroying()) return &b->entity();
        why = nth ? "no active behaviour #" + std::to_string(*nth) + " of class " + quote(clsName)
                  : "no behaviour of class " + quote(clsName) + " in the scene";
        return nullptr;
    }
    if (base.empty()) {
        why = "empty entity path in " + quote(path);
        return nullptr;
    }
    if (nth) {
        const bool plain = base.find('/') == std::string_view::npos;
        size_t k = 0;
        for (auto& e : sc.entities()) {
            if (!e->activeInHierarchy() || e->destroying()) continue;
            const bool match = plain ? e->name() == base : e->path() == base;
            if (match && k++ == *nth) return e.get();
        }
        why = "no active entity #" + std::to_string(*nth) + " at path " + quote(base) + " (" + std::to_string(k) +
              " found)";
        return nullptr;
    }
    if (Entity* e = sc.findPath(base)) return e;
    // An inactive entity is still there: its fields and `.active` can be read.
    if (Entity* e = sc.findPathAny(base); e && !e->destroying()) return e;
    why = "no entity at path " + quote(base) + " in scene " + quote(sc.name());
    return nullptr;
}

Entity& Runner::resolve(const std::string& path) const {
    std::string why;
    Entity* e = lookup(path, why);
    if (!e) stepFail(why);
    return *e;
}

platform::Behaviour& Runner::behaviourOf(Entity& e, const ClassInfo& cls, const std::string& path) const {
    platform::Behaviour* b = e.behaviour(cls.name);
    if (!b) stepFail("entity " + quote(e.path()) + " (from " + quote(path) + ") has no behaviour " + cls.name);
    return *b;
}

// ---------------------------------------------------------------- running

void Runner::runFrames(int64_t n) {
    for (int64_t i = 0; i < n && engine_->running(); ++i) {
        try {
            engine_->frame(dt_);
        } catch (const Failure&) {
            throw;
        } catch (const std::exception& e) {
            fail(kSimFailed, "the game failed in frame " + std::to_string(framesRun_ + 1) + ": " + e.what());
        }
        ++framesRun_;
    }
}

void Runner::execute(const Step& s) {
    try {
        switch (s.kind) {
            case StepKind::Run: runFrames(s.frames); break;
            case StepKind::RunSeconds: {
                // Count the frames first, so that the run is the same whatever the game does.
                int64_t n = 0;
                for (double t = 0.0; t + 1e-9 < s.seconds; t += double(dt_)) ++n;
                runFrames(n);
                break;
            }
            case StepKind::Touch: device_->touch(s.phase, s.point); break;
            case StepKind::TouchWorld:
                device_->touch(s.phase, platform::view::worldToScreen(glm::vec3(s.point, 0.0f)));
                break;
            case StepKind::Key: device_->pressKey(s.key); break;
            case StepKind::Click: clicks_->pending.emplace_back(resolve(s.path)); break;
            case StepKind::Call: {
                Entity& e = resolve(s.path);
                s.method->call(behaviourOf(e, *s.cls, s.path), s.arg.value_or(0));
                break;
            }
            case StepKind::Set: {
                Entity& e = resolve(s.path);
                platform::Behaviour& b = behaviourOf(e, *s.cls, s.path);
                SetContext ctx(*this, e);
                s.field->set(b, s.value, ctx);
                if (!ctx.errors.empty()) {
                    std::string all;
                    for (auto& m : ctx.errors) all += (all.empty() ? "" : "; ") + m;
                    stepFail(s.cls->name + "." + s.field->name + ": " + all);
                }
                break;
            }
            case StepKind::Spawn: {
                std::vector<platform::ContentError> errors;
                Entity* e = engine_->content().instantiate(*s.tmpl, *engine_->scene(), s.at, glm::quat(1, 0, 0, 0), &errors);
                if (!errors.empty()) {
                    std::vector<std::string> lines;
                    for (auto& err : errors) lines.push_back(err.text());
                    fail(kSimContentError, "steps[" + std::to_string(stepIndex_) + "] (spawn): template " +
                                               quote(s.tmpl->name()) + " has content errors", lines);
                }
                if (e && s.spawnName) e->setName(*s.spawnName);
                break;
            }
            case StepKind::Load: loadScene(s.scene); break;
            case StepKind::Store: {
                platform::StoredSettings& st = engine_->settings();
                for (const StoreOp& op : s.store) switch (op.kind) {
                        case StoreOp::Int: {
                            int32_t i = 0;
                            platform::jsontext::toInt(op.value, i);  // checked when the step was read
                            st.setInt(op.key, i);
                            break;
                        }
                        case StoreOp::Float: st.setFloat(op.key, op.value.get<float>()); break;
                        case StoreOp::String: st.setString(op.key, op.value.get<std::string>()); break;
                        case StoreOp::Delete: st.deleteKey(op.key); break;
                    }
                break;
            }
            case StepKind::Ads:
                if (s.adsReady) platform::ads::setScriptedReady(*s.adsReady);
                if (s.adsResult) platform::ads::setNextResult(*s.adsResult);
                break;
            case StepKind::Print: print(s); break;
        }
    } catch (const Failure&) {
        throw;
    } catch (const std::exception& e) {
        // Game code reached by call/set/spawn, or a json conversion the checks did not foresee.
        fail(kSimFailed, "steps[" + std::to_string(stepIndex_) + "] (" + s.name + ") failed: " + e.what());
    }
}

json Runner::evaluate(const Query& q) {
    platform::Engine& en = *engine_;
    switch (q.kind) {
        case QueryKind::Field: {
            Entity& e = resolve(q.path);
            return q.field->get(behaviourOf(e, *q.cls, q.path));
        }
        case QueryKind::Position: return vec3Json(resolve(q.path).position());
        case QueryKind::Rotation: return vec3Json(resolve(q.path).eulerAngles());
        case QueryKind::Active: return resolve(q.path).activeInHierarchy();
        case QueryKind::Exists: {
            std::string why;
            return lookup(q.path, why) != nullptr;
        }
        case QueryKind::Tag: return resolve(q.path).tag();
        case QueryKind::Sprite: {
            // The sprite renderer's, else a UI image's.
            Entity& e = resolve(q.path);
            if (auto* r = e.get<platform::SpriteRenderer>()) return platform::FieldTraits<platform::SpriteRef>::get(r->sprite);
            if (auto* i = e.get<platform::UIImage>()) return platform::FieldTraits<platform::SpriteRef>::get(i->sprite);
            stepFail("entity " + quote(e.path()) + " has no sprite renderer or UI image");
        }
        case QueryKind::Color: {
            // The sprite renderer's, else a UI image's, else a UI label's (its own colour, untinted).
            Entity& e = resolve(q.path);
            using Traits = platform::FieldTraits<platform::Color>;
            if (auto* r = e.get<platform::SpriteRenderer>()) return Traits::get(r->color);
            if (auto* i = e.get<platform::UIImage>()) return Traits::get(i->color);
            if (auto* t = e.get<platform::UIText>()) return Traits::get(t->color);
            stepFail("entity " + quote(e.path()) + " has no sprite renderer, UI image or UI text");
        }
        case QueryKind::Order: {
            Entity& e = resolve(q.path);
            if (auto* r = e.get<platform::SpriteRenderer>()) return r->sortingOrder;
            stepFail("entity " + quote(e.path()) + " has no sprite renderer");
        }
        case QueryKind::Text: {
            Entity& e = resolve(q.path);
            if (auto* t = e.get<platform::UIText>()) return t->text();
            stepFail("entity " + quote(e.path()) + " has no UI text");
        }
        case QueryKind::Interactable: {
            Entity& e = resolve(q.path);
            if (auto* b = e.get<platform::UIButton>()) return b->interactable;
            stepFail("entity " + quote(e.path()) + " has no UI button");
        }
        case QueryKind::StoreInt: {
            // A key holds one type; reading it as another gives the default, so probe with two.
            const auto& st = en.settings();
            const int32_t a = st.getInt(q.key, 0), b = st.getInt(q.key, 1);
            return a == b ? json(a) : json(nullptr);
        }
        case QueryKind::StoreFloat: {
            const auto& st = en.settings();
            const float a = st.getFloat(q.key, 0.0f), b = st.getFloat(q.key, 1.0f);
            return a == b ? json(a) : json(nullptr);
        }
        case QueryKind::StoreString: {
            const auto& st = en.settings();
            const std::string a(st.getString(q.key, "")), b(st.getString(q.key, "\x01"));
            return a == b ? json(a) : json(nullptr);
        }
        case QueryKind::TimeScale: return en.time().scale;
        case QueryKind::TimeClock: return en.time().clock;
        case QueryKind::SceneName: return en.scene()->name();
        case QueryKind::SceneIndex: return en.scene()->buildIndex();
        case QueryKind::Count: return en.scene()->countWithTag(q.key);
        case QueryKind::Log: return logLines_;
        case QueryKind::Sounds: {
            // What was heard: plays asked for while paused, muted or without a voice are not.
            json list = json::array();
            for (const platform::audio::Played& p : platform::audio::recorded())
                if (p.heard) list.push_back(json::array({std::string(p.clip), p.volume}));
            return list;
        }
        case QueryKind::Ads: {
            namespace ads = platform::ads;
            static const char* positions[] = {"topLeft", "topCenter", "topRight", "center",
                                              "bottomLeft", "bottomCenter", "bottomRight"};
            const ads::BannerState& b = ads::banner();
            const ads::FullscreenState& f = ads::fullscreen();
            json out;
            out["banner"] = {{"visible", b.visible}, {"position", positions[int(b.position)]},
                             {"placement", b.placement.empty() ? json(nullptr) : json(b.placement)}};
            if (f.active)
                out["showing"] = {{"kind", f.kind == ads::FullscreenKind::Rewarded ? "rewarded" : "interstitial"},
                                  {"placement", f.placement}};
            else
                out["showing"] = nullptr;
            return out;
        }
        case QueryKind::Layout: {
            static const char* kinds[] = {"button", "label", "image"};
            json list = json::array();
            for (const auto& e : platform::ui::layoutElements(*en.scene(), screen_, device_->safeInsets(screen_))) {
                json item = {{"path", e.path}, {"kind", kinds[int(e.kind)]},
                             {"rect", json::array({e.rect.x, e.rect.y, e.rect.z, e.rect.w})}};
                if (e.kind == platform::ui::LayoutElement::Kind::Button) {
                    item["interactable"] = e.interactable;
                    item["reachable"] = e.reachable;
                }
                if (e.kind == platform::ui::LayoutElement::Kind::Label) item["pixels"] = e.pixelSize;
                list.push_back(std::move(item));
            }
            return list;
        }
        case QueryKind::LayoutProblems: {
            json list = json::array();
            for (auto& p : platform::ui::layoutProblems(*en.scene(), screen_, device_->safeInsets(screen_)))
                list.push_back(p);
            return list;
        }
        case QueryKind::View: {
            const platform::View* v = platform::view::main();
            if (!v) return nullptr;
            const float hh = v->halfHeight;
            const float hw = hh * float(screen_.x) / float(std::max(screen_.y, 1));
            const glm::vec3 c = v->entity().position();
            return json{{"center", json::array({c.x, c.y})}, {"halfExtent", json::array({hw, hh})}};
        }
    }
    stepFail("query " + quote(q.text) + " is not available");
}

void Runner::print(const Step& s) {
    std::string line = "{\"frame\": " + std::to_string(framesRun_) + ", \"time\": ";
    appendNumber(line, engine_->time().clock);
    line += ", \"values\": {";
    for (size_t i = 0; i < s.queries.size(); ++i) {
        if (i) line += ", ";
        line += quote(s.queries[i].text);
        line += ": ";
        appendJson(line, evaluate(s.queries[i]));
    }
    line += "}}\n";
    // What the `log` and `sounds` queries report is what came since the last print.
    logLines_.clear();
    platform::audio::clearRecorded();
    // Each line as it happens: a reader of a long run (a pipe, a soak) sees it at once.
    out_ << line << std::flush;
}

}  // namespace

const char* simHelpFooter() { return kHelpFooter; }

int sim(const SimOptions& options, std::ostream& out, std::ostream& err, std::istream& in) {
    Runner runner(options, out, err, in);
    return runner.main();
}

int sim(const SimOptions& options) { return sim(options, std::cout, std::cerr, std::cin); }

}  // namespace autogun::app
