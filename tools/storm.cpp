// The durability storm: runs a scripted game that writes stored values every frame, kills it
// with SIGKILL at a random moment after at least one frame has finished, and checks the store:
// it must pass PRAGMA integrity_check and hold every value of every finished frame.
//
//   autogun_storm [RUNS] [SEED]      (make storm; default 1000 runs)
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "platform/engine/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/base/log.h"
#include "platform/store/settings.h"

namespace {

namespace fs = std::filesystem;

std::string text(int n) { return std::string(size_t(n % 37), 'v') + std::to_string(n); }

// The game: every frame writes its number into a spread of keys of every type (the gun-part
// keys and the score, as a kill and an accepted part would), deletes or writes "odd", and only
// after the frame has finished (the end-of-frame commit included) reports the number.
[[noreturn]] void play(const std::string& store, int out) {
    try {
        platform::log::setEcho(false);
        platform::EngineConfig config;
        config.contentDir = std::string(AUTOGUN_FIXTURES) + "/core";
        config.storeDir = store;
        config.headless = true;
        platform::Engine engine(config, std::make_unique<platform::HeadlessDevice>());
        engine.loadSceneNow("Empty");
        platform::StoredSettings& s = engine.settings();
        const int start = s.getInt("frames");  // a run goes on from where the last one stopped
        for (int n = start + 1;; ++n) {
            s.setInt("hs", n);
            s.setInt("SaveHScore", n);
            s.setInt("frames", n);
            s.setFloat("fireDelay", float(n) * 0.5f);
            s.setString("savedDipcikSpec1", text(n));
            if (n % 2) s.setInt("odd", n);
            else s.deleteKey("odd");
            engine.frame(1.0f / 60.0f);
            if (s.dirty() || write(out, &n, sizeof n) != sizeof n) _exit(3);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "storm game failed: %s\n", e.what());
        _exit(2);
    }
}

bool integrityOk(const std::string& db, std::string& why) {
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        why = sqlite3_errmsg(h);
        sqlite3_close(h);
        return false;
    }
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW;
    if (ok) {
        const char* r = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        why = r ? r : "";
        ok = why == "ok";
    } else {
        why = sqlite3_errmsg(h);
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 1000;
    const unsigned seed = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : std::random_device{}();
    std::mt19937 rng(seed);
    std::string pattern = (fs::temp_directory_path() / "autogun-storm-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const std::string store = pattern;
    std::printf("storm: %d runs, seed %u, store %s\n", runs, seed, store.c_str());
    std::fflush(stdout);

    int corrupt = 0, lost = 0, failed = 0;
    long framesTotal = 0;
    int lastFinished = 0;
    for (int run = 1; run <= runs; ++run) {
        int fds[2];
        if (pipe(fds) != 0) return 1;
        const pid_t pid = fork();
        if (pid < 0) return 1;
        if (pid == 0) {
            close(fds[0]);
            play(store, fds[1]);
        }
        close(fds[1]);
        // Kill after 1 to 40 finished frames, at a random moment within the next frame.
        const int killAfter = std::uniform_int_distribution<int>(1, 40)(rng);
        const unsigned extraMicros = std::uniform_int_distribution<unsigned>(0, 2000)(rng);
        int finished = 0, n = 0, count = 0;
        bool killed = false;
        while (read(fds[0], &n, sizeof n) == sizeof n) {
            finished = n;
            if (!killed && ++count >= killAfter) {
                usleep(extraMicros);
                kill(pid, SIGKILL);
                killed = true;
            }
        }
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
            ++failed;
            std::printf("run %d: the game stopped on its own (status %d)\n", run, status);
            continue;
        }
        framesTotal += count;

        std::string why;
        if (!integrityOk(store + "/settings.db", why)) {
            ++corrupt;
            std::printf("run %d: integrity_check failed: %s\n", run, why.c_str());
            continue;
        }
        platform::log::setEcho(false);
        platform::StoredSettings s(store);
        const int frames = s.getInt("frames");
        // Every reported frame is kept, and at most the one being killed beyond it; the kept frame
        // is whole (no key from another frame).
        bool ok = frames >= finished && frames <= finished + 1 && frames > lastFinished - 1;
        ok = ok && s.getInt("hs") == frames && s.getInt("SaveHScore") == frames &&
             s.getFloat("fireDelay") == float(frames) * 0.5f && s.getString("savedDipcikSpec1") == text(frames) &&
             s.getInt("odd", -1) == (frames % 2 ? frames : -1);
        if (!ok) {
            ++lost;
            std::printf("run %d: lost writes: %d frames reported, the store holds frame %d\n", run, finished, frames);
        }
        lastFinished = frames;
        if (run % 100 == 0) {
            std::printf("storm: %d runs, %ld frames finished, %d corrupt, %d lost, %d failed\n", run, framesTotal, corrupt,
                        lost, failed);
            std::fflush(stdout);
        }
    }
    std::printf("storm: %d runs done, %ld frames finished before the kills: %d corrupt stores, %d with lost writes, %d failed runs\n",
                runs, framesTotal, corrupt, lost, failed);
    std::error_code ec;
    fs::remove_all(store, ec);
    return corrupt || lost || failed ? 1 : 0;
}
