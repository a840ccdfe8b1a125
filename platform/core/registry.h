#pragma once
// The behaviour registry: every behaviour class describes itself once (class name, fields in
// declared order with their kinds, named methods). Scene loading, scheduled calls, button
// bindings and state dumps all go through it.
//
//   AUTOGUN_BEHAVIOUR(FindNear) {
//       AUTOGUN_FIELD(bulletPrefab);
//       AUTOGUN_METHOD(Shoot);
//   }
//
// AUTOGUN_FIELD and AUTOGUN_METHOD write a member's name once: the content key is the member's
// own name, so a typo is a compile error instead of a silently renamed field.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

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

// Json conversion of a field type. Specialised next to each referenced type (sprites, colours,
// materials and animation overrides live in their facility headers).
template <class T, class = void>
struct FieldTraits;

template <>
struct FieldTraits<int> {
    static constexpr FieldKind kind = FieldKind::Int;
    static void set(int& v, const json& j, FieldContext& ctx);
    static json get(const int& v) { return v; }
};
template <>
struct FieldTraits<float> {
    static constexpr FieldKind kind = FieldKind::Float;
    static void set(float& v, const json& j, FieldContext& ctx);
    static json get(const float& v) { return v; }
};
template <>
struct FieldTraits<bool> {
    static constexpr FieldKind kind = FieldKind::Bool;
    static void set(bool& v, const json& j, FieldContext& ctx);
    static json get(const bool& v) { return v; }
};
template <>
struct FieldTraits<std::string> {
    static constexpr FieldKind kind = FieldKind::String;
    static void set(std::string& v, const json& j, FieldContext& ctx);
    static json get(const std::string& v) { return v; }
};
template <>
struct FieldTraits<glm::vec2> {
    static constexpr FieldKind kind = FieldKind::Vec2;
    static void set(glm::vec2& v, const json& j, FieldContext& ctx);
    static json get(const glm::vec2& v) { return json::array({v.x, v.y}); }
};
template <>
struct FieldTraits<glm::vec3> {
    static constexpr FieldKind kind = FieldKind::Vec3;
    static void set(glm::vec3& v, const json& j, FieldContext& ctx);
    static json get(const glm::vec3& v) { return json::array({v.x, v.y, v.z}); }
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
void setEntityRef(EntityRef& v, const json& j, FieldContext& ctx);

template <>
struct FieldTraits<EntityRef> {
    static constexpr FieldKind kind = FieldKind::Entity;
    static void set(EntityRef& v, const json& j, FieldContext& ctx) { setEntityRef(v, j, ctx); }
    static json get(const EntityRef& v) { return entityToJson(v.get()); }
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
    static json get(const TransformRef& v) { return entityToJson(v.get()); }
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
    static json get(const TemplateRef& v);
};

// References to a component or behaviour: written in content as the path of its entity.
template <class T>
struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static constexpr FieldKind kind =
        std::is_base_of_v<Behaviour, T> ? FieldKind::Behaviour : FieldKind::Component;
    static void set(Ref<T>& v, const json& j, FieldContext& ctx) {
        if (j.is_null()) { v.reset(); return; }
        if (!j.is_string()) { ctx.error("expected an entity path (string) or null"); return; }
        ctx.resolveEntity(j.get<std::string>(), [&v, path = j.get<std::string>()](Entity* e, FieldContext& report) {
            if (!e) return;
            T* c = e->get<T>();
            if (!c) report.error("entity \"" + path + "\" has no " + componentLabel() + " to reference");
            v = Ref<T>(c);
        });
    }
    static json get(const Ref<T>& v) { return entityToJson(v ? &v->entity() : nullptr); }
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
        if (!j.is_array()) { ctx.error("expected a list"); return; }
        v.clear();
        v.resize(j.size());  // sized first: deferred reference setters keep element addresses
        for (size_t i = 0; i < j.size(); ++i) FieldTraits<T>::set(v[i], j[i], ctx);
    }
    static json get(const std::vector<T>& v) {
        json out = json::array();
        for (auto& e : v) out.push_back(FieldTraits<T>::get(e));
        return out;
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
    std::function<json(const Behaviour&)> get;
    // Points a spawn's references into the spawn (reference fields only).
    std::function<void(Behaviour&, const CloneMap&)> remap;
};

struct MethodInfo {
    std::string name;
    bool takesInt = false;
    std::function<void(Behaviour&, int)> call;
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
class ClassBuilder {
public:
    using Class = T;
    explicit ClassBuilder(ClassInfo& info) : info_(info) {}

    // A member may be declared in a base class that several behaviours share.
    template <class M, class Owner>
        requires std::is_base_of_v<Owner, T>
    ClassBuilder& field(const char* name, M Owner::*declared) {
        M T::*member = declared;
        using Traits = FieldTraits<M>;
        FieldInfo f;
        f.name = name;
        f.kind = Traits::kind;
        if constexpr (Traits::kind == FieldKind::List) f.elementKind = FieldTraits<typename M::value_type>::kind;
        f.set = [member](Behaviour& b, const json& j, FieldContext& ctx) {
            Traits::set(static_cast<T&>(b).*member, j, ctx);
        };
        f.get = [member](const Behaviour& b) { return Traits::get(static_cast<const T&>(b).*member); };
        if constexpr (requires(M& v, const CloneMap& m) { Traits::remap(v, m); }) {
            f.remap = [member](Behaviour& b, const CloneMap& m) { Traits::remap(static_cast<T&>(b).*member, m); };
            info_.referenceFields.push_back(info_.fields.size());
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }
    template <class Owner>
        requires std::is_base_of_v<Owner, T>
    ClassBuilder& method(const char* name, void (Owner::*declared)()) {
        void (T::*fn)() = declared;
        info_.methods[name] = MethodInfo{name, false, [fn](Behaviour& b, int) { (static_cast<T&>(b).*fn)(); }};
        return *this;
    }
    template <class Owner>
        requires std::is_base_of_v<Owner, T>
    ClassBuilder& method(const char* name, void (Owner::*declared)(int)) {
        void (T::*fn)(int) = declared;
        info_.methods[name] = MethodInfo{name, true, [fn](Behaviour& b, int a) { (static_cast<T&>(b).*fn)(a); }};
        return *this;
    }
    // A method returning a timed sequence: calling it by name starts the sequence.
    ClassBuilder& method(const char* name, Sequence (T::*fn)()) {
        info_.methods[name] = MethodInfo{name, false, [fn](Behaviour& b, int) {
            b.startSequence((static_cast<T&>(b).*fn)());
        }};
        return *this;
    }

    // The class's content rule (see CheckReport).
    template <class Owner>
        requires std::is_base_of_v<Owner, T>
    ClassBuilder& check(void (*rule)(const Owner&, CheckReport&)) {
        info_.check = [rule](const Behaviour& b, CheckReport& r) { rule(static_cast<const T&>(b), r); };
        return *this;
    }

private:
    ClassInfo& info_;
};

class Registry {
public:
    template <class T>
    static bool add(const char* name, void (*describe)(ClassBuilder<T>&)) {
        auto info = std::make_unique<ClassInfo>();
        info->name = name;
        info->typeId = componentTypeId<T>();
        ClassInfo* raw = info.get();
        info->create = [raw]() -> std::unique_ptr<Behaviour> {
            auto b = std::make_unique<T>();
            b->setTypeId(raw->typeId);
            b->bindClass(raw);
            b->setHooks(behaviourHooks<T>());
            return b;
        };
        if constexpr (std::is_copy_assignable_v<T>)
            info->copy = [](Behaviour& to, const Behaviour& from) { static_cast<T&>(to) = static_cast<const T&>(from); };
        ClassBuilder<T> builder(*info);
        describe(builder);
        insert(std::move(info));
        return true;
    }
    static const ClassInfo* find(std::string_view name);
    static const ClassInfo* findByType(uint32_t typeId);
    static std::vector<const ClassInfo*> all();

private:
    static void insert(std::unique_ptr<ClassInfo> info);
};

}  // namespace platform

// Inside an AUTOGUN_BEHAVIOUR body: describe a field or named method by its member name.
#define AUTOGUN_FIELD(member) \
    c.field(#member, &std::remove_reference_t<decltype(c)>::Class::member)
#define AUTOGUN_METHOD(member) \
    c.method(#member, &std::remove_reference_t<decltype(c)>::Class::member)

// Inside an AUTOGUN_BEHAVIOUR body: the class's content rule, void rule(const Class&, CheckReport&).
#define AUTOGUN_CHECK(rule) c.check(rule)

#define AUTOGUN_BEHAVIOUR(Class)                                                             \
    static void autogun_describe_##Class(::platform::ClassBuilder<Class>& c);                \
    [[maybe_unused]] static const bool autogun_registered_##Class =                          \
        ::platform::Registry::add<Class>(#Class, &autogun_describe_##Class);                 \
    static void autogun_describe_##Class([[maybe_unused]] ::platform::ClassBuilder<Class>& c)
