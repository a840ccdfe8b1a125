#pragma once
// Shared by the physics sources only (the game sees platform/physics.h).
#include <cstdint>
#include <string>
#include <vector>

#include <box2d/box2d.h>
#include <glm/glm.hpp>

#include "platform/base/layer_file.h"

namespace platform::physics {

using LayerMatrix = layers::Matrix;
// Reads a layers.json text (see platform/layer_file.h).
inline void parseLayerFile(const std::string& text, LayerMatrix& matrix, std::vector<std::string>& problems) {
    layers::parseFile(text, matrix, problems);
}

// The convex hull of `points`, counter-clockwise, collinear points dropped.
std::vector<glm::vec2> convexHull(const glm::vec2* points, int count);
// A polygon Box2D accepts (its own checks assert): 3 to 8 points whose hull keeps at least 3
// corners, edges longer than the welding distance and a real area.
bool makePolygon(const b2Vec2* points, int count, b2PolygonShape& out);
// Consecutive points of a chain (and the closing pair of a loop) far enough apart for Box2D.
bool chainSpacingOk(const std::vector<glm::vec2>& points, bool loop);

}  // namespace platform::physics
