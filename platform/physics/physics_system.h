#pragma once
// The engine's side of physics: one Box2D world per engine, stepped by the engine.
//
//   Physics(layers)                          a world whose layers touch as the layers file says
//   physics.step(scene, dt)                  one fixed step: the world step, then its hooks
//   physics.sceneUnloading(scene)            forgets a scene's pairs before its entities go
//   physics::current()                       the physics of the engine being driven
#include <memory>

namespace platform {
class Scene;
namespace layers {
struct File;
}
}  // namespace platform

namespace platform::physics {

class World;

class Physics {
public:
    // The layers file names which layers collide.
    explicit Physics(const layers::File& layers);
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    // One fixed step: the world step, then the contact and overlap hooks of that step.
    void step(Scene& scene, float dt);
    // Before a scene's entities go: forget its pairs and stand-ins without hooks.
    void sceneUnloading(Scene& scene);

    World& world() { return *world_; }

private:
    std::unique_ptr<World> world_;
};

// The physics of the engine being driven (null without one); the engine lends it.
Physics* current();

}  // namespace platform::physics
