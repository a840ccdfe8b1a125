#pragma once
// The one seedable random source of the game.
//
//   random().range(0, 8)                     an int in [0, 8): never 8
//   random().range(0.5f, 1.5f)               a float in [0.5, 1.5]: either end may come out
//   random().value()                         a float in [0, 1]
//   Random(seed), seed(s), next()            a source of one's own (effects, tests)
#include <cstdint>

namespace platform {

class Random {
public:
    explicit Random(uint64_t seed = 1) { seed_(seed); }
    void seed(uint64_t s) { seed_(s); }
    // Integer roll over [min, max): never yields max; with max <= min it returns min.
    int range(int min, int max);
    // Float roll over [min, max]: either end may come out.
    float range(float min, float max);
    // A float in [0, 1].
    float value();
    uint64_t next();

private:
    void seed_(uint64_t s);
    uint64_t state_[4]{};
};

// The engine's source (seeded from the command line or the clock).
Random& random();

}  // namespace platform
