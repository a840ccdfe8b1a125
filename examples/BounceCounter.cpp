// Physics: a body and a contact. The ball is pushed once at start; the walls are static
// colliders, so only the contacts tell the ball what it hit. Scene: scenes/Bounce.json.
#include "platform/core/behaviour.h"
#include "platform/core/registration.h"
#include "platform/physics/physics.h"

namespace examples {

class BounceCounter : public platform::Behaviour {
public:
    float speed = 4.0f;  // world units a second, set in the scene
    int bounces = 0;     // walls hit so far

    void onStart() override {
        // The body is the entity's own, built from the scene's "body" component.
        if (auto* body = entity().get<platform::Body>()) body->setVelocity({speed, 0.0f});
    }

    // Contacts arrive after the physics step, never inside it: changing bodies here is safe.
    void onContactBegin(const platform::Contact& contact) override {
        if (contact.other->compareTag("Wall")) ++bounces;
    }
};

AUTOGUN_BEHAVIOUR(BounceCounter) {
    AUTOGUN_FIELD(speed);
    AUTOGUN_FIELD(bounces);
}

}  // namespace examples
