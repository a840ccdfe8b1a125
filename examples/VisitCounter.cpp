// A stored value. Stored settings outlive the run: the engine commits what changed at the end
// of the frame, so the next start of the game reads it back. Scene: scenes/Visits.json.
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/registration.h"
#include "platform/engine/engine.h"
#include "platform/store/settings.h"

namespace examples {

class VisitCounter : public platform::Behaviour {
public:
    int visits = 0;  // this visit's number, from 1

    void onStart() override {
        platform::StoredSettings& store = platform::settings();
        // A key that was never written reads as the default given here.
        visits = store.getInt("visits", 0) + 1;
        store.setInt("visits", visits);
    }
};

AUTOGUN_BEHAVIOUR(VisitCounter) { AUTOGUN_FIELD(visits); }

}  // namespace examples
