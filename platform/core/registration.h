#pragma once
// How a behaviour class describes itself to the registry (platform/core/registry.h). Only .cpp
// files include this, once each, below the class's own code:
//
//   AUTOGUN_BEHAVIOUR(FindNear) {        registers FindNear under its class name
//       AUTOGUN_FIELD(bulletPrefab);     a field, in declared order: content key = member name
//       AUTOGUN_METHOD(Shoot);           a named method: void(), void(int) or a Sequence()
//       AUTOGUN_CHECK(rule);             the class's content rule: void rule(const FindNear&, CheckReport&)
//   }
//
// AUTOGUN_FIELD and AUTOGUN_METHOD write a member's name once, so a typo is a compile error
// instead of a silently renamed field.
#include <memory>
#include <type_traits>

#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace platform {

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
        f.get = fieldGetter([member](const Behaviour& b, json& out) {
            const M& v = static_cast<const T&>(b).*member;
            // A field type of the game's own may convert through the whole json library.
            if constexpr (requires { Traits::write(v, out); }) Traits::write(v, out);
            else out = Traits::get(v);
        });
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
    // A method whose int argument is a build index it loads (a level button's): content that
    // binds it to an index the build lacks is reported.
    template <class Owner>
        requires std::is_base_of_v<Owner, T>
    ClassBuilder& sceneMethod(const char* name, void (Owner::*declared)(int)) {
        method(name, declared);
        info_.methods[name].argIsBuildIndex = true;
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

template <class T>
bool Registry::add(const char* name, void (*describe)(ClassBuilder<T>&)) {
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

}  // namespace platform

// Inside an AUTOGUN_BEHAVIOUR body: describe a field or named method by its member name.
#define AUTOGUN_FIELD(member) \
    c.field(#member, &std::remove_reference_t<decltype(c)>::Class::member)
#define AUTOGUN_METHOD(member) \
    c.method(#member, &std::remove_reference_t<decltype(c)>::Class::member)
// A method taking the build index of the scene it loads.
#define AUTOGUN_SCENE_METHOD(member) \
    c.sceneMethod(#member, &std::remove_reference_t<decltype(c)>::Class::member)

// Inside an AUTOGUN_BEHAVIOUR body: the class's content rule, void rule(const Class&, CheckReport&).
#define AUTOGUN_CHECK(rule) c.check(rule)

#define AUTOGUN_BEHAVIOUR(Class)                                                             \
    static void autogun_describe_##Class(::platform::ClassBuilder<Class>& c);                \
    [[maybe_unused]] static const bool autogun_registered_##Class =                          \
        ::platform::Registry::add<Class>(#Class, &autogun_describe_##Class);                 \
    static void autogun_describe_##Class([[maybe_unused]] ::platform::ClassBuilder<Class>& c)
