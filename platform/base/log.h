#pragma once
// The log: information and warning lines to stderr and to a log file in the user data folder.
// In the file each run opens with a header line (what runs, the renderer, when) and every line
// carries its local time; the file is kept to a few MiB (the older part moves to ".1").
//
//   log::info("..."), log::warning("...")    a line; write(level, text) either
//   log::openFile(path), startRun(header)    the log file, and the run's header line in it
//   log::setRotateBytes(n)                   where the file rotates to PATH.1
//   log::setEcho(false)                      no copy to stderr
//   log::setSink(fn)                         sees every line (the headless runner, tests)
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform::log {

enum class Level { Info, Warning };

void info(std::string_view message);
void warning(std::string_view message);
void write(Level level, std::string_view message);

// Also append every line to this file (the user data folder's "autogun.log"); empty closes it.
// Lines wait in memory until startRun() has written the run's header (or the file is closed),
// so that the header comes first even when the renderer it names is chosen later.
void openFile(const std::string& path);
// Writes "==== HEADER, started at TIME" and then the lines held since openFile().
void startRun(std::string_view header);
// Where the file rotates: past this many bytes it becomes PATH.1 (replacing an older one) and a
// fresh file is started. The default is 4 MiB.
void setRotateBytes(uint64_t bytes);
// Mirror lines to stderr (on by default; the headless runner keeps stderr for its own errors).
void setEcho(bool on);
// A sink that sees every line (the headless runner's `log` query, tests). One at a time.
void setSink(std::function<void(Level, std::string_view)> sink);

}  // namespace platform::log
