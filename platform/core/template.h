#pragma once
// A template: an entity description that scenes spawn as new entities. Templates are content
// shared by every scene (read by the content loader, platform/content/content.h); a template
// may contain instances of other templates.
//
//   t.name(), t.file()             its name and the file it was read from
//   t.spec()                       its description (json)
//   t.prototype<T>()               per-template component state that outlives spawns
//   spawner.spawn(t, scene, p, r)  what a scene's spawn asks of the loader that owns `t`
//   CompiledTemplate c             a template built once, copied by every spawn after:
//     c.holder()                     the scene the loader builds the prototype tree into
//     c.record(root, roots)          takes the built tree; copyable() says whether spawns copy it
//     c.copyInto(scene)              one spawn copied from it (not yet placed or created)
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json_fwd.hpp>

#include "platform/core/entity.h"

namespace platform {

class Scene;
struct ClassInfo;

class Template {
public:
    Template(std::string name, std::string file, nlohmann::json spec);
    ~Template();
    Template(const Template&) = delete;
    Template& operator=(const Template&) = delete;

    const std::string& name() const { return name_; }
    const std::string& file() const { return file_; }
    const nlohmann::json& spec() const { return *spec_; }

    // Per-template component state that outlives spawns: recolouring the template's own sprite
    // renderer recolours every entity spawned from it afterwards. Set by facilities that need it.
    template <class T>
    T* prototype() const {
        for (auto& p : prototypes_)
            if (p.first == componentTypeId<T>()) return static_cast<T*>(p.second.get());
        return nullptr;
    }
    void setPrototype(uint32_t typeId, std::shared_ptr<void> p) const { prototypes_.emplace_back(typeId, std::move(p)); }

private:
    std::string name_;
    std::string file_;
    std::unique_ptr<const nlohmann::json> spec_;
    mutable std::vector<std::pair<uint32_t, std::shared_ptr<void>>> prototypes_;
};

// A template built once into a scene that never runs (its holder): spawns copy its entities,
// components and behaviours (with their content-set fields) instead of reading the description
// again. The content loader builds the prototype tree; this keeps it and makes the copies.
class CompiledTemplate {
public:
    CompiledTemplate();
    ~CompiledTemplate();
    CompiledTemplate(const CompiledTemplate&) = delete;
    CompiledTemplate& operator=(const CompiledTemplate&) = delete;

    // The scene the prototype tree is built into.
    Scene& holder() { return *holder_; }
    // Takes the tree built under `root` (null: the build failed, spawns build from the
    // description); `roots` names the template each entity of the tree is the root of. The
    // tree is copyable when every behaviour's class can copy it and every component clones.
    void record(Entity* root, const std::vector<std::pair<Entity*, const Template*>>& roots);
    bool copyable() const { return copyable_; }
    // A spawn copied from the prototype into `scene`: a freed spawn of this template that
    // still has its shape is reused, else new entities are made. Its references point into the
    // copy; it is neither placed nor created yet (Scene's runCreates does that).
    Entity* copyInto(Scene& scene);

private:
    struct Part {
        const Component* proto;
        const ClassInfo* cls;  // null for engine components
    };
    bool reuseSpawn(Scene& scene, std::vector<Entity*>& made);

    std::unique_ptr<Scene> holder_;
    std::vector<Entity*> entities_;         // the prototype tree, parents before children
    std::vector<int> parent_;               // index into entities_, -1 for the root
    std::vector<std::vector<Part>> parts_;
    std::vector<const Template*> rootOf_;  // the template each entity is the root of, if any
    bool copyable_ = false;
    std::vector<Entity*> scratch_;          // no hook runs while copying, so one list serves every spawn
};

// What builds spawns of templates into a scene: the content that loaded them (it compiles a
// template into a prototype on its first spawn). A scene gets one when it is made.
class TemplateSpawner {
public:
    virtual Entity* spawn(const Template& t, Scene& scene, glm::vec3 position, glm::quat rotation) = 0;

protected:
    ~TemplateSpawner() = default;
};

}  // namespace platform
