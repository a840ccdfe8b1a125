// Collider shapes, the tile-wall outline, the layer file and the content loaders of physics.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "platform/content/content.h"
#include "platform/base/json_text.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_internal.h"

namespace platform {

namespace {
constexpr float kMinSpacing = 0.005f;  // Box2D's linear slop: closer points assert in Box2D

bool finite2(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Twice the signed area of the triangle o, a, b: positive when b lies left of the line from o to a
// with y up, 0 when the three are collinear. For o (0, 0), a (1, 0) and b (0, 1) it gives 1.
float cross(glm::vec2 o, glm::vec2 a, glm::vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Signed area by the shoelace sum, positive for counter-clockwise points. The unit square adds 0 +
// 1 + 1 + 0 and halves it to 1. Both callers pass a counter-clockwise hull, so they can compare
// the result with a small positive limit without taking its absolute value.
float polygonArea(const std::vector<glm::vec2>& p) {
    float a = 0.0f;
    for (size_t i = 0; i < p.size(); ++i) {
        const glm::vec2 u = p[i], v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return 0.5f * a;
}
}  // namespace

namespace physics {

// Monotone chain: sorts the points, builds the lower side from left to right, then the upper side
// back. Fewer than 3 distinct points come back as they are, sorted, so callers must test the size.
// The points must be finite, since a NaN would give std::sort an inconsistent order; both callers
// check that first.
std::vector<glm::vec2> convexHull(const glm::vec2* points, int count) {
    std::vector<glm::vec2> pts(points, points + count);
    // Ties on x are ordered by y so that equal points end up next to each other, which std::unique
    // needs to remove them.
    std::sort(pts.begin(), pts.end(), [](glm::vec2 a, glm::vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    if (pts.size() < 3) return pts;
    std::vector<glm::vec2> hull(2 * pts.size());
    size_t k = 0;
    // Lower side. A cross product of 0 also pops, which is what drops collinear points: for (0,
    // 0), (1, 0), (2, 0) the middle point is removed when the third arrives.
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0.0f) --k;
        hull[k++] = pts[i];
    }
    // Upper side, starting at the last point but one because the rightmost point is already in the
    // hull. The limit t stops the popping from eating into the finished lower side.
    for (size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0.0f) --k;
        hull[k++] = pts[i];
    }
    // The upper side ends by pushing the first point again, so the last entry is dropped. Points
    // all on one line shrink to their two ends here, which callers see as a hull of size 2.
    hull.resize(k - 1);
    return hull;
}

// All checks come before out.Set, so `out` is untouched when this returns false. The points may
// come in any order and may include inner ones: a square with a fifth point in its middle becomes
// a polygon of 4 corners.
bool makePolygon(const b2Vec2* points, int count, b2PolygonShape& out) {
    // The upper bound also protects the fixed array below, which has room for
    // b2_maxPolygonVertices points.
    if (count < 3 || count > b2_maxPolygonVertices) return false;
    glm::vec2 p[b2_maxPolygonVertices];
    for (int i = 0; i < count; ++i) {
        p[i] = {points[i].x, points[i].y};
        if (!finite2(p[i])) return false;
    }
    const std::vector<glm::vec2> hull = convexHull(p, count);
    if (hull.size() < 3 || polygonArea(hull) <= 1e-6f) return false;
    // The modulo pairs the last corner with the first, so the closing edge is measured too.
    for (size_t i = 0; i < hull.size(); ++i)
        if (glm::distance(hull[i], hull[(i + 1) % hull.size()]) <= kMinSpacing) return false;
    b2Vec2 v[b2_maxPolygonVertices];
    for (size_t i = 0; i < hull.size(); ++i) v[i].Set(hull[i].x, hull[i].y);
    out.Set(v, int32(hull.size()));
    return true;
}

// An empty list passes, so callers check the number of points themselves. The comparison is
// written as !(distance > limit) so that a NaN distance fails; a plain <= would let it through.
bool chainSpacingOk(const std::vector<glm::vec2>& points, bool loop) {
    for (size_t i = 0; i + 1 < points.size(); ++i)
        if (!(glm::distance(points[i], points[i + 1]) > kMinSpacing)) return false;
    if (loop && points.size() >= 2 && !(glm::distance(points.back(), points.front()) > kMinSpacing)) return false;
    // The distance test alone is not enough: an infinite point is infinitely far from a finite one
    // and passes it, and a single point is not measured at all.
    for (auto& p : points)
        if (!finite2(p)) return false;
    return true;
}

// Collects the directed sides between solid and empty cells, then chains them into closed loops
// and drops the corners on straight runs. One '#' with cell 1 gives (0.5, 0.5), (-0.5, 0.5),
// (-0.5, -0.5), (0.5, -0.5). No rows, or no '#' in them, gives no loops.
std::vector<std::vector<glm::vec2>> outlineTiles(const std::vector<std::string>& rows, float cell) {
    // Corners are (i, j) on the cell grid, i to the right, j downward; cell (c, r) spans corners
    // (c, r) to (c + 1, r + 1). Every side between a solid and an empty cell is an edge directed
    // with the solid cell on its left (as seen with y up), so outer outlines run counter-clockwise
    // and holes clockwise, and Box2D's one-sided chains face the empty side.
    const int nr = int(rows.size());
    int nc = 0;
    // Rows may differ in length. The grid is as wide as the longest one, and solid() reads the
    // cells a shorter row lacks as empty.
    for (auto& r : rows) nc = std::max(nc, int(r.size()));
    // Positions outside the grid count as empty, so solid cells on the border get their outer
    // sides without special cases.
    auto solid = [&](int c, int r) {
        return r >= 0 && r < nr && c >= 0 && c < int(rows[size_t(r)].size()) && rows[size_t(r)][size_t(c)] == '#';
    };
    struct Edge {
        int x0, y0, x1, y1;
        bool used;
    };
    std::vector<Edge> edges;
    const int W = nc + 1;
    // Indexed by the edge's starting corner, two slots each, -1 for none. The second slot is
    // filled only where two solid cells touch diagonally, as elsewhere one outline passes a corner
    // at most once.
    std::vector<int> out(size_t(W) * size_t(nr + 1) * 2, -1);  // two outgoing edges per corner at most
    auto add = [&](int x0, int y0, int x1, int y1) {
        const int id = int(edges.size());
        edges.push_back({x0, y0, x1, y1, false});
        const size_t k = (size_t(y0) * size_t(W) + size_t(x0)) * 2;
        if (out[k] < 0) out[k] = id;
        else out[k + 1] = id;
    };
    for (int r = 0; r < nr; ++r)
        for (int c = 0; c < nc; ++c) {
            // A side shared by two solid cells is never added, which is what joins neighbours into
            // one outline: "##" yields 6 edges, two on top, two below and one at each end.
            if (!solid(c, r)) continue;
            if (!solid(c, r - 1)) add(c + 1, r, c, r);          // top side, heading west
            if (!solid(c, r + 1)) add(c, r + 1, c + 1, r + 1);  // bottom side, heading east
            if (!solid(c - 1, r)) add(c, r, c, r + 1);          // left side, heading south
            if (!solid(c + 1, r)) add(c + 1, r + 1, c + 1, r);  // right side, heading north
        }
    // Turn preference at a corner shared by two diagonal solid cells: the left turn, which keeps
    // each cell's outline to itself, so no loop ever passes a corner twice.
    auto dirOf = [&](const Edge& e) { return glm::ivec2(e.x1 - e.x0, -(e.y1 - e.y0)); };  // y up
    // Lower is better. The sign of the cross product tells the turn: heading east (1, 0) and
    // leaving north (0, 1) gives 1, a left turn, so rank 0.
    auto rank = [&](glm::ivec2 in, glm::ivec2 o) {
        const int cr = in.x * o.y - in.y * o.x;
        if (cr > 0) return 0;                        // left
        if (cr == 0 && in.x * o.x + in.y * o.y > 0) return 1;  // straight on
        return 2;                                    // right
    };
    std::vector<std::vector<glm::vec2>> loops;
    // Each edge not yet used starts a new loop. Separate islands and holes are found this way,
    // since no walk from another outline reaches them.
    for (size_t start = 0; start < edges.size(); ++start) {
        if (edges[start].used) continue;
        std::vector<glm::ivec2> corners;
        int e = int(start);
        while (true) {
            edges[size_t(e)].used = true;
            // Only the start of an edge is stored; its end is the start of the next one, so each
            // corner is recorded once and the loop closes implicitly.
            corners.push_back({edges[size_t(e)].x0, edges[size_t(e)].y0});
            const Edge& cur = edges[size_t(e)];
            const size_t k = (size_t(cur.y1) * size_t(W) + size_t(cur.x1)) * 2;
            // Rank 3 is worse than what rank() can return, so the first outgoing edge found is
            // accepted.
            int best = -1, bestRank = 3;
            for (int s = 0; s < 2; ++s) {
                const int cand = out[k + size_t(s)];
                if (cand < 0) continue;
                const int rk = rank(dirOf(cur), dirOf(edges[size_t(cand)]));
                if (rk < bestRank) {
                    bestRank = rk;
                    best = cand;
                }
            }
            // The walk stops when it is back at its first edge. The other two tests keep it from
            // running on without a next edge or through one already taken.
            if (best < 0 || best == int(start) || edges[size_t(best)].used) break;
            e = best;
        }
        // Merge straight runs: keep only the corners where the direction changes.
        std::vector<glm::vec2> loop;
        const size_t n = corners.size();
        for (size_t i = 0; i < n; ++i) {
            // Both neighbours wrap around, because a walk may start in the middle of a straight
            // run. For "##" it starts at corner (1, 0), halfway along the top, and that corner is
            // dropped like the one below it, leaving 4 of 6.
            const glm::ivec2 a = corners[(i + n - 1) % n], b = corners[i], c = corners[(i + 1) % n];
            const glm::ivec2 d1 = b - a, d2 = c - b;
            if (d1.x * d2.y - d1.y * d2.x == 0) continue;
            // Puts the centre of cell (0, 0) at the origin and turns y upward. With cell 2, corner
            // (3, 1) becomes (5, -1).
            loop.push_back({(float(b.x) - 0.5f) * cell, (0.5f - float(b.y)) * cell});
        }
        if (loop.size() >= 3) loops.push_back(std::move(loop));
    }
    return loops;
}

}  // namespace physics

// ---------------------------------------------------------------- shapes

ColliderShape ColliderShape::circle(float radius, glm::vec2 offset) {
    // The factories only fill the fields that go with their kind and check nothing. addCollider
    // asks problem() before a shape reaches an entity.
    ColliderShape s;
    s.kind = Kind::Circle;
    s.radius = radius;
    s.offset = offset;
    return s;
}

ColliderShape ColliderShape::box(glm::vec2 size, glm::vec2 offset) {
    ColliderShape s;
    s.kind = Kind::Box;
    s.size = size;
    s.offset = offset;
    return s;
}

ColliderShape ColliderShape::capsule(glm::vec2 size, bool vertical, glm::vec2 offset) {
    ColliderShape s;
    s.kind = Kind::Capsule;
    s.size = size;
    s.vertical = vertical;
    s.offset = offset;
    return s;
}

ColliderShape ColliderShape::polygon(std::vector<glm::vec2> points, glm::vec2 offset) {
    ColliderShape s;
    s.kind = Kind::Polygon;
    s.points = std::move(points);
    s.offset = offset;
    return s;
}

ColliderShape ColliderShape::edge(std::vector<glm::vec2> points, bool loop, glm::vec2 offset) {
    ColliderShape s;
    s.kind = Kind::Edge;
    s.points = std::move(points);
    s.loop = loop;
    s.offset = offset;
    return s;
}

// The outline is worked out here, once; the shape keeps the loops and not the rows, so a changed
// grid needs a new shape.
ColliderShape ColliderShape::tileWalls(float cell, const std::vector<std::string>& rows) {
    ColliderShape s;
    s.kind = Kind::Loops;
    s.loops = physics::outlineTiles(rows, cell);
    return s;
}

// Returns the first problem found, or an empty string when there is none. The size tests are
// written as !(x > 0) because a NaN fails them that way, and the finite tests then turn away
// infinity.
std::string ColliderShape::problem() const {
    if (!finite2(offset)) return "the offset must be finite";
    switch (kind) {
        case Kind::Circle:
            if (!(radius > 0.0f) || !std::isfinite(radius)) return "the radius must be a positive number";
            return {};
        case Kind::Box:
        case Kind::Capsule:
            if (!(size.x > 0.0f) || !(size.y > 0.0f) || !finite2(size)) return "the size must be two positive numbers";
            if (kind == Kind::Box && (size.x <= kMinSpacing || size.y <= kMinSpacing))
                return "the size must be more than " + std::to_string(kMinSpacing) + " on each side";
            return {};
        case Kind::Polygon: {
            // The count comes first and the finite test second, since convexHull needs finite
            // points to sort.
            const int n = int(points.size());
            if (n < 3 || n > b2_maxPolygonVertices)
                return "a polygon has 3 to " + std::to_string(b2_maxPolygonVertices) + " points, not " + std::to_string(n);
            for (auto& p : points)
                if (!finite2(p)) return "the points must be finite";
            const std::vector<glm::vec2> hull = physics::convexHull(points.data(), n);
            // A hull smaller than the input means a point was repeated, collinear or inside: a
            // square with an extra point halfway along one side has 5 points but a hull of 4. The
            // order in which the points were given plays no part, as the hull sorts them.
            if (int(hull.size()) != n) return "the polygon must be convex, with no repeated or collinear points";
            if (polygonArea(hull) <= 1e-6f) return "the polygon has no area";
            if (!physics::chainSpacingOk(hull, true)) return "the polygon's points are too close together";
            return {};
        }
        case Kind::Edge:
            // The unsigned subtractions are avoided by testing the count first; a closed edge
            // needs 3 points because 2 would only run back over themselves.
            if (points.size() < (loop ? 3u : 2u))
                return loop ? "a closed edge needs at least 3 points" : "an edge needs at least 2 points";
            if (!physics::chainSpacingOk(points, loop))
                return "consecutive edge points must be finite and more than " + std::to_string(kMinSpacing) + " apart";
            return {};
        case Kind::Loops:
            // No loops at all is accepted, so a tile grid without a solid cell is a valid shape
            // with no walls.
            for (auto& l : loops) {
                if (l.size() < 3) return "a wall outline needs at least 3 points";
                if (!physics::chainSpacingOk(l, true)) return "wall outline points are too close together";
            }
            return {};
    }
    return "unknown shape";
}

// ---------------------------------------------------------------- content loaders

namespace {

// Reports against "<kind>.<key>".
struct FieldScope {
    BuildContext& ctx;
    std::string saved;
    // With ctx.field at "body", a scope for "mass" makes errors name "body.mass". The destructor
    // puts the old text back on each way out, so the readers below can return early.
    FieldScope(BuildContext& c, const char* key) : ctx(c), saved(c.field) { ctx.field = saved + "." + key; }
    ~FieldScope() { ctx.field = saved; }
};

enum class Range { Any, Positive, NonNegative };

// Returns true only when the key is there and its value is valid; otherwise `out` is untouched. A
// missing key is not an error. Callers rely on this to keep their defaults, and to pass a variable
// they have not initialised.
bool readFloat(const json& spec, const char* key, float& out, Range range, BuildContext& ctx) {
    if (!spec.contains(key)) return false;
    FieldScope scope(ctx, key);
    const json& v = spec[key];
    if (!v.is_number()) {
        ctx.error("expected a number, got " + std::string(v.type_name()));
        return false;
    }
    const float f = v.get<float>();
    // A JSON number can be too large for a float, such as 1e300, and is then no longer finite
    // after the conversion.
    if (!std::isfinite(f)) {
        ctx.error("the number must be finite");
        return false;
    }
    if (range == Range::Positive && !(f > 0.0f)) {
        ctx.error("must be more than 0, not " + jsontext::brief(v));
        return false;
    }
    if (range == Range::NonNegative && f < 0.0f) {
        ctx.error("must be 0 or more, not " + jsontext::brief(v));
        return false;
    }
    out = f;
    return true;
}

// Same contract as readFloat: `out` changes only when true is returned. The numbers 0 and 1 are
// not accepted as booleans.
bool readBool(const json& spec, const char* key, bool& out, BuildContext& ctx) {
    if (!spec.contains(key)) return false;
    FieldScope scope(ctx, key);
    if (!spec[key].is_boolean()) {
        ctx.error("expected true or false, got " + std::string(spec[key].type_name()));
        return false;
    }
    out = spec[key].get<bool>();
    return true;
}

// The wrong form leaves `out` alone, but a pair that is not finite has already been written to it
// when false is returned.
bool toVec2(const json& v, glm::vec2& out) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
    out = {v[0].get<float>(), v[1].get<float>()};
    return finite2(out);
}

bool readVec2(const json& spec, const char* key, glm::vec2& out, BuildContext& ctx) {
    if (!spec.contains(key)) return false;
    FieldScope scope(ctx, key);
    if (!toVec2(spec[key], out)) {
        ctx.error("expected [x, y] (two finite numbers), got " + jsontext::brief(spec[key]));
        return false;
    }
    return true;
}

// Unlike the other readers this one requires its key, so the scope opens before the lookup and the
// "missing" error names the key. It stops at the first bad point with the earlier ones already in
// `out`; callers give up on false. An empty list succeeds here and is left to problem().
bool readPoints(const json& spec, const char* key, std::vector<glm::vec2>& out, BuildContext& ctx) {
    FieldScope scope(ctx, key);
    if (!spec.contains(key)) {
        ctx.error("missing: a list of [x, y] points");
        return false;
    }
    const json& v = spec[key];
    if (!v.is_array()) {
        ctx.error("expected a list of [x, y] points, got " + std::string(v.type_name()));
        return false;
    }
    out.clear();
    for (size_t i = 0; i < v.size(); ++i) {
        glm::vec2 p;
        if (!toVec2(v[i], p)) {
            ctx.error("point " + std::to_string(i) + " must be [x, y], not " + jsontext::brief(v[i]));
            return false;
        }
        out.push_back(p);
    }
    return true;
}

// Problems of content/layers.json belong to every scene that uses physics; `autogun check`
// reports them once (identical errors are merged).
void reportLayerFile(BuildContext& ctx) {
    // A build that collects no errors, or has no content attached, has nowhere to report to or
    // nothing to report.
    if (!ctx.errors || !ctx.content) return;
    for (const std::string& p : ctx.content->layerFile().problems)
        ctx.errors->push_back(ContentError{"layers.json", "", "", p});
}

void loadBody(Entity& e, const json& spec, BuildContext& ctx) {
    ctx.checkKeys(spec, {"bodyType", "mass", "density", "linearDamping", "angularDamping", "gravityScale",
                         "fixedRotation", "continuous"});
    reportLayerFile(ctx);
    // Tested before add, so the first body stays as it was and none of the second one's settings
    // reach it.
    if (e.getExact<Body>()) {
        ctx.error("an entity has at most one physics body");
        return;
    }
    Body::Type type = Body::Type::Dynamic;
    if (spec.contains("bodyType")) {
        FieldScope scope(ctx, "bodyType");
        const json& t = spec["bodyType"];
        // A value that is not a string becomes an empty one, which matches no type and ends in the
        // same error as a misspelt name.
        const std::string s = t.is_string() ? t.get<std::string>() : std::string();
        if (s == "dynamic") type = Body::Type::Dynamic;
        else if (s == "kinematic") type = Body::Type::Kinematic;
        else if (s == "static") type = Body::Type::Static;
        else ctx.error("expected \"dynamic\", \"kinematic\" or \"static\", got " + jsontext::brief(t));
    }
    // An unknown type was reported above but the body is still added, as dynamic, so that the
    // remaining keys are checked in the same run.
    Body& b = e.add<Body>(type);
    float f;
    if (spec.contains("mass") && spec.contains("density"))
        ctx.error("give \"mass\" or \"density\", not both");
    if (readFloat(spec, "mass", f, Range::Positive, ctx)) b.setMass(f);
    if (readFloat(spec, "density", f, Range::Positive, ctx)) b.setDensity(f);
    if (readFloat(spec, "linearDamping", f, Range::NonNegative, ctx)) b.setLinearDamping(f);
    if (readFloat(spec, "angularDamping", f, Range::NonNegative, ctx)) b.setAngularDamping(f);
    if (readFloat(spec, "gravityScale", f, Range::Any, ctx)) b.setGravityScale(f);
    bool on;
    if (readBool(spec, "fixedRotation", on, ctx)) b.setFixedRotation(on);
    if (readBool(spec, "continuous", on, ctx)) b.setContinuous(on);
}

// The keys every collider kind accepts.
void readCommon(const json& spec, Collider& c, ColliderShape& shape, BuildContext& ctx) {
    // The offset belongs to the shape, the other keys to the collider. Absent or invalid keys
    // leave what the caller had set up.
    readVec2(spec, "offset", shape.offset, ctx);
    bool on;
    if (readBool(spec, "trigger", on, ctx)) c.setTrigger(on);
    if (readBool(spec, "enabled", on, ctx)) c.setEnabled(on);
    float f;
    if (readFloat(spec, "friction", f, Range::NonNegative, ctx)) c.setFriction(f);
    if (readFloat(spec, "restitution", f, Range::NonNegative, ctx)) c.setRestitution(f);
}

// Must list the same keys as readCommon reads, or a valid key would be missing from the accepted
// ones. loadTileWalls has its own list, without "offset", and needs the same care.
#define AUTOGUN_COLLIDER_KEYS "offset", "trigger", "enabled", "friction", "restitution"

// The loaders gather settings in `proto` first, so an entity gets a collider only once the shape
// has passed. A new setting read by readCommon must be copied here too, or it is lost.
void addCollider(Entity& e, Collider& proto, ColliderShape shape, BuildContext& ctx) {
    reportLayerFile(ctx);
    const std::string problem = shape.problem();
    if (!problem.empty()) {
        ctx.error(problem);
        return;
    }
    Collider& c = e.add<Collider>(std::move(shape));
    c.setTrigger(proto.isTrigger());
    c.setEnabled(proto.enabled());
    c.setFriction(proto.friction());
    c.setRestitution(proto.restitution());
}

// A wrong radius is reported and the default of 0.5 stays, so the circle is still added. The box
// works the same way when its size is not a pair of numbers.
void loadCircle(Entity& e, const json& spec, BuildContext& ctx) {
    ctx.checkKeys(spec, {AUTOGUN_COLLIDER_KEYS, "radius"});
    Collider proto;
    ColliderShape s = ColliderShape::circle(0.5f);
    readCommon(spec, proto, s, ctx);
    readFloat(spec, "radius", s.radius, Range::Positive, ctx);
    addCollider(e, proto, std::move(s), ctx);
}

void loadBox(Entity& e, const json& spec, BuildContext& ctx) {
    ctx.checkKeys(spec, {AUTOGUN_COLLIDER_KEYS, "size"});
    Collider proto;
    ColliderShape s = ColliderShape::box({1.0f, 1.0f});
    readCommon(spec, proto, s, ctx);
    // readVec2 checks only for two finite numbers; a size such as [-1, 1] gets through here and is
    // refused by problem() in addCollider.
    readVec2(spec, "size", s.size, ctx);
    addCollider(e, proto, std::move(s), ctx);
}

void loadCapsule(Entity& e, const json& spec, BuildContext& ctx) {
    ctx.checkKeys(spec, {AUTOGUN_COLLIDER_KEYS, "size", "direction"});
    Collider proto;
    ColliderShape s = ColliderShape::capsule({0.5f, 1.0f});
    readCommon(spec, proto, s, ctx);
    readVec2(spec, "size", s.size, ctx);
    // Without a "direction" the longer side decides, so this has to follow the reading of "size":
    // [2, 1] lies down, and equal sides count as vertical.
    s.vertical = s.size.y >= s.size.x;
    if (spec.contains("direction")) {
        FieldScope scope(ctx, "direction");
        const json& d = spec["direction"];
        if (d == "vertical") s.vertical = true;
        else if (d == "horizontal") s.vertical = false;
        else ctx.error("expected \"vertical\" or \"horizontal\", got " + jsontext::brief(d));
    }
    addCollider(e, proto, std::move(s), ctx);
}

void loadPolygon(Entity& e, const json& spec, BuildContext& ctx) {
    ctx.checkKeys(spec, {AUTOGUN_COLLIDER_KEYS, "points"});
    Collider proto;
    ColliderShape s = ColliderShape::polygon({});
    readCommon(spec, proto, s, ctx);
    // Leaving here avoids a second error about the number of points after the list itself has been
    // reported.
    if (!readPoints(spec, "points", s.points, ctx)) return;
    addCollider(e, proto, std::move(s), ctx);
}

void loadEdge(Entity& e, const json& spec, BuildContext& ctx) {
    ctx.checkKeys(spec, {AUTOGUN_COLLIDER_KEYS, "points", "loop"});
    Collider proto;
    ColliderShape s = ColliderShape::edge({});
    readCommon(spec, proto, s, ctx);
    readBool(spec, "loop", s.loop, ctx);
    if (!readPoints(spec, "points", s.points, ctx)) return;
    addCollider(e, proto, std::move(s), ctx);
}

void loadTileWalls(Entity& e, const json& spec, BuildContext& ctx) {
    ctx.checkKeys(spec, {"cell", "rows", "trigger", "enabled", "friction", "restitution"});
    Collider proto;
    ColliderShape unused;
    readCommon(spec, proto, unused, ctx);
    float cell = 1.0f;
    // Neighbouring outline corners are at least one cell apart, so this limit keeps them beyond
    // kMinSpacing. A missing cell size means 1.
    if (readFloat(spec, "cell", cell, Range::Positive, ctx) && cell <= 0.01f) {
        FieldScope scope(ctx, "cell");
        ctx.error("the cell size must be more than 0.01");
        return;
    }
    // Stays open to the end of the function, so what addCollider reports is filed under "rows" as
    // well.
    FieldScope scope(ctx, "rows");
    if (!spec.contains("rows") || !spec["rows"].is_array()) {
        ctx.error("expected a list of strings of '#' (solid) and '.' (open)");
        return;
    }
    std::vector<std::string> rows;
    size_t cells = 0;
    for (size_t r = 0; r < spec["rows"].size(); ++r) {
        const json& row = spec["rows"][r];
        if (!row.is_string()) {
            ctx.error("row " + std::to_string(r) + " must be a string, not " + jsontext::brief(row));
            return;
        }
        std::string s = row.get<std::string>();
        // A space is accepted as open, since outlineTiles looks only for '#'. Rows and columns in
        // the message count from 0.
        for (size_t c = 0; c < s.size(); ++c)
            if (s[c] != '#' && s[c] != '.' && s[c] != ' ') {
                ctx.error("row " + std::to_string(r) + ", column " + std::to_string(c) + ": '" + s[c] +
                          "' is neither '#' (solid) nor '.' (open)");
                return;
            }
        cells += s.size();
        rows.push_back(std::move(s));
    }
    // Counts the characters present, not the rectangle around them; 1024 rows of 1024 are exactly
    // at the limit and pass.
    if (cells > (1u << 20)) {
        ctx.error("at most 1048576 cells");
        return;
    }
    addCollider(e, proto, ColliderShape::tileWalls(cell, rows), ctx);
}

}  // namespace

// The first argument is the name content files give as a component's "type", so changing one
// breaks the content that uses it.
AUTOGUN_COMPONENT_KIND("body", loadBody);
AUTOGUN_COMPONENT_KIND("circleCollider", loadCircle);
AUTOGUN_COMPONENT_KIND("boxCollider", loadBox);
AUTOGUN_COMPONENT_KIND("capsuleCollider", loadCapsule);
AUTOGUN_COMPONENT_KIND("polygonCollider", loadPolygon);
AUTOGUN_COMPONENT_KIND("edgeCollider", loadEdge);
AUTOGUN_COMPONENT_KIND("tileWalls", loadTileWalls);

}  // namespace platform
