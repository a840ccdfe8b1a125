#include "platform/base/log.h"

#include "platform/base/os.h"

#include <cstdio>
#include <ctime>
#include <vector>

namespace platform::log {
namespace {
FILE* g_file = nullptr;
std::string g_path;
uint64_t g_bytes = 0;             // the file's size, as far as this run knows
uint64_t g_rotateBytes = 4u << 20;
bool g_held = false;              // lines wait for the run's header
std::vector<std::string> g_pending;
bool g_echo = true;
std::function<void(Level, std::string_view)> g_sink;

// "2027-01-03 13:05:09": local time, as the player reads a clock.
std::string now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

void openPath() {
    // A folder or a FIFO in its place is not opened: a FIFO would hold the game up at the start.
    g_file = os::openRegularFile(g_path, "a");
    g_bytes = 0;
    if (g_file && std::fseek(g_file, 0, SEEK_END) == 0) {
        const long at = std::ftell(g_file);
        if (at > 0) g_bytes = uint64_t(at);
    }
}

// The older part is kept once: a long session never fills the data folder.
void rotate() {
    std::fclose(g_file);
    g_file = nullptr;
    const std::string older = g_path + ".1";
    std::remove(older.c_str());
    std::rename(g_path.c_str(), older.c_str());
    openPath();
}

void toFile(const std::string& line) {
    if (!g_file) return;
    if (g_bytes > 0 && g_bytes + line.size() > g_rotateBytes) rotate();
    if (!g_file) return;
    std::fputs(line.c_str(), g_file);
    std::fflush(g_file);
    g_bytes += line.size();
}

void flushPending() {
    for (const std::string& line : g_pending) toFile(line);
    g_pending.clear();
    g_held = false;
}
}  // namespace

void write(Level level, std::string_view message) {
    const char* prefix = level == Level::Info ? "info" : "warning";
    if (g_echo) std::fprintf(stderr, "[%s] %.*s\n", prefix, int(message.size()), message.data());
    if (g_file) {
        std::string line = now() + " [" + prefix + "] ";
        line.append(message);
        line += '\n';
        // A run that never writes its header still keeps its lines; a bounded wait either way.
        if (g_held && g_pending.size() < 1000) g_pending.push_back(std::move(line));
        else toFile(line);
    }
    if (g_sink) g_sink(level, message);
}

void info(std::string_view message) { write(Level::Info, message); }
void warning(std::string_view message) { write(Level::Warning, message); }

void openFile(const std::string& path) {
    if (g_file) {
        flushPending();
        std::fclose(g_file);
        g_file = nullptr;
    }
    g_pending.clear();
    g_path = path;
    g_held = false;
    if (path.empty()) return;
    openPath();
    g_held = g_file != nullptr;
}

void startRun(std::string_view header) {
    if (!g_file) return;
    std::string line = "==== ";
    line.append(header);
    line += ", started at " + now() + "\n";
    // A new run starts a fresh file once the old one is past its share.
    if (g_bytes > 0 && g_bytes + line.size() > g_rotateBytes) rotate();
    const bool held = g_held;
    g_held = false;
    toFile(line);
    g_held = held;
    flushPending();
}

void setRotateBytes(uint64_t bytes) { g_rotateBytes = bytes > 0 ? bytes : 1; }
void setEcho(bool on) { g_echo = on; }
void setSink(std::function<void(Level, std::string_view)> sink) { g_sink = std::move(sink); }

}  // namespace platform::log
