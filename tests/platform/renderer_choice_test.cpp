// Which renderer the window gets: a software rasteriser behind the accelerated renderer is passed
// over for SDL's software renderer, unless the player named a renderer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sdl/renderer_choice.h"

using namespace platform::sdl;

TEST(RendererChoice, SoftwareRasterisersAreKnownByTheirRendererString) {
    struct Case {
        const char* glRenderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"GDI Generic", true},
        {"Microsoft Basic Render Driver", true},
        {"Google SwiftShader", true},
        {"LLVMPIPE (LLVM 17)", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},  // LLVM alone is no sign
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"Mali-G78", false},
        {"direct3d", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isSoftwareRasteriser(c.glRenderer), c.software) << c.glRenderer;
}

TEST(RendererChoice, TheRuleFollowsWhatWasAskedThenWhatIsKnown) {
    using R = RendererRequest;
    const std::optional<std::string> none;
    const std::optional<std::string> llvmpipe = std::string("llvmpipe (LLVM 15.0.6, 256 bits)");
    const std::optional<std::string> gpu = std::string("Mesa Intel(R) UHD Graphics 620");
    struct Case {
        R request;
        const char* hint;
        std::optional<std::string> known;
        bool software, check;
    } cases[] = {
        {R::Auto, "", llvmpipe, true, false},   // a desktop without a GPU
        {R::Auto, "", gpu, false, true},        // a GPU: looked at again after it is made
        {R::Auto, "", none, false, true},       // nothing known: made, looked at, passed over if need be
        {R::Auto, "", std::string(), false, true},
        {R::Software, "", gpu, true, false},
        {R::Accelerated, "", llvmpipe, false, false},  // the player's word: no second guess
        {R::Auto, "opengl", llvmpipe, false, false},   // SDL_RENDER_DRIVER is taken as it is
        {R::Auto, "software", none, true, false},
        {R::Auto, "SOFTWARE", gpu, true, false},
        {R::Software, "opengl", none, true, false},    // the command line over the environment
    };
    for (const Case& c : cases) {
        const RendererDecision d = chooseRenderer(c.request, c.hint, c.known);
        EXPECT_EQ(d.software, c.software) << int(c.request) << " " << c.hint << " " << c.known.value_or("-");
        EXPECT_EQ(d.checkAccelerated, c.check) << int(c.request) << " " << c.hint << " " << c.known.value_or("-");
        EXPECT_FALSE(d.why.empty());
    }
}

TEST(RendererChoice, TheEnvironmentKeyChangesWithTheDisplayAndTheGlVariables) {
    const char* old = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    const std::string saved = old ? old : "";
    unsetenv("LIBGL_ALWAYS_SOFTWARE");
    const std::string before = rendererEnvironmentKey();
    EXPECT_EQ(rendererEnvironmentKey(), before) << "the same environment gives the same key";
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    EXPECT_NE(rendererEnvironmentKey(), before);
    if (old) setenv("LIBGL_ALWAYS_SOFTWARE", saved.c_str(), 1);
    else unsetenv("LIBGL_ALWAYS_SOFTWARE");
    EXPECT_EQ(rendererEnvironmentKey(), before);
}

TEST(RendererChoice, AProbeThatIsNeverStartedTellsNothing) {
    RendererProbe probe;
    EXPECT_FALSE(probe.started());
    EXPECT_EQ(probe.result(0.1), "");
}

TEST(RendererChoice, ADriverThatDrawsNowhereStopsPlayUnlessItWasAskedFor) {
    struct Case {
        const char* driver;
        const char* asked;  // SDL_VIDEODRIVER
        bool refused;
    } cases[] = {
        {"offscreen", nullptr, true},  // no DISPLAY: SDL's last resort
        {"offscreen", "", true},       // set but empty: SDL takes it as unset
        {"dummy", nullptr, true},
        {"Offscreen", nullptr, true},
        {"offscreen", "offscreen", false},  // a test or a capture asked for it
        {"dummy", "dummy", false},
        {"x11", nullptr, false},
        {"wayland", nullptr, false},
        {"kmsdrm", nullptr, false},  // a console with a GPU is a display
        {"x11", "x11", false},
        {"", nullptr, false},  // nothing known: SDL has already failed in its own words
    };
    for (const Case& c : cases) {
        const std::string why = noDisplayError(c.driver, c.asked);
        EXPECT_EQ(!why.empty(), c.refused) << c.driver << " asked " << (c.asked ? c.asked : "(unset)");
        if (c.refused) {
            EXPECT_EQ(why, "no display: set DISPLAY, or use autogun sim");
        }
    }
}
