#pragma once
// The engine's side of animation: after the late-frame hooks, every animator of the scene
// advances.
//
//   animation.update(scene, dt, realDt)      advances the scene's animators
namespace platform {
class Scene;
}

namespace platform::animation {

class Animation {
public:
    // Advances the scene's animators: by the scaled delta, or the real one for controllers
    // marked unscaled.
    void update(Scene& scene, float dt, float realDt);
};

}  // namespace platform::animation
