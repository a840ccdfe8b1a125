// The window's size and full-screen state kept between runs, beside the stored settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/window_settings.h"

using autogun::app::readWindowSettings;
using autogun::app::WindowSettings;
using autogun::app::writeWindowSettings;

// Exercises the window settings and the remembered renderer through real files under the system's
// temporary directory. Each test clears its folder before use, because a failed ASSERT returns
// before the cleanup at the end and would leave old files for the next run. The first two tests
// write through the API, then overwrite the file with bad text and read it again. The last puts a
// folder or a FIFO at the file's path and does its reads and writes in a forked child, so that a
// hang or a crash there becomes a failed expectation.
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
    // Width and height stand or fall together, while the full-screen flag is judged apart: width
    // 10 also discards the good height 900, yet true is kept. The number 1 does not count as true.
    for (const Case& c : cases) {
        // The temporary stream closes at the end of the statement, so the text is on file before
        // the read below.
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
    // The environment matches in the three JSON texts, so each must be turned down for its drawnBy
    // alone: absent, a number, or empty.
    for (const char* text : {"not json", R"({"environment": "DISPLAY=:0;"})", R"({"environment": "DISPLAY=:0;", "drawnBy": 3})",
                             R"({"environment": "DISPLAY=:0;", "drawnBy": ""})"}) {
        std::ofstream(dir / "renderer.json") << text;
        EXPECT_FALSE(readKnownRenderer(dir.string(), "DISPLAY=:0;")) << text;
    }
    std::filesystem::remove_all(dir);
}

// window.json and renderer.json that are a folder or a FIFO (left there by a mistake or by
// another program): the game starts with the defaults instead of stopping on an error or waiting
// forever for a writer, and saving replaces neither a folder nor waits on a FIFO.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace {

// Runs `body` in a child process: whether it returned (true) rather than crashed, threw or hung
// past `seconds`.
bool returnsWithin(const std::function<void()>& body, int seconds) {
    const pid_t pid = fork();
    if (pid == 0) {
        // SIGALRM's default action kills the child, so a blocked open ends as a signal and
        // WIFEXITED is false below.
        alarm(unsigned(seconds));
        try {
            body();
        } catch (...) {
            _exit(2);
        }
        // Leaves without running the parent's exit handlers or flushing its copied output buffers,
        // and keeps the child from going on with the remaining tests.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(WindowSettings, AFolderOrAFifoInPlaceOfTheFilesGivesTheDefaults) {
    using autogun::app::readKnownRenderer;
    using autogun::app::writeKnownRenderer;
    for (const char* name : {"window.json", "renderer.json"}) {
        for (const bool fifo : {false, true}) {
            SCOPED_TRACE(std::string(name) + (fifo ? " is a FIFO" : " is a folder"));
            // The process id keeps test runs going on at the same time out of each other's folder.
            const auto dir = std::filesystem::temp_directory_path() / ("autogun-strange-" + std::to_string(getpid()));
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
            const auto strange = dir / name;
            if (fifo) ASSERT_EQ(mkfifo(strange.c_str(), 0600), 0);
            else std::filesystem::create_directory(strange);
            EXPECT_TRUE(returnsWithin(
                [&] {
                    const WindowSettings w = readWindowSettings(dir.string());
                    // A failed EXPECT in the child would be recorded only in its own copy of
                    // memory, so a wrong value is reported as a non-zero exit status.
                    if (w.size != glm::ivec2(1280, 720) || w.fullscreen) _exit(3);
                    if (readKnownRenderer(dir.string(), "DISPLAY=:0;")) _exit(4);
                    // The writes come after both reads, since the file that is not blocked may
                    // really be stored. Their results are ignored: here they only have to return.
                    writeWindowSettings(dir.string(), WindowSettings{{1600, 900}, false});
                    writeKnownRenderer(dir.string(), "DISPLAY=:0;", "llvmpipe");
                },
                5))
                << "threw, hung or read something";
            if (!fifo) {
                EXPECT_TRUE(std::filesystem::is_directory(strange)) << "a folder was replaced";
            }
            std::filesystem::remove_all(dir);
        }
    }
}
