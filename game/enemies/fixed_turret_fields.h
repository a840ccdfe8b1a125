#pragma once
// The description of FixedTurret's fields and method, for the registrations of its classes;
// only their .cpp files include it.
#include "game/enemies/FixedTurret.h"
#include "platform/animation/animation.h"  // the anim field registers as a reference to an animator
#include "platform/core/registration.h"

namespace game {

// The fields and the method of FixedTurret, in their declared order, for a class's description.
template <class Turret>
void describeFixedTurret(platform::ClassBuilder<Turret>& c) {
    AUTOGUN_FIELD(bulletPolice);
    AUTOGUN_FIELD(bulletPoliceForce);
    AUTOGUN_FIELD(fireElapsedTime);
    AUTOGUN_FIELD(realFireDelay);
    AUTOGUN_FIELD(turretFirePoint);
    AUTOGUN_FIELD(myTCFScript);
    AUTOGUN_FIELD(anim);
    AUTOGUN_METHOD(Shoot);
    AUTOGUN_CHECK(&checkFixedTurret);
}

}  // namespace game
