#pragma once
// content/layers.json {"layers": [...names...], "ignore": [["A", "B"], ...]}: the named layers
// after the five built-in ones, and the pairs of layers whose colliders never touch. The content
// reads it once per load (Content::layerFile()); physics takes its matrix from there and
// `autogun check` its problems.
//
//   layers::parseFile(text, matrix, problems)   reads a layers.json text
//   matrix.collide(a, b)                     whether two layers touch
//   layers::File                             what one content's file says (matrix, problems)
#include <cstdint>
#include <string>
#include <vector>

namespace platform::layers {

// Which layers touch: bit j of mask[i] set when layer i touches layer j.
struct Matrix {
    static constexpr int kMaxLayers = 32;
    uint32_t mask[kMaxLayers];
    Matrix() {
        for (auto& m : mask) m = ~0u;
    }
    bool collide(int a, int b) const {
        if (a < 0 || b < 0 || a >= kMaxLayers || b >= kMaxLayers) return true;
        return (mask[a] >> b) & 1u;
    }
};

// What the content's layers.json says.
struct File {
    bool present = false;  // false: the content has no layers.json (every layer touches every layer)
    Matrix matrix;
    std::vector<std::string> problems;  // one line each
};

// Reads a layers.json text into `matrix` (names must already be defined); each problem found is
// one line in `problems`.
void parseFile(const std::string& text, Matrix& matrix, std::vector<std::string>& problems);

}  // namespace platform::layers
