#pragma once
// The behaviour registry: every behaviour class describes itself once (class name, fields in
// declared order with their kinds, named methods). Scene loading, scheduled calls, button
// bindings and state dumps all go through it. A class describes itself in its .cpp file with
// the macros of platform/core/registration.h.
//
//   Registry::find("FindNear")           the class of that name (null when none)
//   Registry::findByType(typeId)         the class of a behaviour type
//   Registry::all()                      every class, by name
//   info->field("bulletPrefab")          one field: set from content, get as content writes it
//   info->method("Shoot")                one named method: call(behaviour, argument)
//
// Field types a behaviour may hold: int, float, bool, std::string, glm::vec2, glm::vec3,
// EntityRef, TransformRef, TemplateRef, Ref<Component or Behaviour>, std::vector of those, and
// the facilities' own (SpriteRef, Color, Material, AnimatorOverrideRef).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include "platform/core/behaviour.h"
#include "platform/core/entity.h"

namespace platform {

class Template;
using json = nlohmann::json;

enum class FieldKind {
    Int, Float, Bool, String, Entity, Template, Transform, Component, Behaviour, List,
    Sprite, Color, Vec2, Vec3, Material, Other
};
const char* fieldKindName(FieldKind k);

// What a field setter needs while a scene or template is being built.
class FieldContext {
public:
    virtual ~FieldContext() = default;
    // Reports a problem with the value being set (file, entity path and field are added).
    virtual void error(const std::string& message) = 0;
    // Resolves an entity path once the whole scene is built; `assign` gets null when not found
    // (the context has then reported it). The setter's own context may be gone by then: `assign`
    // reports later problems through `report`, which names the same file, entity and field.
    using Assign = std::function<void(Entity* found, FieldContext& report)>;
    virtual void resolveEntity(const std::string& path, Assign assign) = 0;
    virtual const Template* findTemplate(std::string_view name) = 0;
    // Checks that a content file exists (relative to the content folder); reports when not.
    virtual bool requireFile(const std::string& relativePath, const std::string& what) = 0;
    // The content folder (for facilities that load named assets).
    virtual std::string contentPath(const std::string& relativePath) = 0;
};

// Json conversion of a field type: set reads content, write writes the value as content would.
// Specialised next to each referenced type (sprites, colours, materials and animation overrides
// live in their facility headers). Definitions are out of line, so that a behaviour's unit never
// needs the whole json library.
template <class T, class = void>
struct FieldTraits;

template <>
struct FieldTraits<int> {
    static constexpr FieldKind kind = FieldKind::Int;
    static void set(int& v, const json& j, FieldContext& ctx);
    static void write(const int& v, json& out);
};
template <>
struct FieldTraits<float> {
    static constexpr FieldKind kind = FieldKind::Float;
    static void set(float& v, const json& j, FieldContext& ctx);
    static void write(const float& v, json& out);
};
template <>
struct FieldTraits<bool> {
    static constexpr FieldKind kind = FieldKind::Bool;
    static void set(bool& v, const json& j, FieldContext& ctx);
    static void write(const bool& v, json& out);
};
template <>
struct FieldTraits<std::string> {
    static constexpr FieldKind kind = FieldKind::String;
    static void set(std::string& v, const json& j, FieldContext& ctx);
    static void write(const std::string& v, json& out);
};
template <>
struct FieldTraits<glm::vec2> {
    static constexpr FieldKind kind = FieldKind::Vec2;
    static void set(glm::vec2& v, const json& j, FieldContext& ctx);
    static void write(const glm::vec2& v, json& out);
};
template <>
struct FieldTraits<glm::vec3> {
    static constexpr FieldKind kind = FieldKind::Vec3;
    static void set(glm::vec3& v, const json& j, FieldContext& ctx);
    static void write(const glm::vec3& v, json& out);
};

// Maps the entities and components of a compiled template to those of one spawn of it, so that
// references inside the template point into the spawn. Anything else maps to itself.
class CloneMap {
public:
    CloneMap(const std::vector<Entity*>& from, const std::vector<Entity*>& to) : from_(from), to_(to) {}
    Entity* entity(Entity* proto) const;
    Component* component(Component* proto) const;

private:
    const std::vector<Entity*>& from_;
    const std::vector<Entity*>& to_;
};

json entityToJson(const Entity* e);
void writeEntity(const Entity* e, json& out);  // its path, or null
void setEntityRef(EntityRef& v, const json& j, FieldContext& ctx);
// A component reference in content: an entity path (or null), resolved once the scene is built.
// `assign` takes the entity found and says whether it has the component; `clear` empties it.
void setComponentRef(const json& j, FieldContext& ctx, const std::string& label, std::function<void()> clear,
                     std::function<bool(Entity&)> assign);
// The parts of a list in content, for the list traits: its length (reported and npos when `j`
// is not a list), one element, and an empty list to append to.
size_t listLength(const json& j, FieldContext& ctx);
const json& listElement(const json& j, size_t i);
void makeList(json& out);
json& appendToList(json& list);

template <>
struct FieldTraits<EntityRef> {
    static constexpr FieldKind kind = FieldKind::Entity;
    static void set(EntityRef& v, const json& j, FieldContext& ctx) { setEntityRef(v, j, ctx); }
    static void write(const EntityRef& v, json& out) { writeEntity(v.get(), out); }
    static void remap(EntityRef& v, const CloneMap& m) {
        if (Entity* e = v.get()) v = EntityRef(m.entity(e));
    }
};

// A transform reference is an entity reference read for its transform.
struct TransformRef : EntityRef {
    using EntityRef::EntityRef;
};
template <>
struct FieldTraits<TransformRef> {
    static constexpr FieldKind kind = FieldKind::Transform;
    static void set(TransformRef& v, const json& j, FieldContext& ctx) { setEntityRef(v, j, ctx); }
    static void write(const TransformRef& v, json& out) { writeEntity(v.get(), out); }
    static void remap(TransformRef& v, const CloneMap& m) {
        if (Entity* e = v.get()) v = TransformRef(m.entity(e));
    }
};

// A reference to a template by name.
struct TemplateRef {
    const Template* tmpl = nullptr;
    explicit operator bool() const { return tmpl != nullptr; }
    const Template* operator->() const { return tmpl; }
};
template <>
struct FieldTraits<TemplateRef> {
    static constexpr FieldKind kind = FieldKind::Template;
    static void set(TemplateRef& v, const json& j, FieldContext& ctx);
    static void write(const TemplateRef& v, json& out);
};

// References to a component or behaviour: written in content as the path of its entity.
template <class T>
struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static constexpr FieldKind kind =
        std::is_base_of_v<Behaviour, T> ? FieldKind::Behaviour : FieldKind::Component;
    static void set(Ref<T>& v, const json& j, FieldContext& ctx) {
        setComponentRef(
            j, ctx, componentLabel(), [&v] { v.reset(); },
            [&v](Entity& e) {
                T* c = e.get<T>();
                v = Ref<T>(c);
                return c != nullptr;
            });
    }
    static void write(const Ref<T>& v, json& out) { writeEntity(v ? &v->entity() : nullptr, out); }
    static void remap(Ref<T>& v, const CloneMap& m) {
        if (T* c = v.get()) v = Ref<T>(static_cast<T*>(m.component(c)));
    }
    static std::string componentLabel() {
        if constexpr (requires { T::kLabel; }) return T::kLabel; else return "component of the right kind";
    }
};

template <class T>
struct FieldTraits<std::vector<T>, std::void_t<decltype(FieldTraits<T>::kind)>> {
    static constexpr FieldKind kind = FieldKind::List;
    static void set(std::vector<T>& v, const json& j, FieldContext& ctx) {
        const size_t n = listLength(j, ctx);
        if (n == size_t(-1)) return;
        v.clear();
        v.resize(n);  // sized first: deferred reference setters keep element addresses
        for (size_t i = 0; i < n; ++i) FieldTraits<T>::set(v[i], listElement(j, i), ctx);
    }
    static void write(const std::vector<T>& v, json& out) {
        makeList(out);
        for (auto& e : v) FieldTraits<T>::write(e, appendToList(out));
    }
    static void remap(std::vector<T>& v, const CloneMap& m)
        requires requires(T& x) { FieldTraits<T>::remap(x, m); }
    {
        for (auto& e : v) FieldTraits<T>::remap(e, m);
    }
};

struct FieldInfo {
    std::string name;
    FieldKind kind;
    FieldKind elementKind = FieldKind::Other;  // for lists
    std::function<void(Behaviour&, const json&, FieldContext&)> set;
    // The field's value as content would write it (state dumps, tests).
    std::function<json(const Behaviour&)> get;
    // Points a spawn's references into the spawn (reference fields only).
    std::function<void(Behaviour&, const CloneMap&)> remap;
};
// A field's `get` from what writes its value (made here, so that a behaviour's unit needs no
// more of json than its name).
std::function<json(const Behaviour&)> fieldGetter(std::function<void(const Behaviour&, json& out)> write);

struct MethodInfo {
    std::string name;
    bool takesInt = false;
    std::function<void(Behaviour&, int)> call;
    // The int is a build index to load: a button bound with one the build lacks does nothing.
    bool argIsBuildIndex = false;
};

// What a behaviour's own content rule sees (a list too short, a template of the wrong kind): it
// runs once the scene or template holding the behaviour is built, and its reports name the file,
// the entity and the field, like every other content error.
class CheckReport {
public:
    virtual ~CheckReport() = default;
    virtual void error(std::string_view field, const std::string& message) = 0;
    // The tag that the root entity of a spawn of `t` gets.
    virtual std::string tagOf(const Template& t) = 0;
    // True when the behaviour was built as part of a whole scene, every reference resolved: only
    // then does an empty reference mean the content left it unset.
    virtual bool wholeScene() const = 0;
    // Whether the content holds the file at `relativePath` ("music/menu.ogg").
    virtual bool hasFile(const std::string& relativePath) { return true; }
};

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct ClassInfo {
    std::string name;
    uint32_t typeId = 0;
    std::function<std::unique_ptr<Behaviour>()> create;
    // Copies every member of one behaviour of this class onto another (spawning from a compiled
    // template); empty for classes that cannot be copied.
    std::function<void(Behaviour& to, const Behaviour& from)> copy;
    std::vector<FieldInfo> fields;
    std::vector<size_t> referenceFields;  // indexes of the fields that have a remap
    std::unordered_map<std::string, MethodInfo, StringHash, std::equal_to<>> methods;
    std::function<void(const Behaviour&, CheckReport&)> check;  // optional content rule

    const FieldInfo* field(std::string_view n) const;
    const MethodInfo* method(std::string_view n) const;
};

template <class T>
class ClassBuilder;

class Registry {
public:
    static const ClassInfo* find(std::string_view name);
    static const ClassInfo* findByType(uint32_t typeId);
    static std::vector<const ClassInfo*> all();

    // Registers a class (AUTOGUN_BEHAVIOUR; defined in platform/core/registration.h).
    template <class T>
    static bool add(const char* name, void (*describe)(ClassBuilder<T>&));

private:
    static void insert(std::unique_ptr<ClassInfo> info);
};

}  // namespace platform

