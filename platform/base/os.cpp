#include "platform/base/os.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <cstring>
#include <filesystem>
#include <random>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace platform::os {

namespace fs = std::filesystem;

namespace {

#ifndef _WIN32
// Whether the process `pid` is gone (a stale folder's owner); a live one, or one that is not
// ours to ask about, keeps its folder.
bool processGone(long pid) { return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }
#endif

// Folders "<prefix><pid>-..." under `base` that this user's earlier runs left behind when they
// ended without cleaning up (killed, crashed).
void removeStale(const fs::path& base, const std::string& prefix) {
#ifndef _WIN32
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        size_t at = prefix.size(), digits = 0;
        long pid = 0;
        while (at < name.size() && name[at] >= '0' && name[at] <= '9' && digits < 10) pid = pid * 10 + (name[at++] - '0'), ++digits;
        if (digits == 0 || at >= name.size() || name[at] != '-') continue;
        struct stat st;
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
        if (!processGone(pid)) continue;
        std::error_code rm;
        fs::remove_all(it->path(), rm);
    }
#else
    (void)base;
    (void)prefix;
#endif
}

// Folders to remove if the process is ended by SIGINT or SIGTERM. A handler may only make
// plain system calls, so the paths sit in fixed buffers, set before the handler can see them.
constexpr int kSignalSlots = 8;
constexpr size_t kSignalPath = 1024;
struct SignalSlot {
    std::atomic<bool> used{false};
    char path[kSignalPath];
};
SignalSlot g_signalSlots[kSignalSlots];

#if defined(__linux__)
// Empties and removes `path` with system calls only; one level of folders below it.
void removeFolderNow(const char* path, int depth) {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    alignas(8) char buffer[4096];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            struct Entry {
                uint64_t ino;
                int64_t off;
                unsigned short reclen;
                unsigned char type;
                char name[1];
            };
            const Entry* e = reinterpret_cast<const Entry*>(buffer + at);
            at += e->reclen;
            if (std::strcmp(e->name, ".") == 0 || std::strcmp(e->name, "..") == 0) continue;
            if (::unlinkat(fd, e->name, 0) != 0 && errno == EISDIR && depth < 2) {
                char sub[kSignalPath];
                const size_t a = std::strlen(path), b = std::strlen(e->name);
                if (a + b + 2 > sizeof sub) continue;
                std::memcpy(sub, path, a);
                sub[a] = '/';
                std::memcpy(sub + a + 1, e->name, b + 1);
                removeFolderNow(sub, depth + 1);
            }
        }
    }
    ::close(fd);
    ::rmdir(path);
}

void onEndingSignal(int sig) {
    for (SignalSlot& slot : g_signalSlots)
        if (slot.used.load()) removeFolderNow(slot.path, 0);
    // Ended as the signal would have ended it: the caller sees the signal, not an exit status.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}
#endif

}  // namespace

std::string makeTempFolder(const std::string& prefix, std::string* error) {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) {
        if (error) *error = "no temporary folder: " + ec.message();
        return {};
    }
    // The process id in the name tells a later run whose folder it is, and whether it is stale.
    removeStale(base, prefix);
    const std::string mine = prefix + std::to_string(processId()) + "-";
#ifdef _WIN32
    // No mkdtemp: a random name made atomically by create_directory, retried on a clash.
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path p = base / (mine + std::to_string(rd()));
        if (fs::create_directory(p, ec)) return p.string();
        if (ec) break;
    }
    if (error) *error = "cannot make a folder in " + base.string() + (ec ? ": " + ec.message() : "");
    return {};
#else
    std::string pattern = (base / (mine + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        if (error) *error = "cannot make a folder in " + base.string() + ": " + std::strerror(errno);
        return {};
    }
    return pattern;
#endif
}

void removeOnSignal(const std::string& folder) {
#if defined(__linux__)
    if (folder.size() >= kSignalPath) return;
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction sa {};
        sa.sa_handler = onEndingSignal;
        sigemptyset(&sa.sa_mask);
        for (int sig : {SIGINT, SIGTERM}) {
            struct sigaction old {};
            // A signal the caller chose to ignore stays ignored.
            if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
            ::sigaction(sig, &sa, nullptr);
        }
    });
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    for (SignalSlot& slot : g_signalSlots) {
        if (slot.used.load()) continue;
        std::memcpy(slot.path, folder.c_str(), folder.size() + 1);
        slot.used.store(true);
        return;
    }
#else
    (void)folder;
#endif
}

void keepOnSignal(const std::string& folder) {
    for (SignalSlot& slot : g_signalSlots)
        if (slot.used.load() && folder == slot.path) slot.used.store(false);
}

bool folderWritable(const std::string& folder, std::string& error) {
#ifdef _WIN32
    if (::_access(folder.c_str(), 2) != 0) {
#else
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
#endif
        error = std::strerror(errno);
        return false;
    }
    return true;
}

std::string syncFile(const std::string& path) {
#ifdef _WIN32
    const int fd = ::_open(path.c_str(), _O_RDWR | _O_BINARY);
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    if (fd < 0) return errno == ENOENT ? std::string() : std::string("opening ") + path + ": " + std::strerror(errno);
#ifdef _WIN32
    const int rc = ::_commit(fd);
#else
    const int rc = ::fsync(fd);
#endif
    const int err = errno;
#ifdef _WIN32
    ::_close(fd);
#else
    ::close(fd);
#endif
    return rc == 0 ? std::string() : std::string("fsync: ") + std::strerror(err);
}

int processId() {
#ifdef _WIN32
    return ::_getpid();
#else
    return int(::getpid());
#endif
}

bool maybeRegularFile(const std::string& path) {
#ifdef __ANDROID__
    if (fs::path(path).is_relative()) return true;
#endif
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

void userFilesWritten() {
#ifdef __EMSCRIPTEN__
    // web/page.js copies the folder once this frame is over, and at once when the page hides.
    EM_ASM({ if (Module.autogunPersist) Module.autogunPersist(); });
#endif
}

std::FILE* openRegularFile(const std::string& path, const char* mode) {
#ifdef _WIN32
    // No FIFOs to wait on here: refusing what is not a regular file is enough.
    std::error_code ec;
    if (fs::exists(path, ec) && !fs::is_regular_file(path, ec)) {
        errno = EINVAL;
        return nullptr;
    }
    return std::fopen(path.c_str(), mode);
#else
    const std::string m(mode);
    const bool plus = m.find('+') != std::string::npos;
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    switch (m.empty() ? 'r' : m[0]) {
        case 'w': flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
        case 'a': flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
        default: flags |= plus ? O_RDWR : O_RDONLY; break;
    }
    // O_TRUNC waits for nothing on a FIFO, but is not wanted on one: look before truncating.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    // Non-blocking, so that a FIFO put there after the look does not hold the open up either.
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) return nullptr;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = err;
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, mode);
    if (!f) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return f;
#endif
}

bool readRegularFile(const std::string& path, std::string& out, size_t maxBytes) {
    out.clear();
    std::FILE* f = openRegularFile(path, "rb");
    if (!f) return false;
    char buffer[16384];
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, f);
        if (out.size() + n > maxBytes) {
            ok = false;
            break;
        }
        out.append(buffer, n);
        if (n < sizeof buffer) {
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    if (!ok) out.clear();
    return ok;
}

}  // namespace platform::os
