#pragma once
// A story level's floor plan, read from its scene file without playing it: which cells of its
// tile maps are floor, wall or hazard, where the player starts, and where every enemy, pickup,
// prop and portal sits. The playtest bot plans its walks over it, and the content tests check
// from it that everything a player needs can be reached on foot.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace platform {
class Content;
}

namespace autogun::app {

struct LevelMap {
    enum class Cell : uint8_t { Outside, Floor, Wall, Hazard };

    // Something placed in the level with a tag the game reacts to.
    struct Thing {
        std::string tag;
        std::string name;  // the template's name, or the entity's
        glm::vec2 at{0.0f};
        bool hidden = false;  // under an entity that starts inactive (an ambush's group)
    };

    float cell = 1.0f;
    glm::vec2 origin{0.0f};  // world centre of cell (0, 0), the top left one
    int cols = 0, rows = 0;
    std::vector<Cell> cells;
    // For wall cells: the index in `tilemapNames` of the tile map that laid them (-1 otherwise),
    // so that a tile map used as a door can be seen open or closed.
    std::vector<int16_t> wallOwner;
    std::vector<std::string> tilemapNames;
    std::vector<Thing> things;
    bool hasPlayer = false;
    glm::vec2 playerStart{0.0f};
    // The entity path the level's door gate holds closed (its `traps`), or empty.
    std::string door;

    bool inside(glm::ivec2 c) const { return c.x >= 0 && c.y >= 0 && c.x < cols && c.y < rows; }
    int index(glm::ivec2 c) const { return c.y * cols + c.x; }
    glm::ivec2 cellOf(glm::vec2 world) const;
    glm::vec2 centre(glm::ivec2 c) const { return origin + glm::vec2(float(c.x) * cell, -float(c.y) * cell); }
    Cell at(glm::ivec2 c) const { return inside(c) ? cells[size_t(index(c))] : Cell::Outside; }
    // The tile map index that laid the wall at `c`, or -1.
    int ownerOf(glm::ivec2 c) const { return inside(c) ? wallOwner[size_t(index(c))] : -1; }
};

// Reads scenes/NAME.json of `content`. Returns false with `error` set when the file cannot be
// read or holds no tile map.
bool loadLevelMap(const platform::Content& content, const std::string& scene, LevelMap& map, std::string& error);

// Steps on foot from `from` to every cell (-1: not reachable), over floor cells, moving to the
// eight neighbours without cutting a corner past a wall. Wall cells of the door's tile map
// count as floor when `doorOpen`; hazards never do.
std::vector<int> stepsFrom(const LevelMap& map, glm::ivec2 from, bool doorOpen);

// The cells a body two cells wide can cover, starting on any 2 x 2 square of floor that holds
// `from` and moving square by square (diagonally only where both straight squares are free).
// A doorway or corridor one cell wide stops it: the player must never have to squeeze through
// one, since a body that barely fits snags on the jambs.
std::vector<bool> wideBodyReach(const LevelMap& map, glm::ivec2 from, bool doorOpen);

// Whether a tag names something that can be walked onto to take it (gems, boxes, power-ups,
// special guns, the tutorial gun), an enemy, a breakable prop, or a portal.
bool isPickupTag(const std::string& tag);
bool isSpecialGunTag(const std::string& tag);
bool isEnemyTag(const std::string& tag);
bool isPropTag(const std::string& tag);

}  // namespace autogun::app
