#pragma once
// Which SDL renderer the window gets. A desktop without a GPU still offers an "accelerated"
// OpenGL renderer, drawn by a software rasteriser (Mesa's llvmpipe and the like): it loads tens
// of MiB of compiler, takes a few hundred ms to start and several cores to draw what SDL's own
// software renderer draws with one. Such a rasteriser is found by its GL_RENDERER string and
// passed over for the software renderer, unless the player asked for a renderer.
#include <optional>
#include <string>
#include <string_view>

struct SDL_Renderer;

namespace platform::sdl {

// True for the renderer strings of OpenGL drivers that draw on the CPU.
bool isSoftwareRasteriser(std::string_view glRenderer);

enum class RendererRequest {
    Auto,         // the accelerated renderer unless it is a software rasteriser
    Software,     // --software
    Accelerated,  // --accelerated: whatever SDL's accelerated renderer is
};

struct RendererDecision {
    bool software = false;
    // Try the accelerated renderer, look at what draws, and fall back to the software renderer
    // when it is a software rasteriser.
    bool checkAccelerated = false;
    std::string why;  // for the log
};

// `driverHint`: SDL_RENDER_DRIVER as the user set it (empty: unset), which SDL follows as it is.
// `known`: what draws behind the accelerated renderer here, when known (an earlier run or a probe).
RendererDecision chooseRenderer(RendererRequest request, std::string_view driverHint,
                                const std::optional<std::string>& known);

// Why the game does not start on SDL's video driver `driver`: with no display SDL falls back to a
// driver that draws nowhere (offscreen, dummy), and unless the user asked for a driver
// (`asked`, SDL_VIDEODRIVER: null or empty when unset) that is an invisible game, not a game to
// run. Empty when the game may start.
std::string noDisplayError(std::string_view driver, const char* asked);

// What draws behind an SDL renderer: GL_RENDERER for the OpenGL ones, else SDL's renderer name.
std::string drawnBy(SDL_Renderer* renderer);

// A text that changes when what decides the OpenGL driver changes: the display, the GL and
// Mesa variables, the GPU devices present. A renderer found under one key holds only for it.
std::string rendererEnvironmentKey();

// Finds out what draws behind the accelerated renderer in a child process, so that the game
// never maps the driver's libraries itself when they turn out to be a software rasteriser.
// Linux desktops only; elsewhere (and when the child cannot start) the answer is empty.
class RendererProbe {
public:
    RendererProbe() = default;
    ~RendererProbe();
    RendererProbe(const RendererProbe&) = delete;
    RendererProbe& operator=(const RendererProbe&) = delete;

    // Starts the child; call before SDL's video starts in this process.
    void start();
    bool started() const { return pid_ > 0; }
    // The accelerated renderer's GL_RENDERER string (or SDL's renderer name when it is not
    // OpenGL); empty when the child could not tell within `timeoutSeconds`.
    std::string result(double timeoutSeconds);

private:
    int pid_ = -1;
    [[maybe_unused]] int fd_ = -1;  // only where there is a probe
};

}  // namespace platform::sdl
