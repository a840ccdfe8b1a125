// The window's size and full-screen state kept between runs, beside the stored settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/window_settings.h"

using autogun::app::readWindowSettings;
using autogun::app::WindowSettings;
using autogun::app::writeWindowSettings;

TEST(WindowSettings, RoundTripAndBadFilesGiveDefaults) {
    const auto dir = std::filesystem::temp_directory_path() / "autogun-window-test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    EXPECT_EQ(readWindowSettings(dir.string()).size, glm::ivec2(1280, 720)) << "no file: the defaults";
    ASSERT_TRUE(writeWindowSettings(dir.string(), WindowSettings{{1600, 900}, true}));
    const WindowSettings w = readWindowSettings(dir.string());
    EXPECT_EQ(w.size, glm::ivec2(1600, 900));
    EXPECT_TRUE(w.fullscreen);
    struct Case {
        const char* text;
        glm::ivec2 size;
        bool fullscreen;
    } cases[] = {
        {"not json", {1280, 720}, false},
        {R"({"width": 10, "height": 900, "fullscreen": true})", {1280, 720}, true},
        {R"({"width": "wide", "height": 900})", {1280, 720}, false},
        {R"({"width": 2000, "height": 1000, "fullscreen": 1})", {2000, 1000}, false},
    };
    for (const Case& c : cases) {
        std::ofstream(dir / "window.json") << c.text;
        const WindowSettings r = readWindowSettings(dir.string());
        EXPECT_EQ(r.size, c.size) << c.text;
        EXPECT_EQ(r.fullscreen, c.fullscreen) << c.text;
    }
    std::filesystem::remove_all(dir);
}

TEST(WindowSettings, TheKnownRendererHoldsOnlyForTheEnvironmentItWasFoundIn) {
    using autogun::app::readKnownRenderer;
    using autogun::app::writeKnownRenderer;
    const auto dir = std::filesystem::temp_directory_path() / "autogun-renderer-test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    EXPECT_FALSE(readKnownRenderer(dir.string(), "DISPLAY=:0;"));
    ASSERT_TRUE(writeKnownRenderer(dir.string(), "DISPLAY=:0;", "llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_EQ(readKnownRenderer(dir.string(), "DISPLAY=:0;").value_or(""), "llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_FALSE(readKnownRenderer(dir.string(), "DISPLAY=:1;")) << "another display: found again";
    EXPECT_FALSE(readKnownRenderer("", "DISPLAY=:0;")) << "no store folder: nothing known";
    for (const char* text : {"not json", R"({"environment": "DISPLAY=:0;"})", R"({"environment": "DISPLAY=:0;", "drawnBy": 3})",
                             R"({"environment": "DISPLAY=:0;", "drawnBy": ""})"}) {
        std::ofstream(dir / "renderer.json") << text;
        EXPECT_FALSE(readKnownRenderer(dir.string(), "DISPLAY=:0;")) << text;
    }
    std::filesystem::remove_all(dir);
}
