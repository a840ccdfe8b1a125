#pragma once
// The description of PickupDrop's fields and methods, for the registrations of its classes;
// only their .cpp files include it.
#include "game/props/PickupDrop.h"
#include "platform/core/registration.h"

namespace game {

// The fields and methods of PickupDrop, in their declared order, for a class's description.
template <class Drop>
void describePickupDrop(platform::ClassBuilder<Drop>& c) {
    AUTOGUN_FIELD(destroyTime);
    AUTOGUN_FIELD(gun1);
    AUTOGUN_FIELD(gun2);
    AUTOGUN_FIELD(gun3);
    AUTOGUN_FIELD(gun4);
    AUTOGUN_FIELD(gun5);
    AUTOGUN_FIELD(gun6);
    AUTOGUN_FIELD(puMoveSpeedItem);
    AUTOGUN_FIELD(puFireSpeedItem);
    AUTOGUN_FIELD(randomItemNumber);
    AUTOGUN_METHOD(puFireSpeed);
    AUTOGUN_METHOD(puMoveSpeed);
    AUTOGUN_METHOD(gun1Up);
    AUTOGUN_METHOD(gun2Up);
    AUTOGUN_METHOD(gun3Up);
    AUTOGUN_METHOD(gun4Up);
    AUTOGUN_METHOD(gun5Up);
    AUTOGUN_METHOD(gun6Up);
}

}  // namespace game
