#pragma once
// Shared by the physics sources only (the game sees platform/physics.h).
#include <cstdint>
#include <string>
#include <vector>

#include <box2d/box2d.h>
#include <glm/glm.hpp>

namespace platform::physics {

// Which layers touch: bit j of mask[i] set when layer i touches layer j.
struct LayerMatrix {
    static constexpr int kMaxLayers = 32;
    uint32_t mask[kMaxLayers];
    LayerMatrix() {
        for (auto& m : mask) m = ~0u;
    }
    bool collide(int a, int b) const {
        if (a < 0 || b < 0 || a >= kMaxLayers || b >= kMaxLayers) return true;
        return (mask[a] >> b) & 1u;
    }
};

// Reads a layers.json text into `matrix`; each problem found is one line in `problems`.
void parseLayerFile(const std::string& text, LayerMatrix& matrix, std::vector<std::string>& problems);
// The problems of the layer file at `path` (read once per path); empty when there is no file.
const std::vector<std::string>& layerFileProblems(const std::string& path);

// The convex hull of `points`, counter-clockwise, collinear points dropped.
std::vector<glm::vec2> convexHull(const glm::vec2* points, int count);
// A polygon Box2D accepts (its own checks assert): 3 to 8 points whose hull keeps at least 3
// corners, edges longer than the welding distance and a real area.
bool makePolygon(const b2Vec2* points, int count, b2PolygonShape& out);
// Consecutive points of a chain (and the closing pair of a loop) far enough apart for Box2D.
bool chainSpacingOk(const std::vector<glm::vec2>& points, bool loop);

}  // namespace platform::physics
