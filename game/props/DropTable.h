#pragma once
// The roll that turns a drop entity into a pickup, shared by the enemy death effect and the
// drop entity. Not a behaviour.
#include <span>

#include "platform/core/behaviour.h"

namespace game::drop {

struct Row {
    int below;           // rolls under this (and at or above the previous row's) take this row
    const char* method;  // spawn method scheduled by name
    float delay;         // scaled seconds
};

// Schedules the row's spawn for `roll`; a roll past the last row drops nothing.
inline void schedule(platform::Behaviour& b, int roll, std::span<const Row> table) {
    for (const Row& r : table)
        if (roll < r.below) {
            b.invoke(r.method, r.delay);
            return;
        }
}

}  // namespace game::drop
