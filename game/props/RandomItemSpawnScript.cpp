#include "game/props/RandomItemSpawnScript.h"

#include "game/props/pickup_drop_fields.h"
#include "platform/core/registration.h"

namespace game {

namespace {
constexpr int kItemRolls = 15;
// Every roll drops something; the sixth gun has one roll, the others two. Only the fire-speed
// power-up comes after 0.1 s.
constexpr PickupDrop::Row kItemTable[] = {
    {2, "puFireSpeed", 0.1f}, {4, "puMoveSpeed", 0.6f}, {6, "gun1Up", 0.6f},  {8, "gun2Up", 0.6f},
    {10, "gun3Up", 0.6f},     {12, "gun4Up", 0.6f},     {14, "gun5Up", 0.6f}, {15, "gun6Up", 0.6f},
};
}  // namespace

RandomItemSpawnScript::RandomItemSpawnScript() : PickupDrop(kItemRolls, kItemTable) {}

AUTOGUN_BEHAVIOUR(RandomItemSpawnScript) { describePickupDrop(c); }

}  // namespace game
