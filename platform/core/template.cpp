/*
 * Turns a prototype entity tree into copies inside a scene. CompiledTemplate::record flattens the
 * tree once into parallel arrays, parents before children, and notes whether everything in it can
 * be copied. copyInto then refills a freed spawn through reuseSpawn or, failing that, builds new
 * entities, and in both cases finishes by redirecting references, setting inactive entities and
 * marking the root for later reuse. Index i means the same entity in the prototype, the arrays and
 * the copy, and all steps depend on that.
 */
#include "platform/core/template.h"

#include <nlohmann/json.hpp>

#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/scene_internal.h"

namespace platform {

Template::Template(std::string name, std::string file, nlohmann::json spec)
    : name_(std::move(name)), file_(std::move(file)), spec_(std::make_unique<const nlohmann::json>(std::move(spec))) {}

// Defined here because deleting the spec needs the complete json type.
Template::~Template() = default;

// ---------------------------------------------------------------- compiled templates

CompiledTemplate::CompiledTemplate() : holder_(std::make_unique<Scene>("", -1)) {}

CompiledTemplate::~CompiledTemplate() = default;

// Fills the arrays by appending, so it expects them empty. A null root records nothing and leaves
// the template not copyable.
void CompiledTemplate::record(Entity* root, const std::vector<std::pair<Entity*, const Template*>>& roots) {
    bool ok = root != nullptr;
    if (ok) {
        std::vector<Entity*> stack{root};
        while (!stack.empty()) {
            Entity* e = stack.back();
            stack.pop_back();
            entities_.push_back(e);
            // Pushed in reverse so that the first child is popped first. A root with children A
            // and C, where A has child B, gives root, A, B, C, with parent indexes -1, 0, 1, 0.
            for (size_t i = e->children().size(); i-- > 0;) stack.push_back(e->children()[i]);
        }
        for (Entity* e : entities_) {
            int parentIndex = -1;
            for (size_t i = 0; i < entities_.size(); ++i)
                if (entities_[i] == e->parent()) parentIndex = int(i);
            parent_.push_back(parentIndex);
            const Template* of = nullptr;
            for (auto& [r, tt] : roots)
                if (r == e) of = tt;
            rootOf_.push_back(of);
            std::vector<Part> parts;
            for (auto& comp : e->components()) {
                const ClassInfo* cls = nullptr;
                if (auto* b = dynamic_cast<const Behaviour*>(comp.get())) {
                    cls = b->classInfo();
                    // A behaviour needs a registered class with a copy function. One failure makes
                    // the whole template not copyable, though recording goes on.
                    ok = ok && cls && cls->copy && !b->removed();
                } else {
                    // The trial clone is dropped at once; it only shows whether this component
                    // supports cloning.
                    ok = ok && comp->clone() != nullptr;
                }
                parts.push_back({comp.get(), cls});
            }
            parts_.push_back(std::move(parts));
        }
    }
    copyable_ = ok;
}

// Returns false when no spawn is kept or the kept one no longer fits, and made is then still
// empty, so copyInto can build afresh.
bool CompiledTemplate::reuseSpawn(Scene& scene, std::vector<Entity*>& made) {
    std::unique_ptr<Entity> root = SceneInternals::takeRecycled(scene, this);
    if (!root) return false;
    // Game code may have changed a spawn's make-up (a component added, a behaviour removed,
    // a child moved): only one that still has its template's shape is reused.
    auto& tree = root->recycledTree_;
    // Index 0 is the root and the tree holds the rest, so template index 3 is tree[2].
    auto at = [&](int i) { return i == 0 ? root.get() : tree[size_t(i - 1)].get(); };
    bool fits = tree.size() + 1 == entities_.size();
    // fits is tested first in each loop, so a tree of the wrong size is never indexed.
    for (size_t i = 0; fits && i < entities_.size(); ++i) {
        const Entity* e = at(int(i));
        const auto& parts = parts_[i];
        fits = e->components().size() == parts.size() && e->children().size() == entities_[i]->children().size() &&
               e->parent() == (parent_[i] < 0 ? nullptr : at(parent_[i]));
        for (size_t k = 0; fits && k < parts.size(); ++k) {
            const Component* have = e->components()[k].get();
            fits = have->typeId() == parts[k].proto->typeId() && !have->removed();
        }
    }
    if (!fits) return false;  // freed here, with its descendants
    for (size_t i = 0; i < entities_.size(); ++i) {
        Entity* e = at(int(i));
        // State is overwritten in place from the prototype, so values left by the spawn's previous
        // life do not carry over.
        e->revive(scene, *entities_[i]);
        for (size_t k = 0; k < parts_[i].size(); ++k) {
            const Part& part = parts_[i][k];
            Component& have = *e->components()[k];
            if (part.cls) part.cls->copy(static_cast<Behaviour&>(have), static_cast<const Behaviour&>(*part.proto));
            else have.resetFrom(*part.proto);
        }
        e->adoptComponents();
        made.push_back(e);
    }
    // The raw pointer is taken before ownership moves to the scene, as the descendants are still
    // reached through it.
    Entity* r = root.get();
    SceneInternals::adopt(scene, std::move(root));
    for (auto& d : r->recycledTree_) SceneInternals::adopt(scene, std::move(d));
    // Only emptied pointers remain in it by now.
    r->recycledTree_.clear();
    return true;
}

Entity* CompiledTemplate::copyInto(Scene& scene) {
    std::vector<Entity*>& made = scratch_;
    made.clear();
    if (!reuseSpawn(scene, made)) {
        for (size_t i = 0; i < entities_.size(); ++i) {
            const Entity& p = *entities_[i];
            // Parents come earlier in the arrays, so the parent's copy already exists in made.
            Entity& e = scene.create(p.name(), parent_[i] < 0 ? nullptr : made[size_t(parent_[i])]);
            e.setTag(p.tag());
            e.setLayer(p.layer());
            e.setLocalPosition(p.localPosition());
            e.setLocalRotation(p.localRotation());
            e.setLocalScale(p.localScale());
            e.reserve(p.components().size(), p.behaviours().size());
            for (const Part& part : parts_[i]) {
                if (part.cls) {
                    std::unique_ptr<Behaviour> b = part.cls->create();
                    part.cls->copy(*b, static_cast<const Behaviour&>(*part.proto));
                    e.attach(std::move(b));
                } else {
                    std::unique_ptr<Component> copy = part.proto->clone();
                    // reuseSpawn later compares type ids with the prototype's, so the clone must
                    // carry the same one.
                    copy->setTypeId(part.proto->typeId());
                    e.attach(std::move(copy));
                }
            }
            made.push_back(&e);
        }
    }
    // Recolouring a template's own renderer recolours every later spawn of it.
    for (size_t i = 0; i < made.size(); ++i)
        if (rootOf_[i])
            for (auto& comp : made[i]->components()) comp->takeTemplateState(*rootOf_[i]);
    // References inside the template point into this copy.
    const CloneMap map(entities_, made);
    for (Entity* e : made)
        for (Behaviour* b : e->behaviours())
            if (const ClassInfo* cls = b->classInfo())
                for (size_t f : cls->referenceFields) cls->fields[f].remap(*b, map);
    // Children first, as a description sets "active" after building the children.
    for (size_t i = made.size(); i-- > 0;)
        if (!entities_[i]->activeSelf()) made[i]->setActive(false);
    // The compiled template's own address is the key that reuseSpawn asks for.
    SceneInternals::markRecyclable(scene, *made.front(), this);
    return made.front();
}

}  // namespace platform
