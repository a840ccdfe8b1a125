// The window's size and full-screen state kept between runs, beside the stored settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/window_settings.h"

using autogun::app::readWindowSettings;
using autogun::app::WindowSettings;
using autogun::app::writeWindowSettings;

// Saves a size and full-screen state into a scratch directory, reads them back, then overwrites
// the file with damaged text to see which values survive. The directory is emptied first, so a
// window.json left by an aborted run cannot spoil the check for a missing file.
TEST(WindowSettings, RoundTripAndBadFilesGiveDefaults) {
    const auto dir = std::filesystem::temp_directory_path() / "autogun-window-test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    EXPECT_EQ(readWindowSettings(dir.string()).size, glm::ivec2(1280, 720)) << "no file: the defaults";
    ASSERT_TRUE(writeWindowSettings(dir.string(), WindowSettings{{1600, 900}, true}));
    const WindowSettings w = readWindowSettings(dir.string());
    EXPECT_EQ(w.size, glm::ivec2(1600, 900));
    EXPECT_TRUE(w.fullscreen);
    // Size and full screen fall back separately. Width 10 turns down the whole size, the good
    // height of 900 included, yet fullscreen true from the same text is kept. The number 1 does
    // not count as true.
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
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the read.
        std::ofstream(dir / "window.json") << c.text;
        const WindowSettings r = readWindowSettings(dir.string());
        EXPECT_EQ(r.size, c.size) << c.text;
        EXPECT_EQ(r.fullscreen, c.fullscreen) << c.text;
    }
    std::filesystem::remove_all(dir);
}
