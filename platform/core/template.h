#pragma once
// A template: an entity description that scenes spawn as new entities. Templates are content
// shared by every scene (read by the content loader, platform/content/content.h); a template
// may contain instances of other templates.
//
//   t.name(), t.file()             its name and the file it was read from
//   t.spec()                       its description (json)
//   t.prototype<T>()               per-template component state that outlives spawns
//   spawner.spawn(t, scene, p, r)  what a scene's spawn asks of the loader that owns `t`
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

// What builds spawns of templates into a scene: the content that loaded them (it compiles a
// template into a prototype on its first spawn). A scene gets one when it is made.
class TemplateSpawner {
public:
    virtual Entity* spawn(const Template& t, Scene& scene, glm::vec3 position, glm::quat rotation) = 0;

protected:
    ~TemplateSpawner() = default;
};

}  // namespace platform
