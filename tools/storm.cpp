// The durability storm: runs a scripted game that writes stored values every frame, kills it
// with SIGKILL at a random moment after at least one frame has finished, and checks the store:
// it must pass PRAGMA integrity_check and hold every value of every finished frame.
//
// Then, where a small file system can be mounted (as root), the full-disk plays: a game on a
// 600 KiB and a 4 MiB tmpfs whose space another file takes and gives back during play, a game
// that starts on a full one, and one that starts on the file system mounted read-only. Every
// value played must be in the store at the end.
//
//   autogun_storm [RUNS] [SEED]      (make storm; default 1000 runs)
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <functional>
#include <vector>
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

// ---- full and read-only file systems ----

long long freeBytes(const std::string& path) {
    struct statvfs st {};
    return ::statvfs(path.c_str(), &st) == 0 ? (long long)(st.f_bavail) * (long long)(st.f_frsize) : -1;
}

// Takes every free byte of the file system at `path` (a file that grows until the disk is full).
void fillDisk(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) return;
    std::vector<char> block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}

struct DiskPlay {
    const char* name;
    const char* size;    // of the tmpfs
    int frames;          // frames played
    int fillAt, freeAt;  // the other file takes the space at frame fillAt and gives it back at freeAt
    bool readOnlyStart;  // the file system is mounted read-only when the game starts, read-write at freeAt
    bool damaged = false;  // the store's header is overwritten before the start (its rows are intact)
};

// One game on a small tmpfs: every frame writes a new key and the score, as a long run would.
// Returns the number of values played that the store does not hold at the end (-1: no mount).
int playOnSmallDisk(const DiskPlay& p, const std::string& base) {
    const std::string mountPoint = base + "/" + p.name;
    fs::create_directories(mountPoint);
    const std::string options = std::string("size=") + p.size;
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        std::printf("storm: full disk: skipped (cannot mount a %s tmpfs here: %s)\n", p.size, std::strerror(errno));
        return -1;
    }
    const std::string store = mountPoint + "/store";
    const std::string filler = mountPoint + "/other-program";
    platform::log::setEcho(false);
    // The store's warnings say that the disk did fill up (one an outage).
    int warnings = 0;
    platform::log::setSink([&](platform::log::Level level, std::string_view) {
        if (level == platform::log::Level::Warning) ++warnings;
    });
    int notices = 0;
    long long filledTo = -1;  // bytes free once the other program took the space
    size_t unsavedAtEnd = 0;
    std::string quitError;
    {
        if (p.readOnlyStart) {
            // A store with values, then the file system goes read-only under it.
            {
                platform::StoredSettings s(store);
                s.setInt("before", 1);
            }
            if (p.damaged) {
                FILE* f = std::fopen((store + "/settings.db").c_str(), "r+b");
                if (f) {
                    std::fseek(f, 8, SEEK_SET);
                    const std::string garbage(300, '\xA5');
                    std::fwrite(garbage.data(), 1, garbage.size(), f);
                    std::fclose(f);
                }
            }
            ::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, options.c_str());
        }
        if (p.fillAt == 0) {
            fillDisk(filler);
            filledTo = freeBytes(mountPoint);
        }
        platform::EngineConfig config;
        config.contentDir = std::string(AUTOGUN_FIXTURES) + "/core";
        config.storeDir = store;
        config.headless = true;
        auto device = std::make_unique<platform::HeadlessDevice>();
        platform::HeadlessDevice* dev = device.get();
        try {
            platform::Engine engine(config, std::move(device));
            engine.loadSceneNow("Empty");
            platform::StoredSettings& s = engine.settings();
            for (int n = 1; n <= p.frames; ++n) {
                if (n == p.fillAt) {
                    fillDisk(filler);
                    filledTo = freeBytes(mountPoint);
                }
                if (n == p.freeAt) {
                    std::error_code ec;
                    fs::remove(filler, ec);
                    if (p.readOnlyStart) {
                        ::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_REMOUNT | MS_NOSUID | MS_NODEV, options.c_str());
                    }
                }
                s.setInt("value" + std::to_string(n), n);
                s.setInt("hs", n);
                engine.frame(1.0f / 60.0f);
                // The store retries once a second of real time: frames of 2 ms give it a few
                // hundred frames a retry.
                usleep(2000);
            }
            // Space came back more than a second ago: everything is saved already, before the quit.
            unsavedAtEnd = s.unsaved();
            quitError = engine.saveStoredSettings();
            notices = int(dev->notices.size());
        } catch (const std::exception& e) {
            std::printf("storm: full disk %s: the game stopped: %s\n", p.name, e.what());
            ::umount(mountPoint.c_str());
            platform::log::setSink(nullptr);
            return p.frames;
        }
    }
    platform::log::setSink(nullptr);
    int lost = 0;
    {
        platform::StoredSettings s(store);
        for (int n = 1; n <= p.frames; ++n) lost += s.getInt("value" + std::to_string(n)) != n ? 1 : 0;
        if (s.getInt("hs") != p.frames) ++lost;
        if (p.readOnlyStart && s.getInt("before") != 1) ++lost;
    }
    std::printf("storm: full disk %s (%s tmpfs, %d frames): %d of %d values lost, %zu unsaved before the quit, "
                "%lld bytes free while full, %d warning%s, %d notice%s%s%s\n",
                p.name, p.size, p.frames, lost, p.frames + 1, unsavedAtEnd, filledTo, warnings, warnings == 1 ? "" : "s", notices,
                notices == 1 ? "" : "s", quitError.empty() ? "" : ", at quit: ", quitError.c_str());
    std::fflush(stdout);
    ::umount(mountPoint.c_str());
    return lost + int(unsavedAtEnd) + (quitError.empty() ? 0 : 1);
}

int fullDisks() {
    std::string base = (fs::temp_directory_path() / "autogun-storm-disks-XXXXXX").string();
    if (!mkdtemp(base.data())) return 1;
    const DiskPlay plays[] = {
        {"outage-600k", "600k", 4500, 1000, 2500, false},
        {"outage-4m", "4m", 4500, 1000, 2500, false},
        {"full-at-start", "600k", 1500, 0, 700, false},
        {"read-only-at-start", "600k", 1500, -1, 700, true},
        {"damaged-and-read-only-at-start", "600k", 1500, -1, 700, true, true},
    };
    int bad = 0;
    for (const DiskPlay& p : plays) {
        const int lost = playOnSmallDisk(p, base);
        if (lost < 0) break;  // cannot mount here: said once
        bad += lost;
    }
    std::error_code ec;
    fs::remove_all(base, ec);
    return bad;
}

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
    const int diskLosses = fullDisks();
    return corrupt || lost || failed || diskLosses ? 1 : 0;
}
