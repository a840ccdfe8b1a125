#include <SDL.h>

#include <algorithm>
#include <filesystem>

#include "platform/content.h"

namespace platform::files {

namespace {
// No content file comes near this; a bigger one is a mistake, not something to load.
constexpr Sint64 kMaxFileBytes = Sint64(64) << 20;
}  // namespace

bool read(const std::string& path, std::string& out) {
    out.clear();
    // Only a regular file of a sane size: a folder opens as a "file" of absurd size, and a
    // device or FIFO could block or never end.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::is_regular_file(status)) return false;
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) return false;
    const Sint64 size = SDL_RWsize(rw);
    if (size < 0 || size > kMaxFileBytes) {
        SDL_RWclose(rw);
        return false;
    }
    out.resize(size_t(size));
    size_t got = 0;
    while (got < out.size()) {
        const size_t n = SDL_RWread(rw, out.data() + got, 1, out.size() - got);
        if (n == 0) break;
        got += n;
    }
    SDL_RWclose(rw);
    out.resize(got);
    return got == size_t(size);
}

bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::vector<std::string> list(const std::string& dir, const std::string& extension) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        const std::string name = it->path().filename().string();
        if (name.size() >= extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
            out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace platform::files
