#pragma once
// 2D physics (Box2D underneath): bodies, colliders, trigger areas, contact and overlap hooks,
// ray casts, and the move-toward step.
//
//   e.add<Body>(Body::Type::Dynamic)          a rigid body, one per entity (static, kinematic, dynamic)
//   body.setVelocity(v), body.addImpulse(i)   moves it by velocity, or at once by impulse / mass
//   body.setMass(m), body.setDensity(d)       a fixed mass, or one from the colliders' areas
//   body.setSweepMoves(true)                  short moves of its entity are swept there, not jumped
//   body.position(), body.angle()             where the world has it
//   e.add<Collider>(ColliderShape::circle(r)) a collider: circle, box, capsule, polygon, edge, tileWalls
//   collider.setTrigger(true)                 overlap hooks instead of contact hooks
//   collider.setEnabled(false)                takes part in nothing: no contacts, no ray hits
//   collider.setShape(shape)                  new geometry (an invalid one is refused)
//   physics::raycast(from, dir, max)          the first collider along a ray (a RaycastHit)
//   physics::raycastReaches(from, dir, e)     whether that ray meets `e` first
//   physics::moveTowards(from, to, step)      a step toward a point, landing exactly on it
//   physics::layersCollide(a, b)              whether two layers touch (content/layers.json)
//   physics::outlineTiles(rows, cell)         the closed outlines of a grid's '#' cells
//   physics::stats()                          what is in the world (tests, diagnostics)
// A behaviour hears its colliders through onContactBegin/Continue and onOverlapBegin/Continue/End.
//
// Bodies and colliders join the world when their entity is attached (scene load, spawn, or
// Scene::runCreates); content loaders only record settings, so scenes build without a world.
// A collider moves with the nearest Body on its own entity or an ancestor at the moment it
// joins (add the Body first; re-parenting later does not move it to another body); a collider
// with no Body anywhere above it is static. Only bodies of type Dynamic touch static colliders
// and kinematic bodies (Box2D rule): walking enemies and bullets are dynamic.
//
// Transforms. Before each world step, every body whose entity (or an ancestor) was moved by the
// game is teleported there, keeping its velocity (or, with Body::setSweepMoves, swept there); after the step, dynamic and kinematic bodies
// write their position back (x, y; the entity keeps its z) and, unless fixedRotation, their turn.
// A body's 2D angle is the on-screen angle of its entity's up direction, so turning an entity
// 180 degrees about its own vertical axis keeps the angle; collider shapes are laid out through
// the collider entity's world matrix, so offsets and child colliders mirror with such a turn.
//
// Events, one physics step at a time. Box2D callbacks only record; after the world step:
//  - a solid pair gets contact-begins on the first step it touches and contact-continues on
//    every later step while it still touches (sleeping never pauses them; bodies never sleep);
//  - a pair with a trigger gets overlap-begins, overlap-continues on every later step, and
//    overlap-ends on the first step it no longer overlaps;
//  - each hook goes to the started, live behaviours of the entity that owns the collider and,
//    once more, of the body's entity when the collider sits on a child. `other` is the entity
//    that owns the other collider; a contact's normal points from the other collider to this
//    one, its point is the middle of the touching points;
//  - every event recorded in a step is delivered, even when an earlier hook of that step
//    disabled one of the colliders or asked for an entity's destruction (an entity an earlier
//    hook deactivated is not live, so its behaviours hear no more);
//  - disabling a collider, deactivating an entity or destroying one ends its pairs: the
//    surviving partner gets overlap-ends in the next step, the removed side gets none. An entity
//    whose destruction was asked for leaves the world at the next step; if it is freed first
//    (end of frame), the partner's overlap-ends get a stand-in: a detached, inactive entity
//    with the same name, tag, layer and last position, no components, freed right after that
//    step's hooks. No hook ever runs on the behaviours of a freed entity.
//
// Layers: content/layers.json {"layers": [...names...], "ignore": [["A", "B"], ...]} lists the
// layer pairs that never touch. Ray casts skip layers::kIgnoreRaycast and trigger colliders.
//
// Ray casts see bodies where the last step, an activation or a shape change left them; an
// entity position set since then counts from the next step (as the world step would see it).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/entity.h"
#include "platform/physics/host_internal.h"  // what a body keeps for the world; game code never names it

class b2Fixture;

namespace platform {

class Body;
class Collider;


// A rigid body. One per entity at most.
class Body final : public Component {
public:
    static constexpr const char* kLabel = "physics body";
    enum class Type { Static, Kinematic, Dynamic };

    explicit Body(Type type = Type::Dynamic) : type_(type) {}
    ~Body() override;

    Type type() const { return type_; }
    void setType(Type t);

    glm::vec2 velocity() const;
    void setVelocity(glm::vec2 v);
    // Degrees per second, counter-clockwise.
    float angularVelocity() const;
    void setAngularVelocity(float degreesPerSecond);
    // Impulse mode: the velocity changes at once by impulse / mass.
    void addImpulse(glm::vec2 impulse);

    // Mass: a fixed mass (default 1), or a density that gives the mass from the colliders' areas.
    float mass() const;
    void setMass(float mass);
    float density() const { return density_; }
    void setDensity(float density);
    bool massFromDensity() const { return useDensity_; }

    float linearDamping() const { return linearDamping_; }
    void setLinearDamping(float d);
    float angularDamping() const { return angularDamping_; }
    void setAngularDamping(float d);
    // Gravity pulls along -y; the default scale 0 suits the top-down view.
    float gravityScale() const { return gravityScale_; }
    void setGravityScale(float s);
    bool fixedRotation() const { return fixedRotation_; }
    void setFixedRotation(bool on);
    // Continuous collision against moving bodies too (fast bullets); against static colliders
    // every dynamic body already collides continuously.
    bool continuous() const { return continuous_; }
    void setContinuous(bool on);
    // For bodies the game moves by setting their entity's position every step (walkers, saws):
    // such a move, when short (at most kMaxSweep), reaches the physics as a velocity that carries
    // the body there within the step instead of a jump. With nothing in the way the body ends the
    // step exactly where the jump would have left it; what is in the way stops it, as it stops
    // a body moved by velocity, rather than being pushed out after the body landed inside it.
    // The body's own velocity (knocks, drift) is kept apart from the move. Longer moves jump.
    static constexpr float kMaxSweep = 0.5f;
    bool sweepMoves() const { return sweepMoves_; }
    void setSweepMoves(bool on) { sweepMoves_ = on; }

    // The simulated position (the entity's x, y once written back); the entity's before joining.
    glm::vec2 position() const;
    // The body's 2D angle in degrees, counter-clockwise (see the top of this file).
    float angle() const;
    bool inWorld() const { return host_.b2 != nullptr; }

    void onAttached() override;
    void onActiveChanged(bool active) override;
    void onEntityDestroyed() override;
    std::unique_ptr<Component> clone() const override;
    bool resetFrom(const Component& proto) override;

private:
    friend class physics::World;
    Type type_;
    float mass_ = 1.0f;
    float density_ = 1.0f;
    bool useDensity_ = false;
    float linearDamping_ = 0.0f;
    float angularDamping_ = 0.05f;
    float gravityScale_ = 0.0f;
    bool fixedRotation_ = false;
    bool continuous_ = false;
    bool sweepMoves_ = false;
    glm::vec2 velocity_{0.0f};       // until the body joins the world
    float angularVelocity_ = 0.0f;
    glm::vec2 pendingImpulse_{0.0f};  // applied at the next step, once the colliders give the mass
    physics::Host host_;
};

// The geometry of a collider, in its entity's local units (before the entity's scale).
struct ColliderShape {
    enum class Kind { Circle, Box, Capsule, Polygon, Edge, Loops };
    Kind kind = Kind::Box;
    glm::vec2 offset{0.0f};
    float radius = 0.5f;                        // circle
    glm::vec2 size{1.0f, 1.0f};                 // box, capsule (full width and height)
    bool vertical = true;                       // capsule: rounded ends at top and bottom
    std::vector<glm::vec2> points;              // polygon (convex, 3 to 8), edge (2 or more)
    bool loop = false;                          // edge: close the chain
    std::vector<std::vector<glm::vec2>> loops;  // closed one-sided chains, solid on their left

    static ColliderShape circle(float radius, glm::vec2 offset = glm::vec2(0.0f));
    static ColliderShape box(glm::vec2 size, glm::vec2 offset = glm::vec2(0.0f));
    static ColliderShape capsule(glm::vec2 size, bool vertical = true, glm::vec2 offset = glm::vec2(0.0f));
    static ColliderShape polygon(std::vector<glm::vec2> points, glm::vec2 offset = glm::vec2(0.0f));
    // Two-sided segments through the points.
    static ColliderShape edge(std::vector<glm::vec2> points, bool loop = false, glm::vec2 offset = glm::vec2(0.0f));
    // Wall tiles: '#' cells are solid, row 0 at the top, cell (col, row) centred at
    // (col * cell, -row * cell). The solid regions' outlines become a few closed chains.
    static ColliderShape tileWalls(float cell, const std::vector<std::string>& rows);

    // Empty when the shape can be built, else what is wrong with it.
    std::string problem() const;
};

class Collider final : public Component {
public:
    static constexpr const char* kLabel = "collider";

    explicit Collider(ColliderShape shape = ColliderShape()) : shape_(std::move(shape)) {}
    ~Collider() override;

    const ColliderShape& shape() const { return shape_; }
    // Replaces the geometry (rebuilt at once when in the world; an invalid shape is refused
    // with a warning and the old one kept).
    void setShape(ColliderShape shape);

    bool isTrigger() const { return trigger_; }
    // Set before the collider joins the world; a later change rebuilds it and pairs that are
    // already touching keep their kind until they end.
    void setTrigger(bool on);
    float friction() const { return friction_; }
    void setFriction(float f);
    float restitution() const { return restitution_; }
    void setRestitution(float r);

    // A disabled collider takes part in nothing: no contacts, no ray hits. Its pairs end at the
    // next step (see the top of this file).
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);

    // The Body it moves with (on this entity or an ancestor); null for a static collider.
    Body* body() const;
    // The entity whose transform places this collider's body.
    Entity* bodyEntity() const;
    bool inWorld() const { return !fixtures_.empty(); }

    void onAttached() override;
    void onActiveChanged(bool active) override;
    void onEntityDestroyed() override;
    std::unique_ptr<Component> clone() const override;
    bool resetFrom(const Component& proto) override;

private:
    friend class physics::World;
    ColliderShape shape_;
    bool trigger_ = false;
    bool enabled_ = true;
    float friction_ = 0.4f;
    float restitution_ = 0.0f;

    physics::Host* host_ = nullptr;
    physics::Host ownHost_;           // the static body of a collider without a Body
    std::vector<b2Fixture*> fixtures_;
    uint32_t id_ = 0;
    int index_ = -1;
    bool sim_ = false;                // takes part in the simulation right now
    int layer_ = 0;                   // the layer the contact filter last saw
    uint64_t placementSignature_ = 0;
    uint32_t frameVersionSeen_ = 0;
    glm::mat2 placementA_{1.0f};      // collider-local -> body frame
    glm::vec2 placementT_{0.0f};
};

namespace physics {

// Long enough to cross any level.
constexpr float kUnlimited = 10000.0f;

struct RaycastHit {
    bool hit = false;
    Entity* entity = nullptr;      // the entity that owns the hit collider
    Collider* collider = nullptr;
    glm::vec2 point{0.0f};
    glm::vec2 normal{0.0f};
    float distance = 0.0f;
    explicit operator bool() const { return hit; }
};

// The first collider along the ray from `origin` in `direction` (any length), skipping the
// ignore-ray-cast layer, triggers, disabled colliders and entities being destroyed. A circle,
// box, capsule or polygon that contains the origin is not reported (the caster's own collider);
// edges and wall outlines are lines and are hit from either side. Nothing hit: hit == false,
// entity == nullptr.
RaycastHit raycast(glm::vec2 origin, glm::vec2 direction, float maxDistance = kUnlimited);
// Whether raycast(origin, direction) would report a collider of `target` first. The target's
// own colliders are tested first: a ray that misses them needs no search of the world.
bool raycastReaches(glm::vec2 origin, glm::vec2 direction, const Entity& target);

// A step from `from` toward `to` of at most `maxDistance`; lands exactly on `to` when within
// reach. Compare positions with platform::samePosition.
glm::vec3 moveTowards(glm::vec3 from, glm::vec3 to, float maxDistance);
glm::vec2 moveTowards(glm::vec2 from, glm::vec2 to, float maxDistance);

// Whether colliders on these layers touch (the matrix of content/layers.json).
bool layersCollide(int layerA, int layerB);

// What is in the world now (tests, diagnostics).
struct Stats {
    size_t bodies = 0;      // Box2D bodies
    size_t colliders = 0;   // colliders in the world
    size_t pairs = 0;       // touching collider pairs being tracked
    size_t standIns = 0;    // stand-ins of freed entities awaiting delivery
};
Stats stats();

// The outlines of the '#' cells of `rows` (see ColliderShape::tileWalls): closed loops with the
// solid side on their left, collinear corners merged.
std::vector<std::vector<glm::vec2>> outlineTiles(const std::vector<std::string>& rows, float cell);

}  // namespace physics
}  // namespace platform
