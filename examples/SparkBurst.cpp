// A particle burst. The effect (particles/pop.json) says what a burst looks like; the behaviour
// says when: every `every` scaled seconds. Scene: scenes/Burst.json.
#include "platform/core/behaviour.h"
#include "platform/core/registration.h"
#include "platform/particles/particles.h"

namespace examples {

class SparkBurst : public platform::Behaviour {
public:
    float every = 1.0f;  // scaled seconds between bursts
    int bursts = 0;      // bursts played so far
    int sparks = 0;      // sparks alive after the last frame

    void onStart() override { invoke("Pop", every); }

    void onFrame() override {
        if (auto* fx = entity().get<platform::ParticleEffect>()) sparks = int(fx->particles().size());
    }

    void Pop() {
        if (auto* fx = entity().get<platform::ParticleEffect>()) fx->play();
        ++bursts;
        invoke("Pop", every);
    }
};

AUTOGUN_BEHAVIOUR(SparkBurst) {
    AUTOGUN_FIELD(every);
    AUTOGUN_FIELD(bursts);
    AUTOGUN_FIELD(sparks);
    AUTOGUN_METHOD(Pop);
}

}  // namespace examples
