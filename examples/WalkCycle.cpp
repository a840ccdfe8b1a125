// A sprite with an animation. The animator's controller (animations/hero.json) swaps the
// sprite's frames; the behaviour only says which state to play. Scene: scenes/Walk.json.
#include "platform/animation/animation.h"
#include "platform/base/time.h"
#include "platform/core/behaviour.h"
#include "platform/core/registration.h"

namespace examples {

class WalkCycle : public platform::Behaviour {
public:
    float standFor = 0.5f;  // scaled seconds of standing before the walk starts
    platform::Ref<platform::Animator> anim;

    void onStart() override {
        anim = entity().get<platform::Animator>();
        // A scheduled call by name: it waits on scaled time, as the game's timers do.
        invoke("StartWalking", standFor);
    }

    void StartWalking() {
        if (anim) anim->play("walk");
    }
};

AUTOGUN_BEHAVIOUR(WalkCycle) {
    AUTOGUN_FIELD(standFor);
    AUTOGUN_FIELD(anim);
    AUTOGUN_METHOD(StartWalking);
}

}  // namespace examples
