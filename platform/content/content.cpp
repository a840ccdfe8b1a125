/*
 * Turns a folder of JSON content into live entities, and turns what is wrong with that content
 * into a list of problems. The Content constructor reads the build list, layers, config and
 * templates; buildScene, instantiate and validate then walk specs through buildEntity and
 * applyEntitySpec, which hand the details to component loaders and field setters. A BuildContext
 * is copied down that walk: it carries the place to blame for an error, and pointers to lists and
 * counters shared by the whole build. References between entities and behaviour rules are queued
 * as closures during the walk and run once it is over. ProblemTally merges equal problems, so its
 * finish() comes after the last report.
 */
#include "platform/content/content.h"
#include "platform/content/content_index.h"
#include "platform/base/json_text.h"

#include <algorithm>
#include <set>

#include "platform/base/log.h"
#include "platform/core/current.h"
#include "platform/core/locals.h"
#include "platform/core/scene.h"
#include "platform/core/scene_internal.h"
#include "platform/content/tiled_map.h"

namespace platform {

namespace {

// Scale beyond this makes shapes no physics engine can hold.
constexpr float kMaxScale = 10000.0f;
// One scene build or spawn makes at most this many entities: a template that multiplies
// itself would otherwise eat all memory.
constexpr size_t kMaxEntities = 50000;
// Shared by buildEntity, where nested children count toward it as well as templates, and by
// ClassCheck::tagOf. Depths 0 to 16 are accepted and 17 is refused.
constexpr int kMaxTemplateDepth = 16;

// The map is made on the first call, so a registration that runs during static initialisation
// finds it ready whatever order the source files are initialised in. It belongs to the process,
// unlike the layer table further down, which is per engine.
std::unordered_map<std::string, ComponentLoader>& kinds() {
    static std::unordered_map<std::string, ComponentLoader> k;
    return k;
}

// Reads two or three numbers; a missing z becomes 0, so [3, 4] gives (3, 4, 0). The result is
// written to out only after every element has converted, so on failure the caller's value is
// untouched.
bool readVec3(const json& j, glm::vec3& out) {
    if (!j.is_array() || j.size() < 2 || j.size() > 3) return false;
    glm::vec3 v(0.0f);
    for (size_t i = 0; i < j.size(); ++i)
        if (!jsontext::toFloat(j[i], v[int(i)])) return false;
    out = v;
    return true;
}

// A loader that reads a value of the wrong kind without checking it first throws; that is a
// content mistake to report, never a reason to stop the program.
template <class F>
void guarded(BuildContext& ctx, F&& f) {
    // Only JSON exceptions stop here; anything else travels on up. What f did before it threw
    // stays done, so an entity can be left with part of its values set. The caller's code after
    // guarded() still runs, and that is where ctx.field is put back.
    try {
        f();
    } catch (const json::exception& e) {
        ctx.error(std::string("malformed value (") + e.what() + ")");
    }
}

// A behaviour's content rule reports through the context of the entity that holds it.
class ClassCheck final : public CheckReport {
public:
    // Keeps references to the context and the class name, so both have to outlive the report. It
    // is made inside the queued closure that runs one rule, next to the context copy it points to.
    ClassCheck(BuildContext& ctx, const std::string& className, bool wholeScene)
        : ctx_(ctx), class_(className), wholeScene_(wholeScene) {}
    bool wholeScene() const override { return wholeScene_; }
    bool hasFile(const std::string& relativePath) override {
        return ctx_.content && files::exists(ctx_.content->path(relativePath));
    }
    void error(std::string_view field, const std::string& message) override {
        // The field is swapped for this one report, as in "Door.speed", and put back afterwards
        // because the same context serves the next report of the rule.
        const std::string saved = ctx_.field;
        ctx_.field = class_ + "." + std::string(field);
        ctx_.error(message);
        ctx_.field = saved;
    }
    std::string tagOf(const Template& t) override {
        // An instance of another template keeps that template's tag unless it sets its own.
        const Template* at = &t;
        // Follows the "template" links from one spec to the next until one of them sets a tag. The
        // step limit ends the loop for templates that refer to each other in a ring, which then
        // give "Untagged".
        for (int depth = 0; at && depth <= kMaxTemplateDepth; ++depth) {
            const json& spec = at->spec();
            if (spec.contains("tag") && spec["tag"].is_string()) return spec["tag"].get<std::string>();
            if (!spec.contains("template") || !spec["template"].is_string() || !ctx_.content) break;
            at = ctx_.content->findTemplate(spec["template"].get<std::string>());
        }
        return "Untagged";
    }

private:
    BuildContext& ctx_;
    const std::string& class_;
    bool wholeScene_;
};

// A key outside this set is reported by buildTilemap, but the map is still built.
const std::set<std::string> kTilemapKeys = {"rows", "legend", "origin", "cell", "name", "wallName", "wallTag", "wallLayer", "comment"};

// Declared ahead of its definition because the Content constructor uses it to vet the names in
// build.json. Both places are in the unnamed namespace, so they are the same function.
bool plainSceneName(std::string_view name);

// A name as a message quotes it: in double quotes, with what cannot be printed escaped.
std::string quotedName(std::string_view s) { return jsontext::brief(json(std::string(s))); }

// The keys of plain entities and template instances together. "fields" passes this test everywhere
// and is then refused by applyEntitySpec on anything but an instance; "name", "active", "children"
// and "template" are handled by buildEntity.
const std::set<std::string> kEntityKeys = {"name", "tag", "layer", "active", "position", "rotation", "scale",
                                           "components", "behaviours", "children", "template", "fields", "comment"};
}  // namespace

// Empty parts are left out. A problem with all parts and a count of 3 reads "scenes/a.json: Door
// [Door.speed]: unknown field (3 times)". validate() compares these texts to find duplicates, so a
// change of format also changes what counts as the same problem.
std::string ContentError::text() const {
    std::string s = file.empty() ? std::string("content") : file;
    if (!entity.empty()) s += ": " + entity;
    if (!field.empty()) s += " [" + field + "]";
    s += ": " + message;
    if (count > 1) s += " (" + std::to_string(count) + " times)";
    // A name from the content may hold a NUL or a line break: shown as an escape, the line stays
    // one whole line.
    std::string shown;
    shown.reserve(s.size());
    // The bytes are read as unsigned so that UTF-8 bytes above 0x7f compare as large and pass
    // through unchanged. With a signed char they would be negative, fail the test and give a wrong
    // index into hex. A line break, value 10, has the halves 0 and 10 and becomes \x0A.
    for (unsigned char c : s) {
        if (c >= 0x20 && c != 0x7f) {
            shown += char(c);
        } else {
            static const char hex[] = "0123456789ABCDEF";
            shown += "\\x";
            shown += hex[c >> 4];
            shown += hex[c & 15];
        }
    }
    return shown;
}

// Looks for the same problem first and raises its count; otherwise it stores a new entry. For
// templates the stored entry keeps the entity path of the first instance that had the fault.
void ProblemTally::add(ContentError e) {
    // In a template the entity is left out of the key: every instance has its own path. In a
    // scene two entities with the same fault are two problems.
    std::string key = e.file + '\n' + e.field + '\n' + e.message;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    if (e.file.rfind("templates/", 0) != 0) key += '\n' + e.entity;
    if (auto it = index_.find(key); it != index_.end()) {
        ++out_[it->second].count;
        return;
    }
    // Only entries past start_ count toward the limit. The lookup above comes first, so a stored
    // problem still gains counts when the list is full. A dropped problem is not indexed, so each
    // repeat of it raises leftOut_ again.
    if (out_.size() - start_ >= kMaxKept) {
        ++leftOut_;
        return;
    }
    // The index stores positions, not pointers, because push_back may move the entries. The
    // position has to be taken before the push, while size() is still the place of the new entry.
    index_.emplace(std::move(key), out_.size());
    out_.push_back(std::move(e));
}

// Adds one summary entry when problems were dropped. Clearing leftOut_ means a second call adds
// nothing.
void ProblemTally::finish() {
    if (leftOut_ == 0) return;
    out_.push_back(ContentError{"", "", "", std::to_string(leftOut_) + " more problem" + (leftOut_ == 1 ? "" : "s") +
                                                " not shown (only the first " + std::to_string(kMaxKept) + " are kept)"});
    leftOut_ = 0;
}

// ---------------------------------------------------------------- BuildContext

void BuildContext::error(const std::string& message) {
    // The tally goes first because it merges and limits; the builds in this file give it the same
    // vector that errors points to. With neither set, the message is dropped.
    if (tally) tally->add(ContentError{file, entityPath, field, message});
    else if (errors) errors->push_back(ContentError{file, entityPath, field, message});
}

// A path that starts with '.' is looked up below the root of the instance being built, any other
// path in the whole scene. The lookup is queued rather than done now, since the target may be
// built later than the entity that names it.
void BuildContext::resolveEntity(const std::string& path, Assign assign) {
    // Notes that the result depends on the scene around the template. compiled() reads this flag
    // and then does not offer the template for copying, as its holder scene lacks the entities
    // meant.
    if (namesSceneEntity && (path.empty() || path[0] != '.')) *namesSceneEntity = true;
    // Resolved once everything is built; the context is copied for the error message.
    BuildContext copy = *this;
    EntityRef root(instanceRoot);
    deferred->push_back([copy, root, path, assign = std::move(assign)]() mutable {
        Entity* found = nullptr;
        if (!path.empty() && path[0] == '.') {
            Entity* r = root.get();
            std::string_view rest(path);
            rest.remove_prefix(1);
            if (!rest.empty() && rest[0] == '/') rest.remove_prefix(1);
            found = r;
            // Goes down one name at a time: "./Arm/Hand" has become "Arm/Hand" here and asks for
            // child "Arm", then for its child "Hand". A bare "." leaves rest empty and gives the
            // root itself. A null root or a missing child ends the loop with null.
            while (found && !rest.empty()) {
                const size_t s = rest.find('/');
                found = found->child(rest.substr(0, s));
                rest = s == std::string_view::npos ? std::string_view() : rest.substr(s + 1);
            }
        } else if (copy.scene) {
            found = copy.scene->findPathAny(path);
        }
        if (!found) copy.error("no entity at path \"" + path + "\"");
        // Called for a failed lookup too, with null, after the error is reported. An assign
        // function therefore has to accept null.
        assign(found, copy);
    });
}

const Template* BuildContext::findTemplate(std::string_view name) { return content ? content->findTemplate(name) : nullptr; }

// Reports the missing file itself, so a caller only needs to stop on false. A context without
// content counts as missing the file.
bool BuildContext::requireFile(const std::string& relativePath, const std::string& what) {
    if (content && files::exists(content->path(relativePath))) return true;
    error("missing " + what + " file \"" + relativePath + "\"");
    return false;
}

// Reports each key outside the allowed list and changes nothing else. "type" and "comment" pass
// without being listed, so loaders need not name them.
void BuildContext::checkKeys(const json& spec, std::initializer_list<const char*> allowed) {
    for (auto& [key, value] : spec.items()) {
        if (key == "type" || key == "comment") continue;
        bool ok = false;
        for (const char* a : allowed) ok = ok || key == a;
        if (!ok) error("unknown key \"" + key + "\"");
    }
}

std::string BuildContext::contentPath(const std::string& relativePath) {
    return content ? content->path(relativePath) : relativePath;
}

// ---------------------------------------------------------------- kinds, resources, layers

bool ComponentKinds::add(const std::string& type, ComponentLoader loader) {
    // A second registration of the same type replaces the first. The result is always true, which
    // lets a call serve as the initialiser of a static variable.
    kinds()[type] = std::move(loader);
    return true;
}

// The pointer stays good when more kinds are added, since an unordered_map does not move its
// elements when it grows. Null means an unknown type, which applyEntitySpec reports.
const ComponentLoader* ComponentKinds::find(std::string_view type) {
    auto it = kinds().find(std::string(type));
    return it == kinds().end() ? nullptr : &it->second;
}

// Sorted because the map has no dependable order.
std::vector<std::string> ComponentKinds::names() {
    std::vector<std::string> out;
    for (auto& [k, v] : kinds()) out.push_back(k);
    std::sort(out.begin(), out.end());
    return out;
}

namespace resources {
static std::vector<std::pair<std::string, std::string>>& list() {
    static std::vector<std::pair<std::string, std::string>> l;
    return l;
}
// Records that code needs a file, once per path; the first caller stays the one named. Nothing is
// checked here: validate() looks for the files later.
bool require(const std::string& relativePath, const std::string& who) {
    for (auto& r : list())
        if (r.first == relativePath) return true;
    list().emplace_back(relativePath, who);
    return true;
}
const std::vector<std::pair<std::string, std::string>>& required() { return list(); }
}  // namespace resources

namespace layers {
// Each engine's content names its own layers.
struct LayerTable {
    // A layer's id is its place in this list, so names may be appended but not moved or removed.
    // The five given here hold ids 0 to 4, and the first name added by define() gets 5.
    std::vector<std::string> names = {"Default", "TransparentFX", "Ignore Raycast", "Water", "UI"};
};
static std::vector<std::string>& table() { return engineLocal<LayerTable>().names; }
int id(std::string_view name) {
    auto& t = table();
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == name) return int(i);
    return -1;
}
// An id outside the table gives a reference to an empty string. The reference for a known id
// points into the vector, so it must not be kept across a define() that may grow it.
const std::string& name(int id) {
    static const std::string none;
    auto& t = table();
    return id >= 0 && size_t(id) < t.size() ? t[size_t(id)] : none;
}
// Keeps the ids already given and adds only new names, in the order listed. Because id() is asked
// afresh for each name, a name listed twice is added once.
void define(const std::vector<std::string>& names) {
    auto& t = table();
    for (auto& n : names)
        if (id(n) < 0) t.push_back(n);
}

namespace {
// The checks of layers.json, after its JSON has been read.
void readFile(const json& j, Matrix& matrix, std::vector<std::string>& problems) {
    // Collects every problem it can instead of stopping at the first. Names are looked up in the
    // table as it stands, so new layers have to go through layers::define() beforehand, as the
    // Content constructor does.
    if (!j.is_object()) {
        problems.push_back("expected {\"layers\": [names], \"ignore\": [[\"A\", \"B\"], ...]}");
        return;
    }
    for (auto& [key, value] : j.items())
        if (key != "layers" && key != "ignore" && key != "comment") problems.push_back("unknown key \"" + key + "\"");
    if (j.contains("layers")) {
        const json& names = j["layers"];
        if (!names.is_array()) {
            problems.push_back("\"layers\" must be a list of names");
        } else {
            // Finds repeats and also gives the limit check below each name just once, in sorted
            // order.
            std::set<std::string> seen;
            for (auto& n : names) {
                if (!n.is_string()) {
                    problems.push_back("\"layers\": every entry must be a name, not " + jsontext::brief(n));
                    continue;
                }
                if (!seen.insert(n.get<std::string>()).second)
                    problems.push_back("\"layers\": \"" + n.get<std::string>() + "\" is listed twice");
            }
            for (auto& n : seen)
                if (layers::id(n) >= Matrix::kMaxLayers)
                    problems.push_back("\"layers\": at most " + std::to_string(Matrix::kMaxLayers) +
                                       " layers, \"" + n + "\" is beyond");
        }
    }
    if (j.contains("ignore")) {
        const json& pairs = j["ignore"];
        if (!pairs.is_array()) {
            problems.push_back("\"ignore\" must be a list of [\"A\", \"B\"] layer pairs");
            return;
        }
        for (auto& p : pairs) {
            if (!p.is_array() || p.size() != 2 || !p[0].is_string() || !p[1].is_string()) {
                problems.push_back("\"ignore\": each entry is a pair of layer names, not " + jsontext::brief(p));
                continue;
            }
            const std::string a = p[0].get<std::string>(), b = p[1].get<std::string>();
            const int ia = layers::id(a), ib = layers::id(b);
            bool ok = true;
            // Both names are tested before the pair is given up, so two unknown names are reported
            // in one run. An id past the limit is skipped without a message, because it would fall
            // outside the mask array and the bits of a mask.
            for (auto [name, id] : {std::pair{a, ia}, std::pair{b, ib}}) {
                if (id < 0) {
                    problems.push_back("\"ignore\": unknown layer \"" + name + "\"");
                    ok = false;
                } else if (id >= Matrix::kMaxLayers) {
                    ok = false;
                }
            }
            if (!ok) continue;
            // Both sides are cleared so that the answer is the same whichever layer is asked
            // first. For ids 3 and 5, mask[3] loses bit 5 and mask[5] loses bit 3. A pair naming
            // one layer twice clears that layer's own bit.
            matrix.mask[ia] &= ~(1u << ib);
            matrix.mask[ib] &= ~(1u << ia);
        }
    }
}
}  // namespace

// Works on text already in memory. Text that does not parse gives one problem and leaves the
// matrix as it was.
void parseFile(const std::string& text, Matrix& matrix, std::vector<std::string>& problems) {
    json j;
    std::string why;
    if (!jsontext::parse(text, j, why)) {
        problems.push_back("invalid JSON: " + why);
        return;
    }
    readFile(j, matrix, problems);
}
}  // namespace layers

// ---------------------------------------------------------------- Content

void Content::readJson(const std::string& file, json& out, std::vector<ContentError>& errors) {
    std::string text;
    if (!files::read(path(file), text)) {
        errors.push_back(ContentError{file, "", "", files::leavesContent(path(file)) ? "a link that leads outside the content folder (refused)"
                                                                                   : "cannot read the file"});
        // Null is the sign callers test for to stop without a second message, the reason being in
        // errors already.
        out = nullptr;
        return;
    }
    std::string why;
    if (!jsontext::parse(text, out, why)) errors.push_back(ContentError{file, "", "", "invalid JSON: " + why});
}

// Faults are added to loadErrors_ and loading goes on, so one bad file does not hide the others;
// validate() starts its list from them. The Locals are made only when no engine is running.
// lentForLife_ is built from own_, so the header has to declare own_ first.
Content::Content(std::string dir)
    : own_(engineRunning() ? nullptr : std::make_unique<Locals>()),
      lentForLife_(std::make_unique<LendLocals>(own_.get())),
      dir_(std::move(dir)) {
    // Comes before the first read, so that all the loading below happens with the folder already
    // set.
    files::confineToFolder(dir_);
    std::string why;
    if (!content_index::read(dir_, files_, why)) loadErrors_.push_back(ContentError{content_index::kFile, "", "", why});
    json build;
    readJson("build.json", build, loadErrors_);
    if (build.is_object() && build.contains("scenes") && build["scenes"].is_array()) {
        for (auto& [key, value] : build.items())
            if (key != "scenes" && key != "comment") loadErrors_.push_back({"build.json", "", "", "unknown key " + quotedName(key)});
        for (auto& entry : build["scenes"]) {
            int32_t index = 0;
            if (entry.is_object())
                for (auto& [key, value] : entry.items())
                    if (key != "index" && key != "scene" && key != "comment")
                        loadErrors_.push_back({"build.json", "", "scenes", "unknown key " + quotedName(key)});
            if (!entry.is_object() || !entry.contains("index") || !entry["index"].is_number_integer() ||
                !entry.contains("scene") || !entry["scene"].is_string()) {
                loadErrors_.push_back({"build.json", "", "scenes", "each entry needs \"index\" (int) and \"scene\" (name)"});
                continue;
            }
            // An integer may still be too large for the index: 3000000000 passes is_number_integer
            // but does not fit an int32_t. Negative values are refused because -1 stands for "not
            // in the build" in buildIndexOf.
            if (!jsontext::toInt(entry["index"], index) || index < 0) {
                loadErrors_.push_back({"build.json", "", "scenes.index",
                                       "build index " + jsontext::brief(entry["index"]) + " is not a whole number from 0 to 2147483647"});
                continue;
            }
            const std::string name = entry["scene"].get<std::string>();
            if (!plainSceneName(name)) {
                loadErrors_.push_back({"build.json", "", "scenes.scene",
                                       quotedName(name) + " is not a scene name (a file name of scenes/, without .json)"});
                continue;
            }
            // The first entry keeps the index and the later one is dropped. The test also makes
            // build_[index] in the message a plain read, since the entry is known to exist.
            if (build_.count(index)) {
                loadErrors_.push_back({"build.json", "", "scenes",
                                       "duplicate build index " + std::to_string(index) + " (\"" + build_[index] +
                                           "\" and \"" + name + "\")"});
                continue;
            }
            build_[index] = name;
        }
        // Appears as well when there were entries but each one was refused above.
        if (build_.empty()) loadErrors_.push_back({"build.json", "", "scenes", "the build lists no scenes"});

    } else if (!build.is_null()) {
        // A null build gets no message here: an unreadable file already has one from readJson.
        loadErrors_.push_back({"build.json", "", "", "expected {\"scenes\": [{\"index\": N, \"scene\": NAME}, ...]}"});
    }

    // The one reading of layers.json: names the layers for this engine, then works out which
    // pairs touch. Its problems are load errors of the content (as a file) and of every scene
    // that uses physics (as layers).
    if (files::exists(path("layers.json"))) {
        layerFile_.present = true;
        json l;
        // The size before the read tells whether readJson reported anything, as it returns no
        // result of its own.
        const size_t before = loadErrors_.size();
        readJson("layers.json", l, loadErrors_);
        if (loadErrors_.size() > before) {
            for (size_t i = before; i < loadErrors_.size(); ++i) layerFile_.problems.push_back(loadErrors_[i].message);
        } else {
            if (l.is_object() && l.contains("layers") && l["layers"].is_array()) {
                std::vector<std::string> names;
                for (auto& n : l["layers"])
                    if (n.is_string()) names.push_back(n.get<std::string>());
                // Has to come before readFile, which looks up the "ignore" names in the table.
                // With a fresh table, "layers": ["Enemy"] gives Enemy id 5; the pair ["Enemy",
                // "UI"] then clears bit 4 of mask[5] and bit 5 of mask[4].
                layers::define(names);
            }
            layers::readFile(l, layerFile_.matrix, layerFile_.problems);
        }
    }

    // The file is optional. Anything but an object is replaced by an empty one, so code that reads
    // config_ can rely on its type.
    if (files::exists(path("config.json"))) readJson("config.json", config_, loadErrors_);
    if (!config_.is_object()) config_ = json::object();

    for (const std::string& f : content_index::inFolder(files_, "templates", ".json")) {
        json spec;
        const std::string rel = "templates/" + f;
        readJson(rel, spec, loadErrors_);
        if (spec.is_null()) continue;
        // Cuts the five characters of ".json": "Door.json" is the template "Door".
        const std::string name = f.substr(0, f.size() - 5);
        if (!spec.is_object()) {
            loadErrors_.push_back({rel, "", "", "a template file holds one entity object"});
            continue;
        }
        // Held by pointer so that a template keeps its address when the map grows. That matters
        // because the compiled_ cache, template chains and legends all refer to templates by
        // address.
        templates_[name] = std::make_unique<Template>(name, rel, std::move(spec));
        templateOrder_.push_back(name);
    }
    // Gives validate() a steady order for its problems, whatever order the files were listed in.
    std::sort(templateOrder_.begin(), templateOrder_.end());
}

// A scene listed under several indexes gives the first one met. -1 means it is not listed, which
// buildScene uses to word its error.
int Content::buildIndexOf(std::string_view sceneName) const {
    for (auto& [i, n] : build_)
        if (n == sceneName) return i;
    return -1;
}

// An empty string means no scene has this index. It cannot be confused with a listed scene,
// because plainSceneName refuses empty names.
std::string Content::sceneNameOf(int index) const {
    auto it = build_.find(index);
    return it == build_.end() ? std::string() : it->second;
}

namespace {
// Scene names come from the command line and build.json and become file names under scenes/:
// a name that could leave that folder names no scene.
bool plainSceneName(std::string_view name) {
    // Refusing a leading dot covers "." and ".." as well as hidden files.
    if (name.empty() || name[0] == '.') return false;
    // The length is given because the third character is a NUL: without it the view would end
    // there and a NUL inside a name would go unnoticed.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}
}  // namespace

bool Content::sceneFileExists(const std::string& name) const {
    return plainSceneName(name) && files::exists(path("scenes/" + name + ".json"));
}

// The template stays owned by this Content, so the pointer must not outlive it. Null means there
// is no such template.
const Template* Content::findTemplate(std::string_view name) const {
    auto it = templates_.find(std::string(name));
    return it == templates_.end() ? nullptr : it->second.get();
}

// Applies one spec to an entity that already exists. A wrong value is reported and skipped, and a
// missing key leaves the entity as it is. A template instance depends on that: the template's spec
// is applied first and the instance's spec on top, so only the keys it names change.
void Content::applyEntitySpec(Entity& e, const json& spec, BuildContext& ctx, bool isTemplateInstance) {
    for (auto& [key, value] : spec.items())
        if (!kEntityKeys.count(key)) ctx.error("unknown key \"" + key + "\"");

    if (spec.contains("tag")) {
        if (spec["tag"].is_string()) e.setTag(spec["tag"].get<std::string>());
        else ctx.error("\"tag\" must be a string");
    }
    if (spec.contains("layer")) {
        const json& l = spec["layer"];
        const int id = l.is_string() ? layers::id(l.get<std::string>()) : -1;
        if (id < 0) ctx.error("unknown layer " + jsontext::brief(l));
        else e.setLayer(id);
    }
    glm::vec3 v;
    if (spec.contains("position")) {
        if (!readVec3(spec["position"], v)) ctx.error("\"position\" must be [x, y] or [x, y, z]");
        else if (!insideWorld(v)) ctx.error("\"position\" is outside the world (at most 100000 units from the origin)");
        else e.setLocalPosition(v);
    }
    if (spec.contains("rotation")) {
        // A single number turns about z: 90 is the same as [0, 0, 90].
        if (spec["rotation"].is_number()) e.setLocalEulerAngles({0, 0, spec["rotation"].get<float>()});
        else if (readVec3(spec["rotation"], v)) e.setLocalEulerAngles(v);
        else ctx.error("\"rotation\" must be degrees about z or [x, y, z] Euler degrees");
    }
    if (spec.contains("scale")) {
        const bool number = spec["scale"].is_number();
        if (number) v = glm::vec3(spec["scale"].get<float>());
        if (!number && !readVec3(spec["scale"], v)) ctx.error("\"scale\" must be a number or [x, y, z]");
        else {
            // readVec3 fills a missing z with 0, which would flatten the entity, so [2, 3] becomes
            // (2, 3, 1). A single number scales all three axes: 2 gives (2, 2, 2).
            if (!number && spec["scale"].size() == 2) v.z = 1.0f;
            // The absolute value is compared so that mirrored scales have the same limit: -20000
            // is refused just like 20000.
            if (glm::any(glm::greaterThan(glm::abs(v), glm::vec3(kMaxScale))))
                ctx.error("\"scale\" must be at most 10000 in every direction");
            else e.setLocalScale(v);
        }
    }

    if (spec.contains("components")) {
        const json& comps = spec["components"];
        if (!comps.is_array()) ctx.error("\"components\" must be a list");
        else
            for (auto& c : comps) {
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                    ctx.error("each component needs a \"type\"");
                    continue;
                }
                const std::string type = c["type"].get<std::string>();
                const ComponentLoader* loader = ComponentKinds::find(type);
                // Errors raised by the loader carry the component type as their field. The old
                // value is put back so that later errors of this entity do not carry it.
                const std::string savedField = ctx.field;
                ctx.field = type;
                if (!loader) ctx.error("unknown component type \"" + type + "\"");
                else guarded(ctx, [&] { (*loader)(e, c, ctx); });
                ctx.field = savedField;
            }
    }

    if (spec.contains("behaviours")) {
        const json& bs = spec["behaviours"];
        if (!bs.is_array()) ctx.error("\"behaviours\" must be a list");
        else
            for (auto& b : bs) {
                const json* cls = b.is_object() && b.contains("class") ? &b["class"] : nullptr;
                if (!cls || !cls->is_string()) {
                    ctx.error("each behaviour needs a \"class\"");
                    continue;
                }
                const ClassInfo* info = Registry::find(cls->get<std::string>());
                if (!info) {
                    ctx.error("unknown behaviour \"" + cls->get<std::string>() + "\"");
                    continue;
                }
                for (auto& [key, value] : b.items())
                    if (key != "class" && key != "fields" && key != "enabled" && key != "comment")
                        ctx.error("unknown key \"" + key + "\" in behaviour " + info->name);
                auto behaviour = info->create();
                // Taken before attach() receives the owner. The behaviour object itself stays
                // where it is, so the reference serves for the fields and the queued rule below.
                Behaviour& ref = *behaviour;
                if (b.contains("enabled")) {
                    if (b["enabled"].is_boolean()) ref.setEnabled(b["enabled"].get<bool>());
                    else ctx.error("\"enabled\" of " + info->name + " must be a bool");
                }
                e.attach(std::move(behaviour));
                if (info->check && (ctx.checks || ctx.deferred)) {
                    // After every reference and instance override is in: the rule sees final values.
                    const bool wholeScene = ctx.checks != nullptr;
                    (wholeScene ? ctx.checks : ctx.deferred)->push_back([copy = ctx, &ref, info, wholeScene]() mutable {
                        copy.entityPath = ref.entity().path();  // an instance's own name by now
                        // For an object placed by a Tiled map, the context's file is by now the
                        // template's. placedBy still holds the place in the map, which is where
                        // the final values were chosen.
                        if (!copy.placedBy.empty()) copy.file = copy.placedBy;
                        ClassCheck report(copy, info->name, wholeScene);
                        info->check(ref, report);
                    });
                }
                if (b.contains("fields")) {
                    if (!b["fields"].is_object()) ctx.error("\"fields\" of " + info->name + " must be an object");
                    else
                        for (auto& [fname, fvalue] : b["fields"].items()) {
                            const FieldInfo* f = info->field(fname);
                            const std::string savedField = ctx.field;
                            ctx.field = info->name + "." + fname;
                            if (!f) ctx.error("unknown field");
                            else guarded(ctx, [&, &value = fvalue] { f->set(ref, value, ctx); });
                            ctx.field = savedField;
                        }
                }
            }
    }

    // Field overrides of a template instance: {"Class": {"field": value}}.
    if (spec.contains("fields")) {
        // Overrides come after the "behaviours" block, so they can also reach a behaviour that the
        // instance adds itself. {"Door": {"speed": 2}} sets speed on the entity's Door, and an
        // error there is reported under "Door.speed".
        if (!isTemplateInstance) ctx.error("\"fields\" overrides are only for template instances");
        else if (!spec["fields"].is_object()) ctx.error("\"fields\" must be {\"Class\": {\"field\": value}}");
        else
            for (auto& [cls, values] : spec["fields"].items()) {
                Behaviour* target = e.behaviour(cls);
                if (!target) {
                    ctx.error("the instance has no behaviour \"" + cls + "\" to override");
                    continue;
                }
                if (!values.is_object()) {
                    ctx.error("overrides of " + cls + " must be an object");
                    continue;
                }
                for (auto& [fname, fvalue] : values.items()) {
                    const FieldInfo* f = target->classInfo()->field(fname);
                    const std::string savedField = ctx.field;
                    ctx.field = cls + "." + fname;
                    if (!f) ctx.error("unknown field");
                    else guarded(ctx, [&, &value = fvalue] { f->set(*target, value, ctx); });
                    ctx.field = savedField;
                }
            }
    }
}

// Builds one entity with all below it. A spec with "template" builds the template's spec by
// recursion and then applies its own on top; any other spec creates a new entity. Null means the
// root was not made, with the reason reported, except past the entity limit, which is reported
// once. Entities made earlier are not taken back, and callers ignore a null child so that its
// siblings are still built.
Entity* Content::buildEntity(const json& spec, Scene& scene, Entity* parent, BuildContext& ctx, int depth) {
    if (!spec.is_object()) {
        ctx.error("an entity must be an object");
        return nullptr;
    }
    // Covers chains that hold no repeated template, such as children nested very deeply in one
    // file; real cycles are caught below with a clearer message.
    if (depth > kMaxTemplateDepth) {
        ctx.error("templates nested too deep (a template that contains itself?)");
        return nullptr;
    }
    Entity* e = nullptr;
    if (spec.contains("template")) {
        const json& tn = spec["template"];
        const Template* t = tn.is_string() ? findTemplate(tn.get<std::string>()) : nullptr;
        if (!t) {
            ctx.error("no template named " + jsontext::brief(tn));
            return nullptr;
        }
        // A template met again on its own instantiation path contains itself: report the cycle
        // at its first repeat instead of building copies until the depth cap.
        for (const BuildContext::TemplateChain* c = ctx.chain; c; c = c->outer) {
            if (c->tmpl != t) continue;
            std::string cycle = t->name();
            // Walks from the innermost template out to the earlier use, putting each name in
            // front. If A holds B and B holds A, the text starts as "A", becomes "B > A" and ends
            // as "A > B > A".
            for (const BuildContext::TemplateChain* d = ctx.chain;; d = d->outer) {
                cycle = d->tmpl->name() + " > " + cycle;
                if (d == c) break;
            }
            ctx.error("template cycle: " + cycle);
            return nullptr;
        }
        // Build the template's own entity, then apply the instance's overrides on top.
        BuildContext inner = ctx;
        // Errors inside the template's spec should name the template's file, not the file that
        // uses it.
        inner.file = t->file();
        // There is no entity to ask yet, so the path is put together by hand: an instance named
        // "Door2" under "Room" is "Room/Door2", and one without a name takes the template's. Once
        // the entity exists, its own path is used.
        inner.entityPath = (ctx.entityPath.empty() ? "" : ctx.entityPath + "/") +
                           (spec.contains("name") && spec["name"].is_string() ? spec["name"].get<std::string>() : t->name());
        // Cleared so that the template's own entity becomes the root. Paths starting with '.'
        // inside the template then mean its own parts, wherever it is placed.
        inner.instanceRoot = nullptr;
        inner.tmpl = t;
        // The link lives in this stack frame. The chain may be followed only during the walk, not
        // by a queued closure that copied the context and runs after this call has returned.
        const BuildContext::TemplateChain link{t, ctx.chain};
        inner.chain = &link;
        e = buildEntity(t->spec(), scene, parent, inner, depth + 1);
        if (!e) return nullptr;
        // Added after the recursion, so for a template that is itself an instance the inner one is
        // listed first: with A built from B, the entity appears with B and then with A. Of the
        // builds here, only compiled() asks for this list.
        if (ctx.templateRoots) ctx.templateRoots->emplace_back(e, t);
        if (spec.contains("name") && spec["name"].is_string()) e->setName(spec["name"].get<std::string>());
        BuildContext over = ctx;
        over.entityPath = e->path();
        // Values written in the instance's spec belong to the file that holds it. Inside a larger
        // instance their '.' paths start at that instance's root; otherwise they start at this
        // entity.
        if (!over.instanceRoot) over.instanceRoot = e;
        json rest = spec;
        rest.erase("template");
        rest.erase("name");
        rest.erase("children");
        rest.erase("active");
        applyEntitySpec(*e, rest, over, true);
        if (spec.contains("children")) {
            // These children come on top of those the template brought. They use the outer
            // context, so their errors name the file they are written in.
            if (!spec["children"].is_array()) over.error("\"children\" must be a list");
            else
                for (auto& c : spec["children"]) buildEntity(c, scene, e, over, depth + 1);
        }
    } else {
        std::string name;
        if (spec.contains("name") && spec["name"].is_string()) name = spec["name"].get<std::string>();
        else ctx.error("an entity needs a \"name\"");
        // The counter is shared by all context copies of one build. Instances are not counted here
        // because each ends in one plain entity that is. The 50001st entity is refused with a
        // message; the ones after it are refused silently.
        if (ctx.entityCount && ++*ctx.entityCount > kMaxEntities) {
            if (*ctx.entityCount == kMaxEntities + 1)
                ctx.error("more than " + std::to_string(kMaxEntities) + " entities in one scene or spawn");
            return nullptr;
        }
        e = &scene.create(name, parent);
        BuildContext mine = ctx;
        mine.entityPath = e->path();
        // The first entity made without a root becomes the root for itself and for everything
        // nested in it, including plain entities at the top of a scene.
        if (!mine.instanceRoot) mine.instanceRoot = e;
        applyEntitySpec(*e, spec, mine, false);
        if (spec.contains("children")) {
            if (!spec["children"].is_array()) mine.error("\"children\" must be a list");
            else
                for (auto& c : spec["children"]) buildEntity(c, scene, e, mine, depth + 1);
        }
    }
    // Applied last, once the components and children are in place. An instance passes here after
    // its template did, so its own "active" wins over the template's.
    if (spec.contains("active")) {
        if (spec["active"].is_boolean()) e->setActive(spec["active"].get<bool>());
        else ctx.error("\"active\" must be a bool");
    }
    return e;
}

// Lays out rows of characters as template instances under one group entity, and gathers the solid
// cells of the whole map into a single walls entity. Only missing "rows" or "legend" stops it;
// other faults are reported and that part is skipped or given its default.
void Content::buildTilemap(const json& spec, Scene& scene, BuildContext& ctx) {
    if (!spec.is_object() || !spec.contains("rows") || !spec["rows"].is_array() || !spec.contains("legend") ||
        !spec["legend"].is_object()) {
        ctx.error("a tile map needs \"rows\" (list of strings) and \"legend\" (object)");
        return;
    }
    for (auto& [key, value] : spec.items())
        if (!kTilemapKeys.count(key)) ctx.error("unknown key " + quotedName(key) + " in a tile map block");
    glm::vec3 origin(0.0f);
    if (spec.contains("origin") && (!readVec3(spec["origin"], origin) || !insideWorld(origin))) {
        ctx.error("\"origin\" must be [x, y] inside the world (at most 100000 units from the origin)");
        // Set back because a well-formed origin outside the world has already been written by
        // readVec3.
        origin = glm::vec3(0.0f);
    }
    float cell = 1.0f;
    if (spec.contains("cell")) {
        if (spec["cell"].is_number() && spec["cell"].get<float>() > 0.0f && spec["cell"].get<float>() <= 1000.0f)
            cell = spec["cell"].get<float>();
        else ctx.error("\"cell\" must be a positive number of world units, at most 1000");
    }
    // Optional names: a value of the wrong kind is reported and the default kept.
    auto text = [&](const char* key, const char* def) {
        if (!spec.contains(key)) return std::string(def);
        if (spec[key].is_string()) return spec[key].get<std::string>();
        ctx.error(std::string("\"") + key + "\" must be a string");
        return std::string(def);
    };
    const std::string groupName = text("name", "Tiles");
    Entity& group = scene.create(groupName);
    group.setLocalPosition(origin);

    struct Legend {
        std::vector<const Template*> templates;
        bool solid = false;
    };
    std::unordered_map<char, Legend> legend;
    for (auto& [legendKey, value] : spec["legend"].items()) {
        const std::string& key = legendKey;  // lambdas below use it (clang cannot capture a binding)
        // The size is in bytes, and the rows are read byte by byte too. A character that UTF-8
        // stores in several bytes is therefore refused as a key.
        if (key.size() != 1) {
            ctx.error("legend keys are single characters, not \"" + key + "\"");
            continue;
        }
        Legend l;
        // Adds one legend value to l. For a list it runs once per element, so several templates
        // can share a cell, placed in list order; of several objects, the last one with "solid"
        // decides.
        auto addOne = [&, &key = key](const json& v) {
            // A null value makes the character known but places nothing, which serves for empty
            // cells.
            if (v.is_null()) return;
            if (v.is_string()) {
                const Template* t = findTemplate(v.get<std::string>());
                if (!t) ctx.error("legend '" + key + "': no template named \"" + v.get<std::string>() + "\"");
                else l.templates.push_back(t);
            } else if (v.is_object()) {
                for (auto& [k, unused] : v.items())
                    if (k != "template" && k != "solid" && k != "comment")
                        ctx.error("legend '" + key + "': unknown key " + quotedName(k));
                if (v.contains("solid")) l.solid = v["solid"].is_boolean() && v["solid"].get<bool>();
                if (v.contains("template")) {
                    const Template* t = v["template"].is_string() ? findTemplate(v["template"].get<std::string>()) : nullptr;
                    if (!t) ctx.error("legend '" + key + "': no template named " + jsontext::brief(v["template"]));
                    else l.templates.push_back(t);
                }
            } else {
                ctx.error("legend '" + key + "' must be a template name, {\"template\", \"solid\"} or a list of them");
            }
        };
        if (value.is_array())
            for (auto& v : value) addOne(v);
        else
            addOne(value);
        legend[key[0]] = l;
    }

    std::vector<std::string> solidRows;
    bool anySolid = false;
    const json& rows = spec["rows"];
    for (size_t r = 0; r < rows.size(); ++r) {
        if (!rows[r].is_string()) {
            ctx.error("tile map row " + std::to_string(r) + " must be a string");
            continue;
        }
        const std::string row = rows[r].get<std::string>();
        // Same length as the row, so a column means the same place in both: '#' is a solid cell
        // and '.' an open one.
        std::string solid(row.size(), '.');
        for (size_t c = 0; c < row.size(); ++c) {
            auto it = legend.find(row[c]);
            if (it == legend.end()) {
                ctx.error(std::string("tile map row ") + std::to_string(r) + ": character '" + row[c] + "' is not in the legend");
                continue;
            }
            if (it->second.solid) {
                solid[c] = '#';
                anySolid = true;
            }
            // Row 0 is the top and later rows go down. With origin (10, 5) and cell 1, row 2 and
            // column 3 land at (13, 3).
            const glm::vec3 at = origin + glm::vec3(float(c) * cell, -float(r) * cell, 0.0f);
            for (const Template* t : it->second.templates) {
                BuildContext inner = ctx;
                inner.instanceRoot = nullptr;
                inner.entityPath = groupName;
                // Goes through buildEntity as an ordinary instance would, so cycles, the entity
                // limit and queued references work the same for tiles.
                json inst = {{"template", t->name()}};
                Entity* e = buildEntity(inst, scene, &group, inner, 1);
                if (!e) continue;
                // The origin is already part of at, so this sets the world position; as a local
                // one, the group's offset would count twice. The template's own z is added so that
                // its depth is kept.
                e->setPosition(at + glm::vec3(0, 0, e->localPosition().z));
                // A cell that is only a picture (no behaviour, body or children) is a tile.
                if (e->components().size() == 1 && e->children().empty()) e->components()[0]->becomeTile();
            }
        }
        solidRows.push_back(solid);
    }
    if (anySolid) {
        Entity& walls = scene.create(text("wallName", "Walls"), &group);
        walls.setTag(text("wallTag", "Wall"));
        // Puts the walls on the group's origin, so that the cells of the mask line up with the
        // tiles.
        walls.setLocalPosition(glm::vec3(0.0f));
        // The same kind of object a component in a file would be, so the registered loader can be
        // used unchanged.
        json wallSpec = {{"type", "tileWalls"}, {"cell", cell}, {"rows", solidRows}};
        if (spec.contains("wallLayer")) {
            const int id = spec["wallLayer"].is_string() ? layers::id(spec["wallLayer"].get<std::string>()) : -1;
            if (id < 0) ctx.error("unknown \"wallLayer\" " + jsontext::brief(spec["wallLayer"]));
            else walls.setLayer(id);
        }
        BuildContext wctx = ctx;
        wctx.entityPath = walls.path();
        wctx.field = "tileWalls";
        // Called without guarded() here; a JSON exception is caught by the one that buildScene
        // puts around the whole block.
        if (const ComponentLoader* loader = ComponentKinds::find("tileWalls")) (*loader)(walls, wallSpec, wctx);
        else wctx.error("solid tiles need the \"tileWalls\" component kind, which is not available");
    }
}

// Lets tiled::expand turn a Tiled block into an ordinary tile map block and a list of placed
// objects, then builds both by the same routes as hand-written content.
void Content::buildTiledMap(const json& spec, Scene& scene, BuildContext& ctx,
                            std::vector<std::pair<std::string, std::vector<std::string>>>* unused) {
    std::vector<ContentError> found;
    tiled::Placed placed;
    const bool ok = tiled::expand(*this, spec, placed, found);
    // Passed on before ok is tested, so the reasons are reported even when nothing is built. A
    // problem without a file is put down to the scene that holds the block.
    for (ContentError& e : found) {
        if (e.file.empty()) e.file = ctx.file;
        if (ctx.tally) ctx.tally->add(std::move(e));
        else if (ctx.errors) ctx.errors->push_back(std::move(e));
    }
    if (!ok) return;
    // Kept for buildScene, which can judge a layer only after seeing all blocks that use the same
    // map.
    if (unused) unused->emplace_back(placed.file, placed.unusedLayers);
    // The map's own problems were found above; what is left to report is the block's keys
    // (origin, cell, wall names), which the scene holds.
    if (placed.tilemap.contains("rows")) buildTilemap(placed.tilemap, scene, ctx);
    for (const tiled::Placed::Instance& o : placed.objects) {
        BuildContext inner = ctx;
        inner.file = o.where;
        // buildEntity replaces file with the template's on the way down, while placedBy is left
        // alone and still names the map object when the queued rules run.
        inner.placedBy = o.where;
        inner.instanceRoot = nullptr;
        inner.entityPath.clear();
        Entity* e = buildEntity(o.spec, scene, nullptr, inner, 0);
        // The map gives x and y only, so the z that the template chose is kept.
        if (e) e->setPosition(glm::vec3(o.at, e->localPosition().z));
    }
}

// Returns true only if this call added no problem. On false the scene may still hold everything
// that could be built, so a caller must not take false to mean empty.
bool Content::buildScene(const std::string& name, Scene& scene, std::vector<ContentError>& errors) {
    const LendLocals lend(own_.get());
    const std::string file = "scenes/" + name + ".json";
    if (!plainSceneName(name)) {
        errors.push_back(ContentError{"", "", "", "\"" + name + "\" is not a scene name"});
        return false;
    }
    if (!files::exists(path(file))) {
        errors.push_back(ContentError{file, "", "", "no scene file for " + quotedName(name) +
                                                        (buildIndexOf(name) >= 0 ? ", which build.json lists" : "")});
        return false;
    }
    json spec;
    const size_t before = errors.size();
    readJson(file, spec, errors);
    if (spec.is_null()) return false;
    if (!spec.is_object()) {
        errors.push_back({file, "", "", "a scene file holds an object with \"entities\""});
        return false;
    }
    // The queued closures copy ctx, which points at locals of this function such as the tally.
    // They must all run before it returns.
    std::vector<std::function<void()>> deferred, checks;
    size_t entities = 0;
    BuildContext ctx;
    ctx.entityCount = &entities;
    ctx.file = file;
    ctx.scene = &scene;
    ctx.content = this;
    ctx.errors = &errors;
    ProblemTally tally(errors);
    ctx.tally = &tally;
    ctx.deferred = &deferred;
    ctx.checks = &checks;
    for (auto& [key, value] : spec.items())
        if (key != "entities" && key != "tilemaps" && key != "name" && key != "comment")
            ctx.error("unknown key \"" + key + "\"");
    if (spec.contains("tilemaps")) {
        if (!spec["tilemaps"].is_array()) ctx.error("\"tilemaps\" must be a list");
        else {
            std::vector<std::pair<std::string, std::vector<std::string>>> unused;  // per Tiled block
            // Each block has its own guard, so a malformed one does not stop the next.
            for (auto& t : spec["tilemaps"])
                guarded(ctx, [&] {
                    if (tiled::isTiledBlock(t)) buildTiledMap(t, scene, ctx, &unused);
                    else buildTilemap(t, scene, ctx);
                });
            // A layer of a map that no block naming it lays out: drawn, and then not played.
            std::map<std::string, int> blocks;
            for (auto& [map, layers] : unused) ++blocks[map];
            std::set<std::string> said;
            for (auto& [map, layers] : unused)
                for (const std::string& layer : layers) {
                    // Counts the blocks of this map that leave the layer out; it is reported only
                    // if all of them do. With two blocks of one map, a layer missing from both
                    // gives 2 of 2 and is reported, while one used by either gives 1 of 2 and is
                    // not. The said set keeps the second block from repeating the message.
                    int leftOut = 0;
                    for (auto& [m, l] : unused)
                        if (m == map && std::find(l.begin(), l.end(), layer) != l.end()) ++leftOut;
                    if (leftOut < blocks[map] || !said.insert(map + "\n" + layer).second) continue;
                    ctx.error("layer \"" + layer + "\" of " + map + " is not used by " +
                              (blocks[map] == 1 ? "the block" : "any block") +
                              " (list it in the block's \"layers\", or in \"unusedLayers\" when it is not for the game)");
                }
        }
    }
    if (spec.contains("entities")) {
        if (!spec["entities"].is_array()) ctx.error("\"entities\" must be a list");
        else
            for (auto& e : spec["entities"]) buildEntity(e, scene, nullptr, ctx, 0);
    }
    // Runs after tile maps and entities alike, so a reference may point to something built later.
    // All references are set before the first rule looks at them. A closure must not queue another
    // one, since growing the vector would break the running loop.
    for (auto& d : deferred) d();
    for (auto& c : checks) c();
    // After the rules, because they report through the tally as well.
    tally.finish();
    return errors.size() == before;
}

// ---------------------------------------------------------------- compiled templates

Content::~Content() = default;

// Builds the template once into its compiled form's holder scene (core keeps the tree and
// copies it for every spawn, platform/core/template.h).
CompiledTemplate& Content::compiled(const Template& t) {
    // Cached by the template's address. Failed attempts are stored too, so each template is
    // compiled at most once.
    auto it = compiled_.find(&t);
    if (it != compiled_.end()) return *it->second;
    auto c = std::make_unique<CompiledTemplate>();
    std::vector<ContentError> errors;
    std::vector<std::function<void()>> deferred;
    std::vector<std::pair<Entity*, const Template*>> roots;
    bool namesScene = false;
    size_t entities = 0;
    BuildContext ctx;
    ctx.entityCount = &entities;
    ctx.file = t.file();
    ctx.scene = &c->holder();
    ctx.content = this;
    ctx.errors = &errors;
    ProblemTally tally(errors);
    ctx.tally = &tally;
    ctx.deferred = &deferred;
    ctx.templateRoots = &roots;
    ctx.namesSceneEntity = &namesScene;
    json inst = {{"template", t.name()}};
    Entity* root = buildEntity(inst, c->holder(), nullptr, ctx, 0);
    // Has to come before record(): references must be set in the tree that is kept, and a closure
    // may still add an error that rules out copying.
    for (auto& d : deferred) d();
    // A failed build, any error or a reference into the scene hands over null instead of the root.
    // The errors themselves are dropped here; instantiate() then builds the template in full and
    // reports them against the real scene.
    c->record(root && errors.empty() && !namesScene ? root : nullptr, roots);
    return *compiled_.emplace(&t, std::move(c)).first->second;
}

// The first question about a template compiles it, so this call can take as long as a full build.
bool Content::spawnsByCopy(const Template& t) {
    const LendLocals lend(own_.get());
    return compiled(t).copyable();
}

// Copies the compiled tree when it can and builds from the spec otherwise. Passing errorsOut
// forces the full build, since a copy finds no problems to report. A returned entity may still
// have had errors; null means its root could not be made.
Entity* Content::instantiate(const Template& t, Scene& scene, glm::vec3 position, glm::quat rotation,
                             std::vector<ContentError>* errorsOut) {
    const LendLocals lend(own_.get());
    if (!errorsOut) {
        CompiledTemplate& c = compiled(t);
        if (c.copyable()) {
            Entity* e = c.copyInto(scene);
            e->setPosition(position);
            e->setRotation(rotation);
            // Comes after the placement here and in the full build below, so whatever it runs sees
            // the entity where the caller wanted it.
            SceneInternals::runCreates(scene, *e);
            return e;
        }
    }
    std::vector<ContentError> errors;
    std::vector<std::function<void()>> deferred;
    size_t entities = 0;
    BuildContext ctx;
    ctx.entityCount = &entities;
    ctx.file = t.file();
    ctx.scene = &scene;
    ctx.content = this;
    ctx.errors = &errors;
    ctx.deferred = &deferred;
    ProblemTally tally(errors);
    ctx.tally = &tally;
    json inst = {{"template", t.name()}};
    Entity* e = buildEntity(inst, scene, nullptr, ctx, 0);
    for (auto& d : deferred) d();
    tally.finish();
    if (e) {
        e->setPosition(position);
        e->setRotation(rotation);
        SceneInternals::runCreates(scene, *e);
    }
    // Logged whether or not the caller asked for the list, and after finish() so that the summary
    // of dropped problems is included. The root may be null by now; the reasons are still logged.
    for (auto& err : errors) log::warning("spawning template \"" + t.name() + "\": " + err.text());
    // Appended, so a caller can collect the problems of several spawns in one list.
    if (errorsOut) errorsOut->insert(errorsOut->end(), errors.begin(), errors.end());
    return e;
}

// Gathers the load errors, then builds every listed scene and each template into throwaway scenes,
// then looks for the files that code has asked for. The merged list comes back; empty means
// nothing was found.
std::vector<ContentError> Content::validate() {
    const LendLocals lend(own_.get());
    // A copy, so that repeated runs do not pile up in the stored load errors.
    std::vector<ContentError> errors = loadErrors_;
    std::set<std::string> seen;
    for (auto& [index, name] : build_) {
        // A scene listed under two build indexes is built once.
        if (!seen.insert(name).second) continue;
        Scene scratch(name, index);
        buildScene(name, scratch, errors);
    }
    // Templates are checked on their own as well: one that no scene uses still has to build.
    for (const std::string& name : templateOrder_) {
        Scene scratch("template:" + name, -1);
        std::vector<std::function<void()>> deferred;
        // Separate from errors so that the filter below sees only what this template produced.
        std::vector<ContentError> found;
        size_t entities = 0;
        BuildContext ctx;
        ctx.entityCount = &entities;
        ctx.file = templates_[name]->file();
        ctx.scene = &scratch;
        ctx.content = this;
        ctx.errors = &found;
        ctx.deferred = &deferred;
        ProblemTally tally(found);
        ctx.tally = &tally;
        json inst = {{"template", name}};
        buildEntity(inst, scratch, nullptr, ctx, 0);
        for (auto& d : deferred) d();
        tally.finish();
        // References into a scene cannot be checked without one (the scenes check them); only
        // references relative to the template are.
        for (auto& e : found) {
            // Recognises the message by the text that resolveEntity writes, so the two must change
            // together. A path like "Boss/Arm" is dropped here, while "./Arm" is kept because it
            // can be judged without a scene.
            const bool sceneRef = e.message.rfind("no entity at path \"", 0) == 0 &&
                                  e.message.rfind("no entity at path \".", 0) != 0;
            if (!sceneRef) errors.push_back(e);
        }
    }
    for (auto& [rel, who] : resources::required())
        if (!files::exists(path(rel))) errors.push_back(ContentError{rel, "", "", "missing file needed by " + who});
    // Errors found twice (a template used by several scenes) are reported once, and a run keeps
    // no more than a tally does.
    std::vector<ContentError> unique;
    // Compares the whole text, count included: the same fault seen once in one scene and twice in
    // another stays as two entries.
    std::set<std::string> texts;
    size_t leftOut = 0;
    for (auto& e : errors) {
        if (!texts.insert(e.text()).second) continue;
        // The first problems found are the ones kept, in their order. Texts are remembered even
        // past the limit, so leftOut counts different problems and not their repeats.
        if (unique.size() < ProblemTally::kMaxKept) unique.push_back(e);
        else ++leftOut;
    }
    if (leftOut > 0)
        unique.push_back(ContentError{"", "", "", std::to_string(leftOut) + " more problem" + (leftOut == 1 ? "" : "s") +
                                                      " not shown (only the first " + std::to_string(ProblemTally::kMaxKept) + " are kept)"});
    return unique;
}

}  // namespace platform
