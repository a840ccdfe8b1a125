// The physics system: one Box2D world per engine, bodies and colliders that follow their
// entities, and the contact and overlap hooks handed out after each world step.
#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "platform/core/behaviour.h"
#include "platform/content/content.h"
#include "platform/physics/physics_system.h"
#include "platform/base/log.h"
#include "platform/physics/physics_internal.h"

namespace platform::physics {

namespace {

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
constexpr float kGravity = -9.81f;
constexpr float kSame = 1e-5f;  // pose and placement changes below this are float noise

inline b2Vec2 toB2(glm::vec2 v) { return {v.x, v.y}; }
inline glm::vec2 toGlm(const b2Vec2& v) { return {v.x, v.y}; }
inline Collider* colliderOf(b2Fixture* f) { return reinterpret_cast<Collider*>(f->GetUserData().pointer); }

glm::mat2 rotation2(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return glm::mat2(c, s, -s, c);
}

bool near(const glm::mat2& a, const glm::mat2& b) {
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            if (std::fabs(a[i][j] - b[i][j]) > kSame) return false;
    return true;
}
bool near(glm::vec2 a, glm::vec2 b) { return std::fabs(a.x - b.x) <= kSame && std::fabs(a.y - b.y) <= kSame; }

// Transform versions of an entity and its ancestors: any move of any of them changes the sum.
uint64_t signatureOf(const Entity& e) {
    uint64_t s = 0;
    for (const Entity* p = &e; p; p = p->parent()) s += p->transformVersion();
    return s;
}
// Versions from a collider's entity up to (not including) its body's entity.
uint64_t signatureBetween(const Entity& from, const Entity* to) {
    uint64_t s = 0;
    for (const Entity* p = &from; p && p != to; p = p->parent()) s += p->transformVersion();
    return s;
}

struct Pose {
    glm::vec2 position;
    float angle;
    glm::mat2 frame;
};

// The 2D pose of an entity: its world position, the on-screen angle of its up direction (so a
// turn about its own vertical axis keeps the angle), and its world matrix seen from that frame.
Pose poseOf(const Entity& e) {
    glm::vec2 position, right, up;
    if (!e.parent()) {
        // Most bodies sit on root entities: no matrix needed.
        const glm::quat q = e.localRotation();
        const glm::vec3 s = e.localScale();
        const glm::vec3 r = q * glm::vec3(s.x, 0.0f, 0.0f), u = q * glm::vec3(0.0f, s.y, 0.0f);
        position = glm::vec2(e.localPosition());
        right = glm::vec2(r);
        up = glm::vec2(u);
    } else {
        const glm::mat4 m = e.worldMatrix();
        position = glm::vec2(m[3]);
        right = glm::vec2(m[0]);
        up = glm::vec2(m[1]);
    }
    float c = 1.0f, sn = 0.0f;  // cos and sin of the angle
    if (const float l2 = glm::dot(up, up); l2 > 1e-12f) {
        const float l = std::sqrt(l2);
        c = up.y / l;
        sn = -up.x / l;
    } else if (const float r2 = glm::dot(right, right); r2 > 1e-12f) {
        const float l = std::sqrt(r2);
        c = right.x / l;
        sn = right.y / l;
    }
    const glm::mat2 unturn(c, -sn, sn, c);
    return {position, std::atan2(sn, c), unturn * glm::mat2(right, up)};
}

// A pose Box2D can take: finite, inside the world, and not scaled beyond any sane size (a child
// of a far-away or huge parent can end up outside even when its own values are fine).
constexpr float kMaxFrameScale = 10000.0f;
bool finitePose(const Pose& p) {
    auto sane = [](float v, float limit) { return std::fabs(v) <= limit; };  // false for NaN
    return sane(p.position.x, kWorldLimit) && sane(p.position.y, kWorldLimit) && std::isfinite(p.angle) &&
           sane(p.frame[0][0], kMaxFrameScale) && sane(p.frame[0][1], kMaxFrameScale) &&
           sane(p.frame[1][0], kMaxFrameScale) && sane(p.frame[1][1], kMaxFrameScale);
}

b2BodyType b2TypeOf(Body::Type t) {
    switch (t) {
        case Body::Type::Static: return b2_staticBody;
        case Body::Type::Kinematic: return b2_kinematicBody;
        case Body::Type::Dynamic: return b2_dynamicBody;
    }
    return b2_dynamicBody;
}

// Open-addressing index from a collider pair key to its slot in the pair list. Grows during
// warm-up only; erasing shifts entries back, so no tombstones pile up.
class PairIndex {
public:
    int find(uint64_t key) const {
        if (slots_.empty()) return -1;
        for (size_t i = slot(key);; i = (i + 1) & mask_) {
            if (slots_[i].key == key) return slots_[i].value;
            if (slots_[i].key == 0) return -1;
        }
    }
    void set(uint64_t key, int value) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        for (size_t i = slot(key);; i = (i + 1) & mask_) {
            if (slots_[i].key == key) {
                slots_[i].value = value;
                return;
            }
            if (slots_[i].key == 0) {
                slots_[i] = {key, value};
                ++count_;
                return;
            }
        }
    }
    void erase(uint64_t key) {
        if (slots_.empty()) return;
        size_t i = slot(key);
        while (slots_[i].key != key) {
            if (slots_[i].key == 0) return;
            i = (i + 1) & mask_;
        }
        // Backward-shift deletion keeps every probe chain unbroken.
        for (size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
            if (slots_[j].key == 0) break;
            const size_t home = slot(slots_[j].key);
            const bool movable = (j > i) ? (home <= i || home > j) : (home <= i && home > j);
            if (movable) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i] = {0, -1};
        --count_;
    }
    void clear() {
        std::fill(slots_.begin(), slots_.end(), Slot{0, -1});
        count_ = 0;
    }
    void reserve(size_t pairs) {
        while (slots_.size() < pairs * 2) grow();
    }

private:
    struct Slot {
        uint64_t key;
        int value;
    };
    size_t slot(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask_; }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{0, -1});
        mask_ = slots_.size() - 1;
        count_ = 0;
        for (auto& s : old)
            if (s.key != 0) set(s.key, s.value);
    }
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

}  // namespace

class World final : public b2ContactListener, public b2ContactFilter {
public:
    explicit World(const layers::File& layers);
    ~World() override;
    // The current engine's world.
    static World* current() {
        Physics* const p = physics::current();
        return p ? &p->world() : nullptr;
    }

    void step(float dt);
    void sceneUnloading();

    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;

    void joinBody(Body& b);
    void joinCollider(Collider& c);
    void leaveBody(Body& b);
    void leaveCollider(Collider& c);
    void setHostEnabled(Host& h, bool on);
    void updateSim(Collider& c);
    void rebuild(Collider& c) { buildFixtures(c); }
    void applyMass(Body& b);
    RaycastHit raycast(glm::vec2 origin, glm::vec2 direction, float maxDistance);
    bool raycastReaches(glm::vec2 origin, glm::vec2 direction, const Entity& target);
    const LayerMatrix& layers() const { return layers_; }
    Stats stats() const;

    static bool participating(const Collider& c) { return c.sim_ && c.host_ && c.host_->enabled; }

private:
    enum class Kind : uint8_t { ContactBegin, ContactContinue, OverlapBegin, OverlapContinue, OverlapEnd };
    // One touching pair of colliders (a has the lower id).
    struct Pair {
        uint64_t key = 0;
        Collider* a = nullptr;  // null once the collider is gone
        Collider* b = nullptr;
        EntityRef entA, entB;    // the colliders' entities
        EntityRef bodyA, bodyB;  // their bodies' entities
        Entity* ghostA = nullptr;
        Entity* ghostB = nullptr;
        int count = 0;           // touching Box2D contacts (a chain touches edge by edge)
        bool touching = false;   // as of the last delivery
        bool began = false;      // a contact began during this step
        bool removedA = false;   // the pair ended because a left the simulation
        bool removedB = false;
        bool trigger = false;
        glm::vec2 point{0.0f};
        glm::vec2 normal{0.0f};  // from a to b
    };
    struct Delivery {
        Kind kind;
        Entity* target;
        Entity* other;
        glm::vec2 point;
        glm::vec2 normal;
    };

    void createHost(Host& h, Body* body);
    void destroyHost(Host& h);
    void syncPose(Host& h);
    bool sweepTo(Host& h, float dt);
    static glm::vec2 endOfSweep(Host& h);
    void placementOf(const Collider& c, glm::mat2& a, glm::vec2& t) const;
    void buildFixtures(Collider& c);
    void destroyFixtures(Collider& c);
    void refilter(Collider& c);
    Pair* pairFor(Collider* a, Collider* b, bool create);
    void removePair(size_t i);
    bool currentContact(const Pair& p, glm::vec2& point, glm::vec2& normal) const;
    void emit(const Pair& p, Kind kind, bool toA, bool toB, glm::vec2 point, glm::vec2 normal);
    void deliver();
    void forgetEverything();
    Entity* ghostOf(Entity& e);

    std::unique_ptr<b2World> world_;
    LayerMatrix layers_;
    std::vector<Host*> hosts_;
    std::vector<Collider*> colliders_;
    std::vector<Pair> pairs_;
    PairIndex index_;
    std::vector<Delivery> deliveries_;
    std::vector<std::unique_ptr<Entity>> ghosts_;
    uint32_t nextId_ = 0;
};

// ---------------------------------------------------------------- set-up

World::World(const layers::File& file) {
    world_ = std::make_unique<b2World>(b2Vec2(0.0f, kGravity));
    world_->SetContactListener(this);
    world_->SetContactFilter(this);
    // Bodies never sleep: a resting player must still meet a pickup that appears under it.
    world_->SetAllowSleeping(false);
    // Room for a busy survival field, so play does not grow these.
    pairs_.reserve(256);
    index_.reserve(256);
    deliveries_.reserve(1024);
    layers_ = file.matrix;
    for (auto& p : file.problems) log::warning("layers.json: " + p);
}

World::~World() {
    forgetEverything();
    world_.reset();
}

void World::forgetEverything() {
    for (Host* h : hosts_) {
        h->b2 = nullptr;
        h->index = -1;
        h->enabled = false;
    }
    for (Collider* c : colliders_) {
        c->fixtures_.clear();
        c->host_ = nullptr;
        c->index_ = -1;
        c->sim_ = false;
    }
    hosts_.clear();
    colliders_.clear();
    pairs_.clear();
    index_.clear();
    deliveries_.clear();
    ghosts_.clear();
}

void World::sceneUnloading() {
    // A fresh world for the next scene; the old one goes without calling anyone back.
    forgetEverything();
    world_ = std::make_unique<b2World>(b2Vec2(0.0f, kGravity));
    world_->SetContactListener(this);
    world_->SetContactFilter(this);
    world_->SetAllowSleeping(false);
}

Stats World::stats() const {
    return Stats{size_t(world_->GetBodyCount()), colliders_.size(), pairs_.size(), ghosts_.size()};
}

// ---------------------------------------------------------------- bodies

void World::createHost(Host& h, Body* body) {
    const Pose pose = poseOf(*h.entity);
    b2BodyDef def;
    def.type = body ? b2TypeOf(body->type_) : b2_staticBody;
    if (finitePose(pose)) {
        def.position = toB2(pose.position);
        def.angle = pose.angle;
        h.position = pose.position;
        h.angle = pose.angle;
        h.frame = pose.frame;
    }
    def.enabled = h.entity->activeInHierarchy() && !h.entity->destroying();
    def.allowSleep = false;
    if (body) {
        def.linearVelocity = toB2(body->velocity_);
        def.angularVelocity = glm::radians(body->angularVelocity_);
        def.linearDamping = body->linearDamping_;
        def.angularDamping = body->angularDamping_;
        def.gravityScale = body->gravityScale_;
        def.fixedRotation = body->fixedRotation_;
        def.bullet = body->continuous_;
    }
    def.userData.pointer = reinterpret_cast<uintptr_t>(&h);
    h.body = body;
    h.b2 = world_->CreateBody(&def);
    if (!h.b2) return;
    h.enabled = def.enabled;
    h.signature = signatureOf(*h.entity);
    h.index = int(hosts_.size());
    hosts_.push_back(&h);
}

void World::destroyHost(Host& h) {
    if (!h.b2) return;
    // Its fixtures go with it; their colliders stay registered until their own entity goes.
    h.enabled = false;
    for (b2Fixture* f = h.b2->GetFixtureList(); f; f = f->GetNext())
        if (Collider* c = colliderOf(f)) c->sim_ = false;
    world_->DestroyBody(h.b2);
    for (Collider* c : colliders_)
        if (c->host_ == &h) {
            c->fixtures_.clear();
            c->host_ = nullptr;
        }
    h.b2 = nullptr;
    if (h.index >= 0) {
        Host* last = hosts_.back();
        hosts_[size_t(h.index)] = last;
        last->index = h.index;
        hosts_.pop_back();
        h.index = -1;
    }
}

void World::joinBody(Body& b) {
    if (b.host_.b2) return;
    b.host_.entity = &b.entity();
    createHost(b.host_, &b);
}

void World::leaveBody(Body& b) {
    destroyHost(b.host_);
    b.host_.entity = nullptr;
}

void World::setHostEnabled(Host& h, bool on) {
    if (!h.b2 || h.enabled == on) return;
    h.enabled = on;
    h.sweeping = false;
    if (on) syncPose(h);
    h.b2->SetEnabled(on);
}

// Teleports the body to where its entity is now, keeping its velocity.
void World::syncPose(Host& h) {
    h.signature = signatureOf(*h.entity);
    const Pose pose = poseOf(*h.entity);
    if (!finitePose(pose)) return;
    if (pose.position != h.position || pose.angle != h.angle) {
        h.position = pose.position;
        h.angle = pose.angle;
        h.b2->SetTransform(toB2(pose.position), pose.angle);
        h.b2->SetAwake(true);
    }
    if (!near(pose.frame, h.frame)) {
        h.frame = pose.frame;
        ++h.frameVersion;
    }
}

// A short move of a sweeping body: the velocity that covers it within this step is added to the
// body's own, so that the solver sees the body travel there. False: the move jumps instead.
bool World::sweepTo(Host& h, float dt) {
    const Pose pose = poseOf(*h.entity);
    if (!finitePose(pose) || pose.angle != h.angle || !(dt > 0.0f)) return false;
    const glm::vec2 d = pose.position - h.position;
    if (glm::dot(d, d) > Body::kMaxSweep * Body::kMaxSweep) return false;
    h.signature = signatureOf(*h.entity);
    if (!near(pose.frame, h.frame)) {
        h.frame = pose.frame;
        ++h.frameVersion;
    }
    if (d == glm::vec2(0.0f)) return true;
    // Box2D damps a dynamic body's velocity before it moves it: the move is scaled up by the
    // same factor, and the body's own velocity over the step is what damping leaves of it.
    const float keep = h.body->type_ == Body::Type::Dynamic ? 1.0f / (1.0f + dt * h.body->linearDamping_) : 1.0f;
    const glm::vec2 v = toGlm(h.b2->GetLinearVelocity());
    h.sweeping = true;
    h.sweepVelocity = d / dt;
    h.sweepDrift = v * keep;
    h.sweepEnd = pose.position + dt * h.sweepDrift;
    h.b2->SetLinearVelocity(toB2(v + h.sweepVelocity / keep));
    return true;
}

// After the step: the move's velocity leaves the body (what contacts took from it was the move
// being stopped; anything beyond that, or across it, is the body's own), and the position to
// write back, exactly the jump's when nothing was in the way.
glm::vec2 World::endOfSweep(Host& h) {
    h.sweeping = false;
    const glm::vec2 v = toGlm(h.b2->GetLinearVelocity());
    const float full = glm::length(h.sweepVelocity);
    const glm::vec2 along = h.sweepVelocity / full;
    const float carried = std::clamp(glm::dot(v - h.sweepDrift, along), 0.0f, full);
    // Carried all the way (within rounding): the move's own velocity comes off exactly.
    h.b2->SetLinearVelocity(toB2(carried >= full * 0.9999f ? v - h.sweepVelocity : v - along * carried));
    const glm::vec2 p = toGlm(h.b2->GetPosition());
    return samePosition(glm::vec3(p, 0.0f), glm::vec3(h.sweepEnd, 0.0f)) ? h.sweepEnd : p;
}

void World::applyMass(Body& b) {
    b2Body* body = b.host_.b2;
    if (!body || b.type_ != Body::Type::Dynamic) return;
    const float density = b.useDensity_ ? b.density_ : 1.0f;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) f->SetDensity(density);
    body->ResetMassData();
    if (b.useDensity_) return;
    b2MassData md;
    body->GetMassData(&md);
    if (md.mass > 0.0f) {
        md.I *= b.mass_ / md.mass;
    } else {
        md.center.SetZero();
        md.I = 0.0f;
    }
    md.mass = b.mass_;
    body->SetMassData(&md);
}

// ---------------------------------------------------------------- colliders

void World::joinCollider(Collider& c) {
    if (c.index_ >= 0) return;
    const std::string problem = c.shape_.problem();
    if (!problem.empty()) {
        log::warning("collider on \"" + c.entity().path() + "\" left out of physics: " + problem);
        return;
    }
    Body* body = nullptr;
    for (Entity* e = &c.entity(); e && !body; e = e->parent()) body = e->getExact<Body>();
    if (body) {
        joinBody(*body);
        c.host_ = &body->host_;
    } else {
        c.ownHost_.entity = &c.entity();
        createHost(c.ownHost_, nullptr);
        c.host_ = &c.ownHost_;
    }
    if (!c.host_->b2) {
        c.host_ = nullptr;
        return;
    }
    c.id_ = ++nextId_;
    c.index_ = int(colliders_.size());
    colliders_.push_back(&c);
    c.layer_ = c.entity().layer();
    c.sim_ = c.enabled_ && c.entity().activeInHierarchy() && !c.entity().destroying();
    c.placementSignature_ = signatureBetween(c.entity(), c.host_->entity);
    c.frameVersionSeen_ = c.host_->frameVersion;
    placementOf(c, c.placementA_, c.placementT_);
    buildFixtures(c);
}

void World::leaveCollider(Collider& c) {
    if (c.index_ < 0) return;
    c.sim_ = false;
    if (c.host_ == &c.ownHost_) {
        destroyFixtures(c);
        destroyHost(c.ownHost_);
    } else if (c.host_) {
        destroyFixtures(c);
        if (c.host_->body && c.host_->entity && !c.host_->entity->destroying()) applyMass(*c.host_->body);
    }
    c.host_ = nullptr;
    // Pairs outlive the collider until their last event: a trigger partner still gets its
    // overlap-ends, with a stand-in for an entity that is being freed.
    for (Pair& p : pairs_) {
        const bool isA = p.a == &c, isB = p.b == &c;
        if (!isA && !isB) continue;
        const bool pending = p.trigger && (p.touching || p.began || p.count > 0);
        if (isA) {
            p.a = nullptr;
            p.removedA = true;
            if (pending && !p.ghostA && c.entity().destroying()) p.ghostA = ghostOf(c.entity());
        } else {
            p.b = nullptr;
            p.removedB = true;
            if (pending && !p.ghostB && c.entity().destroying()) p.ghostB = ghostOf(c.entity());
        }
        p.count = 0;
    }
    Collider* last = colliders_.back();
    colliders_[size_t(c.index_)] = last;
    last->index_ = c.index_;
    colliders_.pop_back();
    c.index_ = -1;
}

Entity* World::ghostOf(Entity& e) {
    auto ghost = std::make_unique<Entity>(e.name(), e.handleTable());
    ghost->setTag(e.tag());
    ghost->setLayer(e.layer());
    ghost->setLocalPosition(e.position());
    ghost->setLocalRotation(e.rotation());
    ghost->setActive(false);
    ghosts_.push_back(std::move(ghost));
    return ghosts_.back().get();
}

void World::updateSim(Collider& c) {
    if (c.index_ < 0) return;
    const bool sim = c.enabled_ && c.host_ && c.entity().activeInHierarchy() && !c.entity().destroying();
    if (sim == c.sim_) return;
    c.sim_ = sim;
    refilter(c);
}

void World::refilter(Collider& c) {
    // Existing contacts are filtered again at the next step (ending them), and the broad phase
    // looks for new pairs.
    for (b2Fixture* f : c.fixtures_) f->Refilter();
}

void World::placementOf(const Collider& c, glm::mat2& a, glm::vec2& t) const {
    const Host& h = *c.host_;
    if (&c.entity() == h.entity) {
        a = h.frame;
        t = glm::vec2(0.0f);
        return;
    }
    const glm::mat4 m = c.entity().worldMatrix();
    const glm::mat2 r = rotation2(-h.angle);
    a = r * glm::mat2(glm::vec2(m[0].x, m[0].y), glm::vec2(m[1].x, m[1].y));
    t = r * (glm::vec2(m[3].x, m[3].y) - h.position);
}

void World::destroyFixtures(Collider& c) {
    if (c.host_ && c.host_->b2)
        for (b2Fixture* f : c.fixtures_) c.host_->b2->DestroyFixture(f);
    c.fixtures_.clear();
}

void World::buildFixtures(Collider& c) {
    destroyFixtures(c);
    if (!c.host_ || !c.host_->b2) return;
    b2Body* body = c.host_->b2;
    const glm::mat2 a = c.placementA_;
    const glm::vec2 t = c.placementT_;
    auto place = [&](glm::vec2 p) { return toB2(a * p + t); };
    const float scale = std::max(glm::length(a[0]), glm::length(a[1]));
    const bool mirrored = glm::determinant(a) < 0.0f;

    b2FixtureDef def;
    def.friction = c.friction_;
    def.restitution = c.restitution_;
    def.isSensor = c.trigger_;
    def.density = c.host_->body && c.host_->body->type_ == Body::Type::Dynamic
                      ? (c.host_->body->useDensity_ ? c.host_->body->density_ : 1.0f)
                      : 0.0f;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    bool degenerate = false;
    auto add = [&](const b2Shape& shape) {
        def.shape = &shape;
        c.fixtures_.push_back(body->CreateFixture(&def));
    };
    auto circle = [&](glm::vec2 centre, float r) {
        b2CircleShape s;
        s.m_p = place(centre);
        s.m_radius = r * scale;
        if (!(s.m_radius > 0.0f) || !std::isfinite(s.m_radius) || !s.m_p.IsValid()) {
            degenerate = true;
            return;
        }
        add(s);
    };
    auto polygon = [&](const glm::vec2* pts, int n) {
        b2Vec2 v[b2_maxPolygonVertices];
        for (int i = 0; i < n; ++i) v[i] = place(pts[i]);
        b2PolygonShape s;
        if (!makePolygon(v, n, s)) {
            degenerate = true;
            return;
        }
        add(s);
    };
    const ColliderShape& s = c.shape_;
    const glm::vec2 o = s.offset;
    switch (s.kind) {
        case ColliderShape::Kind::Circle:
            circle(o, s.radius);
            break;
        case ColliderShape::Kind::Box: {
            const glm::vec2 h = s.size * 0.5f;
            const glm::vec2 pts[4] = {o + glm::vec2(-h.x, -h.y), o + glm::vec2(h.x, -h.y), o + glm::vec2(h.x, h.y),
                                      o + glm::vec2(-h.x, h.y)};
            polygon(pts, 4);
            break;
        }
        case ColliderShape::Kind::Capsule: {
            // Two circles and the box between their centres (Box2D has no capsule).
            const float r = 0.5f * std::min(s.size.x, s.size.y);
            const float half = 0.5f * std::max(s.size.x, s.size.y) - r;
            const glm::vec2 axis = s.vertical ? glm::vec2(0, 1) : glm::vec2(1, 0);
            const glm::vec2 side(axis.y, axis.x);
            if (half * scale > 0.005f) {
                const glm::vec2 pts[4] = {o - axis * half - side * r, o + axis * half - side * r,
                                          o + axis * half + side * r, o - axis * half + side * r};
                polygon(pts, 4);
                circle(o + axis * half, r);
                circle(o - axis * half, r);
            } else {
                circle(o, r);
            }
            break;
        }
        case ColliderShape::Kind::Polygon: {
            std::vector<glm::vec2> pts;
            for (auto& p : s.points) pts.push_back(o + p);
            polygon(pts.data(), int(pts.size()));
            break;
        }
        case ColliderShape::Kind::Edge: {
            const size_t n = s.points.size();
            const size_t segments = s.loop ? n : n - 1;
            for (size_t i = 0; i < segments; ++i) {
                const b2Vec2 p0 = place(o + s.points[i]), p1 = place(o + s.points[(i + 1) % n]);
                if (!p0.IsValid() || !p1.IsValid() || b2Distance(p0, p1) <= b2_linearSlop) {
                    degenerate = true;
                    continue;
                }
                b2EdgeShape e;
                e.SetTwoSided(p0, p1);
                add(e);
            }
            break;
        }
        case ColliderShape::Kind::Loops:
            for (auto& loop : s.loops) {
                std::vector<glm::vec2> pts;
                for (auto& p : loop) pts.push_back(a * p + t);
                // A mirror turns the winding round; the solid side must stay on the left.
                if (mirrored) std::reverse(pts.begin(), pts.end());
                if (pts.size() < 3 || !chainSpacingOk(pts, true)) {
                    degenerate = true;
                    continue;
                }
                std::vector<b2Vec2> v;
                for (auto& p : pts) v.push_back(toB2(p));
                b2ChainShape chain;
                chain.CreateLoop(v.data(), int32(v.size()));
                add(chain);
            }
            break;
    }
    if (degenerate)
        log::warning("collider on \"" + c.entity().path() + "\": part of its shape collapsed under the entity's scale");
    if (c.host_->body) applyMass(*c.host_->body);
}

// ---------------------------------------------------------------- the step

void World::step(float dt) {
    // 1. What the game changed since the last step reaches the bodies.
    for (size_t i = 0; i < hosts_.size(); ++i) {
        Host& h = *hosts_[i];
        Entity& e = *h.entity;
        const bool want = e.activeInHierarchy() && !e.destroying();  // a destroyed entity leaves now
        if (want != h.enabled) setHostEnabled(h, want);
        if (!h.enabled) continue;
        // The impulse first: a swept move keeps the body's own velocity apart from the move.
        if (Body* b = h.body; b && (b->pendingImpulse_.x != 0.0f || b->pendingImpulse_.y != 0.0f)) {
            h.b2->ApplyLinearImpulseToCenter(toB2(b->pendingImpulse_), true);
            b->pendingImpulse_ = glm::vec2(0.0f);
        }
        if (signatureOf(e) != h.signature && !(h.body && h.body->sweepMoves_ && sweepTo(h, dt))) syncPose(h);
    }
    for (size_t i = 0; i < colliders_.size(); ++i) {
        Collider& c = *colliders_[i];
        updateSim(c);
        if (!c.sim_) continue;
        if (c.entity().layer() != c.layer_) {
            c.layer_ = c.entity().layer();
            refilter(c);
        }
        const Host& h = *c.host_;
        bool moved = c.frameVersionSeen_ != h.frameVersion;
        if (&c.entity() != h.entity) {
            const uint64_t sig = signatureBetween(c.entity(), h.entity);
            if (sig != c.placementSignature_) {
                c.placementSignature_ = sig;
                moved = true;
            }
        }
        if (!moved) continue;
        c.frameVersionSeen_ = h.frameVersion;
        glm::mat2 a;
        glm::vec2 t;
        placementOf(c, a, t);
        if (near(a, c.placementA_) && near(t, c.placementT_)) continue;
        c.placementA_ = a;
        c.placementT_ = t;
        buildFixtures(c);
    }

    // 2. The world step; callbacks only count contacts.
    world_->Step(dt, kVelocityIterations, kPositionIterations);

    // 3. Simulated bodies write their pose back.
    for (Host* hp : hosts_) {
        Host& h = *hp;
        Body* b = h.body;
        if (!b || !h.enabled || b->type_ == Body::Type::Static) continue;
        const bool swept = h.sweeping;
        const glm::vec2 p = swept ? endOfSweep(h) : toGlm(h.b2->GetPosition());
        const float angle = h.b2->GetAngle();
        bool moved = p != h.position;
        if (swept) {
            // The entity already stands where the game put it: written only when stopped short.
            h.position = p;
            moved = p != glm::vec2(h.entity->position());
        }
        // The solver nudges a round body's angle by float noise at every contact; such turns are
        // written once they add up to something.
        const bool turned = !b->fixedRotation_ && std::fabs(angle - h.angle) > 1e-6f;
        if (!moved && !turned) continue;
        Entity& e = *h.entity;
        if (moved) {
            e.setPosition(glm::vec3(p, e.position().z));
            h.position = p;
        }
        if (turned) {
            // Turn about the screen axis by what the body turned: a mirrored entity stays mirrored,
            // and its up direction turns by the same amount, so the frame is unchanged.
            e.setRotation(glm::angleAxis(angle - h.angle, glm::vec3(0, 0, 1)) * e.rotation());
            h.angle = angle;
        }
        h.signature = signatureOf(e);
    }

    // 4. This step's events.
    deliver();
}

// ---------------------------------------------------------------- contacts

bool World::ShouldCollide(b2Fixture* fa, b2Fixture* fb) {
    const Collider* a = colliderOf(fa);
    const Collider* b = colliderOf(fb);
    if (!a || !b || !participating(*a) || !participating(*b)) return false;
    return layers_.collide(a->layer_, b->layer_);
}

World::Pair* World::pairFor(Collider* a, Collider* b, bool create) {
    if (a->id_ > b->id_) std::swap(a, b);
    const uint64_t key = (uint64_t(a->id_) << 32) | b->id_;
    const int i = index_.find(key);
    if (i >= 0) return &pairs_[size_t(i)];
    if (!create) return nullptr;
    Pair p;
    p.key = key;
    p.a = a;
    p.b = b;
    p.entA = EntityRef(&a->entity());
    p.entB = EntityRef(&b->entity());
    p.bodyA = EntityRef(a->host_->entity);
    p.bodyB = EntityRef(b->host_->entity);
    p.trigger = a->trigger_ || b->trigger_;
    index_.set(key, int(pairs_.size()));
    pairs_.push_back(p);
    return &pairs_.back();
}

void World::removePair(size_t i) {
    index_.erase(pairs_[i].key);
    if (i + 1 != pairs_.size()) {
        pairs_[i] = pairs_.back();
        index_.set(pairs_[i].key, int(i));
    }
    pairs_.pop_back();
}

void World::BeginContact(b2Contact* contact) {
    Collider* ca = colliderOf(contact->GetFixtureA());
    Collider* cb = colliderOf(contact->GetFixtureB());
    if (!ca || !cb || ca == cb || !ca->host_ || !cb->host_) return;
    Pair& p = *pairFor(ca, cb, true);
    ++p.count;
    if (p.count != 1 || p.touching || p.began) return;
    p.began = true;
    if (p.trigger) return;
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    const int n = contact->GetManifold()->pointCount;
    p.point = n >= 2 ? 0.5f * (toGlm(wm.points[0]) + toGlm(wm.points[1])) : toGlm(wm.points[0]);
    p.normal = ca == p.a ? toGlm(wm.normal) : -toGlm(wm.normal);
}

void World::EndContact(b2Contact* contact) {
    Collider* ca = colliderOf(contact->GetFixtureA());
    Collider* cb = colliderOf(contact->GetFixtureB());
    if (!ca || !cb) return;
    Pair* p = pairFor(ca, cb, false);
    if (!p || p->count == 0) return;
    if (--p->count > 0) return;
    if (p->a && !participating(*p->a)) p->removedA = true;
    if (p->b && !participating(*p->b)) p->removedB = true;
}

// The touching contact of a pair right now, for its point and normal (a to b).
bool World::currentContact(const Pair& p, glm::vec2& point, glm::vec2& normal) const {
    if (!p.a || !p.b || !p.a->host_ || !p.b->host_) return false;
    // Walk the contacts of the moving side: a wall's list holds everything near it.
    b2Body* body = p.a->host_->b2;
    if (!body || (body->GetType() == b2_staticBody && p.b->host_->b2)) body = p.b->host_->b2;
    if (!body) return false;
    for (b2ContactEdge* ce = body->GetContactList(); ce; ce = ce->next) {
        b2Contact* c = ce->contact;
        if (!c->IsTouching()) continue;
        const Collider* ca = colliderOf(c->GetFixtureA());
        const Collider* cb = colliderOf(c->GetFixtureB());
        if (!((ca == p.a && cb == p.b) || (ca == p.b && cb == p.a))) continue;
        const int n = c->GetManifold()->pointCount;
        if (n == 0) continue;
        b2WorldManifold wm;
        c->GetWorldManifold(&wm);
        point = n >= 2 ? 0.5f * (toGlm(wm.points[0]) + toGlm(wm.points[1])) : toGlm(wm.points[0]);
        normal = ca == p.a ? toGlm(wm.normal) : -toGlm(wm.normal);
        return true;
    }
    return false;
}

void World::emit(const Pair& p, Kind kind, bool toA, bool toB, glm::vec2 point, glm::vec2 normal) {
    Entity* ea = p.entA.get();
    Entity* eb = p.entB.get();
    Entity* otherOfA = eb ? eb : p.ghostB;
    Entity* otherOfB = ea ? ea : p.ghostA;
    auto push = [&](Entity* target, Entity* other, glm::vec2 n) {
        deliveries_.push_back(Delivery{kind, target, other, point, n});
    };
    // The collider's own entity, then its body's entity when that is another one.
    if (toA && otherOfA) {
        if (ea) push(ea, otherOfA, -normal);
        if (Entity* ba = p.bodyA.get(); ba && ba != ea) push(ba, otherOfA, -normal);
    }
    if (toB && otherOfB) {
        if (eb) push(eb, otherOfB, normal);
        if (Entity* bb = p.bodyB.get(); bb && bb != eb) push(bb, otherOfB, normal);
    }
}

void World::deliver() {
    // Phase 1, no game code: turn contact counts into this step's events. Hooks of phase 2 may
    // change the world (disable, deactivate, spawn); what they change shows at the next step.
    const size_t ghostsBefore = ghosts_.size();
    deliveries_.clear();
    for (size_t i = 0; i < pairs_.size();) {
        Pair& p = pairs_[i];
        const bool now = p.count > 0;
        const Kind begin = p.trigger ? Kind::OverlapBegin : Kind::ContactBegin;
        if (!p.touching && p.began) {
            emit(p, begin, true, true, p.point, p.normal);
            if (!now && p.trigger) emit(p, Kind::OverlapEnd, !p.removedA, !p.removedB, p.point, p.normal);
        } else if (p.touching && now) {
            glm::vec2 point = p.point, normal = p.normal;
            if (!p.trigger && currentContact(p, point, normal)) {
                p.point = point;
                p.normal = normal;
            }
            emit(p, p.trigger ? Kind::OverlapContinue : Kind::ContactContinue, true, true, point, normal);
        } else if (p.touching && !now && p.trigger) {
            emit(p, Kind::OverlapEnd, !p.removedA, !p.removedB, p.point, p.normal);
        }
        p.touching = now;
        p.began = false;
        p.removedA = p.removedB = false;
        if (now) ++i;
        else removePair(i);
    }

    // Phase 2: the hooks. Entities are freed only at the end of the frame, so every target is
    // still there; a behaviour deactivated or removed by an earlier hook is skipped.
    for (size_t i = 0; i < deliveries_.size(); ++i) {
        const Delivery d = deliveries_[i];
        const std::vector<Behaviour*>& bs = d.target->behaviours();
        // Only the behaviours whose class overrides this hook hear it (the others' is empty).
        uint32_t hook = 0;
        switch (d.kind) {
            case Kind::ContactBegin: hook = kHookContactBegin; break;
            case Kind::ContactContinue: hook = kHookContactContinue; break;
            case Kind::OverlapBegin: hook = kHookOverlapBegin; break;
            case Kind::OverlapContinue: hook = kHookOverlapContinue; break;
            case Kind::OverlapEnd: hook = kHookOverlapEnd; break;
        }
        for (size_t k = 0; k < bs.size(); ++k) {
            Behaviour* b = bs[k];
            if (!b->has(hook) || !b->started() || !b->live()) continue;
            switch (d.kind) {
                case Kind::ContactBegin: b->onContactBegin(Contact{d.other, d.point, d.normal}); break;
                case Kind::ContactContinue: b->onContactContinue(Contact{d.other, d.point, d.normal}); break;
                case Kind::OverlapBegin: b->onOverlapBegin(*d.other); break;
                case Kind::OverlapContinue: b->onOverlapContinue(*d.other); break;
                case Kind::OverlapEnd: b->onOverlapEnd(*d.other); break;
            }
        }
    }
    deliveries_.clear();
    // Stand-ins made before this step have had their delivery.
    if (ghostsBefore > 0) ghosts_.erase(ghosts_.begin(), ghosts_.begin() + std::ptrdiff_t(ghostsBefore));
}

// ---------------------------------------------------------------- ray casts

RaycastHit World::raycast(glm::vec2 origin, glm::vec2 direction, float maxDistance) {
    RaycastHit hit;
    const float len = glm::length(direction);
    // A ray from outside the world hits nothing; a longer one than the world is wide is clamped.
    if (!(len > 1e-12f) || !std::isfinite(len) || !(maxDistance > 0.0f) || !(std::fabs(origin.x) <= kWorldLimit) ||
        !(std::fabs(origin.y) <= kWorldLimit))
        return hit;
    const glm::vec2 dir = direction / len;
    const float reach = std::min(maxDistance, 3.0f * kWorldLimit);
    struct Callback : b2RayCastCallback {
        RaycastHit* out;
        float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
            Collider* c = colliderOf(f);
            if (!c || f->IsSensor() || !participating(*c) || c->entity().destroying() ||
                c->entity().layer() == platform::layers::kIgnoreRaycast)
                return -1.0f;  // look through it
            out->hit = true;
            out->collider = c;
            out->entity = &c->entity();
            out->point = toGlm(point);
            out->normal = toGlm(normal);
            out->distance = fraction;
            return fraction;  // only closer hits from now on
        }
    } cb;
    cb.out = &hit;
    world_->RayCast(&cb, toB2(origin), toB2(origin + dir * reach));
    hit.distance *= reach;
    return hit;
}

bool World::raycastReaches(glm::vec2 origin, glm::vec2 direction, const Entity& target) {
    const float len = glm::length(direction);
    if (!(len > 1e-12f) || !std::isfinite(len) || !(std::fabs(origin.x) <= kWorldLimit) ||
        !(std::fabs(origin.y) <= kWorldLimit) || target.destroying() ||
        target.layer() == platform::layers::kIgnoreRaycast)
        return false;
    const float reach = 3.0f * kWorldLimit;
    b2RayCastInput in;
    in.p1 = toB2(origin);
    in.p2 = toB2(origin + direction / len * reach);
    in.maxFraction = 1.0f;
    // The nearest point where the ray meets the target, by the same shape tests the world's
    // search makes.
    float nearest = 2.0f;
    for (const auto& comp : target.components()) {
        if (comp->typeId() != componentTypeId<Collider>()) continue;
        const Collider& c = static_cast<const Collider&>(*comp);
        if (c.trigger_ || !participating(c)) continue;
        for (b2Fixture* f : c.fixtures_)
            for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child) {
                b2RayCastOutput out;
                if (f->RayCast(&out, in, child)) nearest = std::min(nearest, out.fraction);
            }
    }
    if (nearest > 1.0f) return false;
    // Something closer would hide it: the world's search, only as far as the target (and a
    // hair beyond, for the rounding of a shorter ray).
    const RaycastHit hit = raycast(origin, direction, nearest * reach + 1e-3f);
    return hit.entity == &target;
}

// ---------------------------------------------------------------- free functions

RaycastHit raycast(glm::vec2 origin, glm::vec2 direction, float maxDistance) {
    World* w = World::current();
    return w ? w->raycast(origin, direction, maxDistance) : RaycastHit{};
}

bool raycastReaches(glm::vec2 origin, glm::vec2 direction, const Entity& target) {
    World* w = World::current();
    return w && w->raycastReaches(origin, direction, target);
}

glm::vec3 moveTowards(glm::vec3 from, glm::vec3 to, float maxDistance) {
    const glm::vec3 d = to - from;
    const float sq = glm::dot(d, d);
    if (sq == 0.0f || (maxDistance >= 0.0f && sq <= maxDistance * maxDistance)) return to;
    return from + d / std::sqrt(sq) * maxDistance;
}

glm::vec2 moveTowards(glm::vec2 from, glm::vec2 to, float maxDistance) {
    const glm::vec2 d = to - from;
    const float sq = glm::dot(d, d);
    if (sq == 0.0f || (maxDistance >= 0.0f && sq <= maxDistance * maxDistance)) return to;
    return from + d / std::sqrt(sq) * maxDistance;
}

bool layersCollide(int layerA, int layerB) {
    World* w = World::current();
    return w ? w->layers().collide(layerA, layerB) : true;
}

Physics::Physics(const layers::File& layers) : world_(std::make_unique<World>(layers)) {}
Physics::~Physics() = default;
void Physics::step(Scene&, float dt) { world_->step(dt); }
void Physics::sceneUnloading(Scene&) { world_->sceneUnloading(); }

Stats stats() {
    World* w = World::current();
    return w ? w->stats() : Stats{};
}

}  // namespace platform::physics

// ---------------------------------------------------------------- components

namespace platform {

using physics::World;

std::unique_ptr<Component> Body::clone() const {
    auto b = std::make_unique<Body>(type_);
    b->mass_ = mass_;
    b->density_ = density_;
    b->useDensity_ = useDensity_;
    b->linearDamping_ = linearDamping_;
    b->angularDamping_ = angularDamping_;
    b->gravityScale_ = gravityScale_;
    b->fixedRotation_ = fixedRotation_;
    b->continuous_ = continuous_;
    b->sweepMoves_ = sweepMoves_;
    b->velocity_ = velocity_;
    b->angularVelocity_ = angularVelocity_;
    b->pendingImpulse_ = pendingImpulse_;
    return b;
}

bool Body::resetFrom(const Component& proto) {
    const Body& p = static_cast<const Body&>(proto);
    if (host_.b2) return false;  // still in a world: not a freed spawn
    type_ = p.type_;
    mass_ = p.mass_;
    density_ = p.density_;
    useDensity_ = p.useDensity_;
    linearDamping_ = p.linearDamping_;
    angularDamping_ = p.angularDamping_;
    gravityScale_ = p.gravityScale_;
    fixedRotation_ = p.fixedRotation_;
    continuous_ = p.continuous_;
    sweepMoves_ = p.sweepMoves_;
    velocity_ = p.velocity_;
    angularVelocity_ = p.angularVelocity_;
    pendingImpulse_ = p.pendingImpulse_;
    host_ = physics::Host{};
    return true;
}

Body::~Body() {
    if (World* w = World::current(); w && host_.b2) w->leaveBody(*this);
}

void Body::onAttached() {
    if (World* w = World::current()) w->joinBody(*this);
}

void Body::onActiveChanged(bool active) {
    if (World* w = World::current()) w->setHostEnabled(host_, active && !entity().destroying());
}

void Body::onEntityDestroyed() {
    if (World* w = World::current()) w->leaveBody(*this);
}

namespace {
// A setting is kept on the component and handed to Box2D when the component is in a world (a
// body or collider that joins later gets it then).
template <class V, class Apply>
void keepAndApply(V& kept, V value, b2Body* body, Apply apply) {
    kept = value;
    if (body) std::invoke(apply, *body, value);
}
template <class V, class Apply>
void keepAndApply(V& kept, V value, const std::vector<b2Fixture*>& fixtures, Apply apply) {
    kept = value;
    for (b2Fixture* f : fixtures) std::invoke(apply, *f, value);
}
}  // namespace

void Body::setType(Type t) {
    type_ = t;
    if (!host_.b2) return;
    host_.b2->SetType(physics::b2TypeOf(t));
    if (World* w = World::current()) w->applyMass(*this);
}

glm::vec2 Body::velocity() const { return host_.b2 ? physics::toGlm(host_.b2->GetLinearVelocity()) : velocity_; }

void Body::setVelocity(glm::vec2 v) {
    keepAndApply(velocity_, v, host_.b2, [](b2Body& b, glm::vec2 x) { b.SetLinearVelocity(physics::toB2(x)); });
}

float Body::angularVelocity() const {
    return host_.b2 ? glm::degrees(host_.b2->GetAngularVelocity()) : angularVelocity_;
}

void Body::setAngularVelocity(float degreesPerSecond) {
    keepAndApply(angularVelocity_, degreesPerSecond, host_.b2,
                 [](b2Body& b, float d) { b.SetAngularVelocity(glm::radians(d)); });
}

void Body::addImpulse(glm::vec2 impulse) {
    if (host_.b2) host_.b2->ApplyLinearImpulseToCenter(physics::toB2(impulse), true);
    else pendingImpulse_ += impulse;
}

float Body::mass() const {
    if (host_.b2 && type_ == Type::Dynamic) return host_.b2->GetMass();
    return useDensity_ ? 0.0f : mass_;
}

void Body::setMass(float m) {
    if (!(m > 0.0f) || !std::isfinite(m)) return;
    mass_ = m;
    useDensity_ = false;
    if (World* w = World::current()) w->applyMass(*this);
}

void Body::setDensity(float d) {
    if (!(d > 0.0f) || !std::isfinite(d)) return;
    density_ = d;
    useDensity_ = true;
    if (World* w = World::current()) w->applyMass(*this);
}

void Body::setLinearDamping(float d) { keepAndApply(linearDamping_, d, host_.b2, &b2Body::SetLinearDamping); }
void Body::setAngularDamping(float d) { keepAndApply(angularDamping_, d, host_.b2, &b2Body::SetAngularDamping); }
void Body::setGravityScale(float s) { keepAndApply(gravityScale_, s, host_.b2, &b2Body::SetGravityScale); }
void Body::setFixedRotation(bool on) { keepAndApply(fixedRotation_, on, host_.b2, &b2Body::SetFixedRotation); }
void Body::setContinuous(bool on) { keepAndApply(continuous_, on, host_.b2, &b2Body::SetBullet); }

glm::vec2 Body::position() const {
    if (host_.b2) return physics::toGlm(host_.b2->GetPosition());
    const glm::vec3 p = entity().position();
    return {p.x, p.y};
}

float Body::angle() const {
    if (host_.b2) return glm::degrees(host_.b2->GetAngle());
    return glm::degrees(physics::poseOf(entity()).angle);
}

std::unique_ptr<Component> Collider::clone() const {
    auto c = std::make_unique<Collider>(shape_);
    c->trigger_ = trigger_;
    c->enabled_ = enabled_;
    c->friction_ = friction_;
    c->restitution_ = restitution_;
    return c;
}

bool Collider::resetFrom(const Component& proto) {
    const Collider& p = static_cast<const Collider&>(proto);
    if (index_ >= 0 || ownHost_.b2) return false;  // still in a world: not a freed spawn
    shape_ = p.shape_;
    trigger_ = p.trigger_;
    enabled_ = p.enabled_;
    friction_ = p.friction_;
    restitution_ = p.restitution_;
    host_ = nullptr;
    ownHost_ = physics::Host{};
    fixtures_.clear();
    id_ = 0;
    sim_ = false;
    layer_ = 0;
    placementSignature_ = 0;
    frameVersionSeen_ = 0;
    placementA_ = glm::mat2(1.0f);
    placementT_ = glm::vec2(0.0f);
    return true;
}

Collider::~Collider() {
    if (World* w = World::current(); w && index_ >= 0) w->leaveCollider(*this);
}

void Collider::onAttached() {
    if (World* w = World::current()) w->joinCollider(*this);
}

void Collider::onActiveChanged(bool active) {
    World* w = World::current();
    if (!w || index_ < 0) return;
    if (host_ == &ownHost_) w->setHostEnabled(ownHost_, active && !entity().destroying());
    w->updateSim(*this);
}

void Collider::onEntityDestroyed() {
    if (World* w = World::current()) w->leaveCollider(*this);
}

void Collider::setShape(ColliderShape shape) {
    const std::string problem = shape.problem();
    if (!problem.empty()) {
        log::warning("collider shape refused: " + problem);
        return;
    }
    shape_ = std::move(shape);
    if (World* w = World::current(); w && index_ >= 0) w->rebuild(*this);
}

void Collider::setTrigger(bool on) { keepAndApply(trigger_, on, fixtures_, &b2Fixture::SetSensor); }
void Collider::setFriction(float f) { keepAndApply(friction_, f, fixtures_, &b2Fixture::SetFriction); }
void Collider::setRestitution(float r) { keepAndApply(restitution_, r, fixtures_, &b2Fixture::SetRestitution); }

void Collider::setEnabled(bool on) {
    enabled_ = on;
    if (World* w = World::current(); w && index_ >= 0) w->updateSim(*this);
}

Body* Collider::body() const { return host_ ? host_->body : nullptr; }

Entity* Collider::bodyEntity() const { return host_ ? host_->entity : nullptr; }

}  // namespace platform
