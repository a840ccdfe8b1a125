#pragma once
// What the physics keeps beside one Box2D body (physics::Host): the entity it follows and the
// pose it last saw. Bodies and static colliders hold one by value, so physics.h includes this;
// only the physics sources read it.
#include <cstdint>

#include <glm/glm.hpp>

class b2Body;

namespace platform {

class Body;
class Entity;

namespace physics {
class World;

// What the platform keeps beside one Box2D body: the entity it follows and the pose it last saw.
struct Host {
    b2Body* b2 = nullptr;
    Entity* entity = nullptr;
    Body* body = nullptr;           // null: the static body of one collider without a Body
    uint64_t signature = 0;         // transform versions of the entity and its ancestors
    glm::vec2 position{0.0f};
    float angle = 0.0f;             // radians
    glm::mat2 frame{1.0f};          // world matrix (2D part) seen from the body's own frame
    uint32_t frameVersion = 0;
    // A move being swept in the current step (see Body::setSweepMoves).
    bool sweeping = false;
    glm::vec2 sweepVelocity{0.0f};  // the part of the velocity that carries the move
    glm::vec2 sweepDrift{0.0f};     // the body's own velocity over the step (after damping)
    glm::vec2 sweepEnd{0.0f};       // where a jump would have left it by the end of the step
    bool enabled = false;
    int index = -1;
};
}  // namespace physics
}  // namespace platform
