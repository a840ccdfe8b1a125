#pragma once
// The few things the standard library cannot say portably: temporary folders, whether a folder
// may be written, the process id, and whether a path can be a regular file. The only place
// that includes POSIX or Windows headers.
//
//   os::makeTempFolder(prefix)               a fresh private folder (stale ones of gone processes go)
//   os::removeOnSignal(dir), keepOnSignal(dir)   remove it if SIGINT or SIGTERM ends the process
//   os::folderWritable(dir, error)           whether files can be made there
//   os::openRegularFile(path, mode)          fopen, but only a regular file (no FIFO waits)
//   os::readRegularFile(path, out, max)      a whole regular file of at most `max` bytes
//   os::maybeRegularFile(path)               false for a folder, device, FIFO or nothing
//   os::syncFile(path)                       fsync
//   os::processId(), userFilesWritten()      this process; the browser's storage copy
#include <cstdio>
#include <string>

namespace platform::os {

// Makes a fresh, private folder under the system's temporary folder whose name starts with
// `prefix`; "" (and `error` set) when that fails.
std::string makeTempFolder(const std::string& prefix, std::string* error = nullptr);
// The folder's name holds this process's id: making one first removes the folders of that
// prefix that this user's processes left behind and that are gone (killed, crashed).

// Removes `folder` (and what it holds) if SIGINT or SIGTERM ends the process, which then ends
// by that signal as it would have; keepOnSignal forgets it again (the owner removed it itself).
// Up to eight folders at once; Linux and Android only.
void removeOnSignal(const std::string& folder);
void keepOnSignal(const std::string& folder);

// Whether this process may create files in `folder`; `error` says why not.
bool folderWritable(const std::string& folder, std::string& error);

int processId();

// Makes what was written to the file at `path` durable (fsync); "" when done or when there is
// no such file, else what went wrong.
std::string syncFile(const std::string& path);

// False when `path` is on the disk and is not a regular file (a folder, a device, a FIFO) or is
// absent. On Android a relative path names an asset of the package, which the disk cannot
// see: those are left to SDL to open.
bool maybeRegularFile(const std::string& path);

// Files of the per-user folder were written. Where that folder lives in memory (a browser's
// page), the page copies it to lasting storage right after the frame (IndexedDB); elsewhere
// nothing to do.
void userFilesWritten();

// Opens the file at `path` as std::fopen does with `mode` ("rb", "wb", "a", ...), but only when
// it is a regular file: a folder is refused, and a FIFO or a device is refused without waiting
// for another end to open it. nullptr (errno set) when refused or failed.
std::FILE* openRegularFile(const std::string& path, const char* mode);
// The whole regular file at `path` when it holds at most `maxBytes`; false when it is absent,
// not a regular file, bigger, or cannot be read.
bool readRegularFile(const std::string& path, std::string& out, size_t maxBytes);

}  // namespace platform::os
