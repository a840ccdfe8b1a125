#include "platform/base/random.h"


namespace platform {
namespace {
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::seed_(uint64_t s) {
    for (auto& word : state_) word = splitmix(s);
}

// xoshiro256**: fast, and the same sequence on every machine.
uint64_t Random::next() {
    const uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
}

int Random::range(int min, int max) {
    if (max <= min) return min;
    const uint64_t span = uint64_t(int64_t(max) - int64_t(min));
    return int(int64_t(min) + int64_t(next() % span));
}

float Random::value() {
    // 20 random bits over 2^20 - 1 steps, so both 0 and 1 can come out.
    return float(next() >> 44) / float((1u << 20) - 1);
}

float Random::range(float min, float max) {
    if (max <= min) return min;
    const float v = min + (max - min) * value();
    return v > max ? max : v;
}

// random(): each engine draws from its own source, seeded from its settings; the engine
// defines it.

}  // namespace platform
