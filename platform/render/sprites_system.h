#pragma once
// The engine's side of sprites: its content's sprite folder and lookup table, and the
// prototype sprite renderers of its templates, made when the engine starts, before anything
// spawns (a gun reads its bullet's sprite at start).
//
//   Sprites(content)                         the content's sprite folder and its templates' renderers
//   sprites::current()                       the sprites of the engine being driven
#include <memory>

namespace platform {
class Content;
}

namespace platform::sprites {

class Sprites {
public:
    explicit Sprites(Content& content);
    ~Sprites();
    Sprites(const Sprites&) = delete;
    Sprites& operator=(const Sprites&) = delete;

    struct Table;
    Table& table() { return *table_; }

private:
    std::unique_ptr<Table> table_;
};

// The sprites of the engine being driven (null without one); the engine lends them.
Sprites* current();

}  // namespace platform::sprites
