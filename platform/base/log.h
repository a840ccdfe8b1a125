#pragma once
// The log: information and warning lines to stderr and to a log file in the user data folder.
#include <functional>
#include <string>
#include <string_view>

namespace platform::log {

enum class Level { Info, Warning };

void info(std::string_view message);
void warning(std::string_view message);
void write(Level level, std::string_view message);

// Also append every line to this file (the user data folder's "autogun.log"); empty closes it.
void openFile(const std::string& path);
// Mirror lines to stderr (on by default; the headless runner keeps stderr for its own errors).
void setEcho(bool on);
// A sink that sees every line (the headless runner's `log` query, tests). One at a time.
void setSink(std::function<void(Level, std::string_view)> sink);

}  // namespace platform::log
