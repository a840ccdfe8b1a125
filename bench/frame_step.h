#pragma once
// The time the benchmarks step the engine by: one frame of a phone's 60 a second.
namespace bench {
inline constexpr float kFrame = 1.0f / 60.0f;
}  // namespace bench
