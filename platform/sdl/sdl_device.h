#pragma once
// The real device: an SDL window (resizable, landscape, F11 toggles full screen) with an
// accelerated renderer (software when there is none) and vsync, SDL input, notices and URLs.
//
//   SdlDevice::open(options, error)          the window (null with `error` when SDL gives none)
//   device.createRenderer(error)             its renderer, when opened with deferRenderer
//   device.poll(input, events), render(scene)   one frame's input and its drawing
//   device.notice(text), setProblems(lines)  messages on screen
//   device.toggleFullscreen(), windowedSize(), refreshRate(), vsync()   the window
//   device.renderer()                        what draws (sdl_renderer.h)
#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/device.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_renderer.h"

namespace platform::sdl {

struct DeviceOptions {
    std::string title = "Autogun";
    glm::ivec2 size{1280, 720};
    bool fullscreen = false;
    bool vsync = true;
    bool software = false;        // skip the accelerated renderer
    // Look at what draws behind the accelerated renderer and take the software renderer
    // instead when it is a software rasteriser (see renderer_choice.h).
    bool checkAccelerated = false;
    // Called once the window is open, before the renderer is made: may set the two flags above
    // (the caller's answer may come from a probe that ran while SDL started).
    std::function<void(bool& software, bool& checkAccelerated)> chooseRenderer;
    // Open only the window; the caller makes the renderer with createRenderer() before the first
    // frame (so that start-up work can run while chooseRenderer waits for its answer).
    bool deferRenderer = false;
    std::string contentDir;       // where the UI font is looked for first
};

class SdlDevice : public Device {
public:
    // Opens the window; null with `error` set when SDL cannot give one.
    static std::unique_ptr<SdlDevice> open(const DeviceOptions& options, std::string& error);
    // Makes the renderer of a device opened with deferRenderer (nothing when it has one). False
    // with `error` set when there is none to be had.
    bool createRenderer(std::string& error);
    ~SdlDevice() override;

    bool headless() const override { return false; }
    void poll(InputState& input, AppEvents& events) override;
    void render(Scene& scene) override;
    glm::ivec2 screenSize() const override;
    glm::vec4 safeInsets(glm::ivec2 screen) const override;
    void notice(const std::string& message) override;
    // Lines that stay on screen, above the notices, until replaced or cleared (the content
    // check's problems after a reload that was refused).
    void setProblems(std::vector<std::string> lines);
    bool openUrl(const std::string& url) override;

    // Game pads open now (plugged in since start-up).
    int padsOpen() const { return input_.pads(); }

    void toggleFullscreen();
    bool fullscreen() const;
    // The window's size when not full screen: the size it opened with, then each size the player
    // or the window manager gave it while windowed. SDL's own window size is no guide after
    // leaving full screen: it may still read the display's size.
    glm::ivec2 windowedSize() const { return windowedSize_; }
    // Present waits for the display (vsync); otherwise the caller paces frames.
    bool vsync() const { return vsync_; }
    // The refresh rate of the window's display in Hz (0 when SDL does not know it).
    int refreshRate() const;
    bool software() const { return software_; }
    // What drew behind the accelerated renderer when it was looked at (checkAccelerated), and
    // whether it was passed over for the software renderer.
    const std::string& acceleratedDrawnBy() const { return acceleratedDrawnBy_; }
    bool passedOverAccelerated() const { return passedOver_; }
    // The last render() presented a frame (false: hidden, or the screen already showed it).
    bool presented() const { return presented_; }
    // The window is in the background (focus lost, minimised, app in the background).
    bool inBackground() const { return background_; }

    SDL_Window* window() const { return window_; }
    Renderer& renderer() { return *renderer_; }

private:
    SdlDevice() = default;
    void handleWindowEvent(const SDL_Event& e, AppEvents& events);
    void routeToAd(InputState& input);
    const std::vector<std::string>& liveNotices();

    DeviceOptions options_;
    glm::ivec2 windowedSize_{1280, 720};
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    InputMapper input_;
    bool vsync_ = false;
    bool software_ = false;
    std::string acceleratedDrawnBy_;
    bool passedOver_ = false;
    bool background_ = false;
    bool hidden_ = false;
    bool presented_ = false;
    struct Notice {
        std::string text;
        Uint64 until;
    };
    std::vector<Notice> notices_;
    std::vector<std::string> noticeLines_;
    std::vector<std::string> problems_;
    bool noticesChanged_ = false;
    bool ownsSdl_ = false;
    bool ownsPads_ = false;
};

}  // namespace platform::sdl
