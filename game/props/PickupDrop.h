#pragma once
// What the enemy death effect and the drop entity share: the eight pickup templates, one roll at
// start looked up in the class's own table, the spawn it schedules, and the entity's lifetime.
#include <span>

#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace game {

class PickupDrop : public platform::Behaviour {
public:
    float destroyTime = 0.0f;  // lifetime in scaled seconds from start
    platform::TemplateRef gun1;
    platform::TemplateRef gun2;
    platform::TemplateRef gun3;
    platform::TemplateRef gun4;
    platform::TemplateRef gun5;
    platform::TemplateRef gun6;
    platform::TemplateRef puMoveSpeedItem;
    platform::TemplateRef puFireSpeedItem;
    int randomItemNumber = 0;

    void onStart() override;

    // Spawns, each at this entity's current place; reached as scheduled calls from the roll.
    void puFireSpeed();
    void puMoveSpeed();
    void gun1Up();
    void gun2Up();
    void gun3Up();
    void gun4Up();
    void gun5Up();
    void gun6Up();

    struct Row {
        int below;           // rolls under this (and at or above the previous row's) take this row
        const char* method;  // spawn method scheduled by name
        float delay;         // scaled seconds
    };

protected:
    // Rolls over [0, rolls); a roll past the table's last row drops nothing.
    PickupDrop(int rolls, std::span<const Row> table) : rolls_(rolls), table_(table) {}

private:
    void spawn(const platform::TemplateRef& t);

    int rolls_;
    std::span<const Row> table_;
};

}  // namespace game
