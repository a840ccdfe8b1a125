#include "app/data_folder.h"

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace autogun::app {

namespace fs = std::filesystem;

std::string userDataFolder() {
    char* p = SDL_GetPrefPath("", "autogun");
    if (!p) return {};
    std::string s(p);
    SDL_free(p);
    return s;
}

std::string moveOldDataFolder(const std::string& folder) {
#ifdef __ANDROID__
    return {};  // a phone's data folder never had the extra level
#else
    std::error_code ec;
    const fs::path to(folder);
    const fs::path from = to / "autogun";
    if (!fs::is_directory(fs::symlink_status(from, ec))) return {};
    if (fs::exists(fs::symlink_status(to / "settings.db", ec)))
        return fs::exists(fs::symlink_status(from / "settings.db", ec))
                   ? "an older data folder " + from.string() + " is left as it is: " + to.string() + " holds a store"
                   : std::string();
    std::vector<fs::path> names;
    for (const fs::directory_entry& e : fs::directory_iterator(from, ec)) names.push_back(e.path().filename());
    if (ec) return "cannot read the older data folder " + from.string() + ": " + ec.message();
    // The store last: its journal (-wal) must never be left behind while the store it belongs to
    // has moved, or SQLite would open the store without its last frames.
    auto rank = [](const fs::path& p) { return p == "settings.db" ? 1 : 0; };
    std::sort(names.begin(), names.end(), [&](const fs::path& a, const fs::path& b) {
        return rank(a) != rank(b) ? rank(a) < rank(b) : a < b;
    });
    int moved = 0;
    std::string failed;
    for (const fs::path& name : names) {
        if (fs::exists(fs::symlink_status(to / name, ec))) continue;  // the newer one stays
        fs::rename(from / name, to / name, ec);
        if (ec) {
            failed = "; cannot move " + name.string() + ": " + ec.message();
            break;
        }
        ++moved;
    }
    fs::remove(from, ec);  // only when empty
    if (moved == 0 && failed.empty()) return {};  // an empty older folder, now gone
    return "moved " + std::to_string(moved) + " file" + (moved == 1 ? "" : "s") + " of the older data folder " +
           from.string() + " to " + to.string() + failed;
#endif
}

}  // namespace autogun::app
