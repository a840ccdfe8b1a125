// `autogun sim`: the runner's course (options, the script file, the engine, scene loads). The
// script's steps are compiled in sim_script.cpp and run in sim_steps.cpp.
#include "app/sim.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/app.h"
#include "app/sim_runner.h"
#include "platform/base/files.h"
#include "platform/base/json_text.h"
#include "platform/base/log.h"
#include "platform/content/content.h"
#include "platform/engine/engine.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/sdl/sdl_text_measure.h"
#include "platform/store/settings.h"

namespace autogun::app {

namespace {
// The raw string keeps the quotes and line breaks just as they are typed here, and simHelpFooter()
// hands out this same pointer, which stays valid for the whole run.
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
  {"screen": "WxH"}           the screen takes that size from the next frame (a window resized,
                              a phone turned); layout queries read it at once
  {"print": [QUERY, ...]}     one line: {"frame": F, "time": T, "values": {QUERY: VALUE}}
Queries: PATH:Class.field  PATH.position  PATH.rotation  PATH.active  PATH.exists  PATH.tag
  PATH.sprite  PATH.color  PATH.order  PATH.text  PATH.interactable
  store.int.KEY  store.float.KEY  store.string.KEY  time.scale  time.clock
  scene.name  scene.index  count.TAG  sounds  log  ads  layout  layout.problems  view
PATH: an entity path ("Player1/gun1"), PATH#K (the K-th active entity of that name, from 0),
  or @Class (the entity of the first active behaviour of that class).
Exit status: 0 done, 1 the game failed, 2 bad command line or script, 3 content errors.)";
}  // namespace

namespace simulation {

// The game goes first, while the log sink can still write to logLines_ and while clicks_, which
// the frame-start hook points at, is still alive. Only then is the sink removed, because it
// captures this runner and must not outlive it. After a failure in the options game_ is still
// null, and the reset does nothing.
Runner::~Runner() {
    game_.reset();  // persists the store, then removes a temporary one
    platform::sdl::closeTextMeasure();
    platform::log::setSink(nullptr);
    platform::log::setEcho(true);
}

// Each stage feeds the next: the options give the paths and sizes, the script is parsed before the
// engine is started, and the first scene is loaded before the steps run. A Failure thrown by any
// stage ends up in the handler below, which turns it into the exit status; other exception types
// pass through.
int Runner::main() {
    try {
        readOptions();
        const json script = readScript();
        startEngine();
        loadScene(firstScene_);
        // The whole script is compiled before the first step runs, so a step that compile()
        // refuses ends the run before any step has changed the game.
        const std::vector<Step> steps = compile(script);
        for (size_t i = 0; i < steps.size(); ++i) {
            // stepFail() reads the index and the name to say which step went wrong, so both must
            // be set before execute().
            stepIndex_ = long(i);
            stepName_ = steps[i].name;
            execute(steps[i]);
        }
        // The closing --frames belong to no step, so a failure in them must not carry the label of
        // the last one.
        stepIndex_ = -1;
        runFrames(frames_);
        out_.flush();
        // A store that still cannot take the values at the end is a failure, not a quiet loss.
        if (const std::string lost = engine_->saveStoredSettings(); !lost.empty()) fail(kSimFailed, lost);
        return kSimOk;
    } catch (const Failure& f) {
        // The print lines made so far go out before the error text, so the two streams keep their
        // order when they share a terminal.
        out_.flush();
        // The single problems come first and the summary last, so the final line on the error
        // stream is the one that says why the run stopped.
        for (auto& l : f.lines) err_ << l << '\n';
        err_ << "autogun sim: " << f.message << '\n';
        err_.flush();
        return f.status;
    }
}

// Ends the run with status 2. With stepIndex_ 2 and stepName_ "call" the message starts with
// "steps[2] (call): "; with a negative index it stays bare, since no step is running.
[[noreturn]] void Runner::stepFail(const std::string& message) const {
    if (stepIndex_ < 0) fail(kSimBadScript, message);
    const std::string where = "steps[" + std::to_string(stepIndex_) + "]";
    fail(kSimBadScript, (stepName_.empty() ? where : where + " (" + stepName_ + ")") + ": " + message);
}

// Turns the option texts into typed members and stops at the first bad one. Nothing here needs the
// engine; startEngine() and loadScene() later rely on these members having been checked.
void Runner::readOptions() {
    const SimOptions& o = options_;
    if (o.scene.empty()) {
        firstScene_ = SceneRef{true, 0, ""};
    } else if (const platform::SceneArgument a = platform::readSceneArgument(o.scene); a.kind != a.kName) {
        if (a.kind == a.kIndexTooLarge) fail(kSimBadScript, "SCENE " + quote(o.scene) + " is not a build index");
        firstScene_ = SceneRef{true, a.index, ""};
    } else {
        // The name is checked here because loadScene() later uses it to look for a scene file.
        if (!safeSceneName(o.scene)) fail(kSimBadScript, "SCENE " + quote(o.scene) + " is not a scene name");
        firstScene_ = SceneRef{false, 0, o.scene};
    }
    if (!parseUint64(o.seed, seed_)) fail(kSimBadScript, "--seed " + quote(o.seed) + ": expected a whole number >= 0");
    // An empty --dt leaves dt_ at its default. The test is written as !(dt >= kMinDelta) so that a
    // NaN, which fails every comparison, is refused too. The upper limit is a float widened to
    // double, and the tiny slack keeps rounding from refusing the limit itself.
    if (!o.dt.empty()) {
        double dt = 0.0;
        // The frame delta is a float: a value that rounds to 0 would let no time pass at all
        // (and a run_seconds step would never end).
        if (!parseDouble(o.dt, dt) || !(dt >= kMinDelta) || dt > double(platform::Time::kMaxDelta) + 1e-12)
            fail(kSimBadScript, "--dt " + quote(o.dt) + ": expected seconds in (0, 0.1], at least 0.0001");
        dt_ = float(dt);
    }
    // The cap is part of the range: with the default maxFrames, 10000000 is accepted and 10000001
    // is refused before any frame has run.
    if (!parseInt64(o.frames, frames_) || frames_ < 0 || frames_ > o.maxFrames)
        fail(kSimBadScript, "--frames " + quote(o.frames) + ": expected a whole number from 0 to " + std::to_string(o.maxFrames));
    if (!parseScreen(o.screen, screen_))
        fail(kSimBadScript, "--screen " + quote(o.screen) + ": expected WxH in pixels, e.g. 1280x720");
    contentDir_ = o.content.empty() ? defaultContentDir() : o.content;
    if (std::string why; !findContent(contentDir_, why)) fail(kSimBadScript, why);
    scriptFile_ = o.script;
    storeDir_ = o.store;
}

json Runner::readScript() {
    // No script becomes an empty step list, so main() needs no special case for it.
    if (scriptFile_.empty()) return json{{"steps", json::array()}};
    std::string text;
    const std::string tooBig = "more than " + std::to_string(platform::files::kMaxFileBytes >> 20) + " MiB";
    if (scriptFile_ == "-") {
        // Standard input may never end (a device, a pipe left open): read no more than the cap.
        std::vector<char> chunk(64 * 1024);
        // The size is tested before each read, so the text can pass the cap by at most one chunk
        // of 64 KiB; the check after the loop then refuses it.
        while (in_ && text.size() <= size_t(platform::files::kMaxFileBytes)) {
            in_.read(chunk.data(), std::streamsize(chunk.size()));
            // The last read usually comes up short and puts the stream in a failed state, yet
            // gcount() still tells how many bytes arrived. They are appended before the loop looks
            // at the stream again.
            text.append(chunk.data(), size_t(in_.gcount()));
        }
        if (text.size() > size_t(platform::files::kMaxFileBytes)) fail(kSimBadScript, "--script -: " + tooBig);
    } else {
        // A device or a FIFO would be read without end; only a regular file is a script.
        std::error_code ec;
        // The error_code overloads do not throw. A path that does not exist passes this check and
        // the size check, and is reported by the read below.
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
    // The sink is in place before the game is constructed, so lines logged during start-up are
    // kept as well. Every level other than Info is stored with "warning: " in front.
    platform::log::setSink([this](platform::log::Level level, std::string_view line) {
        logLines_.push_back((level == platform::log::Level::Info ? "info: " : "warning: ") + std::string(line));
    });
    HeadlessGame::Setup setup;
    setup.contentDir = contentDir_;
    setup.storeDir = storeDir_;
    setup.tempPrefix = "autogun-sim-";
    setup.seed = seed_;
    setup.screen = screen_;
    // A missing temporary folder is a failure of the run, status 1, while a store that cannot be
    // opened is blamed on the --store argument, status 2.
    try {
        game_ = std::make_unique<HeadlessGame>(setup);
    } catch (const HeadlessGame::NoTempFolder& e) {
        fail(kSimFailed, "cannot make a temporary store folder: " + std::string(e.what()));
    } catch (const platform::StoreError& e) {
        fail(kSimBadScript, "--store: " + std::string(e.what()));
    }
    // These pointers borrow from game_ and are valid only until the destructor resets it.
    engine_ = &game_->engine();
    device_ = &game_->device();
    clicks_ = std::make_unique<ClickSystem>(*engine_);
    engine_->atFrameStart = [clicks = clicks_.get()] { clicks->beginFrame(); };
    // Layout checks measure text with the font a window draws it with.
    platform::sdl::installTextMeasure(platform::sdl::Renderer::findFont(contentDir_));

    if (std::vector<std::string> lines = game_->contentProblems(); !lines.empty()) {
        // The count is taken first because the lines are moved away in the same call that builds
        // the message, and the order in which arguments are evaluated is not fixed.
        const size_t n = lines.size();
        fail(kSimContentError, std::to_string(n) + " content problem" + (n == 1 ? "" : "s") + " in " + contentDir_,
             std::move(lines));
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
    // If the second build finds nothing, the engine's own load error stands in, so the report has
    // at least one line and the count is never 0.
    if (lines.empty()) lines.push_back(engine_->lastLoadError());
    fail(kSimContentError, "scene " + quote(sceneName) + " cannot be loaded: " + std::to_string(lines.size()) +
                               " content problem" + (lines.size() == 1 ? "" : "s"),
         lines);
}

// Name and index are settled before the load, which keeps two kinds of failure apart: a scene that
// does not exist is a script error, status 2, and one that exists but cannot be built is a content
// error, status 3.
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
        // A negative index alone is no error: a scene outside the build list can still be loaded
        // by name if its file exists.
        index = content.buildIndexOf(name);
        if (index < 0 && !content.sceneFileExists(name))
            stepFail("no scene named " + quote(name) + " in " + content.dir() + sceneSuggestion(content.dir(), name));
    }
    const bool ok = ref.byIndex ? engine_->loadSceneNow(ref.index) : engine_->loadSceneNow(std::string_view(name));
    if (!ok) contentFailure(name, index);
}


}  // namespace simulation

const char* simHelpFooter() { return kHelpFooter; }

int sim(const SimOptions& options, std::ostream& out, std::ostream& err, std::istream& in) {
    // The runner is a local, so its destructor has put the log sink and echo back by the time the
    // caller has the status.
    simulation::Runner runner(options, out, err, in);
    return runner.main();
}

int sim(const SimOptions& options) { return sim(options, std::cout, std::cerr, std::cin); }

}  // namespace autogun::app
