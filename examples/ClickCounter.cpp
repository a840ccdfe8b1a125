// A UI button. The scene binds the button's click to ClickCounter.Clicked by name (the same
// description that loads fields serves button bindings); the label shows the count.
// Scene: scenes/Button.json.
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/registration.h"
#include "platform/ui/ui.h"

namespace examples {

class ClickCounter : public platform::Behaviour {
public:
    platform::Ref<platform::UIText> label;  // set in the scene: "Canvas/Label"
    int clicks = 0;

    void onStart() override { show(); }

    void Clicked() {
        ++clicks;
        show();
    }

private:
    void show() {
        if (platform::UIText* t = label.get()) t->setText("Clicked " + std::to_string(clicks) + " times");
    }
};

AUTOGUN_BEHAVIOUR(ClickCounter) {
    AUTOGUN_FIELD(label);
    AUTOGUN_FIELD(clicks);
    AUTOGUN_METHOD(Clicked);
}

}  // namespace examples
