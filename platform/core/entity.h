#pragma once
// Entities: the objects of a scene. Name, tag, layer, active flag, hierarchy, transform, and
// the components (engine components and behaviours) attached to it.
//
//   e.name(), tag(), compareTag(Name), layer()   identity (setName, setTag, setLayer)
//   e.setActive(false), activeInHierarchy()  activation; destroying(): on its way out
//   e.parent(), children(), child("gun1"), root(), setParent(p)   the hierarchy
//   e.position(), setPosition(p)             world position (local: localPosition, ...)
//   e.rotation(), eulerAngles(), setRight(v), rotateSelf(deg)   turns
//   e.right(), up(), transformPoint(p), inverseTransformPoint(w), worldMatrix()   its frame
//   e.add<T>(args...)                        attaches a component or behaviour
//   e.get<T>(), getInChildren<T>(), getExact<T>()   a component (or derived), or null
//   e.behaviour("Enemy"), behaviours(), components(), removeBehaviour(b)
//   EntityRef, Ref<T>                        weak references: empty once the target is gone
//   samePosition(a, b), insideWorld(p)       position equality; the world's sane range
//   quatFromEuler(deg), eulerFromQuat(q)     Euler helpers
//
// References kept across frames are weak: EntityRef and Ref<T> read as empty once their target
// is destroyed. They resolve through the handle table of the engine that made the entity (a
// scene made without an engine has a table of its own), so a reference from a previous scene
// reads as empty after the scene change, and one that outlives its engine reads as empty too.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/base/name.h"

namespace platform {

class Entity;
class Scene;
class Behaviour;
class Content;
class Registry;
template <class T>
constexpr uint32_t behaviourHooks();
void setBehaviourHooks(Behaviour& b, uint32_t mask);

// The world's sane range: positions beyond it lose all precision in floats, and the physics
// engine asserts on them. Content, spawns and moves outside it are refused.
constexpr float kWorldLimit = 100000.0f;
inline bool insideWorld(glm::vec3 p) {
    return std::fabs(p.x) <= kWorldLimit && std::fabs(p.y) <= kWorldLimit && std::fabs(p.z) <= kWorldLimit;
}

// Stable small integer per component class (exact type), for per-class lists and fast lookup.
uint32_t nextComponentTypeId();
template <class T>
uint32_t componentTypeId() {
    static const uint32_t id = nextComponentTypeId();
    return id;
}

// Base of everything attached to an entity. Components live exactly as long as their entity,
// except behaviours, which can be removed earlier (they then go inert and get no more hooks).
class Template;

class Component {
public:
    virtual ~Component() = default;
    Entity& entity() const { return *owner_; }
    bool removed() const { return removed_; }
    // Called once the whole entity (and, for scene content, the whole scene) is built.
    virtual void onAttached() {}
    // Called when the entity becomes active or inactive in the hierarchy.
    virtual void onActiveChanged(bool active) {}
    // Called just before the entity is freed.
    virtual void onEntityDestroyed() {}
    // A fresh component with this one's settings and none of its run-time state, for spawning
    // from a compiled template; null for kinds that cannot be copied (the template is then
    // built from its description at each spawn).
    virtual std::unique_ptr<Component> clone() const { return nullptr; }
    // Makes a component of a freed spawn what clone() would give of `proto` (same kind), keeping
    // the memory it already has; false when it cannot (the spawn is then not reused).
    virtual bool resetFrom(const Component& proto) { return false; }
    // A spawn of template `t` (this component's entity is its root) takes what lasts of the
    // template across spawns: a recoloured template renderer recolours every later spawn.
    virtual void takeTemplateState(const Template& t) {}
    // The entity was laid on a tile-map grid and is nothing but this component: a tile.
    virtual void becomeTile() {}
    uint32_t typeId() const { return typeId_; }

private:
    // Set once by whoever makes the component (Entity::add, the registry, spawn copies).
    friend class Entity;
    friend class CompiledTemplate;
    friend class Registry;
    void setTypeId(uint32_t id) { typeId_ = id; }
    Entity* owner_ = nullptr;
    uint32_t typeId_ = 0;
    bool removed_ = false;
};

// The component as a T (its class or a class derived from it), or null: dynamic_cast's answer,
// read from a table after the first time (machinery at the bottom of this file).
template <class T, class C>
T* componentAs(C* c);

// Weak reference to an entity.
class EntityRef {
public:
    EntityRef() = default;
    EntityRef(Entity* e);  // NOLINT: implicit on purpose, refs are taken from raw lookups
    EntityRef(Entity& e) : EntityRef(&e) {}
    Entity* get() const;
    Entity* operator->() const { return get(); }
    Entity& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const EntityRef& o) const { return slot_ == o.slot_ && gen_ == o.gen_ && table_ == o.table_; }
    void reset() { table_ = 0; slot_ = 0; gen_ = 0; }

private:
    uint32_t table_ = 0;  // the handle table the entity is numbered in
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;  // 0 never names a live entity
};

// Weak reference to a component or behaviour of an entity.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* c) : ptr_(c), entity_(c ? &static_cast<const Component*>(c)->entity() : nullptr) {}  // NOLINT
    T* get() const {
        if (!ptr_ || !entity_.get()) return nullptr;
        return static_cast<const Component*>(ptr_)->removed() ? nullptr : ptr_;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    EntityRef entityRef() const { return entity_; }
    void reset() { ptr_ = nullptr; entity_.reset(); }

private:
    T* ptr_ = nullptr;
    EntityRef entity_;
};

class Entity {
public:
    // An entity of `scene`, numbered in the scene's handle table.
    Entity(Scene* scene, std::string name);
    // An entity outside any scene (physics' stand-in for a destroyed one), numbered in the
    // handle table `handleTable` (another entity's handleTable()).
    Entity(std::string name, uint32_t handleTable);
    ~Entity();
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    // --- identity ---
    const std::string& name() const { return name_; }
    void setName(std::string n);
    const std::string& tag() const { return tag_; }
    void setTag(std::string t);
    bool compareTag(std::string_view t) const { return tag_ == t; }
    bool compareTag(const Name& t) const { return tagId_ == t.id(); }
    // Interned ids of the name and tag (see platform/name.h).
    uint32_t nameId() const { return nameId_; }
    uint32_t tagId() const { return tagId_; }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l; }
    Scene* scene() const { return scene_; }
    // The path from the root ("Player1/gun1/dipcik").
    std::string path() const;

    // --- activation ---
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);
    // Destruction was requested and takes effect at the end of the frame.
    bool destroying() const { return destroying_; }

    // --- hierarchy ---
    Entity* parent() const { return parent_; }
    const std::vector<Entity*>& children() const { return children_; }
    Entity* root();
    Entity* child(std::string_view name) const;
    // Re-parents, keeping the world transform when `keepWorld` is set.
    void setParent(Entity* parent, bool keepWorld = true);

    // --- transform ---
    glm::vec3 localPosition() const { return localPosition_; }
    // A position outside the world (or not finite) is refused with a warning; the entity stays put.
    void setLocalPosition(glm::vec3 p) {
        if (!insideWorld(p)) return refusePosition(p);
        localPosition_ = p;
        transformChanged();
    }
    glm::quat localRotation() const { return localRotation_; }
    void setLocalRotation(glm::quat q) { localRotation_ = glm::normalize(q); transformChanged(); }
    glm::vec3 localScale() const { return localScale_; }
    void setLocalScale(glm::vec3 s) { localScale_ = s; transformChanged(); }

    glm::vec3 position() const;
    void setPosition(glm::vec3 world);
    glm::quat rotation() const;
    void setRotation(glm::quat world);
    // Euler degrees of the world rotation, each in [0, 360); applied z, then x, then y.
    glm::vec3 eulerAngles() const;
    void setEulerAngles(glm::vec3 degrees);
    glm::vec3 localEulerAngles() const;
    void setLocalEulerAngles(glm::vec3 degrees);
    // World directions of the local x and y axes.
    glm::vec3 right() const;
    glm::vec3 up() const;
    // Turns the entity about the screen (z) axis so that its right direction points along v.
    void setRight(glm::vec3 v);
    // Rotates about the entity's own axes by Euler degrees (z, then x, then y).
    void rotateSelf(glm::vec3 degrees);
    // Local-to-world matrix (position, rotation, scale of every ancestor).
    glm::mat4 worldMatrix() const;
    // A point in this entity's local space to world space, and back.
    glm::vec3 transformPoint(glm::vec3 local) const;
    glm::vec3 inverseTransformPoint(glm::vec3 world) const;
    // Bumped on every transform change of this entity (not its parents); physics uses it.
    uint32_t transformVersion() const { return transformVersion_; }

    // --- components ---
    template <class T, class... Args>
    T& add(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        ref.setTypeId(componentTypeId<T>());
        if constexpr (std::is_base_of_v<Behaviour, T>) setBehaviourHooks(ref, behaviourHooks<T>());
        attach(std::move(owned));
        return ref;
    }
    void attach(std::unique_ptr<Component> c);
    // Room for `components` components and `behaviours` behaviours (spawning a known layout).
    void reserve(size_t components, size_t behaviours) {
        components_.reserve(components);
        behaviours_.reserve(behaviours);
    }
    // First component of type T (or derived), skipping removed behaviours.
    template <class T>
    T* get() const {
        for (auto& c : components_)
            if (!c->removed())
                if (auto* t = componentAs<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* getInChildren() const {
        if (auto* t = get<T>()) return t;
        for (auto* ch : children_)
            if (auto* t = ch->getInChildren<T>()) return t;
        return nullptr;
    }
    // Component of exactly type T (fast path for hot lookups).
    template <class T>
    T* getExact() const {
        const uint32_t id = componentTypeId<T>();
        for (auto& c : components_)
            if (c->typeId() == id && !c->removed()) return static_cast<T*>(c.get());
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    const std::vector<Behaviour*>& behaviours() const { return behaviours_; }
    // Behaviour by registered class name.
    Behaviour* behaviour(std::string_view className) const;
    // Removes a behaviour: it gets no more hooks and its references read as empty.
    void removeBehaviour(Behaviour* b);

    // Weak references resolve through the handle table they name (see entity_table_internal.h);
    // a table gone, a slot freed or numbered again reads as null.
    static Entity* fromSlot(uint32_t table, uint32_t slot, uint32_t gen);
    uint32_t handleTable() const { return table_; }
    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return gen_; }

private:
    friend class Scene;
    friend class CompiledTemplate;
    void takeSlot(uint32_t table);
    void releaseSlot();
    // Spawn reuse (Scene and CompiledTemplate): a freed spawn keeps its components and children.
    void retire();
    void revive(Scene& scene, const Entity& proto);
    void adoptComponents();
    const void* recycleKey_ = nullptr;    // the compiled template a spawn root was copied from
    Entity* recycleRoot_ = nullptr;       // while being retired: the root of its spawn
    std::vector<std::unique_ptr<Entity>> recycledTree_;  // a retired root's descendants
    void transformChanged() { ++transformVersion_; }
    void refusePosition(glm::vec3 p);
    void refreshActive(bool parentActive);

    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    uint32_t nameId_ = 0;
    uint32_t tagId_ = 0;
    // The scene's lookup index: place in enumeration order, and in its name and tag lists.
    uint64_t order_ = 0;
    uint32_t nameSlot_ = kUnindexed;
    uint32_t tagSlot_ = kUnindexed;
    static constexpr uint32_t kUnindexed = 0xFFFFFFFFu;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroying_ = false;
    bool warnedPosition_ = false;
    Entity* parent_ = nullptr;
    std::vector<Entity*> children_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    uint32_t transformVersion_ = 0;
    uint32_t table_ = 0;  // the handle table it is numbered in (beside the version: room the layout had)
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<Behaviour*> behaviours_;
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;
};

// Squared-distance position equality used across the game (tolerance 1e-10).
inline bool samePosition(glm::vec3 a, glm::vec3 b) {
    const glm::vec3 d = a - b;
    return glm::dot(d, d) < 1e-10f;
}

// Euler helpers (degrees, z then x then y, results in [0, 360)).
glm::quat quatFromEuler(glm::vec3 degrees);
glm::vec3 eulerFromQuat(glm::quat q);

// ---------------------------------------------------------------- machinery: componentAs
// dynamic_cast asked of the language only once per pair of classes and then read from a table
// indexed by the component's type id, since lookups run for every entity every frame.
constexpr uint32_t kTypeAnswerSlots = 1024;  // classes past this (never so many) ask each time
template <class T>
struct TypeAnswers {
    static inline std::atomic<int8_t> isA[kTypeAnswerSlots]{};  // 0 not asked yet, 1 yes, -1 no
};
template <class T, class C>
T* componentAs(C* c) {
    using Plain = std::remove_const_t<T>;
    if constexpr (!std::is_base_of_v<Component, Plain>) {
        return dynamic_cast<T*>(c);  // a side interface: nothing to index it by
    } else {
        const uint32_t id = c->typeId();
        if (id == componentTypeId<Plain>()) return static_cast<T*>(c);
        if (id == 0 || id >= kTypeAnswerSlots) return dynamic_cast<T*>(c);
        std::atomic<int8_t>& slot = TypeAnswers<Plain>::isA[id];
        int8_t answer = slot.load(std::memory_order_relaxed);
        if (answer == 0) {
            answer = dynamic_cast<T*>(c) ? 1 : -1;
            slot.store(answer, std::memory_order_relaxed);
        }
        return answer > 0 ? static_cast<T*>(c) : nullptr;
    }
}

}  // namespace platform
