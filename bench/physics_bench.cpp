// One physics step of the heaviest survival field, through the platform and on a bare Box2D
// world holding the same bodies and shapes, so the platform's own cost shows as a ratio.
//
// The field: a 51 x 51 arena whose border and eight 5 x 5 pillars are 400 wall tiles (merged into
// ten chains), 24 dynamic enemies moved by position every step, 60 bouncing bullets in flight,
// 30 trigger pickups, and the player walking a circle through them.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/allocation_count.h"
#include "platform/content/content.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/physics/physics.h"
#include "platform/core/scene.h"
#include "platform/core/scene_internal.h"

namespace {

using namespace platform;

// A step of 0.02 s is 50 steps a second. Layout turns step numbers into angles with it and both
// fields step by it, so a change here alters the motion and the solver's work together.
constexpr float kDt = 0.02f;
constexpr int kArena = 51;
constexpr int kEnemies = 24;
constexpr int kWorldBullets = 60;
constexpr int kPickups = 30;
// The middle of cells 0 to 50 is 25. Rows of the arena run down the y axis, which is why y is
// negative.
const glm::vec2 kCentre(25.0f, -25.0f);

// Builds the map as text, one character a cell: the border takes 4 x 51 - 4 = 200 cells and the
// eight pillars 8 x 25 = 200. Both fields make their walls from these rows, so their outlines
// match.
std::vector<std::string> arenaRows() {
    std::vector<std::string> rows(kArena, std::string(kArena, '.'));
    // One index walks the four edges at once; the corners are simply written twice.
    for (int i = 0; i < kArena; ++i) rows[0][i] = rows[kArena - 1][i] = rows[i][0] = rows[i][kArena - 1] = '#';
    for (int px : {10, 23, 36})
        for (int py : {10, 23, 36}) {
            if (px == 23 && py == 23) continue;  // the middle stays open
            for (int r = py; r < py + 5; ++r)
                for (int c = px; c < px + 5; ++c) rows[r][c] = '#';
        }
    return rows;
}

// Where everything starts and how it moves; both worlds get the same numbers.
struct Layout {
    std::vector<glm::vec2> enemyCentres, bullets, bulletVelocities, pickups;
    Layout() {
        // The fixed seed gives each field's own Layout the same numbers. The order of the draws
        // matters too: one more draw before or between these loops would shift what follows it and
        // make the results incomparable with earlier runs.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> open(3.0f, 47.0f), angle(0.0f, 6.2831853f);
        auto inRoom = [&] {
            // Open ground: away from the pillars' columns and rows of cells 10..14, 23..27, 36..40.
            while (true) {
                // Draws until a point passes. Both axes have to be clear, which leaves about 23/44
                // of the range on each, so roughly one draw in four is kept.
                const glm::vec2 p(open(rng), -open(rng));
                auto clear = [](float v) {
                    // The refused bands are 9 to 16, 22 to 29 and 35 to 42, wider than the
                    // pillars' cells to leave a margin. For example 15.9 is refused, while 16.0
                    // passes.
                    for (float lo : {9.0f, 22.0f, 35.0f})
                        if (v > lo && v < lo + 7.0f) return false;
                    return true;
                };
                if (clear(p.x) || clear(-p.y)) return p;
            }
        };
        for (int i = 0; i < kEnemies; ++i) enemyCentres.push_back(inRoom());
        for (int i = 0; i < kWorldBullets; ++i) {
            bullets.push_back(inRoom());
            // Only the direction is random; the speed is 15 units/s for each bullet.
            const float a = angle(rng);
            bulletVelocities.push_back(15.0f * glm::vec2(std::cos(a), std::sin(a)));
        }
        for (int i = 0; i < kPickups; ++i) {
            // Thirty pickups on a circle of radius 10 sit 12 degrees, about 2.1 units, apart.
            const float a = 6.2831853f * float(i) / kPickups;
            pickups.push_back(kCentre + 10.0f * glm::vec2(std::cos(a), std::sin(a)));
        }
    }
    // A walking enemy's position at step n: a circle of radius 2 around its centre, 3 units/s.
    glm::vec2 enemyAt(int i, long n) const {
        // At radius 2, 3 units/s is 1.5 radians/s, or 0.03 radians a step. Adding i puts the
        // enemies at different points of their circles. The position depends on n alone, so pushes
        // from contacts do not add up over the run.
        const float a = 1.5f * kDt * float(n) + float(i);
        return enemyCentres[size_t(i)] + 2.0f * glm::vec2(std::cos(a), std::sin(a));
    }
    // The player walks the ring of pickups at 4 units/s.
    static glm::vec2 playerVelocity(long n) {
        // On the ring of radius 10, 4 units/s is 0.4 radians/s. This is the tangent for a player
        // who starts at angle 0, to the right of the centre: step 0 gives (0, 4). Only the
        // velocity is prescribed, so contacts may still push the player off the ring.
        const float a = 0.4f * kDt * float(n);
        return 4.0f * glm::vec2(-std::sin(a), std::cos(a));
    }
};

// Writes a content folder with no scenes and a copy of the game's layers.json, so that the fields
// collide by the game's own layer rules. The folder name is fixed and a repeated call overwrites
// the files. Each output stream is a temporary, closed at the end of its statement, so the files
// are complete before an Engine reads them.
std::string contentFolder() {
    const auto dir = std::filesystem::temp_directory_path() / "autogun-bench-physics";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "build.json") << R"({"scenes": []})";
    std::ifstream layers(std::filesystem::path(AUTOGUN_SOURCE_CONTENT) / "layers.json");
    std::stringstream text;
    text << layers.rdbuf();
    std::ofstream(dir / "layers.json") << text.str();
    return dir.string();
}

// Hooks that do what the game's cheapest hooks do: look at the other entity's tag.
class TagCounter : public Behaviour {
public:
    long seen = 0;
    void onContactBegin(const Contact& c) override { seen += c.other->compareTag("Wall"); }
    void onContactContinue(const Contact& c) override { seen += c.other->compareTag("Player"); }
    void onOverlapBegin(Entity& o) override { seen += o.compareTag("Player"); }
    void onOverlapContinue(Entity& o) override { seen += o.compareTag("Player"); }
    void onOverlapEnd(Entity& o) override { seen += o.compareTag("Player"); }
};

// The field as entities of a real engine. The constructor builds it at step 0; step() then drives
// enemies by position and the player by velocity, while the bullets are left to the solver.
struct PlatformField {
    Layout layout;
    std::unique_ptr<Engine> engine;
    std::vector<Entity*> enemies;
    Body* player = nullptr;
    long n = 0;

    PlatformField() {
        EngineConfig config;
        config.contentDir = contentFolder();
        engine = std::make_unique<Engine>(config, std::make_unique<HeadlessDevice>());
        Scene& s = *engine->scene();
        // Sets the tag, layer and place before any component is added; the callers then add the
        // components and finish with runCreates. The layer names must exist in the copied
        // layers.json.
        auto make = [&](const std::string& name, const char* tag, const char* layer, glm::vec2 at) -> Entity& {
            Entity& e = s.create(name);
            e.setTag(tag);
            e.setLayer(layers::id(layer));
            e.setLocalPosition(glm::vec3(at, 0.0f));
            return e;
        };
        Entity& walls = make("Walls", "Wall", "Wall", {0, 0});
        walls.add<Collider>(ColliderShape::tileWalls(1.0f, arenaRows()));
        SceneInternals::runCreates(s, walls);
        for (int i = 0; i < kEnemies; ++i) {
            Entity& e = make("Enemy" + std::to_string(i), "Enemy", "Enemy", layout.enemyAt(i, 0));
            e.add<Body>(Body::Type::Dynamic).setFixedRotation(true);
            e.add<Collider>(ColliderShape::circle(0.4f));
            e.add<TagCounter>();
            SceneInternals::runCreates(s, e);
            enemies.push_back(&e);
        }
        for (int i = 0; i < kWorldBullets; ++i) {
            Entity& e = make("Bullet" + std::to_string(i), "sekenBullet", "Bullet", layout.bullets[size_t(i)]);
            Body& b = e.add<Body>(Body::Type::Dynamic);
            // The density equals the 1.0 that BareField gives its bullets; a different mass would
            // change how they bounce off enemies and the player.
            b.setDensity(1.0f);
            // A bullet covers 15 x 0.02 = 0.3 units a step, more than its diameter of 0.2, so
            // without continuous collision it could skip past a small body between two steps.
            b.setContinuous(true);
            Collider& c = e.add<Collider>(ColliderShape::circle(0.1f));
            // Full restitution and no friction keep the bullets flying, so the load does not die
            // down during a long run.
            c.setRestitution(1.0f);
            c.setFriction(0.0f);
            e.add<TagCounter>();
            SceneInternals::runCreates(s, e);
            b.setVelocity(layout.bulletVelocities[size_t(i)]);
        }
        for (int i = 0; i < kPickups; ++i) {
            Entity& e = make("Gem" + std::to_string(i), "Gem", "Pickup", layout.pickups[size_t(i)]);
            // Pickups get a collider but no Body here; as triggers they report overlaps without
            // pushing anybody.
            e.add<Collider>(ColliderShape::circle(0.3f)).setTrigger(true);
            e.add<TagCounter>();
            SceneInternals::runCreates(s, e);
        }
        Entity& p = make("Player1", "Player", "Player", kCentre + glm::vec2(10.0f, 0.0f));
        player = &p.add<Body>(Body::Type::Dynamic);
        player->setFixedRotation(true);
        p.add<Collider>(ColliderShape::circle(0.35f));
        p.add<TagCounter>();
        SceneInternals::runCreates(s, p);
        engine->frame(0.0f);  // start hooks, no physics step
    }

    // Counts first, since the constructor already placed everything for step 0. It calls the
    // physics directly instead of engine->frame(), so the rest of the engine's frame stays out of
    // the measurement.
    void step() {
        ++n;
        for (int i = 0; i < kEnemies; ++i) enemies[size_t(i)]->setPosition(glm::vec3(layout.enemyAt(i, n), 0.0f));
        player->setVelocity(Layout::playerVelocity(n));
        physics::current()->step(*engine->scene(), kDt);
    }
};

// The same field straight on Box2D: same shapes, same layer filter, no listener, no entities.
struct BareField {
    Layout layout;
    // The gravity has no effect on the motion here: the dynamic bodies have a gravity scale of 0
    // and the others are static.
    b2World world{b2Vec2(0.0f, -9.81f)};
    std::vector<b2Body*> enemies;
    b2Body* player = nullptr;
    long n = 0;

    // Turns a layer into Box2D's 16-bit filter: layer 3 would get category bit 8, and the mask
    // gathers the layers it collides with. It reads the platform's layer table, so an Engine with
    // the content loaded must exist before a BareField is built.
    static b2Filter filterOf(const char* layer) {
        b2Filter f;
        const int id = layers::id(layer);
        f.categoryBits = uint16_t(1u << id);
        f.maskBits = 0;
        for (int j = 0; j < 16; ++j)
            if (physics::layersCollide(id, j)) f.maskBits = uint16_t(f.maskBits | (1u << j));
        return f;
    }

    BareField() {
        // With sleeping on, resting bodies would drop out of the solver and the step would become
        // cheaper as the run goes on.
        world.SetAllowSleeping(false);
        b2BodyDef wallDef;
        b2Body* walls = world.CreateBody(&wallDef);
        for (auto& loop : physics::outlineTiles(arenaRows(), 1.0f)) {
            std::vector<b2Vec2> v;
            for (auto p : loop) v.emplace_back(p.x, p.y);
            b2ChainShape chain;
            // CreateLoop joins the last point to the first by itself and copies the points, and
            // CreateFixture clones the shape, so both locals may end with each turn of the loop.
            chain.CreateLoop(v.data(), int32(v.size()));
            b2FixtureDef fd;
            fd.shape = &chain;
            fd.friction = 0.4f;
            fd.filter = filterOf("Wall");
            walls->CreateFixture(&fd);
        }
        // Makes one dynamic body with a single circle. Values that the platform field leaves to
        // its defaults, such as damping and friction, are spelled out here; if those defaults
        // change, these must follow or the ratio compares different work.
        auto dynamicCircle = [&](glm::vec2 at, float r, float density, bool bullet, float restitution, float friction,
                                 const char* layer) {
            b2BodyDef bd;
            bd.type = b2_dynamicBody;
            bd.position.Set(at.x, at.y);
            bd.bullet = bullet;
            bd.allowSleep = false;
            bd.angularDamping = 0.05f;
            bd.gravityScale = 0.0f;
            b2Body* b = world.CreateBody(&bd);
            b2CircleShape c;
            c.m_radius = r;
            b2FixtureDef fd;
            fd.shape = &c;
            fd.density = density;
            fd.restitution = restitution;
            fd.friction = friction;
            fd.filter = filterOf(layer);
            b->CreateFixture(&fd);
            return b;
        };
        for (int i = 0; i < kEnemies; ++i) {
            b2Body* b = dynamicCircle(layout.enemyAt(i, 0), 0.4f, 1.0f, false, 0.0f, 0.4f, "Enemy");
            b->SetFixedRotation(true);
            enemies.push_back(b);
        }
        for (int i = 0; i < kWorldBullets; ++i) {
            b2Body* b = dynamicCircle(layout.bullets[size_t(i)], 0.1f, 1.0f, true, 1.0f, 0.0f, "Bullet");
            const glm::vec2 v = layout.bulletVelocities[size_t(i)];
            b->SetLinearVelocity(b2Vec2(v.x, v.y));
        }
        for (int i = 0; i < kPickups; ++i) {
            // A default b2BodyDef is static, so these sensors stay put and add overlap tests but
            // no solving.
            b2BodyDef bd;
            bd.position.Set(layout.pickups[size_t(i)].x, layout.pickups[size_t(i)].y);
            b2Body* b = world.CreateBody(&bd);
            b2CircleShape c;
            c.m_radius = 0.3f;
            b2FixtureDef fd;
            fd.shape = &c;
            fd.isSensor = true;
            fd.filter = filterOf("Pickup");
            b->CreateFixture(&fd);
        }
        const glm::vec2 p = kCentre + glm::vec2(10.0f, 0.0f);
        player = dynamicCircle(p, 0.35f, 1.0f, false, 0.0f, 0.4f, "Player");
        player->SetFixedRotation(true);
    }

    void step() {
        ++n;
        for (int i = 0; i < kEnemies; ++i) {
            const glm::vec2 p = layout.enemyAt(i, n);
            // SetTransform moves the body without touching its velocity, so what an enemy picked
            // up in a collision stays with it into the step.
            enemies[size_t(i)]->SetTransform(b2Vec2(p.x, p.y), 0.0f);
            enemies[size_t(i)]->SetAwake(true);
        }
        const glm::vec2 v = Layout::playerVelocity(n);
        player->SetLinearVelocity(b2Vec2(v.x, v.y));
        // 8 velocity and 3 position iterations. The solver's cost grows with both, so the ratio
        // means something only while the platform uses the same counts.
        world.Step(kDt, 8, 3);
    }
};

constexpr int kWarmUp = 200;  // bullets spread out, pairs and Box2D's pools reach their size

// Warms the field up, then times its steps and counts what they allocate.
template <class Field>
void timeSteps(benchmark::State& state, Field& field) {
    // The warm-up runs before the timed loop and before the allocation count is read, so growing
    // pools show in neither figure.
    for (int i = 0; i < kWarmUp; ++i) field.step();
    const long allocationsBefore = allocationCount();
    long steps = 0;
    for (auto _ : state) {
        field.step();
        ++steps;
    }
    // The right side of an assignment is evaluated first, so creating the counter's own entry is
    // not counted. The count covers operator new on this thread.
    state.counters["allocs_per_step"] = double(allocationCount() - allocationsBefore) / double(steps);
}

}  // namespace

static void BM_PhysicsStepSurvivalField(benchmark::State& state) {
    PlatformField field;
    timeSteps(state, field);
    state.counters["bodies"] = double(physics::stats().bodies);
    state.counters["pairs"] = double(physics::stats().pairs);
}
BENCHMARK(BM_PhysicsStepSurvivalField)->Unit(benchmark::kMicrosecond);

static void BM_PhysicsStepSurvivalFieldBareBox2D(benchmark::State& state) {
    // The platform's engine only supplies the layer matrix here.
    EngineConfig config;
    config.contentDir = contentFolder();
    // Must come before the field, whose constructor reads the layer table.
    Engine engine(config, std::make_unique<HeadlessDevice>());
    BareField field;
    timeSteps(state, field);
    // 1 wall body, 24 enemies, 60 bullets, 30 pickups and the player make 116.
    state.counters["bodies"] = double(field.world.GetBodyCount());
}
BENCHMARK(BM_PhysicsStepSurvivalFieldBareBox2D)->Unit(benchmark::kMicrosecond);

// Both fields stepped in turn, so that the ratio is not skewed by the machine's mood.
static void BM_PhysicsStepPlatformOverBare(benchmark::State& state) {
    // Built first because its engine loads the layers that BareField's filters read.
    PlatformField platformField;
    BareField bare;
    // Equal warm-up keeps the two step counters the same, so enemies and player get the same
    // orders in both worlds.
    for (int i = 0; i < kWarmUp; ++i) platformField.step(), bare.step();
    using clock = std::chrono::steady_clock;
    clock::duration platformTime{}, bareTime{};
    for (auto _ : state) {
        const auto t0 = clock::now();
        platformField.step();
        // One reading ends the platform's share and starts the bare one, so no time falls between
        // them. The benchmark's own time column covers both steps together.
        const auto t1 = clock::now();
        bare.step();
        const auto t2 = clock::now();
        platformTime += t1 - t0;
        bareTime += t2 - t1;
    }
    // Turns a sum of nanoseconds into microseconds per step: 5,000,000 ns over 100 iterations is
    // 5,000,000 x 0.00001 = 50.
    const double us = 1e-3 / double(state.iterations());
    state.counters["platform_us"] = double(std::chrono::duration_cast<std::chrono::nanoseconds>(platformTime).count()) * us;
    state.counters["bare_us"] = double(std::chrono::duration_cast<std::chrono::nanoseconds>(bareTime).count()) * us;
    // Both sums are in ticks of the same clock, so the unit cancels out.
    state.counters["ratio"] = double(platformTime.count()) / double(bareTime.count());
}
BENCHMARK(BM_PhysicsStepPlatformOverBare)->Unit(benchmark::kMicrosecond);
