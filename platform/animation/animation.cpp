/*
 * Reads animation controllers and their sprite overrides from JSON, keeps them per engine and
 * plays them on entities. A lookup by name parses a file on first use through controller, layer
 * and track; the result is shared by the animators that play it, while each animator holds its own
 * parameter values, playing state per layer and resolved target entities. Binding sizes that
 * per-animator data to the controller, so it has to come before anything indexes it, and targets
 * are resolved again on attachment, when the children exist. On each update a layer advances its
 * clock, may change state, and then writes the sampled pose to its targets.
 */
#include "platform/animation/animation.h"
#include "platform/animation/animation_system.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/content/asset_files_internal.h"
#include "platform/content/content.h"
#include "platform/core/locals.h"
#include "platform/base/log.h"
#include "platform/ui/ui.h"

namespace platform {

namespace {

using assets::CollectContext;
using assets::plainName;
using assets::spritesFolder;
std::string normaliseDir(std::string dir) { return assets::contentDir(std::move(dir)); }

// "." and "" name the animated entity itself; "./a/b" and "a/b" a descendant.
std::string normaliseTarget(std::string t) {
    if (t == ".") return "";
    // One leading "./" goes, then any trailing slashes: "./a/b/" becomes "a/b", and "./" becomes
    // "", the entity itself. A target thus has one spelling, which the duplicate check in
    // loadAnimator compares.
    if (t.rfind("./", 0) == 0) t.erase(0, 2);
    while (!t.empty() && t.back() == '/') t.pop_back();
    return t;
}

// Takes a bare number or an array of minN to maxN numbers. `out` must have room for maxN values.
// On failure `out` and `n` may be half written, so callers must drop them.
bool readNumbers(const json& j, float* out, size_t minN, size_t maxN, size_t& n) {
    if (j.is_number()) {
        out[0] = j.get<float>();
        n = 1;
        // A bare number counts as one value: it passes for a scale key (minN 1) and fails for a
        // position key (minN 2).
        return minN <= 1;
    }
    if (!j.is_array() || j.size() < minN || j.size() > maxN) return false;
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    n = j.size();
    return true;
}

// The spelling used in error messages; a track written with "colour" is reported as "color".
const char* propertyName(AnimProperty p) {
    switch (p) {
        case AnimProperty::Position: return "position";
        case AnimProperty::Rotation: return "rotation";
        case AnimProperty::Scale: return "scale";
        case AnimProperty::Color: return "color";
        case AnimProperty::Alpha: return "alpha";
        case AnimProperty::Sprite: return "sprite";
    }
    return "?";
}

// Leaves `p` as it was when the name is unknown, so the result must be checked before `p` is used.
bool propertyFromName(std::string_view n, AnimProperty& p) {
    static const std::pair<const char*, AnimProperty> names[] = {
        {"position", AnimProperty::Position}, {"rotation", AnimProperty::Rotation}, {"scale", AnimProperty::Scale},
        {"color", AnimProperty::Color},       {"colour", AnimProperty::Color},      {"alpha", AnimProperty::Alpha},
        {"sprite", AnimProperty::Sprite}};
    for (auto& [name, prop] : names)
        if (n == name) {
            p = prop;
            return true;
        }
    return false;
}

// Fills `track` as far as the spec is valid. A bad key is reported and left out while the rest are
// still read, so one load shows as many problems as possible. The caller keeps the track only if
// it ended up with keys, and any error reported here makes parseController refuse the whole
// controller.
void parseTrack(const json& spec, AnimTrack& track, AnimatorController& c, CollectContext& ctx,
                std::map<std::string, int>& spriteIndex) {
    if (!spec.is_object()) {
        ctx.error("a track is {\"target\", \"property\", \"keys\"}");
        return;
    }
    for (auto& [key, value] : spec.items())
        if (key != "target" && key != "property" && key != "keys" && key != "step" && key != "comment")
            ctx.error("unknown track key \"" + key + "\"");
    if (spec.contains("target")) {
        if (spec["target"].is_string()) track.target = normaliseTarget(spec["target"].get<std::string>());
        else ctx.error("\"target\" must be a child path such as \"./panel\"");
    }
    if (!spec.contains("property") || !spec["property"].is_string() ||
        !propertyFromName(spec["property"].get<std::string>(), track.property)) {
        ctx.error("\"property\" must be one of position, rotation, scale, color, alpha, sprite");
        return;
    }
    if (spec.contains("step")) {
        if (spec["step"].is_boolean()) track.step = spec["step"].get<bool>();
        else ctx.error("\"step\" must be a bool");
    }
    // Sprite keys are table indices with nothing to blend between, so the track steps from key to
    // key even if the file says "step": false.
    if (track.property == AnimProperty::Sprite) track.step = true;
    if (!spec.contains("keys") || !spec["keys"].is_array() || spec["keys"].empty()) {
        ctx.error("a track needs \"keys\": [[time, value], ...] with at least one key");
        return;
    }
    // Starts below zero so that a first key at time 0 passes the order test.
    float last = -1.0f;
    for (auto& k : spec["keys"]) {
        if (!k.is_array() || k.size() != 2 || !k[0].is_number()) {
            ctx.error("each key is [time, value]");
            continue;
        }
        const float t = k[0].get<float>();
        // Written as a negated comparison so that NaN is refused too. Two keys may share a time,
        // which makes the value jump there: sample() takes the later of the two.
        if (!(t >= 0.0f) || t < last) {
            ctx.error("key times must be 0 or more and in ascending order");
            continue;
        }
        const json& v = k[1];
        glm::vec4 value(0.0f);
        float n[4];
        size_t count = 0;
        switch (track.property) {
            case AnimProperty::Position:
                if (!readNumbers(v, n, 2, 3, count)) {
                    ctx.error("a position key is [x, y] or [x, y, z]");
                    continue;
                }
                // The fourth component is a flag, not a coordinate: 1 when the key gave z. [3, 4]
                // is stored as (3, 4, 0, 0) and [3, 4, 5] as (3, 4, 5, 1).
                value = {n[0], n[1], count == 3 ? n[2] : 0.0f, count == 3 ? 1.0f : 0.0f};
                break;
            case AnimProperty::Scale:
                if (!readNumbers(v, n, 1, 3, count)) {
                    ctx.error("a scale key is a number or [x, y] or [x, y, z]");
                    continue;
                }
                // A single number scales x and y alike and leaves z to the entity: 2 is stored as
                // (2, 2, 1, 0), with the flag off.
                if (count == 1) value = {n[0], n[0], 1.0f, 0.0f};
                else value = {n[0], n[1], count == 3 ? n[2] : 1.0f, count == 3 ? 1.0f : 0.0f};
                break;
            case AnimProperty::Rotation:
            case AnimProperty::Alpha:
                if (!v.is_number()) {
                    ctx.error(std::string("a ") + propertyName(track.property) + " key is a number");
                    continue;
                }
                // Properties with one number travel in x; applyLayer and setColor read them back
                // from there.
                value.x = v.get<float>();
                break;
            case AnimProperty::Color: {
                Color col;
                std::vector<std::string> errs;
                // The colour reader's own messages are gathered apart, so that the track reports a
                // single message naming the accepted forms.
                CollectContext colCtx("", errs, "");
                FieldTraits<Color>::set(col, v, colCtx);
                if (!errs.empty()) {
                    ctx.error("a colour key is [r, g, b], [r, g, b, a] (0..1) or \"#rrggbb\"");
                    continue;
                }
                value = col.vec();
                break;
            }
            case AnimProperty::Sprite: {
                if (!v.is_string()) {
                    ctx.error("a sprite key names a sprite");
                    continue;
                }
                const std::string name = v.get<std::string>();
                // A sprite used by several keys, tracks or layers gets one slot in the
                // controller's table. An override can then replace it everywhere by changing that
                // slot.
                auto it = spriteIndex.find(name);
                int index;
                if (it == spriteIndex.end()) {
                    const Sprite* s = sprites::find(name);
                    if (!s) {
                        ctx.error("no sprite \"" + name + "\" (expected sprites/" + name + ".svg or .png)");
                        continue;
                    }
                    index = int(c.spriteTable.size());
                    c.spriteTable.push_back(s);
                    spriteIndex[name] = index;
                } else {
                    index = it->second;
                }
                // Nothing after this point can reject the key, so `sprites` keeps the same length
                // as `times` and `values`, and one key index serves all three.
                track.sprites.push_back(index);
                break;
            }
        }
        track.times.push_back(t);
        track.values.push_back(value);
        // Moves on only for accepted keys, so a rejected key does not affect the order test of
        // those after it.
        last = t;
    }
    // Mixed 2- and 3-component keys would jump in z: all keys keep z unless every key gives it.
    if (track.property == AnimProperty::Position || track.property == AnimProperty::Scale) {
        // One key without z turns the flag off for the whole track: with [0, 0] and [0, 0, 5] both
        // keys end with w = 0, and applyLayer keeps the entity's own z.
        bool allZ = true;
        for (auto& v : track.values) allZ = allZ && v.w == 1.0f;
        for (auto& v : track.values) v.w = allZ ? 1.0f : 0.0f;
    }
}

// Reads one layer in two passes over its states, then the default state and the transitions.
// `where` begins the location given in messages, and the state's name is added to it while a state
// is read. Parameters must already be in `c`, because transition conditions are turned into
// parameter indices here.
void parseLayer(const json& spec, AnimLayer& layer, AnimatorController& c, CollectContext& ctx,
                std::map<std::string, int>& spriteIndex, const std::string& where) {
    if (!spec.contains("states") || !spec["states"].is_object()) {
        ctx.setWhere(where);
        ctx.error("\"states\" must be an object of named states");
        return;
    }
    // Indices first, so that "next" and transitions may name states in any order.
    for (auto& [name, s] : spec["states"].items()) {
        layer.stateIndex[name] = int(layer.states.size());
        AnimState st;
        st.name = name;
        layer.states.push_back(std::move(st));
    }
    for (auto& [name, s] : spec["states"].items()) {
        // The first pass entered every name, so this lookup succeeds. The list of states does not
        // grow any more, so the reference stays valid.
        AnimState& st = layer.states[size_t(layer.find(name))];
        ctx.setWhere(where + ": state \"" + name + "\"");
        if (!s.is_object()) {
            ctx.error("a state is an object with \"tracks\"");
            continue;
        }
        for (auto& [key, value] : s.items())
            if (key != "tracks" && key != "loop" && key != "length" && key != "speed" && key != "next" && key != "comment")
                ctx.error("unknown state key \"" + key + "\"");
        if (s.contains("loop")) {
            if (s["loop"].is_boolean()) st.loop = s["loop"].get<bool>();
            else ctx.error("\"loop\" must be a bool");
        }
        if (s.contains("speed")) {
            if (s["speed"].is_number() && s["speed"].get<float>() >= 0.0f) st.speed = s["speed"].get<float>();
            else ctx.error("\"speed\" must be a number, 0 or more");
        }
        if (s.contains("next")) {
            // A value that is not a string takes the same path as an unknown name, -1, and gets
            // the same message.
            const int n = s["next"].is_string() ? layer.find(s["next"].get<std::string>()) : -1;
            if (n < 0) ctx.error("\"next\" must name a state of the same layer");
            else st.next = n;
        }
        if (s.contains("tracks")) {
            if (!s["tracks"].is_array()) ctx.error("\"tracks\" must be a list");
            else
                for (auto& t : s["tracks"]) {
                    AnimTrack track;
                    parseTrack(t, track, c, ctx, spriteIndex);
                    // A track without valid keys is dropped here, because the length computed
                    // below and sample() both read a first or last key without checking for one.
                    if (!track.times.empty()) st.tracks.push_back(std::move(track));
                }
        }
        // Key times ascend, so the last key of each track is its latest. Tracks ending at 0.5 and
        // 1.2 give a length of 1.2; an explicit "length" of 2 replaces that and holds the final
        // pose for another 0.8 seconds. A state without tracks gets length 0.
        float end = 0.0f;
        for (auto& t : st.tracks) end = std::max(end, t.times.back());
        st.length = end;
        if (s.contains("length")) {
            if (s["length"].is_number() && s["length"].get<float>() >= 0.0f) st.length = s["length"].get<float>();
            else ctx.error("\"length\" must be a number of seconds, 0 or more");
        }
    }
    ctx.setWhere(where);
    if (spec.contains("defaultState")) {
        const int d = spec["defaultState"].is_string() ? layer.find(spec["defaultState"].get<std::string>()) : -1;
        if (d < 0) ctx.error("\"defaultState\" must name one of the states");
        else layer.defaultState = d;
    }
    if (spec.contains("transitions")) {
        if (!spec["transitions"].is_array()) {
            ctx.error("\"transitions\" must be a list");
            return;
        }
        for (auto& t : spec["transitions"]) {
            if (!t.is_object()) {
                ctx.error("a transition is {\"from\", \"to\", \"when\"}");
                continue;
            }
            AnimTransition tr;
            for (auto& [key, value] : t.items())
                if (key != "from" && key != "to" && key != "when" && key != "atEnd" && key != "comment")
                    ctx.error("unknown transition key \"" + key + "\"");
            // A missing "from" means any state. The word "any" is taken for that meaning, so a
            // state with that name cannot be given as the source.
            const std::string from = t.value("from", std::string("any"));
            if (from != "any") {
                tr.from = layer.find(from);
                if (tr.from < 0) {
                    ctx.error("transition from unknown state \"" + from + "\"");
                    continue;
                }
            }
            tr.to = t.contains("to") && t["to"].is_string() ? layer.find(t["to"].get<std::string>()) : -1;
            if (tr.to < 0) {
                ctx.error("a transition's \"to\" must name a state");
                continue;
            }
            if (t.contains("atEnd")) {
                if (t["atEnd"].is_boolean()) tr.atEnd = t["atEnd"].get<bool>();
                else ctx.error("\"atEnd\" must be a bool");
            }
            // The `continue` in the loop below only passes over one condition. This flag then
            // drops the whole transition, so it never stands with fewer conditions than were
            // written, and every bad name is still reported.
            bool badCondition = false;
            if (t.contains("when")) {
                if (!t["when"].is_object()) {
                    ctx.error("\"when\" is {\"Parameter\": true|false, ...}");
                    continue;
                }
                for (auto& [p, v] : t["when"].items()) {
                    const int pi = c.findParameter(p);
                    if (pi < 0 || !v.is_boolean()) {
                        ctx.error("\"when\" names unknown parameter \"" + p + "\" or a value that is not a bool");
                        badCondition = true;
                        continue;
                    }
                    tr.when.push_back({pi, v.get<bool>()});
                }
            }
            if (badCondition) continue;
            // With neither, the transition would hold at every update and its source state could
            // not be kept.
            if (tr.when.empty() && !tr.atEnd) {
                ctx.error("a transition needs \"when\" conditions or \"atEnd\"");
                continue;
            }
            // The order in the file is the priority: update() takes the first transition that
            // holds.
            layer.transitions.push_back(tr);
        }
    }
}

// The messages are kept with the result, so each later request for a broken file reports them
// again without reading it. A null controller marks a file that cannot be used.
struct CachedController {
    std::unique_ptr<AnimatorController> controller;
    std::vector<std::string> errors;
};
// As for controllers: a null value together with its messages records an override that failed to
// load.
struct CachedOverride {
    std::unique_ptr<AnimatorOverride> value;
    std::vector<std::string> errors;
};
// Each engine reads each controller file once, and keeps it as long as the engine lives.
struct ControllerFiles {
    // Animators and overrides hold plain pointers to what these maps own. An entry must therefore
    // not be erased or replaced while the engine lives.
    std::map<std::string, CachedController, std::less<>> controllers;
    std::map<std::string, CachedOverride, std::less<>> overrides;
};
std::map<std::string, CachedController, std::less<>>& controllerCache() { return engineLocal<ControllerFiles>().controllers; }
std::map<std::string, CachedOverride, std::less<>>& overrideCache() { return engineLocal<ControllerFiles>().overrides; }

void report(const std::vector<std::string>& found, std::vector<std::string>* errors) {
    assets::reportProblems(found, errors);
}
bool readFile(const std::string& dir, const std::string& rel, json& out, std::vector<std::string>& errors) {
    return assets::readJsonObject(dir, rel, out, errors);
}

}  // namespace

// ---------------------------------------------------------------- loading

namespace animation {

// Builds a controller from parsed JSON without touching the cache. It goes on after most errors to
// collect them all, but a single one makes the result null. Sprite names are looked up in the
// folder set at that time, so the caller has to set it first.
std::unique_ptr<AnimatorController> parseController(const std::string& name, const json& spec,
                                                    std::vector<std::string>& errors) {
    auto c = std::make_unique<AnimatorController>();
    c->name = name;
    c->file = "animations/" + name + ".json";
    const size_t before = errors.size();
    CollectContext ctx("", errors, c->file);
    if (!spec.is_object()) {
        ctx.error("an animation controller is an object");
        return nullptr;
    }
    if (spec.contains("overrideOf")) {
        // Both kinds of file live in animations/ and differ by this key. Refusing it here also
        // means that an override cannot be based on another override.
        ctx.error("this is an override controller (\"overrideOf\"), not a controller");
        return nullptr;
    }
    for (auto& [key, value] : spec.items())
        if (key != "unscaled" && key != "parameters" && key != "layers" && key != "states" && key != "defaultState" &&
            key != "transitions" && key != "comment")
            ctx.error("unknown key \"" + key + "\"");
    if (spec.contains("unscaled")) {
        if (spec["unscaled"].is_boolean()) c->unscaled = spec["unscaled"].get<bool>();
        else ctx.error("\"unscaled\" must be a bool");
    }
    if (spec.contains("parameters")) {
        if (!spec["parameters"].is_object()) ctx.error("\"parameters\" is {\"Name\": default bool, ...}");
        else
            for (auto& [p, v] : spec["parameters"].items()) {
                if (!v.is_boolean()) {
                    ctx.error("parameter \"" + p + "\" must have a bool default");
                    continue;
                }
                // The index is the position in `parameters`. Conditions store it, and each
                // animator's value list uses the same numbering.
                c->parameterIndex[p] = int(c->parameters.size());
                c->parameters.push_back({p, v.get<bool>()});
            }
    }
    // Shared by all layers of this controller, so that equal sprite names lead to the same slot in
    // the table.
    std::map<std::string, int> spriteIndex;
    if (spec.contains("layers")) {
        if (spec.contains("states")) ctx.error("give either \"layers\" or \"states\", not both");
        if (!spec["layers"].is_array() || spec["layers"].empty()) {
            ctx.error("\"layers\" must be a non-empty list");
        } else {
            for (size_t i = 0; i < spec["layers"].size(); ++i) {
                const json& l = spec["layers"][i];
                AnimLayer layer;
                layer.name = l.is_object() ? l.value("name", "layer " + std::to_string(i)) : "layer " + std::to_string(i);
                if (!l.is_object()) {
                    ctx.error("each layer is an object with \"states\"");
                    continue;
                }
                parseLayer(l, layer, *c, ctx, spriteIndex, c->file + ": layer \"" + layer.name + "\"");
                c->layers.push_back(std::move(layer));
            }
        }
    } else {
        AnimLayer layer;
        // The short form: "states" at the top level, without "layers", makes a single layer of
        // that name, read from the same object as the controller.
        layer.name = "Base";
        parseLayer(spec, layer, *c, ctx, spriteIndex, c->file);
        c->layers.push_back(std::move(layer));
    }
    // `errors` may already hold messages from the caller, so the count is compared with the one at
    // the start instead of testing for an empty list.
    if (errors.size() != before) return nullptr;
    return c;
}

// Returns a pointer owned by the engine's cache, or null when the name or the file cannot be used.
// The file is parsed on the first request only, but its problems go to `report` on every request.
const AnimatorController* findController(std::string_view name, const std::string& contentDir,
                                         std::vector<std::string>* errors) {
    const std::string dir = normaliseDir(contentDir);
    std::vector<std::string> local;
    // The name becomes part of a file path, so it is checked before the path is built. A refused
    // name is not cached.
    if (!plainName(name)) {
        local.push_back("\"" + std::string(name) + "\" is not an animation controller name");
        report(local, errors);
        return nullptr;
    }
    const std::string rel = "animations/" + std::string(name) + ".json";
    const std::string key = dir + "/" + rel;
    auto& cache = controllerCache();
    auto it = cache.find(key);
    if (it == cache.end()) {
        CachedController entry;
        json spec;
        if (readFile(dir, rel, spec, entry.errors)) {
            // parseTrack looks sprites up by bare name, so the folder belonging to this content
            // has to be set before parsing.
            sprites::setFolder(spritesFolder(dir));
            entry.controller = parseController(std::string(name), spec, entry.errors);
        }
        // Failures are stored as well. A file corrected on disk is therefore not read again by an
        // engine that has already asked for it.
        it = cache.emplace(key, std::move(entry)).first;
    }
    report(it->second.errors, errors);
    return it->second.controller.get();
}

// Works like findController, with a cache of its own. The controller named in "overrideOf" is
// looked up in the same folder, loading it if needed, and the override keeps a pointer to it.
const AnimatorOverride* findOverride(std::string_view name, const std::string& contentDir,
                                     std::vector<std::string>* errors) {
    const std::string dir = normaliseDir(contentDir);
    std::vector<std::string> local;
    if (!plainName(name)) {
        local.push_back("\"" + std::string(name) + "\" is not an override controller name");
        report(local, errors);
        return nullptr;
    }
    const std::string rel = "animations/" + std::string(name) + ".json";
    const std::string key = dir + "/" + rel;
    auto& cache = overrideCache();
    auto it = cache.find(key);
    if (it == cache.end()) {
        CachedOverride entry;
        json spec;
        if (readFile(dir, rel, spec, entry.errors)) {
            auto o = std::make_unique<AnimatorOverride>();
            o->name = std::string(name);
            o->file = rel;
            CollectContext ctx(dir, entry.errors, rel);
            for (auto& [k, v] : spec.items())
                if (k != "overrideOf" && k != "sprites" && k != "comment") ctx.error("unknown key \"" + k + "\"");
            if (!spec.contains("overrideOf") || !spec["overrideOf"].is_string()) {
                ctx.error("an override controller names the controller it overrides in \"overrideOf\"");
            } else {
                // The controller's own messages stay in this list; the override reports just one
                // line saying that its controller cannot be used.
                std::vector<std::string> baseErrors;
                o->base = findController(spec["overrideOf"].get<std::string>(), dir, &baseErrors);
                if (!o->base) ctx.error("its controller \"" + spec["overrideOf"].get<std::string>() + "\" cannot be used");
            }
            if (o->base) {
                // Starting from a copy keeps the slots aligned, so the tracks' indices fit both
                // tables. For a controller with the sprites idle, walk1 and walk2, replacing walk1
                // by hurt gives idle, hurt, walk2.
                o->spriteTable = o->base->spriteTable;
                sprites::setFolder(spritesFolder(dir));
                if (spec.contains("sprites") && !spec["sprites"].is_object())
                    ctx.error("\"sprites\" is {\"controller sprite\": \"replacement sprite\", ...}");
                else if (spec.contains("sprites"))
                    for (auto& [from, to] : spec["sprites"].items()) {
                        const std::string& name = from;  // a structured binding cannot be captured (clang)
                        // The search goes through the controller's table and not the copy being
                        // changed. Replacing a by b and b by a therefore swaps the two, whatever
                        // the order of the entries.
                        auto pos = std::find_if(o->base->spriteTable.begin(), o->base->spriteTable.end(),
                                                [&name](const Sprite* s) { return s->name == name; });
                        if (pos == o->base->spriteTable.end()) {
                            ctx.error("sprite \"" + from + "\" is not a frame of controller \"" + o->base->name + "\"");
                            continue;
                        }
                        const Sprite* toSprite = to.is_string() ? sprites::find(to.get<std::string>()) : nullptr;
                        if (!toSprite) {
                            ctx.error("replacement for \"" + from + "\" must name an existing sprite");
                            continue;
                        }
                        o->spriteTable[size_t(pos - o->base->spriteTable.begin())] = toSprite;
                    }
            }
            // One bad replacement refuses the whole override, so a partly replaced table is never
            // handed out.
            if (entry.errors.empty()) entry.value = std::move(o);
        }
        it = cache.emplace(key, std::move(entry)).first;
    }
    report(it->second.errors, errors);
    return it->second.value.get();
}

}  // namespace animation

// ---------------------------------------------------------------- registry of live animators

// One list per engine: an engine advances and draws only its own animators. An animator stays
// in the list it joined, whichever engine is current when it goes.

const std::vector<Animator*>& animation::all() { return engineLocal<LiveList<Animator>>().items(); }

// ---------------------------------------------------------------- animator

Animator::Animator() { engineLocal<LiveList<Animator>>().add(*this); }
Animator::~Animator() { LiveList<Animator>::remove(*this); }

// Takes over the settings of `proto`, which must be an Animator. The target lists are left in
// place, since resolveTargets() can refill them without building them anew.
bool Animator::resetFrom(const Component& proto) {
    const Animator& p = static_cast<const Animator&>(proto);
    enabled = p.enabled;
    controller_ = p.controller_;
    override_ = p.override_;
    bound_ = false;  // bound again when attached
    return true;
}

// Copies the settings only. Parameter values and the playing state are not carried over; the copy
// starts from the controller's defaults.
std::unique_ptr<Component> Animator::clone() const {
    // Bound when attached, once the copy's children exist.
    auto a = std::make_unique<Animator>();
    a->enabled = enabled;
    a->controller_ = controller_;
    a->override_ = override_;
    return a;
}

// Restarts the animator even when `c` is the controller already playing, because parameters and
// states are set up again. An override made for another controller is dropped, since its table
// would not match the new tracks. Null stops the animation.
void Animator::setController(const AnimatorController* c) {
    if (override_ && override_->base != c) override_ = nullptr;
    controller_ = c;
    bound_ = false;
    bind();
}

// Null takes the override off and leaves the playing state alone.
void Animator::setOverride(const AnimatorOverride* o) {
    if (!o) {
        override_ = nullptr;
        return;
    }
    // An override plays its own controller: taking it on replaces the controller when another
    // one was playing (state and parameters start afresh, as with a new controller).
    if (o->base != controller_) {
        controller_ = o->base;
        bound_ = false;
        bind();
    }
    // When the controller is the same, only the sprite table changes: state, time and parameters
    // go on, and the next update shows the replacement sprites.
    override_ = o;
}

// Walks down one name at a time: "a/b" looks for child "a", then for "b" under it. An empty path
// gives the entity itself, and a missing step gives null.
Entity* Animator::resolve(std::string_view path) {
    Entity* e = &entity();
    while (e && !path.empty()) {
        const size_t s = path.find('/');
        e = e->child(path.substr(0, s));
        path = s == std::string_view::npos ? std::string_view() : path.substr(s + 1);
    }
    return e;
}

// Sets up the data that belongs to the current controller, and does nothing once that is done, so
// the other methods can call it first at little cost. Without a controller it clears everything
// and stays unbound.
void Animator::bind() {
    if (bound_) return;
    layers_.clear();
    params_.clear();
    if (!controller_) {
        targets_.clear();
        return;
    }
    params_.resize(controller_->parameters.size());
    for (size_t i = 0; i < params_.size(); ++i) params_[i] = controller_->parameters[i].defaultValue ? 1 : 0;
    layers_.resize(controller_->layers.size());
    // The layer list must have its new size before resetLayers() walks it, and `bound_` is set
    // only when every list fits the controller.
    resolveTargets();
    resetLayers();
    bound_ = true;
}

// Fills targets_[layer][state][track] in the order of the controller's own lists, because
// applyLayer uses the same indices for both. A path that leads nowhere still gets an entry, so the
// numbering holds. Paths are followed only here; a child added later is not found until this runs
// again.
void Animator::resolveTargets() {
    // Resized and refilled rather than rebuilt: a reused spawn keeps the lists it had.
    if (!controller_) {
        targets_.clear();
        return;
    }
    targets_.resize(controller_->layers.size());
    for (size_t l = 0; l < controller_->layers.size(); ++l) {
        const AnimLayer& layer = controller_->layers[l];
        targets_[l].resize(layer.states.size());
        for (size_t s = 0; s < layer.states.size(); ++s) {
            targets_[l][s].clear();
            for (const AnimTrack& t : layer.states[s].tracks) targets_[l][s].push_back(EntityRef(resolve(t.target)));
        }
    }
}

// bind() returns at once on a bound animator, so targets looked up before the children existed
// have to be resolved separately. That path keeps state and parameters.
void Animator::onAttached() {
    // The entity's children exist only now: the animator was made before them.
    if (!bound_) bind();
    else resolveTargets();
}

// Puts every layer at the start of its default state. Parameters keep their values, also when
// onActiveChanged calls this.
void Animator::resetLayers() {
    if (!controller_) return;
    for (size_t l = 0; l < layers_.size(); ++l) enter(layers_[l], controller_->layers[l].defaultState, 0.0f);
}

void Animator::onActiveChanged(bool active) {
    // Coming back into play starts from the default states again.
    if (active && bound_) resetLayers();
}

// Every change of state goes through here. `fresh` makes the next step show the pose at the given
// time before the clock moves, and clearing `ended` makes "atEnd" transitions wait for the new
// state to finish. A negative time becomes 0.
void Animator::enter(LayerState& ls, int state, float timeSeconds) {
    ls.state = state;
    ls.time = std::max(0.0f, timeSeconds);
    ls.fresh = true;
    ls.ended = false;
}

// With a negative `layer`, the first layer that has the state is used. An unknown state or a layer
// out of range is ignored. Binding comes first, because a later bind would put the default state
// back over the one chosen here.
void Animator::play(std::string_view state, int layer, float normalizedTime) {
    if (!controller_) return;
    bind();
    const auto& layers = controller_->layers;
    int li = -1, si = -1;
    if (layer >= 0) {
        if (size_t(layer) >= layers.size()) return;
        li = layer;
        si = layers[size_t(layer)].find(state);
    } else {
        // The loop stops at the first match, when `li` still holds the index of that layer.
        for (size_t i = 0; i < layers.size() && si < 0; ++i) {
            si = layers[i].find(state);
            li = int(i);
        }
    }
    if (si < 0) return;
    LayerState& ls = layers_[size_t(li)];
    // A negative time means "be in this state": a layer already in it goes on undisturbed, so this
    // form can be called every frame. Any other value restarts the state, even the current one.
    if (normalizedTime < 0.0f) {
        if (ls.state != si) enter(ls, si, 0.0f);
        return;
    }
    const AnimState& st = layers[size_t(li)].states[size_t(si)];
    // The time is a fraction of the state's length: 0.5 in a state of 2 seconds starts at 1
    // second.
    enter(ls, si, normalizedTime * st.length);
}

// An unknown parameter is ignored. Binding first matters, since a later bind would overwrite the
// value with the default. A transition that depends on the value is taken at the next update.
void Animator::setBool(std::string_view parameter, bool value) {
    if (!controller_) return;
    bind();
    const int i = controller_->findParameter(parameter);
    if (i >= 0) params_[size_t(i)] = value ? 1 : 0;
}

// Being const, it cannot bind. If the parameter list is not filled yet, the size check gives
// false, whatever default the controller states.
bool Animator::getBool(std::string_view parameter) const {
    if (!controller_) return false;
    const int i = controller_->findParameter(parameter);
    if (i < 0 || size_t(i) >= params_.size()) return false;
    return params_[size_t(i)] != 0;
}

// The view points into the controller's state name, not into the animator. It is empty when there
// is no controller, no such layer or no state.
std::string_view Animator::currentState(int layer) const {
    if (!controller_ || layer < 0 || size_t(layer) >= layers_.size()) return {};
    const LayerState& ls = layers_[size_t(layer)];
    if (ls.state < 0) return {};
    return controller_->layers[size_t(layer)].states[size_t(ls.state)].name;
}

// A looping state's clock is not wrapped, so the result counts passes: 5 seconds into a loop of 2
// gives 2.5. A state that does not loop stops at 1, and one of length 0 gives 1.
float Animator::normalizedTime(int layer) const {
    if (!controller_ || layer < 0 || size_t(layer) >= layers_.size()) return 0.0f;
    const LayerState& ls = layers_[size_t(layer)];
    if (ls.state < 0) return 0.0f;
    const float len = controller_->layers[size_t(layer)].states[size_t(ls.state)].length;
    return len > 0.0f ? ls.time / len : 1.0f;
}

// For each layer in turn: move the clock, follow "next" at the end, try the transitions, then
// write the pose. Layers are applied in order, so a later layer overrides an earlier one that
// animates the same property of the same entity.
void Animator::update(float dt) {
    if (!enabled || !controller_) return;
    bind();
    for (size_t l = 0; l < layers_.size(); ++l) {
        const AnimLayer& layer = controller_->layers[l];
        LayerState& ls = layers_[l];
        if (ls.state >= 0) {
            const AnimState& st = layer.states[size_t(ls.state)];
            // A state just entered keeps its start time for one update, so that its first pose is
            // shown and not skipped by the length of the frame.
            if (!ls.fresh) ls.time += dt * st.speed;
            if (ls.time >= st.length) {
                ls.ended = true;  // a looping state has ended once it has played one pass
                if (!st.loop) {
                    ls.time = st.length;
                    // Waiting while `fresh` lets even a state of length 0 be shown for one update.
                    // "next" is followed before the transitions are tried, and enter() clears
                    // `ended`, so an "atEnd" transition of the finished state does not get its
                    // turn in that case.
                    if (st.next >= 0 && !ls.fresh) enter(ls, st.next, 0.0f);
                }
            }
        }
        // The first transition whose conditions hold is taken (one per update).
        for (const AnimTransition& tr : layer.transitions) {
            // A transition from a named state needs that state to be playing. One from any state
            // is passed over while its target is playing; otherwise it would restart that state at
            // every update for as long as its conditions hold.
            if (tr.from >= 0 ? tr.from != ls.state : tr.to == ls.state) continue;
            if (tr.atEnd && !ls.ended) continue;
            bool ok = true;
            // All conditions must hold. An empty list passes, which leaves "atEnd" as the only
            // test.
            for (const AnimCondition& c : tr.when) ok = ok && (params_[size_t(c.param)] != 0) == c.value;
            if (!ok) continue;
            enter(ls, tr.to, 0.0f);
            break;
        }
        // Runs after the transitions, so a newly entered state shows its first pose in the same
        // update. Clearing `fresh` afterwards lets the clock run from the next one.
        if (ls.state >= 0) applyLayer(l);
        ls.fresh = false;
    }
}

namespace {

// Gives the track's value at `time`, and in `keyOut` the key in force, which sprite tracks use in
// place of the value. Before the first key the first value holds, after the last key the last one.
// The track must have at least one key.
glm::vec4 sample(const AnimTrack& t, float time, int& keyOut) {
    const auto& times = t.times;
    // Finds the first key later than `time`, so the key before it is in force, also when `time`
    // falls exactly on it. With keys at 0, 1 and 3 and time 2, that is the key at 1, and the blend
    // factor is (2 - 1) / (3 - 1) = 0.5.
    const auto it = std::upper_bound(times.begin(), times.end(), time);
    if (it == times.begin()) {
        keyOut = 0;
        return t.values.front();
    }
    const size_t i = size_t(it - times.begin()) - 1;
    keyOut = int(i);
    if (i + 1 >= times.size() || t.step) return t.values[i];
    const float span = times[i + 1] - times[i];
    const float f = span > 0.0f ? (time - times[i]) / span : 1.0f;
    return glm::mix(t.values[i], t.values[i + 1], f);
}

// Colours only the first part found, in the order sprite renderer, image, text. An alpha track has
// a single number, so its value comes from x and the other channels stay as they are.
void setColor(Entity& e, const glm::vec4& v, bool alphaOnly) {
    auto apply = [&](Color& c) {
        if (alphaOnly) c.a = v.x;
        else c = Color(v);
    };
    if (auto* r = e.getExact<SpriteRenderer>()) apply(r->color);
    else if (auto* i = e.getExact<UIImage>()) apply(i->color);
    else if (auto* t = e.getExact<UIText>()) apply(t->color);
}

}  // namespace

// Writes the pose of the layer's current state to the target entities. The layer must have a
// state, which update() checks before the call.
void Animator::applyLayer(size_t l) {
    const AnimLayer& layer = controller_->layers[l];
    const LayerState& ls = layers_[l];
    const AnimState& st = layer.states[size_t(ls.state)];
    float time = ls.time;
    if (st.loop && st.length > 0.0f) {
        // With a length of 2, a clock of 5 gives 1. A clock of 4 gives 0, which becomes 2 below to
        // show the end of the pass; a clock of 0 is the real start and stays 0.
        time = std::fmod(ls.time, st.length);
        // The end of a pass shows the last key rather than wrapping to the first.
        if (time == 0.0f && ls.time > 0.0f) time = st.length;
    }
    const auto& refs = targets_[l][size_t(ls.state)];
    // An override counts only while its own controller is playing, because only then do the
    // tracks' indices fit its table.
    const std::vector<const Sprite*>& sprites =
        override_ && override_->base == controller_ ? override_->spriteTable : controller_->spriteTable;
    for (size_t i = 0; i < st.tracks.size(); ++i) {
        Entity* e = refs[i].get();
        // The path was not found or the entity is gone; the other tracks still play.
        if (!e) continue;
        const AnimTrack& t = st.tracks[i];
        int key = 0;
        const glm::vec4 v = sample(t, time, key);
        switch (t.property) {
            case AnimProperty::Position: {
                glm::vec3 p = e->localPosition();
                const glm::vec3 want(v.x, v.y, v.w == 1.0f ? v.z : p.z);
                // Unchanged poses leave the transform (and the physics that follows it) alone.
                if (want != p) e->setLocalPosition(want);
                break;
            }
            case AnimProperty::Scale: {
                const glm::vec3 s = e->localScale();
                // As for position, the entity keeps its own z scale unless every key of the track
                // gave one.
                const glm::vec3 want(v.x, v.y, v.w == 1.0f ? v.z : s.z);
                if (want != s) e->setLocalScale(want);
                break;
            }
            case AnimProperty::Rotation: {
                glm::vec3 eul = e->localEulerAngles();
                // Whole turns are taken out so that equal angles compare equal: -90 becomes 270
                // and 450 becomes 90. Blending happened before this on the plain numbers, so keys
                // 350 and 10 pass through 180, while 350 and 370 take the short way through 0.
                float z = std::fmod(v.x, 360.0f);
                if (z < 0.0f) z += 360.0f;
                // The tolerance keeps tiny rounding differences from rewriting the rotation every
                // frame.
                if (std::fabs(eul.z - z) > 1e-4f) {
                    eul.z = z;
                    e->setLocalEulerAngles(eul);
                }
                break;
            }
            case AnimProperty::Color: setColor(*e, v, false); break;
            case AnimProperty::Alpha: setColor(*e, v, true); break;
            case AnimProperty::Sprite: {
                // Two steps: the key gives a slot number, and the slot gives the sprite from the
                // controller's or the override's table.
                const Sprite* s = sprites[size_t(t.sprites[size_t(key)])];
                if (auto* r = e->getExact<SpriteRenderer>()) r->sprite.sprite = s;
                else if (auto* im = e->getExact<UIImage>()) im->sprite.sprite = s;
                break;
            }
        }
    }
}

// ---------------------------------------------------------------- fields and component kind

void FieldTraits<AnimatorOverrideRef>::set(AnimatorOverrideRef& v, const json& j, FieldContext& ctx) {
    // Null clears the reference, while a value of the wrong type is reported and leaves it
    // unchanged. A name that cannot be loaded sets it to null and passes the loader's messages on
    // to `ctx`.
    if (j.is_null()) {
        v.value = nullptr;
        return;
    }
    if (!j.is_string()) {
        ctx.error("expected the name of an override controller (string) or null");
        return;
    }
    std::string dir = ctx.contentPath("");
    std::vector<std::string> errors;
    v.value = animation::findOverride(j.get<std::string>(), normaliseDir(dir), &errors);
    for (auto& e : errors) ctx.error(e);
}

// Gives the name and not the file path, which is the form that set() accepts.
json FieldTraits<AnimatorOverrideRef>::get(const AnimatorOverrideRef& v) {
    return v.value ? json(v.value->name) : json(nullptr);
}
void FieldTraits<AnimatorOverrideRef>::write(const AnimatorOverrideRef& v, json& out) { out = get(v); }

namespace {

// Builds the animator of an entity from its spec. The component is added before the controller is
// looked up, so after an error the entity still has an animator, one that plays nothing.
void loadAnimator(Entity& e, const json& spec, BuildContext& ctx) {
    ctx.checkKeys(spec, {"controller", "override", "enabled"});
    if (e.getExact<Animator>()) {
        ctx.error("an entity has at most one animation controller");
        return;
    }
    auto& a = e.add<Animator>();
    if (spec.contains("enabled")) {
        if (spec["enabled"].is_boolean()) a.enabled = spec["enabled"].get<bool>();
        else ctx.error("\"enabled\" must be a bool");
    }
    const std::string dir = normaliseDir(ctx.contentPath(""));
    if (!spec.contains("controller") || !spec["controller"].is_string()) {
        ctx.error("an animator needs \"controller\": the name of a file in animations/");
        return;
    }
    std::vector<std::string> errors;
    const AnimatorController* c = animation::findController(spec["controller"].get<std::string>(), dir, &errors);
    for (auto& m : errors) ctx.error(m);
    a.setController(c);
    // Comes after setController, so an override made for a different controller has the last word:
    // setOverride then switches to the controller it is based on.
    if (spec.contains("override")) {
        AnimatorOverrideRef o;
        FieldTraits<AnimatorOverrideRef>::set(o, spec["override"], ctx);
        if (o.value) a.setOverride(o.value);
    }
    if (!c || !ctx.deferred) return;
    // Tracks name their targets relative to this entity: check them once the whole entity tree
    // is built, together with the part each track animates.
    BuildContext copy = ctx;
    EntityRef self(&e);
    // The check runs after this function has returned, so it holds its own copy of the context and
    // a reference that shows whether the entity still exists. The controller pointer stays valid
    // because the engine's cache owns it.
    ctx.deferred->push_back([copy, self, c]() mutable {
        Entity* me = self.get();
        if (!me) return;
        std::vector<std::string> seen;
        for (const AnimLayer& layer : c->layers)
            for (const AnimState& st : layer.states)
                for (const AnimTrack& t : st.tracks) {
                    // Many states usually animate the same part. Each pair of target and property
                    // is checked once, so a missing child gives one message, naming the first
                    // state that uses it.
                    const std::string key = t.target + "#" + propertyName(t.property);
                    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
                    seen.push_back(key);
                    Entity* target = me;
                    std::string_view rest(t.target);
                    // The same walk as Animator::resolve; the two must agree, or this check would
                    // accept paths that do not play.
                    while (target && !rest.empty()) {
                        const size_t s = rest.find('/');
                        target = target->child(rest.substr(0, s));
                        rest = s == std::string_view::npos ? std::string_view() : rest.substr(s + 1);
                    }
                    const std::string where = "controller \"" + c->name + "\" state \"" + st.name + "\": ";
                    if (!target) {
                        copy.error(where + "animates \"./" + t.target + "\", which is not under this entity");
                        continue;
                    }
                    // Matches what playing can change: text can take a colour or an alpha but has
                    // no sprite, so it does not count for sprite tracks.
                    const bool visual = target->getExact<SpriteRenderer>() || target->getExact<UIImage>() ||
                                        (t.property != AnimProperty::Sprite && target->getExact<UIText>());
                    if ((t.property == AnimProperty::Color || t.property == AnimProperty::Alpha ||
                         t.property == AnimProperty::Sprite) && !visual)
                        copy.error(where + "animates the " + propertyName(t.property) + " of \"" +
                                   (t.target.empty() ? std::string(".") : "./" + t.target) +
                                   "\", which has no sprite renderer or UI image" +
                                   (t.property == AnimProperty::Sprite ? "" : " or text"));
                }
    });
}

}  // namespace

AUTOGUN_COMPONENT_KIND("animator", loadAnimator);

void animation::Animation::update(Scene& scene, float dt, float realDt) {
    const auto& list = animation::all();
    // Goes by index and reads the size each time, because an iterator would not survive the list
    // growing during the walk.
    for (size_t i = 0; i < list.size(); ++i) {
        Animator* a = list[i];
        Entity& e = a->entity();
        // The list holds all animators of the engine, so those of other scenes are passed over
        // here. An inactive entity's clock stands still.
        if (e.scene() != &scene || !e.activeInHierarchy() || !a->controller()) continue;
        // An "unscaled" controller runs on real time, so it does not slow down or stop with the
        // game's `dt`.
        a->update(a->controller()->unscaled ? realDt : dt);
    }
}

}  // namespace platform
