#include "platform/base/os.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace platform::os {

namespace fs = std::filesystem;

std::string makeTempFolder(const std::string& prefix, std::string* error) {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) {
        if (error) *error = "no temporary folder: " + ec.message();
        return {};
    }
#ifdef _WIN32
    // No mkdtemp: a random name made atomically by create_directory, retried on a clash.
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path p = base / (prefix + std::to_string(rd()));
        if (fs::create_directory(p, ec)) return p.string();
        if (ec) break;
    }
    if (error) *error = "cannot make a folder in " + base.string() + (ec ? ": " + ec.message() : "");
    return {};
#else
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        if (error) *error = "cannot make a folder in " + base.string() + ": " + std::strerror(errno);
        return {};
    }
    return pattern;
#endif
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
    // web/page.js: at most one copy a second, and one at once when the page is hidden.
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
