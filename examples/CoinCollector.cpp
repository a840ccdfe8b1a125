// A Tiled map. The scene's tile-map block names maps/room.tmj: its walls become merged static
// colliders, its coin tiles Coin entities (by the tile's "template" property), and its object
// layer places the collector. The collector rolls right and picks coins up through their
// trigger areas. Scene: scenes/Map.json.
#include "platform/core/behaviour.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics.h"

namespace examples {

class CoinCollector : public platform::Behaviour {
public:
    float speed = 3.0f;  // world units a second, set by the map object's "CoinCollector.speed"
    int coins = 0;       // coins picked up

    void onStart() override {
        if (auto* body = entity().get<platform::Body>()) body->setVelocity({speed, 0.0f});
    }

    void onOverlapBegin(platform::Entity& other) override {
        if (!other.compareTag("Coin")) return;
        ++coins;
        platform::destroy(other);  // takes effect at the end of the frame
    }
};

AUTOGUN_BEHAVIOUR(CoinCollector) {
    AUTOGUN_FIELD(speed);
    AUTOGUN_FIELD(coins);
}

}  // namespace examples
