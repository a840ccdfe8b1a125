#include "platform/base/log.h"

#include <cstdio>
#include <mutex>

namespace platform::log {
namespace {
FILE* g_file = nullptr;
bool g_echo = true;
std::function<void(Level, std::string_view)> g_sink;
}  // namespace

void write(Level level, std::string_view message) {
    const char* prefix = level == Level::Info ? "info" : "warning";
    if (g_echo) std::fprintf(stderr, "[%s] %.*s\n", prefix, int(message.size()), message.data());
    if (g_file) {
        std::fprintf(g_file, "[%s] %.*s\n", prefix, int(message.size()), message.data());
        std::fflush(g_file);
    }
    if (g_sink) g_sink(level, message);
}

void info(std::string_view message) { write(Level::Info, message); }
void warning(std::string_view message) { write(Level::Warning, message); }

void openFile(const std::string& path) {
    if (g_file) std::fclose(g_file);
    g_file = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
}

void setEcho(bool on) { g_echo = on; }
void setSink(std::function<void(Level, std::string_view)> sink) { g_sink = std::move(sink); }

}  // namespace platform::log
