#include "app/playtest.h"

#include "app/headless_game.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <queue>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>


#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/level_map.h"
#include "game/common/keys.h"
#include "game/enemies/Boss.h"
#include "game/enemies/cSawMove.h"
#include "game/player/MovePlayer.h"
#include "game/weapons/FindNear.h"
#include "platform/base/json_text.h"
#include "platform/content/content.h"
#include "platform/engine/engine.h"
#include "platform/core/entity.h"
#include "platform/headless/headless_device.h"
#include "platform/base/log.h"
#include "platform/base/os.h"
#include "platform/physics/physics.h"
#include "platform/core/registry.h"
#include "platform/render/render.h"
#include "platform/core/scene.h"
#include "platform/store/settings.h"
#include "platform/ui/ui.h"

namespace autogun::app {

namespace {

using json = nlohmann::json;
using platform::Entity;
using platform::EntityRef;
using Cell = LevelMap::Cell;

constexpr float kDt = 1.0f / 60.0f;
constexpr glm::ivec2 kScreen{1280, 720};
constexpr float kNoProgressSeconds = 5.0f;  // a goal that comes no closer for this long is dropped
constexpr float kBanSeconds = 10.0f;
constexpr float kWobbleSeconds = 0.3f;      // a steering error is held this long
constexpr double kScoreEvery = 30.0;         // survival: the run score is noted this often
constexpr double kGiveUpGunSeconds = 4.0;   // a special gun is taken after 2 s of standing on it
constexpr float kSurvivalRoom = 0.8f;        // survival: how much sooner it backs away
// Calls of decide() between finger down and finger up on a button: with 2, the first call only
// counts down and the second lifts.
constexpr float kTapFrames = 2;

// Thrown by the option checks and by runScene(), caught in playtest(), where status becomes the
// return value and message goes to the error stream.
struct Failure {
    int status;
    std::string message;
};

std::string quote(const std::string& s) { return platform::jsontext::dump(json(s)); }

glm::vec2 xy(glm::vec3 v) { return {v.x, v.y}; }

// Rounded for the report: the lines stay short and read the same on every machine.
double round2(double v) { return std::round(v * 100.0) / 100.0; }

// What one scene's run came to.
struct Report {
    std::string scene;
    int index = -1;
    bool cleared = false;
    int next = -1;  // the build index it left for, -1 when it did not leave
    double time = 0.0;
    int heartsLost = 0;
    int deaths = 0;
    int enemiesKilled = 0;
    int gems = 0;
    json stuck = nullptr;
    bool survival = false;
    double firstLife = 0.0;   // survival: seconds until the first game over (or the time limit)
    std::vector<int> scores;  // survival: the run score every kScoreEvery seconds
};

// A goal on the way: something to walk to, and what to do there.
struct Goal {
    enum Kind { None, Gun, Pickup, Enemy, Prop, Exit, Explore } kind = None;
    // Empty for Explore, which walks to a cell and not to an entity.
    EntityRef target;
    // Where the path ends. It can be a neighbour of the cell the target stands in, when that one
    // is blocked.
    glm::ivec2 cell{0};
    // Where the target was when the goal was chosen; used for aiming only once the target itself
    // is gone.
    glm::vec2 at{0.0f};
    std::string label;
};

// These words end up in the report's "goal" field and in the trace, so changing one changes the
// output.
const char* kindName(Goal::Kind k) {
    switch (k) {
        case Goal::Gun: return "special gun";
        case Goal::Pickup: return "pickup";
        case Goal::Enemy: return "enemy";
        case Goal::Prop: return "prop";
        case Goal::Exit: return "exit";
        case Goal::Explore: return "explore";
        default: return "none";
    }
}

class Bot {
public:
    Bot(platform::Engine& engine, platform::HeadlessDevice& device, LevelMap map, uint64_t seed, PlaytestSkill skill)
        : en_(engine), dev_(device), map_(std::move(map)), rng_(seed ^ 0x9e3779b97f4a7c15ULL), skill_(std::move(skill)),
          slips_(seed ^ 0x5bd1e9955bd1e995ULL) {}

    // Plays until the scene is left or `limit` game seconds have passed.
    Report play(const std::string& scene, double limit);

    // For a harness that runs the frames: one look and move after a frame.
    bool afterFrame() {
        if (!player_.get() && !bindScene()) return false;
        observe();
        decide();
        return true;
    }
    const Report& report() const { return report_; }

private:
    bool bindScene();
    void observe();
    void decide();
    void replan();
    void buildBlocked();
    void dijkstra(glm::ivec2 from);
    bool chooseGoal();
    std::vector<glm::ivec2> pathTo(glm::ivec2 cell) const;
    bool clearLine(glm::vec2 a, glm::vec2 b) const;
    bool free(glm::ivec2 c) const { return map_.inside(c) && !blocked_[size_t(map_.index(c))]; }
    bool freeAt(glm::vec2 p) const { return free(map_.cellOf(p)); }
    void steer(glm::vec2 direction);
    void release();
    void tap(Entity& button);
    std::optional<glm::vec2> retreat() const;
    std::optional<glm::vec2> dodge() const;
    std::optional<glm::vec2> outOfCharge() const;
    // A threat answered only once it has been seen for the skill's reaction time.
    bool reacted(bool seen, double& since) const;
    Entity* findButton(Entity& root, std::string_view method) const;
    void noteStuck(const std::string& reason);

    platform::Engine& en_;
    platform::HeadlessDevice& dev_;
    LevelMap map_;
    std::mt19937_64 rng_;
    PlaytestSkill skill_;
    // The lesser skills' slips come from their own stream, so the expert plays as it always did.
    std::mt19937_64 slips_;
    double dodgeSeen_ = -1.0, retreatSeen_ = -1.0;
    float wobbleAngle_ = 0.0f;
    double wobbleUntil_ = 0.0;
    bool forgetting_ = false;

    // The scene being played and its collaborators, found again after every restart.
    EntityRef player_;
    // Plain pointers into entities of the current scene. play() tests player_ before it calls
    // observe() or decide(), and binds again when the player is gone.
    game::MovePlayer* move_ = nullptr;
    // Null when the scene has no such entity or behaviour; decide() then assumes a range of 4
    // units.
    game::FindNear* gun_ = nullptr;
    // In the order of map_.tilemapNames, because the numbers in map_.wallOwner index this list.
    std::vector<EntityRef> tilemapGroups_;
    // Enemies that have been active at some time since the last bind. An entry whose entity has
    // vanished is counted as a kill and taken out.
    std::vector<EntityRef> enemiesSeen_;

    // Input.
    bool held_ = false;
    bool lift_ = false;  // the finger comes up this frame, to be put down again at the player
    // While above zero a tap is under way and decide() does nothing but count it down.
    int tapping_ = 0;
    glm::vec2 tapAt_{0.0f};
    int gameOverFrames_ = 0;

    // Planning.
    std::vector<uint8_t> blocked_;
    std::vector<float> cost_;
    std::vector<float> dist_;
    std::vector<int> parent_;
    std::vector<uint8_t> visited_;
    Goal goal_;
    std::vector<glm::ivec2> path_;
    double nextPlan_ = 0.0;
    double goalSince_ = 0.0;
    float goalBest_ = 1e9f;
    struct Ban {
        EntityRef target;
        glm::ivec2 cell;
        double until;
    };
    std::vector<Ban> bans_;
    glm::vec2 lastPos_{0.0f};
    double lastMoveCheck_ = 0.0;
    double unstickUntil_ = 0.0;
    glm::vec2 unstickDir_{0.0f};
    bool wantsMove_ = false;
    EntityRef standingOn_;
    double standSince_ = 0.0;

    int lastHearts_ = 3;
    bool dead_ = false;
    Report report_;
    double clock0_ = 0.0;

public:
    // Not owned; null means no trace.
    std::ostream* trace_ = nullptr;
    long traceFrames_ = 0;
};

// Finds the player and its parts and resets what belongs to one life of the scene. Called at the
// start and after each restart. The report, the start time and the generator are left alone, so
// tallies and the time limit run on across deaths. False when there is no player or it lacks its
// MovePlayer behaviour.
bool Bot::bindScene() {
    platform::Scene* scene = en_.scene();
    Entity* p = scene ? scene->find("Player1") : nullptr;
    if (!p) return false;
    player_ = p;
    auto* mp = p->behaviour("MovePlayer");
    move_ = mp ? static_cast<game::MovePlayer*>(mp) : nullptr;
    Entity* g = scene->find("gun1");
    auto* fn = g ? g->behaviour("FindNear") : nullptr;
    gun_ = fn ? static_cast<game::FindNear*>(fn) : nullptr;
    tilemapGroups_.clear();
    for (const std::string& name : map_.tilemapNames) tilemapGroups_.emplace_back(scene->find(name));
    // Emptied, not checked, so that enemies which vanished with the old scene are not counted as
    // kills.
    enemiesSeen_.clear();
    held_ = lift_ = false;
    tapping_ = 0;
    gameOverFrames_ = 0;
    goal_ = Goal{};
    path_.clear();
    bans_.clear();
    // Lies at or before the clock, so decide() plans before it first uses blocked_ or path_.
    nextPlan_ = 0.0;
    // Starts from the real count; otherwise a player who begins with fewer than 3 hearts would be
    // reported as having lost some.
    lastHearts_ = move_ ? move_->playerCan : 3;
    dead_ = false;
    visited_.assign(map_.cells.size(), 0);
    return move_ != nullptr;
}

// Describes the goal as it stands, so call it before goal_ is cleared. The place is 0,0 when the
// player is already gone, as after leaving the scene.
void Bot::noteStuck(const std::string& reason) {
    const glm::vec2 at = player_ ? xy(player_->position()) : glm::vec2(0.0f);
    report_.stuck = {{"at", {round2(at.x), round2(at.y)}},
                     {"goal", goal_.kind == Goal::None ? json(nullptr) : json(std::string(kindName(goal_.kind)) +
                                                                                (goal_.label.empty() ? "" : " " + goal_.label))},
                     {"reason", reason},
                     {"time", round2(en_.time().clock - clock0_)}};
}

void Bot::observe() {
    // Enemies that were there and are gone were killed (or walked into a danger zone).
    for (auto it = enemiesSeen_.begin(); it != enemiesSeen_.end();)
        if (!it->get()) {
            ++report_.enemiesKilled;
            it = enemiesSeen_.erase(it);
        } else {
            ++it;
        }
    for (auto& e : en_.scene()->entities())
        if (e->activeInHierarchy() && isEnemyTag(e->tag()) && !e->destroying()) {
            EntityRef r(e.get());
            if (std::find(enemiesSeen_.begin(), enemiesSeen_.end(), r) == enemiesSeen_.end()) enemiesSeen_.push_back(r);
        }
    const int hearts = move_->playerCan;
    if (hearts < lastHearts_) {
        report_.heartsLost += lastHearts_ - hearts;
        if (trace_) {
            // What was nearest when the heart went: the trace says what hurts.
            const glm::vec2 at = xy(player_->position());
            std::string what;
            float best = 1e9f;
            for (auto& up : en_.scene()->entities())
                if (up->activeInHierarchy() && (isEnemyTag(up->tag()) || up->compareTag("enemyCopBullet") || up->compareTag("trap1"))) {
                    const float d = glm::distance(xy(up->position()), at);
                    if (d < best) best = d, what = up->name() + " (" + up->tag() + ")";
                }
            *trace_ << "heart lost at " << round2(at.x) << "," << round2(at.y) << ", nearest " << what << " at " << round2(best) << "\n";
        }
    }
    lastHearts_ = hearts;
    report_.gems = move_->gemCount;
    if (hearts <= 0 && !dead_) {
        dead_ = true;
        ++report_.deaths;
        noteStuck("died");
    }
}

// Searches depth first for a button by the method its click calls, not by its name. An inactive
// entity rules out its whole subtree, while a button that is disabled, hidden or bound to
// something else is passed over and its children are still searched.
Entity* Bot::findButton(Entity& root, std::string_view method) const {
    if (!root.activeInHierarchy()) return nullptr;
    if (auto* b = root.get<platform::UIButton>())
        for (const platform::ButtonBinding& bind : b->onClick)
            if (bind.method && bind.method->name == method && b->interactable && platform::ui::visible(root)) return &root;
    for (Entity* c : root.children())
        if (Entity* f = findButton(*c, method)) return f;
    return nullptr;
}

// Puts a finger on the middle of the button: a rectangle at 100,50 of size 80 by 40 is touched at
// 140,70. decide() lifts it later. Clearing held_ sends nothing to the device, so a caller that
// may hold the joystick calls release() first.
void Bot::tap(Entity& button) {
    const glm::vec4 r = platform::ui::screenRect(button);
    tapAt_ = {r.x + r.z * 0.5f, r.y + r.w * 0.5f};
    dev_.touch(platform::TouchPhase::Began, tapAt_);
    held_ = false;
    tapping_ = int(kTapFrames);
    if (trace_) *trace_ << "tap " << button.path() << " at " << tapAt_.x << "," << tapAt_.y << "\n";
}

// Sends the lift only if the joystick finger is down, so calling it on every idle frame produces a
// single Ended.
void Bot::release() {
    if (held_) dev_.touch(platform::TouchPhase::Ended, platform::view::worldToScreen(glm::vec3(xy(player_->position()), 0)));
    held_ = false;
}

// The joystick as a thumb works it: put down at the player, then held a little way from the
// ring in the wanted direction. The knob moves the player at full speed however far it is
// pushed, and a knob within a unit of the ring leaves the ring where it is, so the direction is
// exact. When the ring has been left far behind, the thumb comes up and goes down again.
void Bot::steer(glm::vec2 d) {
    // Close to what it walks to, a player steers with care: no wobble within reach of it.
    const bool careful = goal_.kind != Goal::None && goal_.kind != Goal::Explore &&
                         glm::distance(xy(player_->position()), goal_.target ? xy(goal_.target->position()) : goal_.at) < 1.2f;
    if (skill_.wobble > 0.0f && !careful) {
        const double now = en_.time().clock;
        if (now >= wobbleUntil_) {
            wobbleAngle_ = std::uniform_real_distribution<float>(-skill_.wobble, skill_.wobble)(slips_);
            wobbleUntil_ = now + kWobbleSeconds;
        }
        const float c = std::cos(wobbleAngle_), s = std::sin(wobbleAngle_);
        d = {d.x * c - d.y * s, d.x * s + d.y * c};
    }
    const glm::vec2 pos = xy(player_->position());
    if (lift_) {
        lift_ = false;
        held_ = true;
        dev_.touch(platform::TouchPhase::Began, platform::view::worldToScreen(glm::vec3(pos, 0)));
        return;
    }
    if (!held_) {
        held_ = true;
        dev_.touch(platform::TouchPhase::Began, platform::view::worldToScreen(glm::vec3(pos, 0)));
        return;
    }
    Entity* ring = move_->circle.get();
    const glm::vec2 ringAt = ring ? xy(ring->position()) : pos;
    if (glm::distance(ringAt, pos) > 3.0f) {
        dev_.touch(platform::TouchPhase::Ended, platform::view::worldToScreen(glm::vec3(ringAt, 0)));
        held_ = false;
        lift_ = true;
        return;
    }
    dev_.touch(platform::TouchPhase::Moved, platform::view::worldToScreen(glm::vec3(ringAt + d * 0.95f, 0)));
}

void Bot::buildBlocked() {
    const size_t n = map_.cells.size();
    blocked_.assign(n, 0);
    cost_.assign(n, 1.0f);
    for (int y = 0; y < map_.rows; ++y)
        for (int x = 0; x < map_.cols; ++x) {
            const glm::ivec2 c(x, y);
            const size_t i = size_t(map_.index(c));
            switch (map_.cells[i]) {
                case Cell::Outside: blocked_[i] = 1; break;
                case Cell::Hazard: blocked_[i] = forgetting_ ? 0 : 1; break;
                case Cell::Wall: {
                    // A tile map switched off (an open door) no longer walls anything.
                    const int owner = map_.wallOwner[i];
                    Entity* g = owner >= 0 && owner < int(tilemapGroups_.size()) ? tilemapGroups_[size_t(owner)].get() : nullptr;
                    blocked_[i] = (!g || g->activeInHierarchy()) ? 1 : 0;
                    break;
                }
                case Cell::Floor: break;
            }
        }
    // A cell is closed when its centre, where a path puts the player's centre, lies in the box.
    auto mark = [&](glm::vec2 lo, glm::vec2 hi, uint8_t value) {
        const glm::ivec2 a = map_.cellOf({lo.x, hi.y}), b = map_.cellOf({hi.x, lo.y});
        for (int y = std::max(0, a.y); y <= std::min(map_.rows - 1, b.y); ++y)
            for (int x = std::max(0, a.x); x <= std::min(map_.cols - 1, b.x); ++x) {
                const glm::vec2 p = map_.centre({x, y});
                if (p.x > lo.x && p.x < hi.x && p.y > lo.y && p.y < hi.y) blocked_[size_t(map_.index({x, y}))] = value;
            }
    };
    const int playerLayer = player_->layer();
    bool enemiesLeft = false;
    for (auto& up : en_.scene()->entities())
        if (up->activeInHierarchy() && isEnemyTag(up->tag())) enemiesLeft = true;
    for (auto& up : en_.scene()->entities()) {
        Entity& e = *up;
        if (!e.activeInHierarchy() || e.destroying() || &e == player_.get()) continue;
        const std::string& tag = e.tag();
        if (isEnemyTag(tag) || isPropTag(tag) || isPickupTag(tag)) continue;
        const bool hazard = tag == "trap1";
        if (hazard && forgetting_) continue;
        if (hazard) {
            // A saw sweeps its whole rail: the rail is closed, not only where the saw is now.
            if (auto* b = e.behaviour("cSawMove")) {
                const auto& saw = *static_cast<game::cSawMove*>(b);
                if (saw.leftPoint && saw.rightPoint) {
                    const glm::vec2 a = xy(saw.leftPoint->position()), z = xy(saw.rightPoint->position());
                    const glm::vec2 pad(0.9f);
                    mark(glm::min(a, z) - pad, glm::max(a, z) + pad, 1);
                }
            }
        }
        const bool avoid = tag == "TeleportMarket" || (tag == "TeleportLevel" && enemiesLeft);
        for (auto& comp : e.components()) {
            auto* col = dynamic_cast<platform::Collider*>(comp.get());
            if (!col || col->removed() || !col->enabled()) continue;
            const platform::ColliderShape& s = col->shape();
            if (s.kind == platform::ColliderShape::Kind::Loops) continue;  // tile walls: in the map already
            if (!hazard && !avoid) {
                if (col->isTrigger() || !platform::physics::layersCollide(e.layer(), playerLayer)) continue;
                if (const platform::Body* b = col->body(); b && b->type() == platform::Body::Type::Dynamic) continue;
            }
            const glm::vec3 sc = e.localScale();
            glm::vec2 half(0.5f);
            if (s.kind == platform::ColliderShape::Kind::Circle) half = glm::vec2(s.radius);
            else if (s.kind == platform::ColliderShape::Kind::Box || s.kind == platform::ColliderShape::Kind::Capsule)
                half = s.size * 0.5f;
            half *= glm::vec2(std::fabs(sc.x), std::fabs(sc.y));
            // The player's own radius, so that a path keeps the whole body clear.
            half += glm::vec2(hazard ? 0.5f : 0.4f);
            const glm::vec2 c = xy(e.position()) + s.offset * glm::vec2(sc);
            mark(c - half, c + half, 1);

        }
    }
    // Walls and hazards next door make a cell dearer, so paths keep to the middle of corridors;
    // enemies make the cells around them dearer still.
    for (int y = 0; y < map_.rows; ++y)
        for (int x = 0; x < map_.cols; ++x) {
            const size_t i = size_t(map_.index({x, y}));
            if (blocked_[i]) continue;
            int near = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if ((dx || dy) && !free({x + dx, y + dy})) ++near;
            cost_[i] += 0.15f * float(near);
        }
    for (auto& up : en_.scene()->entities()) {
        Entity& e = *up;
        if (!e.activeInHierarchy() || !isEnemyTag(e.tag())) continue;
        const glm::ivec2 c = map_.cellOf(xy(e.position()));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (map_.inside(c + glm::ivec2(dx, dy))) cost_[size_t(map_.index(c + glm::ivec2(dx, dy)))] += 2.0f;
    }
}

// Finds the cheapest cost from one cell to all that can be reached. The start need not be free and
// its own cost is not counted. When it lies off the grid, every cell stays unreached.
void Bot::dijkstra(glm::ivec2 from) {
    const size_t n = map_.cells.size();
    dist_.assign(n, 1e9f);
    parent_.assign(n, -1);
    if (!map_.inside(from)) return;
    using Item = std::pair<float, int>;
    // std::greater puts the smallest distance on top; the default order would take the farthest
    // cell first.
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    dist_[size_t(map_.index(from))] = 0.0f;
    open.push({0.0f, map_.index(from)});
    while (!open.empty()) {
        auto [d, i] = open.top();
        open.pop();
        // A cell is pushed again whenever a cheaper way turns up, and the older entry stays in the
        // queue. This skips it.
        if (d > dist_[size_t(i)]) continue;
        const glm::ivec2 c(i % map_.cols, i / map_.cols);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (!dx && !dy) continue;
                const glm::ivec2 nb = c + glm::ivec2(dx, dy);
                if (!free(nb)) continue;
                // A diagonal step needs both cells beside it free, or the body would cut across
                // the corner of a wall.
                if (dx && dy && (!free(c + glm::ivec2(dx, 0)) || !free(c + glm::ivec2(0, dy)))) continue;
                const size_t j = size_t(map_.index(nb));
                // The price is that of the cell entered: a diagonal step into a cell of cost 1.45
                // comes to about 2.05.
                const float step = (dx && dy ? 1.4142f : 1.0f) * cost_[j];
                if (d + step < dist_[j]) {
                    dist_[j] = d + step;
                    parent_[j] = i;
                    open.push({dist_[j], int(j)});
                }
            }
    }
}

// Follows parent_ back from the cell to the start and reverses the result, so the first entry is
// the start and the last is the cell. Empty when the cell is out of reach; a single entry when it
// is the start itself.
std::vector<glm::ivec2> Bot::pathTo(glm::ivec2 cell) const {
    std::vector<glm::ivec2> path;
    if (!map_.inside(cell) || dist_[size_t(map_.index(cell))] >= 1e8f) return path;
    for (int i = map_.index(cell); i >= 0; i = parent_[size_t(i)]) path.emplace_back(i % map_.cols, i / map_.cols);
    std::reverse(path.begin(), path.end());
    return path;
}

// A straight walk from a to b keeps the body (about 0.4 either side) on free cells.
bool Bot::clearLine(glm::vec2 a, glm::vec2 b) const {
    const glm::vec2 d = b - a;
    const float len = glm::length(d);
    // Without this, two equal points would lead to a division by zero.
    if (len < 1e-4f) return freeAt(a);
    const glm::vec2 u = d / len, side(-u.y * 0.38f, u.x * 0.38f);
    // Tests the middle and both flanks every 0.2 units. The steps rarely land on the end, so b is
    // tested by itself: a length of 0.5 samples 0, 0.2 and 0.4, then b.
    for (float t = 0.0f; t <= len; t += 0.2f) {
        const glm::vec2 p = a + u * t;
        if (!freeAt(p) || !freeAt(p + side) || !freeAt(p - side)) return false;
    }
    return freeAt(b);
}

bool Bot::chooseGoal() {
    const double now = en_.time().clock;
    bans_.erase(std::remove_if(bans_.begin(), bans_.end(), [&](const Ban& b) { return b.until <= now; }), bans_.end());
    auto banned = [&](Entity* e, glm::ivec2 c) {
        for (const Ban& b : bans_)
            if ((e && b.target.get() == e) || (!b.target && b.cell == c)) return true;
        return false;
    };
    bool enemiesLeft = false;
    for (auto& up : en_.scene()->entities())
        if (up->activeInHierarchy() && isEnemyTag(up->tag())) enemiesLeft = true;

    Goal best;
    float bestScore = 1e9f;
    auto consider = [&](Goal::Kind kind, Entity& e, float penalty) {
        glm::ivec2 c = map_.cellOf(xy(e.position()));
        // Something standing in a blocked cell (an enemy against a wall) is reached from a
        // free neighbour.
        if (!free(c)) {
            glm::ivec2 bestC = c;
            float bestD = 1e9f;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const glm::ivec2 nb = c + glm::ivec2(dx, dy);
                    if (free(nb) && dist_[size_t(map_.index(nb))] < bestD) bestD = dist_[size_t(map_.index(nb))], bestC = nb;
                }
            c = bestC;
        }
        if (!map_.inside(c) || banned(&e, c)) return;
        const float d = dist_[size_t(map_.index(c))];
        if (d >= 1e8f) return;
        if (d + penalty < bestScore) {
            bestScore = d + penalty;
            best = Goal{kind, EntityRef(&e), c, xy(e.position()), e.name()};
        }
    };
    for (auto& up : en_.scene()->entities()) {
        Entity& e = *up;
        if (!e.activeInHierarchy() || e.destroying()) continue;
        const std::string& tag = e.tag();
        if (isSpecialGunTag(tag)) consider(Goal::Gun, e, 0.0f);
        else if (isPickupTag(tag)) consider(Goal::Pickup, e, 0.0f);
        else if (isEnemyTag(tag)) consider(Goal::Enemy, e, 3.0f);
        else if (isPropTag(tag)) consider(Goal::Prop, e, 14.0f);
        else if (tag == "TeleportLevel" && !enemiesLeft) consider(Goal::Exit, e, 10.0f);
    }
    if (move_->survival) {
        // Survival never runs out of enemies: walking at them is walking into the crowd. Hold
        // the floor that keeps the nearest enemy furthest off, out to the gun's reach (so the
        // gun keeps firing), not too far to walk; a pickup a few steps away is still taken.
        if (best.kind != Goal::None && (best.kind == Goal::Pickup || best.kind == Goal::Gun) && bestScore < 3.0f)
            ;  // keep it
        else {
            std::vector<glm::vec2> foes;
            for (auto& up : en_.scene()->entities())
                if (up->activeInHierarchy() && !up->destroying() && isEnemyTag(up->tag())) foes.push_back(xy(up->position()));
            // Aiming turrets cannot be shot: their reach is floor to keep off.
            std::vector<glm::vec2> turrets, hazards;
            std::vector<std::pair<glm::vec2, glm::vec2>> lanes;
            for (auto& up : en_.scene()->entities())
                if (up->activeInHierarchy() && up->behaviour("EnemyTurretGun")) turrets.push_back(xy(up->position()));
                else if (up->activeInHierarchy() && up->compareTag("trap1")) hazards.push_back(xy(up->position()));
                else if (up->activeInHierarchy() && up->behaviour("TurretCanFire"))
                    // A wall turret's lane: the box its sensor watches, as the world sees it.
                    for (auto& comp : up->components()) {
                        auto* col = dynamic_cast<platform::Collider*>(comp.get());
                        if (!col || col->shape().kind != platform::ColliderShape::Kind::Box) continue;
                        const glm::vec2 r = xy(up->right()), u = xy(up->up()), o = col->shape().offset;
                        const glm::vec2 c = xy(up->position()) + r * o.x + u * o.y;
                        const glm::vec2 h = glm::abs(r) * col->shape().size.x * 0.5f + glm::abs(u) * col->shape().size.y * 0.5f;
                        lanes.push_back({c - h, c + h});
                    }
            const float reach = gun_ ? std::sqrt(std::max(0.0f, gun_->distance)) * 0.85f : 4.0f;
            float bestHold = -1e9f;
            best = Goal{};
            for (int i = 0; i < int(map_.cells.size()); ++i) {
                if (dist_[size_t(i)] > 10.0f) continue;
                const glm::ivec2 c(i % map_.cols, i / map_.cols);
                const glm::vec2 at = map_.centre(c);
                float nearest = 1e9f;
                for (const glm::vec2& f : foes) nearest = std::min(nearest, glm::distance(f, at));
                // Cells by walls are corners to be caught in.
                float hold = std::min(nearest, reach) - 0.12f * dist_[size_t(i)] - 0.3f * (cost_[size_t(i)] - 1.0f);
                for (const glm::vec2& t : turrets)
                    if (glm::distance(t, at) < 7.5f) hold -= 3.0f;
                for (const glm::vec2& h : hazards)  // a saw sweeps: keep a step clear of its rail
                    if (glm::distance(h, at) < 2.0f) hold -= 2.0f;
                for (const auto& [lo, hi] : lanes)
                    if (at.x > lo.x && at.x < hi.x && at.y > lo.y && at.y < hi.y) hold -= 3.0f;
                // Open floor all round: room to back away into, never a corner.
                int open = 0;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) open += free(c + glm::ivec2(dx, dy)) ? 1 : 0;
                hold += 0.1f * float(open);
                if (hold > bestHold) bestHold = hold, best = Goal{Goal::Explore, EntityRef(), c, at, "hold"};
            }
        }
    }
    if (best.kind == Goal::None) {
        // Nothing in reach: walk to the nearest floor not yet walked, which wakes ambushes
        // and finds what hides behind corners.
        float bestD = 1e9f;
        for (int i = 0; i < int(map_.cells.size()); ++i) {
            const glm::ivec2 c(i % map_.cols, i / map_.cols);
            if (visited_[size_t(i)] || dist_[size_t(i)] >= 1e8f || dist_[size_t(i)] < 2.0f || banned(nullptr, c)) continue;
            if (dist_[size_t(i)] < bestD) bestD = dist_[size_t(i)], best = Goal{Goal::Explore, EntityRef(), c, map_.centre(c), ""};
        }
    }
    const bool changed = best.kind != goal_.kind || best.target.get() != goal_.target.get() ||
                         (best.kind == Goal::Explore && best.cell != goal_.cell);
    if (changed) {
        goalSince_ = now;
        goalBest_ = 1e9f;
    }
    goal_ = best;
    return goal_.kind != Goal::None;
}

void Bot::replan() {
    forgetting_ = skill_.forgetHazards > 0.0f && std::uniform_real_distribution<float>(0.0f, 1.0f)(slips_) < skill_.forgetHazards;
    buildBlocked();
    const glm::vec2 pos = xy(player_->position());
    glm::ivec2 me = map_.cellOf(pos);
    // Standing half on a blocked cell (a door edge): plan from the free cell nearest the body.
    if (!free(me)) {
        float bd = 1e9f;
        glm::ivec2 pick = me;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const glm::ivec2 nb = me + glm::ivec2(dx, dy);
                const float d = glm::distance(map_.centre(nb), pos);
                if (free(nb) && d < bd) bd = d, pick = nb;
            }
        if (map_.inside(pick)) blocked_[size_t(map_.index(pick))] = 0;
        me = pick;
    }
    if (map_.inside(me))
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (map_.inside(me + glm::ivec2(dx, dy))) visited_[size_t(map_.index(me + glm::ivec2(dx, dy)))] = 1;
    dijkstra(me);
    chooseGoal();
    path_ = goal_.kind == Goal::None ? std::vector<glm::ivec2>{} : pathTo(goal_.cell);
    if (goal_.kind != Goal::None) {
        const float d = dist_[size_t(map_.index(goal_.cell))];
        const double now = en_.time().clock;
        if (d < goalBest_ - 0.5f) {
            goalBest_ = d;
            goalSince_ = now;
        } else if (now - goalSince_ > kNoProgressSeconds && goal_.kind != Goal::Gun && goal_.kind != Goal::Enemy) {
            noteStuck("no way closer");
            bans_.push_back({goal_.target, goal_.cell, now + kBanSeconds});
            goal_ = Goal{};
            path_.clear();
        } else if (now - goalSince_ > 3.0 * kNoProgressSeconds && goal_.kind == Goal::Enemy) {
            noteStuck("enemy out of reach of the gun");
            bans_.push_back({goal_.target, goal_.cell, now + kBanSeconds});
            goal_ = Goal{};
            path_.clear();
        }
    }
}

// A side step out of the line of an enemy bullet that would pass within reach of the body.
std::optional<glm::vec2> Bot::dodge() const {
    const glm::vec2 pos = xy(player_->position());
    for (auto& up : en_.scene()->entities()) {
        Entity& e = *up;
        if (!e.activeInHierarchy() || e.destroying() || !e.compareTag("enemyCopBullet")) continue;
        const platform::Body* b = e.get<platform::Body>();
        if (!b) continue;
        const glm::vec2 v = b->velocity(), d = pos - xy(e.position());
        const float vv = glm::dot(v, v);
        // Leaves out bullets that hardly move, which also keeps the division below away from zero,
        // and those more than 6 units off.
        if (vv < 0.01f || glm::dot(d, d) > 36.0f) continue;
        // A bullet 3 units to the left that flies right at speed 6 gives 18 / 36, so 0.5 seconds.
        // A negative time means it has already passed.
        const float t = glm::dot(d, v) / vv;  // when it passes closest
        if (t < 0.0f || t > 0.8f) continue;
        // Where the player is relative to the bullet at that moment; its length is the gap by
        // which the bullet misses.
        const glm::vec2 miss = d - v * t;
        if (glm::length(miss) > 0.75f) continue;
        glm::vec2 side = glm::normalize(glm::vec2(-v.y, v.x));
        if (glm::dot(side, miss) < 0.0f) side = -side;  // keep going the way it already misses
        // If the better side is walled off, the other is tried. With both closed the search goes
        // on to the next bullet.
        for (glm::vec2 s : {side, -side})
            if (clearLine(pos, pos + s * 1.0f)) return s;
    }
    return std::nullopt;
}

// A side step out of the line a boss is about to charge along (or is charging along).
std::optional<glm::vec2> Bot::outOfCharge() const {
    const glm::vec2 pos = xy(player_->position());
    for (auto& up : en_.scene()->entities()) {
        Entity& e = *up;
        if (!e.activeInHierarchy() || e.destroying()) continue;
        auto* b = e.behaviour("Boss");
        if (!b) continue;
        const auto& boss = *static_cast<game::Boss*>(b);
        if (boss.attack != game::Boss::Charge || (boss.phase != game::Boss::Warning && boss.phase != game::Boss::Attacking))
            continue;
        const glm::vec2 from = xy(e.position()), along = boss.chargeDir;
        const glm::vec2 d = pos - from;
        const float ahead = glm::dot(d, along);
        if (ahead < -1.0f) continue;
        const glm::vec2 off = d - along * ahead;
        if (glm::length(off) > 2.0f) continue;
        glm::vec2 side(-along.y, along.x);
        if (glm::dot(side, off) < 0.0f) side = -side;
        for (glm::vec2 s : {side, -side})
            if (clearLine(pos, pos + s * 1.0f)) return s;
    }
    return std::nullopt;
}

bool Bot::reacted(bool seen, double& since) const {
    const double now = en_.time().clock;
    if (!seen) {
        since = -1.0;
        return false;
    }
    if (since < 0.0) since = now;
    return now - since >= double(skill_.reaction) - 1e-9;
}

// How much further than a small walker's an enemy's body reaches: its solid circle's radius
// (scaled) past the 0.42 of the common walker.
float bulkOf(const Entity& e) {
    for (auto& comp : e.components()) {
        auto* col = dynamic_cast<const platform::Collider*>(comp.get());
        if (!col || col->isTrigger() || col->shape().kind != platform::ColliderShape::Kind::Circle) continue;
        const glm::vec3 sc = e.localScale();
        return std::max(0.0f, col->shape().radius * std::max(std::fabs(sc.x), std::fabs(sc.y)) - 0.42f);
    }
    return 0.0f;
}

// The free direction that best keeps the nearest enemies at a distance.
std::optional<glm::vec2> Bot::retreat() const {
    const glm::vec2 pos = xy(player_->position());
    // Distances are to an enemy's edge: a brute or a boss reaches further than a slime.
    struct Near {
        glm::vec2 at;
        float bulk;
    };
    std::vector<Near> near;
    for (auto& up : en_.scene()->entities())
        if (up->activeInHierarchy() && isEnemyTag(up->tag())) {
            const glm::vec2 p = xy(up->position());
            const float bulk = bulkOf(*up);
            // In survival the crowd behind counts too: a way out must not lead into the next group.
            if (glm::distance(p, pos) - bulk < (move_->survival ? 6.0f : 4.0f)) near.push_back({p, bulk});
        }
    float closest = 1e9f;
    for (const Near& n : near) closest = std::min(closest, glm::distance(n.at, pos) - n.bulk);
    // In survival the crowd never thins: back away sooner.
    if (closest > skill_.tooClose + (move_->survival ? kSurvivalRoom : 0.0f)) return std::nullopt;
    std::optional<glm::vec2> best;
    float bestScore = -1e9f;
    for (int k = 0; k < 16; ++k) {
        const float a = float(k) * 6.2831853f / 16.0f;
        const glm::vec2 d(std::cos(a), std::sin(a));
        if (!clearLine(pos, pos + d * 1.2f)) continue;
        float score = 1e9f;
        for (const Near& n : near) score = std::min(score, glm::distance(n.at, pos + d * 1.2f) - n.bulk);
        // Prefer ways with room behind them, so a retreat does not end in a corner.
        if (clearLine(pos, pos + d * 2.5f)) score += 0.5f;
        if (score > bestScore) bestScore = score, best = d;
    }
    return best;
}

void Bot::decide() {
    if (tapping_ > 0) {
        if (--tapping_ == 0) dev_.touch(platform::TouchPhase::Ended, tapAt_);
        return;
    }
    platform::Scene& scene = *en_.scene();

    // Game over: wait a moment as a person would, then RESTART.
    if (move_->playerCan <= 0) {
        release();
        if (++gameOverFrames_ > 60) {
            Entity* over = move_->gameOverPanel.get();
            if (Entity* b = over ? findButton(*over, "RestartButton") : nullptr) tap(*b);
        }
        return;
    }
    gameOverFrames_ = 0;

    // A gun-part offer: take it.
    if (Entity* panel = move_->panel.get(); panel && panel->activeInHierarchy()) {
        if (Entity* yes = findButton(*panel, "ButtonYES")) {
            release();
            tap(*yes);
            return;
        }
    }
    (void)scene;

    const double now = en_.time().clock;
    if (now >= nextPlan_) {
        replan();
        nextPlan_ = now + skill_.replan;
    }
    const glm::vec2 pos = xy(player_->position());

    // Walking but not getting anywhere (pushed into a corner by enemies): a short side step.
    if (now - lastMoveCheck_ > 1.0) {
        if (wantsMove_ && glm::distance(pos, lastPos_) < 0.3f) {
            std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
            const float a = angle(rng_);
            unstickDir_ = {std::cos(a), std::sin(a)};
            unstickUntil_ = now + 0.35;
        }
        lastPos_ = pos;
        lastMoveCheck_ = now;
    }
    wantsMove_ = false;
    if (now < unstickUntil_) {
        wantsMove_ = true;
        steer(unstickDir_);
        return;
    }

    std::optional<glm::vec2> side = dodge();
    if (!side && skill_.readsCharges) side = outOfCharge();
    if (reacted(side.has_value(), dodgeSeen_)) {
        wantsMove_ = true;
        steer(*side);
        return;
    }
    if (goal_.kind != Goal::Gun) {
        const std::optional<glm::vec2> away = retreat();
        if (reacted(away.has_value(), retreatSeen_)) {
            wantsMove_ = true;
            steer(*away);
            return;
        }
    }
    if (goal_.kind == Goal::None || path_.empty()) {
        release();
        return;
    }
    Entity* target = goal_.target.get();
    const glm::vec2 targetAt = target ? xy(target->position()) : goal_.at;

    if (goal_.kind == Goal::Enemy && target) {
        // Close enough for the gun, with a clear line: hold still and let it fire.
        const float range = gun_ ? std::sqrt(std::max(0.0f, gun_->distance)) : 4.0f;
        if (glm::distance(pos, targetAt) < range * 0.8f && clearLine(pos, targetAt)) {
            release();
            goalSince_ = now;
            return;
        }
    }
    if (goal_.kind == Goal::Gun && glm::distance(pos, targetAt) < 0.2f) {
        release();  // stand on it until it is taken
        // A gun that two seconds of standing did not hand over (one already held) is left be.
        if (standingOn_.get() != target) standingOn_ = EntityRef(target), standSince_ = now;
        else if (now - standSince_ > kGiveUpGunSeconds) {
            bans_.push_back({goal_.target, goal_.cell, now + 6.0 * kBanSeconds});
            goal_ = Goal{};
            path_.clear();
        }
        return;
    }
    if (skill_.straightAtPickups && (goal_.kind == Goal::Pickup || goal_.kind == Goal::Gun) &&
        glm::distance(pos, targetAt) < 6.0f) {
        // Seen, so walked at: round whatever stands between.
        wantsMove_ = true;
        steer(glm::normalize(targetAt - pos + glm::vec2(1e-4f, 0.0f)));
        return;
    }
    // The furthest of the next few path cells that a straight walk reaches.
    glm::vec2 aim = map_.centre(path_.back());
    if (path_.size() <= 2 && goal_.kind != Goal::Explore && clearLine(pos, targetAt)) aim = targetAt;
    else {
        size_t pick = std::min<size_t>(1, path_.size() - 1);
        for (size_t k = std::min<size_t>(path_.size() - 1, 6); k >= 1; --k)
            if (clearLine(pos, map_.centre(path_[k]))) {
                pick = k;
                break;
            }
        aim = map_.centre(path_[pick]);
        if (pick == path_.size() - 1 && goal_.kind != Goal::Explore && clearLine(pos, targetAt)) aim = targetAt;
    }
    glm::vec2 d = aim - pos;
    if (glm::length(d) < 0.05f) {
        if (goal_.kind == Goal::Explore) nextPlan_ = now;
        else if (goal_.kind != Goal::Enemy && glm::distance(pos, targetAt) > 0.5f) {
            // The path's end and still no straight way to it (a drop against a wall's corner).
            noteStuck("no way onto it");
            bans_.push_back({goal_.target, goal_.cell, now + kBanSeconds});
            goal_ = Goal{};
            path_.clear();
        }
        release();
        return;
    }
    wantsMove_ = true;
    steer(glm::normalize(d));
}

Report Bot::play(const std::string& scene, double limit) {
    platform::Scene* s = en_.scene();
    report_ = Report{};
    report_.scene = scene;
    report_.index = s->buildIndex();
    const std::string name = s->name();
    clock0_ = en_.time().clock;
    if (!bindScene()) {
        report_.stuck = {{"reason", "no player in the scene"}};
        return report_;
    }
    report_.survival = move_->survival;
    double nextScore = kScoreEvery;
    while (en_.time().clock - clock0_ < limit && en_.running()) {
        if (report_.survival) {
            // One life: the next game over ends the run (a restart draws another survival scene).
            const double t = en_.time().clock - clock0_;
            if (report_.deaths > 0) break;
            report_.firstLife = t;
            if (t + 1e-9 >= nextScore) {
                report_.scores.push_back(en_.settings().getInt(std::string(game::keys::hs), 0));
                nextScore += kScoreEvery;
            }
        }
        en_.frame(kDt);
        platform::Scene* now = en_.scene();
        if (now->name() != name) {
            report_.next = now->buildIndex();
            report_.cleared = report_.next > 0 && now->name() != "NewMarket";
            if (!report_.cleared) noteStuck("left for " + now->name());
            break;
        }
        if (!player_.get()) {
            // The scene was loaded again (RESTART): a fresh start with fresh hearts.
            if (!bindScene()) break;
            continue;
        }
        observe();
        decide();
        if (trace_ && ++traceFrames_ % 60 == 0) {
            const glm::vec2 p = xy(player_->position());
            *trace_ << "t " << round2(en_.time().clock - clock0_) << " at " << round2(p.x) << "," << round2(p.y)
                    << " hearts " << move_->playerCan << " goal " << kindName(goal_.kind) << " " << goal_.label
                    << " [" << goal_.cell.x << "," << goal_.cell.y << "] path " << path_.size();
            for (auto& up : en_.scene()->entities())
                if (up->activeInHierarchy() && up->compareTag("TeleportLevel")) {
                    const glm::ivec2 c = map_.cellOf(xy(up->position()));
                    *trace_ << " exit [" << c.x << "," << c.y << "] " << (free(c) ? "free" : "blocked")
                            << (map_.inside(c) && dist_.size() == map_.cells.size() && dist_[size_t(map_.index(c))] < 1e8f ? " in reach" : " out of reach");
                }
            *trace_ << "\n";
        }
    }
    report_.time = round2(en_.time().clock - clock0_);
    if (report_.survival && report_.deaths == 0) report_.firstLife = report_.time;
    if (report_.cleared) report_.stuck = nullptr;
    if (!report_.cleared && report_.stuck.is_null()) noteStuck("time limit");
    if (!report_.cleared && report_.next < 0) {
        json& st = report_.stuck;
        const std::string why = st["reason"].get<std::string>();
        if (why != "time limit" && en_.time().clock - clock0_ >= limit) st["reason"] = why + ", then the time limit";
        int left = 0;
        for (auto& up : en_.scene()->entities())
            if (up->activeInHierarchy() && isEnemyTag(up->tag())) ++left;
        st["enemiesLeft"] = left;
    }
    return report_;
}

std::string reportLine(const Report& r, uint64_t seed, const std::string& skill) {
    // Written field by field so that the line reads in a fixed, useful order.
    std::string line = "{\"scene\": " + quote(r.scene) + ", \"index\": " + std::to_string(r.index) +
                       ", \"seed\": " + std::to_string(seed) + ", \"skill\": " + quote(skill) + ", \"cleared\": " + (r.cleared ? "true" : "false") +
                       ", \"next\": " + (r.next >= 0 ? std::to_string(r.next) : "null");
    std::ostringstream t;
    t << r.time;
    line += ", \"time\": " + t.str() + ", \"heartsLost\": " + std::to_string(r.heartsLost) +
            ", \"deaths\": " + std::to_string(r.deaths) + ", \"enemiesKilled\": " + std::to_string(r.enemiesKilled) +
            ", \"gems\": " + std::to_string(r.gems) + ", \"stuck\": " + (r.stuck.is_null() ? "null" : platform::jsontext::dump(r.stuck));
    if (r.survival) {
        std::ostringstream life;
        life << round2(r.firstLife);
        line += ", \"firstLife\": " + life.str() + ", \"scores\": " + platform::jsontext::dump(json(r.scores));
    }
    return line + "}";
    return line;
}

// One scene on a fresh engine and a fresh store, as a new player would meet it.
Report runScene(const std::string& contentDir, const std::string& sceneArg, uint64_t seed, const PlaytestSkill& skill,
                double limit, std::ostream* trace) {
    HeadlessGame::Setup setup;
    setup.contentDir = contentDir;
    setup.tempPrefix = "autogun-playtest-";
    setup.seed = seed;
    setup.screen = kScreen;
    Report r;
    {
        std::unique_ptr<HeadlessGame> game;
        try {
            game = std::make_unique<HeadlessGame>(setup);
        } catch (const HeadlessGame::NoTempFolder&) {
            throw Failure{kPlaytestNotCleared, "cannot make a temporary store folder"};
        }
        platform::Engine& engine = game->engine();
        platform::HeadlessDevice& dev = game->device();
        if (!engine.content().errors().empty())
            throw Failure{kPlaytestContentError, engine.content().errors().front().text()};
        platform::Content& content = engine.content();
        std::string name = sceneArg;
        bool ok = false;
        if (const std::optional<int> number = platform::buildIndexArgument(sceneArg)) {
            const int index = *number;
            name = content.sceneNameOf(index);
            if (name.empty()) throw Failure{kPlaytestBadCommand, "no scene at build index " + sceneArg};
            ok = engine.loadSceneNow(index);
        } else {
            if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos || !content.sceneFileExists(name))
                throw Failure{kPlaytestBadCommand, "no scene named " + quote(sceneArg) + sceneSuggestion(contentDir, sceneArg)};
            ok = engine.loadSceneNow(std::string_view(name));
        }
        if (!ok) throw Failure{kPlaytestContentError, "scene " + quote(name) + " cannot be loaded: " + engine.lastLoadError()};
        LevelMap map;
        std::string why;
        if (!loadLevelMap(content, name, map, why)) throw Failure{kPlaytestContentError, why};
        Bot bot(engine, dev, std::move(map), seed, skill);
        bot.trace_ = trace;
        r = bot.play(name, limit);
    }
    return r;
}

}  // namespace

std::optional<PlaytestSkill> playtestSkill(std::string_view name) {
    PlaytestSkill k;
    k.name = std::string(name);
    if (name == "expert") return k;
    if (name == "casual") {
        k.reaction = 0.25f;
        k.replan = 0.35f;
        k.wobble = 0.25f;
        k.tooClose = 1.6f;
        return k;
    }
    if (name == "novice") {
        k.reaction = 0.5f;
        k.replan = 0.5f;
        k.wobble = 0.5f;
        k.forgetHazards = 0.25f;
        k.straightAtPickups = true;
        k.readsCharges = false;
        k.tooClose = 1.2f;
        return k;
    }
    return std::nullopt;
}

struct PlaytestBot::Impl {
    Bot bot;
};

namespace {
LevelMap levelMapOf(platform::Engine& engine) {
    LevelMap map;
    std::string why;
    if (!engine.scene() || !loadLevelMap(engine.content(), engine.scene()->name(), map, why))
        throw std::runtime_error(engine.scene() ? why : "no scene loaded");
    return map;
}
}  // namespace

PlaytestBot::PlaytestBot(platform::Engine& engine, platform::HeadlessDevice& device, uint64_t seed,
                         const PlaytestSkill& skill)
    : impl_(new Impl{Bot(engine, device, levelMapOf(engine), seed, skill)}) {}

PlaytestBot::~PlaytestBot() = default;

bool PlaytestBot::afterFrame() { return impl_->bot.afterFrame(); }
int PlaytestBot::deaths() const { return impl_->bot.report().deaths; }
int PlaytestBot::enemiesKilled() const { return impl_->bot.report().enemiesKilled; }

int playtest(const PlaytestOptions& o, std::ostream& out, std::ostream& err) {
    try {
        uint64_t seed = 0;
        {
            auto r = std::from_chars(o.seed.data(), o.seed.data() + o.seed.size(), seed);
            if (o.seed.empty() || r.ec != std::errc() || r.ptr != o.seed.data() + o.seed.size())
                throw Failure{kPlaytestBadCommand, "--seed " + quote(o.seed) + ": expected a whole number >= 0"};
        }
        const std::optional<PlaytestSkill> skill = playtestSkill(o.skill);
        if (!skill) throw Failure{kPlaytestBadCommand, "--skill " + quote(o.skill) + ": expected novice, casual or expert"};
        double minutes = 0.0;
        if (!parseDouble(o.minutes, minutes) || minutes <= 0.0 || minutes > 600.0)
            throw Failure{kPlaytestBadCommand, "--minutes " + quote(o.minutes) + ": expected a number in (0, 600]"};
        const std::string contentDir = o.content.empty() ? defaultContentDir() : o.content;
        if (std::string why; !findContent(contentDir, why)) throw Failure{kPlaytestBadCommand, why};

        std::vector<std::string> scenes = o.scenes;
        if (scenes.empty()) {
            // Every story level of the build, in build order.
            platform::log::setEcho(false);
            platform::Content content(contentDir);
            for (auto& [index, name] : content.buildList())
                if (index >= 1 && index <= 20 && name == "Level" + std::to_string(index)) scenes.push_back(name);
            platform::log::setEcho(true);
        }
        bool all = true;
        platform::log::setEcho(false);
        for (const std::string& s : scenes) {
            const Report r = runScene(contentDir, s, seed, *skill, minutes * 60.0, o.trace ? &err : nullptr);
            out << reportLine(r, seed, skill->name) << '\n';
            out.flush();
            all = all && r.cleared;
        }
        platform::log::setEcho(true);
        return all ? kPlaytestCleared : kPlaytestNotCleared;
    } catch (const Failure& f) {
        platform::log::setEcho(true);
        err << "autogun playtest: " << f.message << '\n';
        return f.status;
    }
}

int playtest(const PlaytestOptions& o) { return playtest(o, std::cout, std::cerr); }

}  // namespace autogun::app
