#pragma once
// The file layer: every read of content, assets and fonts goes through here, as SDL_RWops.
// SDL maps a relative path to the package's assets on Android and any path to the disk
// elsewhere; a zip archive mounted from memory serves the paths under its name the same way,
// which is how the desktop build plays from a packed archive exactly as a phone plays from
// its APK. Nothing here lists a folder: content is found through its index (content_index.h).
//
//   files::read(path, out)                   a whole file (false: missing, not a file, too big)
//   files::open(path)                        an SDL_RWops to read (the caller closes it)
//   files::exists(path), present(path)       a file that opens; anything there at all
//   files::join(a, b)                        two paths joined by one '/'
//   files::mountArchive(root, zip, error)    serves a zip's entries under `root`; unmountArchive
//   files::isMounted(root), archiveEntries(root)   what is mounted
//   files::confineToFolder(dir), leavesContent(path)   no link in content leads out of it
//
// The zip reader is our own rather than PhysicsFS: a phone's assets already come through SDL's
// RWops (PhysicsFS would reach them only by mounting the APK itself), the browser's archive is
// mounted from memory here as it is, and one library less has to be built for every target.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SDL_RWops;

namespace platform::files {

// No content file comes near this; a bigger one is a mistake, not something to load. Scripts
// and other text the program is handed share the cap.
constexpr int64_t kMaxFileBytes = int64_t(64) << 20;

// `a` and `b` joined by one '/', left out when either is empty or `a` already ends in a
// separator: "" + "scenes/x.json" stays relative, which on a phone names an asset.
std::string join(std::string_view a, std::string_view b);

// Opens a file for reading, or nullptr when there is none. The caller closes it (SDL_RWclose).
SDL_RWops* open(const std::string& path);
// The one read function: the whole file, or false when it is missing, not a regular file,
// too big for a content file, or unreadable.
bool read(const std::string& path, std::string& out);
bool exists(const std::string& path);
// True when anything is at `path`, also what cannot be read (a folder under a file's name), so
// that a broken file is reported and only a missing one is passed over.
bool present(const std::string& path);

// Files of the content folder `folder` may be links, but none that leads out of it: such a link
// is refused as a path with ".." is. Called for each content folder as it is opened.
void confineToFolder(const std::string& folder);
// Whether `path` lies in a confined folder and, links followed, ends outside it.
bool leavesContent(const std::string& path);

// Serves the zip archive `zipBytes` under `root`: "root/scenes/Menu.json" is that entry.
// Stored and deflated entries only; false with the reason when the archive cannot be used
// (damaged, or an entry that inflates far beyond its stored size, or more than 256 MiB in all).
// The archive is kept packed; an entry is inflated when it is opened, into memory that is its
// stream's until it is closed.
bool mountArchive(const std::string& root, std::string zipBytes, std::string& error);
void unmountArchive(const std::string& root);
bool isMounted(const std::string& root);
// The file names of the archive mounted at `root`, sorted; empty when none is.
std::vector<std::string> archiveEntries(const std::string& root);

}  // namespace platform::files
