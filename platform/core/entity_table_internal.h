#pragma once
// The numbering that weak references resolve through: an entity takes a slot in its scene's
// table, and a reference holds the table's id, the slot and the slot's generation. Each engine
// lends its scenes one table (kept in its store, freed after its scenes); a scene made without
// an engine (content checks, tools, tests) numbers its entities in a table of its own. Ids are
// never given twice, so a reference that outlives its table reads as empty instead of naming
// an entity of a later table.
#include <cstdint>
#include <vector>

namespace platform {

class Entity;

class EntityTable {
public:
    EntityTable();
    ~EntityTable();
    EntityTable(const EntityTable&) = delete;
    EntityTable& operator=(const EntityTable&) = delete;
    uint32_t id() const { return id_; }

    struct Slot {
        Entity* entity = nullptr;
        uint32_t gen = 1;
    };

private:
    friend class Entity;
    uint32_t id_;
    std::vector<Slot> slots_ = std::vector<Slot>(1);  // slot 0 is never used
    std::vector<uint32_t> free_;
};

}  // namespace platform
