/*
 * Holds the process-wide table of behaviour classes and the non-template half of moving field
 * values between json and C++ members. Registration hands a finished ClassInfo to `insert`, and
 * the lookups then return pointers into that table, which is never emptied while the program runs.
 * Setters report bad content through the FieldContext and carry on instead of throwing. Entity and
 * component references are only queued while a scene is being read and are filled in by a callback
 * once its entities exist; CloneMap later redirects a spawn's references from the template to the
 * spawn.
 */
#include "platform/core/registry.h"

#include "platform/base/json_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "platform/core/template.h"

namespace platform {

namespace {
// `classes` owns the records and the two maps only point at them. Each record sits behind a
// unique_ptr, so those pointers stay good when the vector grows.
struct ClassStore {
    std::vector<std::unique_ptr<ClassInfo>> classes;
    std::unordered_map<std::string, ClassInfo*, StringHash, std::equal_to<>> byName;
    std::unordered_map<uint32_t, ClassInfo*> byType;
};
// The store is made on first use because classes register from static initialisers in other source
// files, which may run before any global of this one would be built.
ClassStore& classStore() {
    static ClassStore s;
    return s;
}
}  // namespace

const char* fieldKindName(FieldKind k) {
    switch (k) {
        case FieldKind::Int: return "int";
        case FieldKind::Float: return "float";
        case FieldKind::Bool: return "bool";
        case FieldKind::String: return "string";
        case FieldKind::Entity: return "entity";
        case FieldKind::Template: return "template";
        case FieldKind::Transform: return "transform";
        case FieldKind::Component: return "component";
        case FieldKind::Behaviour: return "behaviour";
        case FieldKind::List: return "list";
        case FieldKind::Sprite: return "sprite";
        case FieldKind::Color: return "colour";
        case FieldKind::Vec2: return "vec2";
        case FieldKind::Vec3: return "vec3";
        case FieldKind::Material: return "material";
        case FieldKind::Other: return "other";
    }
    // Reached only by a value outside the enum. With no default case in the switch, a compiler can
    // still warn when a new kind has no name here.
    return "other";
}

void FieldTraits<int>::set(int& v, const json& j, FieldContext& ctx) {
    int32_t x = 0;
    // A whole number that does not fit gets its own message: 3000000000 is reported as out of
    // range, while "3" in quotes is reported as the wrong type.
    if (jsontext::toInt(j, x)) v = x;
    else if (j.is_number_integer() || (j.is_number_float() && std::floor(j.get<double>()) == j.get<double>()))
        ctx.error("integer out of range: " + jsontext::brief(j) + " (an int holds -2147483648 to 2147483647)");
    else ctx.error("expected an int, got " + std::string(j.type_name()));
}
void FieldTraits<float>::set(float& v, const json& j, FieldContext& ctx) {
    if (jsontext::toFloat(j, v)) return;
    if (j.is_number()) ctx.error("expected a float, got " + jsontext::brief(j) + " (beyond the range of a float)");
    else ctx.error("expected a float, got " + std::string(j.type_name()));
}
void FieldTraits<bool>::set(bool& v, const json& j, FieldContext& ctx) {
    if (j.is_boolean()) v = j.get<bool>();
    else ctx.error("expected a bool, got " + std::string(j.type_name()));
}
void FieldTraits<std::string>::set(std::string& v, const json& j, FieldContext& ctx) {
    if (j.is_string()) v = j.get<std::string>();
    else ctx.error("expected a string, got " + std::string(j.type_name()));
}
void FieldTraits<glm::vec2>::set(glm::vec2& v, const json& j, FieldContext& ctx) {
    // Read into a local first, so that [1, "a"] leaves `v` as it was instead of half changed.
    glm::vec2 r;
    if (j.is_array() && j.size() == 2 && jsontext::toFloat(j[0], r.x) && jsontext::toFloat(j[1], r.y)) v = r;
    else ctx.error("expected [x, y] (finite floats)");
}
void FieldTraits<glm::vec3>::set(glm::vec3& v, const json& j, FieldContext& ctx) {
    // The third number is optional and z starts at 0, so [4, 5] gives (4, 5, 0) and does not keep
    // the z that `v` had.
    glm::vec3 r(0.0f);
    if (j.is_array() && (j.size() == 2 || j.size() == 3) && jsontext::toFloat(j[0], r.x) && jsontext::toFloat(j[1], r.y) &&
        (j.size() == 2 || jsontext::toFloat(j[2], r.z)))
        v = r;
    else ctx.error("expected [x, y, z] (finite floats)");
}

void FieldTraits<int>::write(const int& v, json& out) { out = v; }
void FieldTraits<float>::write(const float& v, json& out) { out = v; }
void FieldTraits<bool>::write(const bool& v, json& out) { out = v; }
void FieldTraits<std::string>::write(const std::string& v, json& out) { out = v; }
void FieldTraits<glm::vec2>::write(const glm::vec2& v, json& out) { out = json::array({v.x, v.y}); }
void FieldTraits<glm::vec3>::write(const glm::vec3& v, json& out) { out = json::array({v.x, v.y, v.z}); }

size_t listLength(const json& j, FieldContext& ctx) {
    if (j.is_array()) return j.size();
    ctx.error("expected a list");
    // An empty list has length 0 and is valid, so failure needs a value of its own.
    return size_t(-1);
}
const json& listElement(const json& j, size_t i) { return j[i]; }
void makeList(json& out) { out = json::array(); }
json& appendToList(json& list) {
    // The new element starts as null for the caller to fill. The returned reference lasts only
    // until the next append, which may move the array's elements.
    list.push_back(nullptr);
    return list.back();
}

std::function<json(const Behaviour&)> fieldGetter(std::function<void(const Behaviour&, json& out)> write) {
    return [write = std::move(write)](const Behaviour& b) {
        json out;
        write(b, out);
        return out;
    };
}

Entity* CloneMap::entity(Entity* proto) const {
    // `from_` and `to_` run in parallel: the entity at index i of the template became the one at
    // index i of the spawn.
    for (size_t i = 0; i < from_.size(); ++i)
        if (from_[i] == proto) return to_[i];
    return proto;
}

Component* CloneMap::component(Component* proto) const {
    Entity* owner = &proto->entity();
    for (size_t i = 0; i < from_.size(); ++i) {
        if (from_[i] != owner) continue;
        const auto& mine = owner->components();
        const auto& theirs = to_[i]->components();
        // Components are paired by position, not by type, so two of the same kind on one entity
        // stay distinct. This relies on the spawn holding its components in the template's order.
        for (size_t k = 0; k < mine.size() && k < theirs.size(); ++k)
            if (mine[k].get() == proto) return theirs[k].get();
    }
    return proto;
}

json entityToJson(const Entity* e) { return e ? json(e->path()) : json(nullptr); }
void writeEntity(const Entity* e, json& out) { out = entityToJson(e); }

void setComponentRef(const json& j, FieldContext& ctx, const std::string& label, std::function<void()> clear,
                     std::function<bool(Entity&)> assign) {
    if (j.is_null()) {
        clear();
        return;
    }
    if (!j.is_string()) {
        ctx.error("expected an entity path (string) or null");
        return;
    }
    // The callback may run after this function has returned, so it owns copies of the path and
    // label and reports through `report`, not `ctx`.
    ctx.resolveEntity(j.get<std::string>(), [assign = std::move(assign), path = j.get<std::string>(), label](
                                                Entity* e, FieldContext& report) {
        if (!e) return;
        if (!assign(*e)) report.error("entity \"" + path + "\" has no " + label + " to reference");
    });
}

void setEntityRef(EntityRef& v, const json& j, FieldContext& ctx) {
    if (j.is_null()) { v.reset(); return; }
    if (!j.is_string()) { ctx.error("expected an entity path (string) or null"); return; }
    // `v` is captured by reference and must stay at the same address until the path is resolved.
    ctx.resolveEntity(j.get<std::string>(), [&v](Entity* e, FieldContext&) { v = EntityRef(e); });
}

void FieldTraits<TemplateRef>::set(TemplateRef& v, const json& j, FieldContext& ctx) {
    if (j.is_null()) { v.tmpl = nullptr; return; }
    if (!j.is_string()) { ctx.error("expected a template name (string) or null"); return; }
    // Templates are looked up at once, not deferred, so an unknown name leaves the reference null.
    v.tmpl = ctx.findTemplate(j.get<std::string>());
    if (!v.tmpl) ctx.error("no template named \"" + j.get<std::string>() + "\"");
}
void FieldTraits<TemplateRef>::write(const TemplateRef& v, json& out) {
    out = v.tmpl ? json(v.tmpl->name()) : json(nullptr);
}

const FieldInfo* ClassInfo::field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* ClassInfo::method(std::string_view n) const {
    // Searching with a string_view builds no temporary string, thanks to the transparent
    // StringHash and equal_to<>.
    auto it = methods.find(n);
    return it == methods.end() ? nullptr : &it->second;
}

void Registry::insert(std::unique_ptr<ClassInfo> info) {
    ClassStore& s = classStore();
    // The maps are filled before the move, which empties `info`. If a name comes twice, the later
    // class is the one found by name.
    s.byName[info->name] = info.get();
    s.byType[info->typeId] = info.get();
    s.classes.push_back(std::move(info));
}

const ClassInfo* Registry::find(std::string_view name) {
    auto& m = classStore().byName;
    auto it = m.find(name);
    return it == m.end() ? nullptr : it->second;
}

const ClassInfo* Registry::findByType(uint32_t typeId) {
    auto& m = classStore().byType;
    auto it = m.find(typeId);
    return it == m.end() ? nullptr : it->second;
}

std::vector<const ClassInfo*> Registry::all() {
    std::vector<const ClassInfo*> out;
    for (auto& c : classStore().classes) out.push_back(c.get());
    // Registration order across source files is not fixed by the language, so sorting by name
    // keeps the result steady.
    std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name < b->name; });
    return out;
}

}  // namespace platform
