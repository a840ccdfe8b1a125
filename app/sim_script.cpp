// `autogun sim`: compiling the script. Every step and query is checked before the first frame
// runs, so that a bad script fails at once, naming the step.
#include <cmath>
#include <initializer_list>
#include <string>

#include "app/sim_runner.h"
#include "platform/base/json_text.h"
#include "platform/content/content.h"
#include "platform/engine/engine.h"

namespace autogun::app::simulation {

namespace {
// The entity-property queries: PATH.<name>.
struct Property {
    const char* name;
    QueryKind kind;
};
// A property query is matched against these names by the text after its last dot. The match is
// exact and case-sensitive, so a property can be asked for only if it has a row here.
constexpr Property kProperties[] = {
    {"position", QueryKind::Position}, {"rotation", QueryKind::Rotation}, {"active", QueryKind::Active},
    {"exists", QueryKind::Exists},     {"tag", QueryKind::Tag},           {"sprite", QueryKind::Sprite},
    {"color", QueryKind::Color},       {"order", QueryKind::Order},       {"text", QueryKind::Text},
    {"interactable", QueryKind::Interactable},
};

}  // namespace

// Needs the options read and the engine up: the step compilers use options_, dt_ and
// engine_->content(). It works through the list in order and keeps stepIndex_ and stepName_ on the
// current step, so a failure anywhere below can name it. An empty list gives an empty result.
std::vector<Step> Runner::compile(const json& script) {
    if (!script.is_object()) fail(kSimBadScript, "the script must be an object {\"steps\": [...]}");
    // A misspelt key would otherwise be dropped silently. These checks call fail directly rather
    // than stepFail, since no step is being compiled yet.
    for (auto& [k, v] : script.items())
        if (k != "steps" && k != "comment") fail(kSimBadScript, "the script has an unknown key " + quote(k));
    if (!script.contains("steps") || !script["steps"].is_array())
        fail(kSimBadScript, "the script needs \"steps\": a list of steps");
    std::vector<Step> steps;
    const json& list = script["steps"];
    for (size_t i = 0; i < list.size(); ++i) {
        stepIndex_ = long(i);
        // Cleared so that a step failing before its kind is known isn't reported under the
        // previous step's name.
        stepName_.clear();
        steps.push_back(compileStep(list[i]));
    }
    // Back to the value that stands for no step, so a later failure isn't pinned on the last step
    // compiled.
    stepIndex_ = -1;
    return steps;
}

// Works in three passes over the object: find the one key that names a step, refuse keys that step
// doesn't take, then hand over to the compile function in the matching row. Fields the kind
// doesn't use keep their defaults from Step.
Step Runner::compileStep(const json& j) {
    struct StepName {
        const char* name;
        StepKind kind;
        std::initializer_list<const char*> extra;  // keys allowed beside the step's own
        // Receives the whole step as well as the step's own value because keys such as "arg" or
        // "at" sit beside that value, not inside it.
        void (Runner::*compile)(const json& v, const json& j, Step& s);
    };
    // A new kind of step needs a row here. No extra key may share its spelling with a step name,
    // or the search below would take it for a second step. "touch" and "touch_world" share one
    // compile function and differ only in the kind stored.
    static const StepName kSteps[] = {
        {"run", StepKind::Run, {}, &Runner::compileRun},
        {"run_seconds", StepKind::RunSeconds, {}, &Runner::compileRunSeconds},
        {"touch", StepKind::Touch, {}, &Runner::compileTouch},
        {"touch_world", StepKind::TouchWorld, {}, &Runner::compileTouch},
        {"key", StepKind::Key, {}, &Runner::compileKey},
        {"click", StepKind::Click, {}, &Runner::compileClick},
        {"call", StepKind::Call, {"arg"}, &Runner::compileCall},
        {"set", StepKind::Set, {"value"}, &Runner::compileSet},
        {"spawn", StepKind::Spawn, {"at", "name"}, &Runner::compileSpawn},
        {"load", StepKind::Load, {}, &Runner::compileLoad},
        {"store", StepKind::Store, {}, &Runner::compileStore},
        {"ads", StepKind::Ads, {}, &Runner::compileAds},
        {"screen", StepKind::Screen, {}, &Runner::compileScreen},
        {"print", StepKind::Print, {}, &Runner::compilePrint},
    };
    if (!j.is_object()) stepFail("a step must be an object such as {\"run\": 10}");
    const StepName* found = nullptr;
    for (auto& [k, v] : j.items())
        for (const StepName& s : kSteps)
            if (k == s.name) {
                // Keys in a parsed object are unique, so a second match is always a different
                // step: {"run": 10, "print": []} fails here rather than running one of the two in
                // an unclear order.
                if (found) stepFail("a step does one thing, this one holds both " + quote(found->name) + " and " + quote(k));
                found = &s;
            }
    if (!found) {
        std::string keys;
        // Lists what was written, so {"runn": 5} is reported as unknown step "runn".
        for (auto& [k, v] : j.items()) keys += (keys.empty() ? "" : ", ") + quote(k);
        stepFail("unknown step" + (keys.empty() ? std::string(" (empty object)") : " " + keys));
    }
    // Set before the remaining keys are checked, so those failures already carry the step's name.
    stepName_ = found->name;
    for (auto& [k, v] : j.items()) {
        if (k == found->name || k == "comment") continue;
        bool ok = false;
        for (const char* e : found->extra) ok = ok || k == e;
        // Extras belong to their own step: "arg" passes beside "call" but fails beside "run".
        if (!ok) stepFail("unknown key " + quote(k));
    }

    Step s;
    s.kind = found->kind;
    s.name = found->name;
    (this->*found->compile)(j[found->name], j, s);
    return s;
}

// 10.0 is refused because JSON holds it as a float, not an integer. Zero is allowed. The toInt
// call guards the 32-bit range before n is compared with the limit.
void Runner::compileRun(const json& v, [[maybe_unused]] const json& j, Step& s) {
    int32_t n = 0;
    if (!v.is_number_integer() || !platform::jsontext::toInt(v, n) || n < 0 || n > options_.maxFrames)
        stepFail("expected a whole number of frames from 0 to " + std::to_string(options_.maxFrames));
    s.frames = n;
}

// Only the seconds are stored; s.frames stays 0. The limit is checked through the frame delta: 10
// seconds at 1/60 s comes to about 600 frames. That is why dt_ must be final before compiling.
void Runner::compileRunSeconds(const json& v, [[maybe_unused]] const json& j, Step& s) {
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0.0)
        stepFail("expected seconds >= 0");
    s.seconds = v.get<double>();
    if (s.seconds / double(dt_) > double(options_.maxFrames))
        stepFail("more than " + std::to_string(options_.maxFrames) + " frames at --dt " + std::to_string(dt_) + " s");
}

// Serves both touch steps. The point is stored as written, with no check against the screen size,
// and s.kind tells later code which of the two steps it belongs to.
void Runner::compileTouch(const json& v, [[maybe_unused]] const json& j, Step& s) {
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
    // A missing phase, one that isn't a string and an unknown word all end here, because ok is set
    // only on a match.
    if (!ok) stepFail("\"phase\" must be one of \"began\", \"moved\", \"stationary\", \"ended\", \"cancelled\"");
    if (!v.contains("x") || !v["x"].is_number() || !v.contains("y") || !v["y"].is_number())
        stepFail("the touch needs numbers \"x\" and \"y\"");
    s.point = {v["x"].get<float>(), v["y"].get<float>()};
    // Checked after narrowing to float: 1e39 is a valid JSON number but lies beyond a float's
    // range of about 3.4e38 and would become infinite.
    if (!std::isfinite(s.point.x) || !std::isfinite(s.point.y)) stepFail("\"x\" and \"y\" must be finite");
}

// Comparing JSON with a string literal is false for any other type, so a number or null falls
// through to the error without a type check of its own.
void Runner::compileKey(const json& v, [[maybe_unused]] const json& j, Step& s) {
    if (v == "escape") s.key = platform::Key::Escape;
    else if (v == "f11") s.key = platform::Key::F11;
    else stepFail("unknown key " + platform::jsontext::brief(v) + " (known: \"escape\", \"f11\")");
}

// Checks only the form of the path. Whether an entity matches is left until later, since an
// earlier step may be what creates it.
void Runner::compileClick(const json& v, [[maybe_unused]] const json& j, Step& s) {
    s.path = compilePath(v, "an entity path");
}

void Runner::compileCall(const json& v, [[maybe_unused]] const json& j, Step& s) {
    if (!v.is_string()) stepFail("expected \"PATH:Class.Method\"");
    // Comes first because the argument checks below read s.method, which is never null once this
    // returns.
    compileMember(v.get<std::string>(), true, s);
    if (j.contains("arg")) {
        const json& a = j["arg"];
        int32_t n = 0;
        if (!a.is_number_integer() || !platform::jsontext::toInt(a, n))
            stepFail("\"arg\" must be a whole number in the 32-bit range");
        s.arg = n;
    }
    // The argument must agree with the method in both directions. s.arg is optional so that an
    // explicit 0 counts as given.
    if (s.method->takesInt && !s.arg) stepFail(s.cls->name + "." + s.method->name + " takes an int: give \"arg\"");
    if (!s.method->takesInt && s.arg) stepFail(s.cls->name + "." + s.method->name + " takes no argument");
}

// The field is resolved here, but the value is kept as raw JSON and isn't compared with the
// field's type. Only its presence is tested, so null is accepted.
void Runner::compileSet(const json& v, [[maybe_unused]] const json& j, Step& s) {
    if (!v.is_string()) stepFail("expected \"PATH:Class.field\"");
    compileMember(v.get<std::string>(), false, s);
    if (!j.contains("value")) stepFail("a set step needs \"value\"");
    s.value = j["value"];
}

void Runner::compileSpawn(const json& v, [[maybe_unused]] const json& j, Step& s) {
    if (!v.is_string()) stepFail("expected a template name");
    s.tmpl = engine_->content().findTemplate(v.get<std::string>());
    if (!s.tmpl) stepFail("no template named " + quote(v.get<std::string>()));
    if (j.contains("at")) {
        const json& a = j["at"];
        // The order of the tests matters: the size is known before an element is read, and a[2] is
        // touched only when there are three. [3, 4] becomes (3, 4, 0).
        const bool ok = a.is_array() && (a.size() == 2 || a.size() == 3) && a[0].is_number() && a[1].is_number() &&
                        (a.size() == 2 || a[2].is_number());
        if (!ok) stepFail("\"at\" must be [x, y] or [x, y, z]");
        s.at = {a[0].get<float>(), a[1].get<float>(), a.size() == 3 ? a[2].get<float>() : 0.0f};
        if (!platform::insideWorld(s.at)) stepFail("\"at\" is outside the world (at most 100000 units from the origin)");
    }
    if (j.contains("name")) {
        if (!j["name"].is_string() || j["name"].get<std::string>().empty())
            stepFail("\"name\" must be a non-empty string");
        // Left unset when the step has no "name", which keeps "no name given" distinct from any
        // real name.
        s.spawnName = j["name"].get<std::string>();
    }
}

void Runner::compileLoad(const json& v, [[maybe_unused]] const json& j, Step& s) {
    s.scene = sceneRef(v);
}

// Flattens the parts into one list in a fixed order: int, float, string, delete, whatever order
// the script used. {"delete": ["a"], "int": {"a": 1}} therefore lists the write of "a" before its
// deletion.
void Runner::compileStore(const json& v, [[maybe_unused]] const json& j, Step& s) {
    if (!v.is_object()) stepFail("expected {\"int\": {...}, \"float\": {...}, \"string\": {...}, \"delete\": [...]}");
    for (auto& [k, x] : v.items())
        if (k != "int" && k != "float" && k != "string" && k != "delete") stepFail("unknown store part " + quote(k));
    auto part = [&](const char* name, StoreOp::Kind kind) {
        if (!v.contains(name)) return;
        const json& p = v[name];
        if (!p.is_object()) stepFail(std::string("\"") + name + "\" must be an object of KEY: value");
        for (auto& [key, x] : p.items()) {
            if (key.empty()) stepFail("a stored-settings key cannot be empty");
            // i and f serve only to test the range. The operation keeps the original JSON value.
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
}

// Both keys are optional, and the optionals record which were given, so "ready": false differs
// from no "ready" at all. An empty object is accepted and sets neither.
void Runner::compileAds(const json& v, [[maybe_unused]] const json& j, Step& s) {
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
}

void Runner::compileScreen(const json& v, [[maybe_unused]] const json& j, Step& s) {
    // parseScreen writes s.screen only on success. It looks for a lowercase x, so "1920X1080" is
    // refused.
    if (!v.is_string() || !parseScreen(v.get<std::string>(), s.screen))
        stepFail("expected \"WxH\" in pixels, e.g. \"1920x1080\"");
}

// Queries keep their written order, and an empty list is allowed. Each is compiled now, so a bad
// query stops the script before any frame runs.
void Runner::compilePrint(const json& v, [[maybe_unused]] const json& j, Step& s) {
    if (!v.is_array()) stepFail("expected a list of queries");
    for (const json& q : v) {
        if (!q.is_string()) stepFail("each query is a string, not " + platform::jsontext::brief(q));
        s.queries.push_back(compileQuery(q.get<std::string>()));
    }
}

// Accepts a JSON integer or a string, and a string may itself turn out to be an index. The result
// is only a reference: whether such a scene exists isn't checked here.
SceneRef Runner::sceneRef(const json& j) {
    if (j.is_number_integer()) {
        int32_t i = 0;
        if (!platform::jsontext::toInt(j, i) || i < 0) stepFail("no build index " + platform::jsontext::brief(j));
        return SceneRef{true, int(i), ""};
    }
    if (!j.is_string()) stepFail("expected a scene name or build index");
    const std::string s = j.get<std::string>();
    if (const platform::SceneArgument a = platform::readSceneArgument(s); a.kind != a.kName) {
        // This case must be caught before the return below, which takes a.index as a usable build
        // index.
        if (a.kind == a.kIndexTooLarge) stepFail("no build index " + quote(s));
        return SceneRef{true, a.index, ""};
    }
    // Names become file names, so "a/b" fails on the slash and "../a" on its leading dot.
    if (!safeSceneName(s)) stepFail(quote(s) + " is not a scene name");
    return SceneRef{false, 0, s};
}

// Only paths starting with '@' are checked beyond being non-empty, as they name a class. For
// "@Coin#2" the '@' and everything from '#' are cut off and "Coin" is looked up in the registry.
// The path is returned whole, with the part after '#' unchecked.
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
    // Splits at the last colon, so the path itself may hold colons: "A:B:C.d" gives the path "A:B"
    // and the member "C.d".
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) stepFail("expected \"PATH:Class." + std::string(method ? "Method" : "field") + "\", got " + quote(text));
    s.path = compilePath(json(text.substr(0, colon)), "an entity path");
    const std::string member = text.substr(colon + 1);
    const size_t dot = member.find('.');
    // The first dot ends the class name. An empty class (".d") or an empty member ("C.") is
    // refused here, before any lookup.
    if (dot == std::string::npos || dot == 0 || dot + 1 == member.size())
        stepFail("expected \"PATH:Class." + std::string(method ? "Method" : "field") + "\", got " + quote(text));
    const std::string cls = member.substr(0, dot), name = member.substr(dot + 1);
    s.cls = platform::Registry::find(cls);
    if (!s.cls) stepFail("unknown class " + quote(cls));
    // Sets either s.method or s.field and leaves the other null. A return without failure means
    // the class and that member were both found.
    if (method) {
        s.method = s.cls->method(name);
        if (!s.method) stepFail(cls + " has no method " + quote(name));
    } else {
        s.field = s.cls->field(name);
        if (!s.field) stepFail(cls + " has no field " + quote(name));
    }
}

// The forms are tried from most to least specific, and the order decides ambiguous text: fixed
// words, then prefixes, then "PATH:Class.field", then "PATH.property". "count.active" is thus a
// count with key "active", never the active state of an entity called "count".
Query Runner::compileQuery(const std::string& q) {
    Query out;
    out.text = q;
    auto prefixed = [&](std::string_view prefix, QueryKind kind) {
        // Needs at least one character after the prefix. A bare "store.int." matches nothing here
        // and ends as an unknown query.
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
    // A successful call has already filled in the kind and key, and || stops at the first match,
    // so out is complete.
    if (prefixed("store.int.", QueryKind::StoreInt) || prefixed("store.float.", QueryKind::StoreFloat) ||
        prefixed("store.string.", QueryKind::StoreString) || prefixed("count.", QueryKind::Count))
        return out;
    if (const size_t colon = q.rfind(':'); colon != std::string::npos) {
        // A scratch step, used only to borrow compileMember's parsing and checks. A query with a
        // colon never falls through to the property form: it either resolves to a field or fails.
        Step s;
        compileMember(q, false, s);
        out.kind = QueryKind::Field;
        out.path = s.path;
        out.cls = s.cls;
        out.field = s.field;
        return out;
    }
    // Splitting at the last dot lets the path contain dots: "a.b.active" asks for "active" on the
    // path "a.b". A dot at position 0 would leave no path, so it is refused.
    if (const size_t dot = q.rfind('.'); dot != std::string::npos && dot > 0) {
        const std::string prop = q.substr(dot + 1);
        for (const Property& p : kProperties)
            if (prop == p.name) {
                out.kind = p.kind;
                out.path = compilePath(json(q.substr(0, dot)), "an entity path");
                return out;
            }
    }
    // Also reached when the text after the dot isn't a known property. stepFail doesn't return, so
    // no value is needed after it.
    stepFail("unknown query " + quote(q));
}

}  // namespace autogun::app::simulation
