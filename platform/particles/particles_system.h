#pragma once
// The engine's side of particle effects: after the animators, every effect of the scene advances.
//
//   Particles(seed)                          effects draw from a source of their own
//   particles.update(scene, dt)              advances the scene's effects
#include <cstdint>

#include "platform/base/random.h"

namespace platform {
class Scene;
}

namespace platform::particles {

class Particles {
public:
    // Effects draw from their own source: they must not shift the game's rolls, and still look
    // the same on every run with the same seed.
    explicit Particles(uint64_t seed);
    void update(Scene& scene, float dt);

private:
    Random rng_;
};

}  // namespace platform::particles
