#include "platform/core/entity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "platform/core/behaviour.h"
#include "platform/core/entity_table_internal.h"
#include "platform/base/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/scene_internal.h"

namespace platform {

namespace {
// Where each handle table keeps its slots and how many it has, by table id: what a reference
// reads to resolve, one step from the slot it names. A table gone leaves its place empty (a
// reference naming it reads as null); ids are never given twice, and id 0 names no table. It
// lists the live tables, as the current-engine pointer names the engine being driven; no entity
// is numbered in it. Resolving reads two plain pointers, set whenever the list changes, rather
// than a function's static (whose first-use guard and slow path cost every resolve a check and
// a saved register or three).
struct TableView {
    const EntityTable::Slot* slots = nullptr;
    uint32_t size = 0;
};
const TableView* g_views = nullptr;
uint32_t g_viewCount = 0;
struct Tables {
    std::vector<TableView> views = std::vector<TableView>(1);
    std::vector<EntityTable*> byId = std::vector<EntityTable*>(1);
    void published() {
        g_views = views.data();
        g_viewCount = uint32_t(views.size());
    }
};
Tables& tables() {
    static Tables t;
    return t;
}
float wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0.0f) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    // Values a hair below 360 read as 0, as one full turn would.
    if (r > 359.9999f) r = 0.0f;
    return r;
}
}  // namespace

uint32_t nextComponentTypeId() {
    static uint32_t next = 1;
    return next++;
}

EntityTable::EntityTable() : id_(uint32_t(tables().byId.size())) {
    Tables& t = tables();
    t.byId.push_back(this);
    t.views.push_back(TableView{slots_.data(), uint32_t(slots_.size())});
    t.published();
}

EntityTable::~EntityTable() {
    // Entities still numbered here (freed after their table) find no table to give back to.
    Tables& t = tables();
    t.byId[id_] = nullptr;
    t.views[id_] = TableView{};
}

EntityRef::EntityRef(Entity* e) {
    if (e) {
        table_ = e->handleTable();
        slot_ = e->slot();
        gen_ = e->generation();
    }
}

Entity* EntityRef::get() const {
    if (gen_ == 0) return nullptr;
    return Entity::fromSlot(table_, slot_, gen_);
}

Entity* Entity::fromSlot(uint32_t table, uint32_t slot, uint32_t gen) {
    if (table >= g_viewCount) return nullptr;
    const TableView& t = g_views[table];
    if (slot >= t.size) return nullptr;
    const EntityTable::Slot& s = t.slots[slot];
    return s.gen == gen ? s.entity : nullptr;
}

Entity::Entity(Scene* scene, std::string name)
    : scene_(scene), name_(std::move(name)), nameId_(internName(name_)), tagId_(internName(tag_)) {
    // A scene always has a table; an entity made with no scene has none, so nothing resolves to it.
    if (scene_) takeSlot(SceneInternals::handleTable(*scene_));
}

Entity::Entity(std::string name, uint32_t handleTable)
    : scene_(nullptr), name_(std::move(name)), nameId_(internName(name_)), tagId_(internName(tag_)) {
    takeSlot(handleTable);
}

void Entity::setName(std::string n) {
    name_ = std::move(n);
    const uint32_t id = internName(name_);
    if (id == nameId_) return;
    if (scene_ && nameSlot_ != kUnindexed) SceneInternals::reindexName(*scene_, *this, id);
    else nameId_ = id;
}

void Entity::setTag(std::string t) {
    tag_ = std::move(t);
    const uint32_t id = internName(tag_);
    if (id == tagId_) return;
    if (scene_ && tagSlot_ != kUnindexed) SceneInternals::reindexTag(*scene_, *this, id);
    else tagId_ = id;
}

void Entity::takeSlot(uint32_t table) {
    Tables& tabs = tables();
    if (table >= tabs.byId.size() || !tabs.byId[table]) return;  // no table: nothing resolves to it
    EntityTable& t = *tabs.byId[table];
    if (!t.free_.empty()) {
        slot_ = t.free_.back();
        t.free_.pop_back();
    } else {
        slot_ = uint32_t(t.slots_.size());
        t.slots_.push_back(EntityTable::Slot{});
        tabs.views[table] = TableView{t.slots_.data(), uint32_t(t.slots_.size())};
    }
    t.slots_[slot_].entity = this;
    gen_ = t.slots_[slot_].gen;
    table_ = table;
}

Entity::~Entity() { releaseSlot(); }

void Entity::releaseSlot() {
    if (slot_ == 0) return;
    if (EntityTable* t = tables().byId[table_]) {
        EntityTable::Slot& s = t->slots_[slot_];
        s.entity = nullptr;
        ++s.gen;
        if (s.gen == 0) s.gen = 1;
        t->free_.push_back(slot_);
    }
    table_ = 0;
    slot_ = 0;
    gen_ = 0;
}

void Entity::retire() {
    // Every reference to it reads as empty from now on, as for a freed entity; it takes part in
    // nothing until it is revived.
    releaseSlot();
    scene_ = nullptr;
    activeInHierarchy_ = false;
}

void Entity::revive(Scene& scene, const Entity& proto) {
    takeSlot(SceneInternals::handleTable(scene));
    scene_ = &scene;
    name_ = proto.name_;
    tag_ = proto.tag_;
    nameId_ = proto.nameId_;
    tagId_ = proto.tagId_;
    layer_ = proto.layer_;
    activeSelf_ = true;
    activeInHierarchy_ = true;
    destroying_ = false;
    recycleRoot_ = nullptr;
    localPosition_ = proto.localPosition_;
    localRotation_ = proto.localRotation_;
    localScale_ = proto.localScale_;
    transformChanged();
}

void Entity::adoptComponents() {
    for (auto& c : components_) c->owner_ = this;
}

std::string Entity::path() const {
    if (!parent_) return name_;
    return parent_->path() + "/" + name_;
}

void Entity::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void Entity::refreshActive(bool parentActive) {
    const bool now = parentActive && activeSelf_;
    const bool changed = now != activeInHierarchy_;
    activeInHierarchy_ = now;
    if (changed) {
        for (auto& c : components_) c->onActiveChanged(now);
        if (now && scene_) SceneInternals::entityActivated(*scene_, *this);
    }
    for (auto* ch : children_) ch->refreshActive(now);
}

Entity* Entity::root() {
    Entity* e = this;
    while (e->parent_) e = e->parent_;
    return e;
}

Entity* Entity::child(std::string_view n) const {
    const uint32_t id = knownName(n);
    for (auto* c : children_)
        if (c->nameId_ == id) return c;
    return nullptr;
}

void Entity::setParent(Entity* parent, bool keepWorld) {
    const glm::vec3 wp = position();
    const glm::quat wr = rotation();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (keepWorld) {
        setPosition(wp);
        setRotation(wr);
    }
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
    transformChanged();
}

glm::mat4 Entity::worldMatrix() const {
    // Built directly from rotation and scale columns (no 4x4 products per level).
    const glm::mat3 r = glm::mat3_cast(localRotation_);
    glm::mat4 local(1.0f);
    local[0] = glm::vec4(r[0] * localScale_.x, 0.0f);
    local[1] = glm::vec4(r[1] * localScale_.y, 0.0f);
    local[2] = glm::vec4(r[2] * localScale_.z, 0.0f);
    local[3] = glm::vec4(localPosition_, 1.0f);
    return parent_ ? parent_->worldMatrix() * local : local;
}

glm::vec3 Entity::transformPoint(glm::vec3 local) const {
    const glm::vec3 p = localPosition_ + localRotation_ * (localScale_ * local);
    return parent_ ? parent_->transformPoint(p) : p;
}

glm::vec3 Entity::inverseTransformPoint(glm::vec3 world) const {
    const glm::vec3 q = parent_ ? parent_->inverseTransformPoint(world) : world;
    return (glm::inverse(localRotation_) * (q - localPosition_)) / localScale_;
}

glm::vec3 Entity::position() const { return parent_ ? parent_->transformPoint(localPosition_) : localPosition_; }

void Entity::setPosition(glm::vec3 world) {
    if (!insideWorld(world)) return refusePosition(world);
    setLocalPosition(parent_ ? parent_->inverseTransformPoint(world) : world);
}

void Entity::refusePosition(glm::vec3 p) {
    if (warnedPosition_) return;  // once per entity: a behaviour may try every frame
    warnedPosition_ = true;
    char text[160];
    std::snprintf(text, sizeof text, "(%g, %g, %g) is outside the world (at most %g units from the origin)", double(p.x),
                  double(p.y), double(p.z), double(kWorldLimit));
    log::warning("entity \"" + path() + "\": position " + text + "; it stays where it was");
}

glm::quat Entity::rotation() const {
    return parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
}

void Entity::setRotation(glm::quat world) {
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world) : glm::normalize(world);
    transformChanged();
}

glm::quat quatFromEuler(glm::vec3 d) {
    const glm::vec3 r = glm::radians(d);
    // z first, then x, then y (world axes): q = qy * qx * qz
    return glm::normalize(glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
                          glm::angleAxis(r.z, glm::vec3(0, 0, 1)));
}

glm::vec3 eulerFromQuat(glm::quat q) {
    float y, x, z;
    glm::extractEulerAngleYXZ(glm::mat4_cast(glm::normalize(q)), y, x, z);
    return {wrap360(glm::degrees(x)), wrap360(glm::degrees(y)), wrap360(glm::degrees(z))};
}

glm::vec3 Entity::eulerAngles() const { return eulerFromQuat(rotation()); }
void Entity::setEulerAngles(glm::vec3 d) { setRotation(quatFromEuler(d)); }
glm::vec3 Entity::localEulerAngles() const { return eulerFromQuat(localRotation_); }
void Entity::setLocalEulerAngles(glm::vec3 d) { setLocalRotation(quatFromEuler(d)); }

glm::vec3 Entity::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Entity::up() const { return rotation() * glm::vec3(0, 1, 0); }

void Entity::setRight(glm::vec3 v) {
    if (v.x == 0.0f && v.y == 0.0f) return;
    setRotation(glm::angleAxis(std::atan2(v.y, v.x), glm::vec3(0, 0, 1)));
}

void Entity::rotateSelf(glm::vec3 degrees) { setLocalRotation(localRotation_ * quatFromEuler(degrees)); }

void Entity::attach(std::unique_ptr<Component> c) {
    c->owner_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    if (auto* b = componentAs<Behaviour>(raw)) {
        if (!b->classInfo())
            if (const ClassInfo* info = Registry::findByType(b->typeId())) b->bindClass(info);
        behaviours_.push_back(b);
        if (scene_) SceneInternals::registerBehaviour(*scene_, b);
    }
}

Behaviour* Entity::behaviour(std::string_view className) const {
    for (auto* b : behaviours_)
        if (!b->removed() && b->className() == className) return b;
    return nullptr;
}

void Entity::removeBehaviour(Behaviour* b) {
    if (!b || b->removed_ || b->owner_ != this) return;
    b->stopAllSequences();
    b->removed_ = true;
}

}  // namespace platform
