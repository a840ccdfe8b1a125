/*
 * Decides between SDL's accelerated and software renderers from the player's request, the driver
 * hint and the name of what draws. drawnBy() reads that name from a live renderer; RendererProbe
 * does so in a forked child, which sends it back through a pipe. start() forks, and result() reads
 * the pipe and ends the child, so a later result() is empty until start() runs again. A pid_ above
 * zero means a child still to be reaped, with fd_ the read end of its pipe.
 */
#include "platform/sdl/renderer_choice.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#if defined(__linux__) && !defined(__ANDROID__)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#define AUTOGUN_RENDERER_PROBE 1
#endif

namespace platform::sdl {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // std::tolower is undefined for negative values other than EOF, and a plain char above 127 can
    // be negative, hence the unsigned parameter.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

}  // namespace

bool isSoftwareRasteriser(std::string_view glRenderer) {
    // Mesa: llvmpipe, softpipe, swrast ("Software Rasterizer"); Windows without a driver: "GDI
    // Generic" and "Microsoft Basic Render Driver"; Google's SwiftShader.
    static const char* const kNames[] = {"llvmpipe", "softpipe", "software rasterizer", "swrast",
                                         "gdi generic", "microsoft basic render", "swiftshader"};
    // Only the input is lowered, so the names in the table must be lower case. They match anywhere
    // in the string: "llvmpipe (LLVM 15)" is found by "llvmpipe".
    const std::string r = lower(glRenderer);
    for (const char* n : kNames)
        if (r.find(n) != std::string::npos) return true;
    return false;
}

// The first rule that applies wins: the request, then the hint, then the known name. With
// --accelerated and SDL_RENDER_DRIVER=software, the request decides and software stays false.
RendererDecision chooseRenderer(RendererRequest request, std::string_view driverHint,
                                const std::optional<std::string>& known) {
    RendererDecision d;
    if (request == RendererRequest::Software) {
        d.software = true;
        d.why = "asked for (--software)";
        return d;
    }
    if (request == RendererRequest::Accelerated) {
        d.why = "asked for (--accelerated)";
        return d;
    }
    if (!driverHint.empty()) {
        // The user named SDL's driver: SDL's own choice, taken as it is.
        d.software = lower(driverHint) == "software";
        d.why = "SDL_RENDER_DRIVER is " + std::string(driverHint);
        return d;
    }
    // An empty name, as a failed probe gives, counts as not known and falls through to the check
    // below.
    if (known && !known->empty()) {
        if (isSoftwareRasteriser(*known)) {
            d.software = true;
            d.why = "the accelerated renderer here is " + *known +
                    ", a software rasteriser (--accelerated uses it all the same)";
        } else {
            d.checkAccelerated = true;  // a driver can change under the same key; looked at again
            d.why = "drawn by " + *known;
        }
        return d;
    }
    d.checkAccelerated = true;
    d.why = "what draws behind it is not known yet";
    return d;
}

std::string noDisplayError(std::string_view driver, const char* asked) {
    if (asked && *asked) return {};  // SDL itself takes an empty value as unset
    const std::string d = lower(driver);
    if (d == "offscreen" || d == "dummy" || d == "evdev") return "no display: set DISPLAY, or use autogun sim";
    return {};
}

std::string rendererEnvironmentKey() {
    std::string key;
    for (const char* v : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "LIBGL_ALWAYS_SOFTWARE",
                          "GALLIUM_DRIVER", "MESA_LOADER_DRIVER_OVERRIDE", "__GLX_VENDOR_LIBRARY_NAME",
                          "__EGL_VENDOR_LIBRARY_FILENAMES", "DRI_PRIME"}) {
        const char* value = std::getenv(v);
        // Unset and empty variables give the same text, such as "DISPLAY=;". The order of the list
        // is part of the key, so reordering it changes every key.
        key += std::string(v) + "=" + (value ? value : "") + ";";
    }
#if defined(__linux__) && !defined(__ANDROID__)
    // A GPU that comes or goes changes the devices; the names are sorted (a folder is unordered).
    std::vector<std::string> devices;
    std::error_code ec;
    // With the error code, a missing /dev/dri gives an empty loop instead of an exception.
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec)) devices.push_back(e.path().filename().string());
    if (std::filesystem::exists("/proc/driver/nvidia", ec)) devices.push_back("nvidia");
    std::sort(devices.begin(), devices.end());
    key += "devices=";
    for (const std::string& d : devices) key += d + ",";
#endif
    return key;
}

std::string drawnBy(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return {};
    const std::string name = info.name;
    // A prefix test, so "opengles2" passes too. When GL gives no string, SDL's own name is
    // returned below.
    if (name.rfind("opengl", 0) == 0) {
        // The renderer's context is current: its GL_RENDERER names the driver.
        using GetString = const unsigned char* (*)(unsigned);
        constexpr unsigned kGlRenderer = 0x1F01;
        if (auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")))
            if (const unsigned char* s = get(kGlRenderer)) return reinterpret_cast<const char*>(s);
    }
    return name;
}

namespace {

#ifdef AUTOGUN_RENDERER_PROBE
// In the child: the accelerated renderer of a hidden window, and what draws behind it.
std::string probeHere() {
    // Failures return empty text, so the child writes nothing and the parent reads only the end of
    // the pipe. Nothing is destroyed here because the child exits right after.
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return {};
    SDL_Window* w = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16, SDL_WINDOW_HIDDEN);
    if (!w) return {};
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED);
    return r ? drawnBy(r) : std::string();
}
#endif

}  // namespace

void RendererProbe::start() {
#ifdef AUTOGUN_RENDERER_PROBE
    if (pid_ > 0) return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return;
    }
    if (pid == 0) {
        close(fds[0]);
        const std::string name = probeHere();
        size_t done = 0;
        // write() may take fewer bytes than asked, so the rest is sent from where it stopped.
        while (done < name.size()) {
            const ssize_t n = write(fds[1], name.data() + done, name.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        _exit(0);  // nothing of the parent's (atexit handlers, buffers, SDL) runs here
    }
    // While the parent held this write end, read() in result() would never report the end of the
    // pipe.
    close(fds[1]);
    pid_ = pid;
    fd_ = fds[0];
#endif
}

std::string RendererProbe::result(double timeoutSeconds) {
    std::string out;
#ifdef AUTOGUN_RENDERER_PROBE
    if (pid_ <= 0) return out;
    const Uint64 end = SDL_GetTicks64() + Uint64(std::max(0.0, timeoutSeconds) * 1000.0);
    bool complete = false;
    char buf[256];
    while (out.size() < 1024) {
        const Uint64 now = SDL_GetTicks64();
        // Leaving here also keeps end - now from wrapping, as both are unsigned. A timeout of 0
        // leaves at once.
        if (now >= end) break;
        pollfd p{fd_, POLLIN, 0};
        const int ready = poll(&p, 1, int(end - now));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            complete = n == 0;  // the child closed the pipe: all it had to say is here
            break;
        }
        out.append(buf, size_t(n));
    }
    // Only a closed pipe proves the name whole. A timeout, an error or 1024 bytes drops the text,
    // since a cut "llvm" would not be recognised as llvmpipe.
    if (!complete) {
        out.clear();
        kill(pid_, SIGKILL);
    }
    close(fd_);
    fd_ = -1;
    // Reaps the child so that no zombie stays; clearing pid_ then keeps the destructor from
    // signalling a process that reused the number.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
#else
    (void)timeoutSeconds;
#endif
    return out;
}

RendererProbe::~RendererProbe() {
#ifdef AUTOGUN_RENDERER_PROBE
    // Reached with a child only when result() was not called after start().
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        if (fd_ >= 0) close(fd_);
        waitpid(pid_, nullptr, 0);
    }
#endif
}

}  // namespace platform::sdl
