#include "game/props/EnemyDeadEffDestroy.h"

#include "game/props/pickup_drop_fields.h"
#include "platform/core/registration.h"

namespace game {

namespace {
constexpr int kDeadEffRolls = 55;
// Rolls 17 to 54 drop nothing. Only the fire-speed power-up comes after 0.1 s.
constexpr PickupDrop::Row kDeadEffTable[] = {
    {3, "puFireSpeed", 0.1f}, {5, "puMoveSpeed", 0.6f}, {7, "gun1Up", 0.6f}, {9, "gun2Up", 0.6f},
    {11, "gun3Up", 0.6f},     {13, "gun4Up", 0.6f},     {15, "gun5Up", 0.6f}, {17, "gun6Up", 0.6f},
};
}  // namespace

EnemyDeadEffDestroy::EnemyDeadEffDestroy() : PickupDrop(kDeadEffRolls, kDeadEffTable) {}

AUTOGUN_BEHAVIOUR(EnemyDeadEffDestroy) {
    describePickupDrop(c);
    AUTOGUN_FIELD(buttonYES);
    AUTOGUN_FIELD(buttonNO);
}

}  // namespace game
