// The log file: a header line opens each run, every line has its time, and the file is kept to
// a bounded size.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/log.h"

namespace fs = std::filesystem;
namespace plog = platform::log;

namespace {

// Reads the file afresh on each call. A file that is missing or cannot be opened gives an empty
// vector, since the first getline fails, so the size checks in the tests also catch a log that was
// not written.
std::vector<std::string> lines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

struct LogFile : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("autogun-log-" + std::to_string(getpid()));
    fs::path file = dir / "autogun.log";
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        plog::setEcho(false);
    }
    void TearDown() override {
        // Closes the log before its folder is removed. The rotation size (4u << 20 is 4194304
        // bytes) and the echo are set again because these settings outlive the fixture and would
        // carry over into the next test.
        plog::openFile("");
        plog::setRotateBytes(4u << 20);
        plog::setEcho(true);
        fs::remove_all(dir);
    }
};

}  // namespace

TEST_F(LogFile, EachRunOpensWithItsHeaderAndEveryLineHasItsTime) {
    for (int run = 1; run <= 2; ++run) {
        plog::openFile(file.string());
        plog::info("video driver: x11");  // logged before the renderer is known
        plog::startRun("autogun 9.9.9, renderer opengl (accelerated, vsync)");
        plog::warning("run " + std::to_string(run));
        plog::openFile("");
    }
    const std::vector<std::string> got = lines(file);
    // Two runs of three lines each, so run r starts at index 3r: 0 and 3 hold the headers, 1 and 4
    // the info lines, 2 and 5 the warnings. The second run has to append for the total to reach 6.
    ASSERT_EQ(got.size(), 6u);
    const std::regex header(R"(==== autogun 9\.9\.9, renderer opengl \(accelerated, vsync\), started at \d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[(info|warning)\] .+)");
    for (int run = 0; run < 2; ++run) {
        EXPECT_TRUE(std::regex_match(got[size_t(run) * 3], header)) << got[size_t(run) * 3];
        EXPECT_TRUE(std::regex_match(got[size_t(run) * 3 + 1], stamped)) << got[size_t(run) * 3 + 1];
        EXPECT_NE(got[size_t(run) * 3 + 1].find("[info] video driver: x11"), std::string::npos) << "held for the header";
        EXPECT_NE(got[size_t(run) * 3 + 2].find("[warning] run " + std::to_string(run + 1)), std::string::npos);
    }
}

TEST_F(LogFile, ARunThatEndsBeforeItsHeaderKeepsItsLines) {
    plog::openFile(file.string());
    plog::warning("no display: set DISPLAY, or use autogun sim");
    plog::openFile("");
    const std::vector<std::string> got = lines(file);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].find("no display"), std::string::npos);
}

TEST_F(LogFile, RotatesPastItsSizeKeepingOneOlderPart) {
    plog::setRotateBytes(2000);
    plog::openFile(file.string());
    plog::startRun("autogun test");
    // A stamped line here takes at least 52 bytes with its newline, so 200 of them pass 10000
    // bytes and the limit of 2000 is reached several times. A single rotation would not show
    // whether a second older part is left behind.
    for (int i = 0; i < 200; ++i) plog::info("line " + std::to_string(i) + " of a long session");
    plog::openFile("");
    ASSERT_TRUE(fs::exists(dir / "autogun.log.1"));
    EXPECT_LE(fs::file_size(file), 2000u);
    EXPECT_LE(fs::file_size(dir / "autogun.log.1"), 2000u);
    EXPECT_FALSE(fs::exists(dir / "autogun.log.2")) << "one older part only";
    const std::vector<std::string> last = lines(file);
    ASSERT_FALSE(last.empty());
    EXPECT_NE(last.back().find("line 199 of"), std::string::npos) << "the newest line is in the current file";
    // A file already past the size when a run starts is rotated before the header.
    plog::openFile(file.string());
    // The limit drops after the file is open and before startRun, so the old content is over the
    // size just when the header is due. One line left in the file shows that the header, itself
    // longer than 10 bytes, is still written.
    plog::setRotateBytes(10);
    plog::startRun("autogun next");
    plog::openFile("");
    const std::vector<std::string> fresh = lines(file);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].rfind("==== autogun next", 0), 0u);
}

// autogun.log that is a folder or a FIFO: the game logs to the terminal only, rather than
// stopping or waiting for a reader of the FIFO at the start.
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

TEST_F(LogFile, AFolderOrAFifoInPlaceOfTheLogIsNotOpened) {
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "folder");
        fs::remove_all(file);
        if (fifo) ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        else fs::create_directory(file);
        // A blocked open would hang the whole test program, so the logging runs in a child. After
        // 5 seconds alarm ends it by signal, WIFEXITED turns false and the parent reports it;
        // _exit leaves without running exit handlers copied from the parent.
        const pid_t pid = fork();
        if (pid == 0) {
            alarm(5);
            plog::openFile(file.string());
            plog::startRun("autogun test");
            plog::info("a line");
            plog::openFile("");
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "stopped or hung (status " << status << ")";
        EXPECT_EQ(fifo ? fs::is_fifo(file) : fs::is_directory(file), true);
    }
}

}  // namespace
