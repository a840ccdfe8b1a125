#pragma once
// `autogun play`: the game in a window.
#include <cstdint>
#include <optional>
#include <string>

namespace autogun::app {

struct PlayOptions {
    std::string scene;                // build index or scene name; empty: build index 0
    std::string contentDir;
    std::string storeDir;             // empty: the per-user data folder
    std::optional<uint64_t> seed;     // empty: a fresh seed, written to the log
    double quitAfter = 0.0;           // > 0: quit after that many seconds (smoke runs)
    bool software = false;            // draw with the software renderer
    bool accelerated = false;         // the accelerated renderer, even when a software rasteriser draws it
    double logFrameRate = 0.0;        // > 0: log the frame rate every that many seconds (measuring runs)
    bool watch = false;               // reload the scene when a content file changes (F5 does it by hand)
};

int play(const PlayOptions& options);

}  // namespace autogun::app
