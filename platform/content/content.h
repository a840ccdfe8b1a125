#pragma once
// Content: the build list, scene files, templates, and the component kinds that scene files use.
//
//   Content(dir)                             reads build.json, the index and every template
//   content.errors()                         what was wrong with them
//   content.buildScene(name, scene, errors)  builds a scene file into a scene
//   content.findTemplate("Enemy_Slime")      a template by name; templateNames() lists them
//   content.instantiate(t, scene, p, r)      a spawn (the scene's spawn comes here)
//   content.spawnsByCopy(t)                  whether spawns copy its compiled prototype
//   content.validate()                       every scene and template built, every problem
//   content.buildList(), buildIndexOf(name), sceneNameOf(i), sceneFileExists(name)   the build
//   content.files(), config(), layerFile(), dir(), path(rel)   what the folder holds
//   AUTOGUN_COMPONENT_KIND("sprite", fn)     a loader for one component kind of scene files
//   ComponentKinds::find(type), names()      the kinds known
//   BuildContext                             what a component loader sees while building
//   resources::require(path, who)            a file code loads by fixed name (checked by check)
//   layers::id(name), name(id), define(names)   the named layers
//
// Scene and template files are JSON. An entity is
//   {"name": "Player1", "tag": "Player", "layer": "Default", "active": true,
//    "position": [x, y, z], "rotation": [ex, ey, ez], "scale": [sx, sy, sz],
//    "components": [{"type": "sprite", ...}, ...],
//    "behaviours": [{"class": "MovePlayer", "fields": {"circle": "JoyRing"}}],
//    "children": [ ... ]}
// or a template instance {"template": "Enemy_Slime", "name": ..., "position": ..., "active": ...,
//    "fields": {"Enemy": {"health": 6}}, "children": [ ... extra children ... ]}.
// References name entities by path; a path starting with "." is relative to the root of the
// template instance it appears in ("./gun1/firePoint"), any other path is looked up in the scene.
// A scene may also hold "tilemaps": rows of characters and a legend that lays out templates on a
// grid; legend entries marked "solid" are merged into a few wall colliders. A tile-map block may
// name a map drawn in Tiled instead ({"tiled": "maps/x.tmx", ...}, see platform/tiled_map.h).
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "platform/base/files.h"
#include "platform/base/layer_file.h"
#include "platform/core/registry.h"
#include "platform/core/template.h"

namespace platform {

class Scene;
class Entity;
using json = nlohmann::json;

// One content problem: file, entity path, field, message.
struct ContentError {
    std::string file;
    std::string entity;
    std::string field;
    std::string message;
    size_t count = 1;  // how often the same problem was met in one build (each instance of a template)
    std::string text() const;
};

// The problems of one build, each kept once however often it comes (N bad components of a
// template make N problems, not N per instance; entities of a scene count apart), and at most
// kMaxKept of them: a hostile
// template would otherwise make millions. What is left out is counted.
class ProblemTally {
public:
    static constexpr size_t kMaxKept = 1000;
    explicit ProblemTally(std::vector<ContentError>& out) : out_(out), start_(out.size()) {}
    void add(ContentError e);
    // Adds the line that says how many were left out, if any; call once, at the build's end.
    void finish();

private:
    std::vector<ContentError>& out_;
    size_t start_;
    std::unordered_map<std::string, size_t> index_;  // file, field and message -> place in out_
    size_t leftOut_ = 0;
};

// What component loaders and field setters see while an entity is being built.
class BuildContext : public FieldContext {
public:
    void error(const std::string& message) override;
    void resolveEntity(const std::string& path, Assign assign) override;
    const Template* findTemplate(std::string_view name) override;

    bool requireFile(const std::string& relativePath, const std::string& what) override;
    std::string contentPath(const std::string& relativePath) override;

    // Reports every key of a component spec that is not "type", "comment" or one of `allowed`.
    void checkKeys(const json& spec, std::initializer_list<const char*> allowed);
    // Sets `out` from spec[key] when present, reporting against "<field>.<key>".
    template <class T>
    void readField(const json& spec, const char* key, T& out) {
        if (!spec.contains(key)) return;
        const std::string saved = field;
        field = saved + "." + key;
        FieldTraits<T>::set(out, spec[key], *this);
        field = saved;
    }

    std::string file;
    std::string entityPath;
    std::string field;
    Entity* instanceRoot = nullptr;  // root of the template instance being built
    // The Tiled map object ("maps/x.tmx, layer ..., object N") that placed the instance being
    // built: behaviours' rules broken inside it are reported there, not at its template's file.
    std::string placedBy;
    const Template* tmpl = nullptr;  // the template whose own description is being built
    Scene* scene = nullptr;
    class Content* content = nullptr;
    std::vector<ContentError>* errors = nullptr;
    // When set, problems go through it (kept once each, capped) rather than straight to errors.
    ProblemTally* tally = nullptr;
    std::vector<std::function<void()>>* deferred = nullptr;
    // Behaviours' own content rules of a whole scene, run after every reference is resolved. Left
    // null (single templates, spawns), the rules run with the deferred references and skip what
    // only a whole scene can tell (a reference left unset).
    std::vector<std::function<void()>>* checks = nullptr;
    // The templates being instantiated around this entity, innermost first (a cycle check).
    struct TemplateChain {
        const Template* tmpl;
        const TemplateChain* outer;
    };
    const TemplateChain* chain = nullptr;
    // Entities made by this scene build or spawn so far, against kMaxEntities.
    size_t* entityCount = nullptr;
    // While a template is compiled: the roots of the templates it is made of, and whether a
    // reference names a scene entity (such a template is built from its description at spawn).
    std::vector<std::pair<Entity*, const Template*>>* templateRoots = nullptr;
    bool* namesSceneEntity = nullptr;
};

// A loader for one component kind ("sprite", "body", "circleCollider", "ui.text", ...).
using ComponentLoader = std::function<void(Entity& e, const json& spec, BuildContext& ctx)>;

class ComponentKinds {
public:
    static bool add(const std::string& type, ComponentLoader loader);
    static const ComponentLoader* find(std::string_view type);
    static std::vector<std::string> names();
};

class Locals;
class LendLocals;

class Content final : public TemplateSpawner {
public:
    // Reads build.json and every template under `dir`. Problems are kept in errors().
    explicit Content(std::string dir);
    ~Content();

    const std::string& dir() const { return dir_; }
    std::string path(const std::string& relative) const { return files::join(dir_, relative); }

    // Build list: index -> scene name.
    const std::map<int, std::string>& buildList() const { return build_; }
    int buildIndexOf(std::string_view sceneName) const;  // -1 when not in the build
    std::string sceneNameOf(int index) const;            // "" when no scene has that index
    bool sceneFileExists(const std::string& name) const;

    const Template* findTemplate(std::string_view name) const;
    const std::vector<std::string>& templateNames() const { return templateOrder_; }

    // Builds the scene `name` into `scene`; returns false and fills `errors` on problems.
    bool buildScene(const std::string& name, Scene& scene, std::vector<ContentError>& errors);
    // Spawns a template into a scene (used by Scene::spawn). The template is compiled on its
    // first spawn into a prototype tree, and every spawn after that copies it without reading
    // the description again; a template whose parts cannot be copied, or that names scene
    // entities, is built from its description each time. Asking for `errors` always builds it
    // from its description.
    Entity* instantiate(const Template& t, Scene& scene, glm::vec3 position, glm::quat rotation,
                        std::vector<ContentError>* errors = nullptr);
    Entity* spawn(const Template& t, Scene& scene, glm::vec3 position, glm::quat rotation) override {
        return instantiate(t, scene, position, rotation);
    }
    // Whether spawns of `t` copy its prototype (compiles it when not done yet).
    bool spawnsByCopy(const Template& t);

    // Loads every scene of the build and every template, returning every problem found.
    std::vector<ContentError> validate();
    // Problems found while reading build.json and the templates.
    const std::vector<ContentError>& errors() const { return loadErrors_; }

    // Every file of the content, from its index (index.json), sorted.
    const std::vector<std::string>& files() const { return files_; }

    // Optional config.json of the content folder (advertising ids, store page settings, ...).
    const json& config() const { return config_; }

    // content/layers.json as read at load.
    const layers::File& layerFile() const { return layerFile_; }

private:
    Entity* buildEntity(const json& spec, Scene& scene, Entity* parent, BuildContext& ctx, int depth);
    void buildTilemap(const json& spec, Scene& scene, BuildContext& ctx);
    // A tile-map block that names a Tiled map (platform/tiled_map.h).
    // `unused` gains the map's file and the layers this block leaves out.
    void buildTiledMap(const json& spec, Scene& scene, BuildContext& ctx,
                       std::vector<std::pair<std::string, std::vector<std::string>>>* unused = nullptr);
    void applyEntitySpec(Entity& e, const json& spec, BuildContext& ctx, bool isRootOfTemplate);
    void readJson(const std::string& file, json& out, std::vector<ContentError>& errors);
    CompiledTemplate& compiled(const Template& t);

    // What the facilities keep for this content when it is read with no engine running (its
    // layer names, sprites, cached files); null when an engine's store holds them. It is lent
    // from first to last (the prototypes freed with the content give back what they took) and
    // again on each call, should other content have been read since.
    std::unique_ptr<Locals> own_;
    std::unique_ptr<LendLocals> lentForLife_;
    std::string dir_;
    std::map<int, std::string> build_;
    std::unordered_map<std::string, std::unique_ptr<Template>> templates_;
    std::vector<std::string> templateOrder_;
    std::vector<std::string> files_;
    std::vector<ContentError> loadErrors_;
    json config_;
    layers::File layerFile_;
    std::unordered_map<const Template*, std::unique_ptr<CompiledTemplate>> compiled_;
};

// Resources that code loads by fixed name (sound clips, fonts); `autogun check` verifies that
// each exists in the content folder.
namespace resources {
bool require(const std::string& relativePath, const std::string& who);
const std::vector<std::pair<std::string, std::string>>& required();
}  // namespace resources

// Named layers (content/layers.json); "Ignore Raycast" is the layer ray casts skip.
namespace layers {
int id(std::string_view name);  // -1 when unknown
const std::string& name(int id);
void define(const std::vector<std::string>& names);
constexpr int kIgnoreRaycast = 2;
}  // namespace layers

}  // namespace platform

#define AUTOGUN_COMPONENT_KIND(type, fn) \
    [[maybe_unused]] static const bool autogun_kind_##fn = ::platform::ComponentKinds::add(type, fn)
