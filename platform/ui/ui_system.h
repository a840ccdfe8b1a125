#pragma once
// The engine's side of the UI toolkit: at the start of a frame, touches, clicks, the keys'
// focus steps and shortcuts reach the scene's buttons.
//
//   ui.beginFrame(scene, input, screen)      this frame's input on the scene's buttons
//   ui.sceneUnloading()                      presses released, the focus forgotten
#include <memory>

#include <glm/vec2.hpp>

namespace platform {
class Scene;
struct InputState;
}  // namespace platform

namespace platform::ui {

class Ui {
public:
    Ui();
    ~Ui();
    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;

    // This frame's input on the scene's buttons, laid out on a screen of `screen` pixels.
    void beginFrame(Scene& scene, const InputState& input, glm::ivec2 screen);
    // Before a scene's entities go: presses are released, the focus forgotten.
    void sceneUnloading();

    class Buttons;

private:
    std::unique_ptr<Buttons> buttons_;
};

}  // namespace platform::ui
