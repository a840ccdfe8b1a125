// The runner's temporary store folder outlives no run: not one ended by a signal, and not one
// that died before it could clean up (the next run clears it).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/os.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(TempStore, ASignalRemovesTheRunnersFolderAndTheNextRunClearsStaleOnes) {
    const fs::path tmp = platform::os::makeTempFolder("autogun-tmpdir-");
    ASSERT_FALSE(tmp.empty());
    // Left by runs that are gone (no process has so high an id), by a live one (this test), and
    // by something else: only the first goes.
    const std::string stale = "autogun-sim-2147483646-abcdef", live = "autogun-sim-" + std::to_string(getpid()) + "-abcdef";
    for (const std::string& name : {stale, live, std::string("autogun-sim-notours")}) {
        fs::create_directories(tmp / name / "inside");
        std::ofstream(tmp / name / "settings.db") << "x";
    }
    for (int sig : {SIGTERM, SIGINT}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setenv("TMPDIR", tmp.c_str(), 1);
            const std::string content = testing_support::fixture("sim");
            execl(AUTOGUN_BINARY, AUTOGUN_BINARY, "sim", "--content", content.c_str(), "--frames", "10000000",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // Once the run's own folder is there, the run is under way.
        bool started = false;
        for (int i = 0; i < 1000 && !started; ++i) {
            for (const std::string& n : namesIn(tmp))
                started = started || (n.rfind("autogun-sim-", 0) == 0 && n != stale && n != live && n != "autogun-sim-notours");
            if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(started) << "the run made no store folder";
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // its store is open by now
        kill(child, sig);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "ended by the signal, status " << status;
        EXPECT_EQ(namesIn(tmp), (std::vector<std::string>{live, "autogun-sim-notours"})) << "signal " << sig;
    }
    fs::remove_all(tmp);
}

}  // namespace
