#include "platform/base/files.h"

#include <SDL.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "platform/base/os.h"

namespace platform::files {

namespace {

// What a mounted archive may hold in all, unpacked: several times what the game's content
// needs, far below what a phone or a browser tab can hold.
constexpr uint64_t kMaxArchiveBytes = uint64_t(256) << 20;
// Content deflates 2 to 15 times; a bomb a thousand times. Small entries may pack oddly well.
constexpr uint64_t kMaxInflateRatio = 100;
constexpr uint64_t kRatioFreeBytes = uint64_t(1) << 20;

// An entry as the archive's directory describes it; its bytes are unpacked when it is opened.
struct Entry {
    size_t dataAt = 0;
    size_t packedSize = 0;
    size_t size = 0;
    uint32_t crc = 0;
    bool deflated = false;
};

// The archive's own bytes, kept as they were mounted: an entry is inflated only while open.
struct Archive {
    std::string zip;
    std::map<std::string, Entry, std::less<>> entries;
};

// Mounted archives by root. The table belongs to the file layer, not to an engine: paths are
// plain strings everywhere, and a test may run several engines on one archive.
struct Mounts {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const Archive>, std::less<>> byRoot;
};
Mounts& mounts() {
    static Mounts m;
    return m;
}

// Content folders whose files may not lead out of them, with the folder's real path. Process-
// wide for the same reason as the mounts.
struct Roots {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::filesystem::path>> byPath;
};
Roots& roots() {
    static Roots r;
    return r;
}

// Whether `path` lies under `root` as written: "content/x" is under "content", "contents" is not.
bool under(std::string_view path, std::string_view root) {
    if (root.empty() || path.size() <= root.size() || path.compare(0, root.size(), root) != 0) return false;
    return root.back() == '/' || path[root.size()] == '/' || path[root.size()] == '\\';
}

// The archive and entry name that `path` names, if it lies under a mounted root.
std::shared_ptr<const Archive> findMounted(std::string_view path, std::string_view& entry) {
    auto& m = mounts();
    std::lock_guard lock(m.mutex);
    for (auto& [root, archive] : m.byRoot) {
        if (path.size() > root.size() + 1 && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/') {
            entry = path.substr(root.size() + 1);
            return archive;
        }
    }
    return nullptr;
}

// A read-only RWops over an entry's bytes, which it owns; it keeps nothing of the archive.
struct EntryStream {
    std::string bytes;
    Sint64 pos = 0;
};
EntryStream* stream(SDL_RWops* rw) { return static_cast<EntryStream*>(rw->hidden.unknown.data1); }

SDL_RWops* openEntry(std::string bytes) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = new EntryStream{std::move(bytes)};
    rw->size = [](SDL_RWops* c) -> Sint64 { return Sint64(stream(c)->bytes.size()); };
    rw->seek = [](SDL_RWops* c, Sint64 offset, int whence) -> Sint64 {
        EntryStream* s = stream(c);
        const Sint64 size = Sint64(s->bytes.size());
        Sint64 to = whence == RW_SEEK_SET ? offset : whence == RW_SEEK_CUR ? s->pos + offset : size + offset;
        if (to < 0 || to > size) return SDL_SetError("seek outside the archive entry");
        return s->pos = to;
    };
    rw->read = [](SDL_RWops* c, void* ptr, size_t size, size_t n) -> size_t {
        EntryStream* s = stream(c);
        if (size == 0) return 0;
        const size_t left = s->bytes.size() - size_t(s->pos);
        const size_t count = std::min(n, left / size);
        std::memcpy(ptr, s->bytes.data() + s->pos, count * size);
        s->pos += Sint64(count * size);
        return count;
    };
    rw->write = [](SDL_RWops*, const void*, size_t, size_t) -> size_t {
        SDL_SetError("archive entries are read-only");
        return 0;
    };
    rw->close = [](SDL_RWops* c) -> int {
        delete stream(c);
        SDL_FreeRW(c);
        return 0;
    };
    return rw;
}

uint32_t le16(std::string_view b, size_t at) { return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8; }
uint32_t le32(std::string_view b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

// Unpacks `e` in pieces: into `out` when given (sized to the entry), else only to check it.
// Never writes or counts past the size the directory gives, whatever the data claims.
bool unpackEntry(std::string_view zip, const Entry& e, std::string* out, std::string& why) {
    const std::string_view packed = zip.substr(e.dataAt, e.packedSize);
    if (!e.deflated) {
        if (out) out->assign(packed);
        if (uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(packed.data()), uInt(packed.size()))) != e.crc) {
            why = "checksum mismatch";
            return false;
        }
        return true;
    }
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        why = "cannot be inflated";
        return false;
    }
    if (out) {
        out->clear();
        out->reserve(e.size);
    }
    Bytef scratch[64 * 1024];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = uInt(packed.size());
    uLong crc = crc32(0L, Z_NULL, 0);
    size_t done = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = scratch;
        z.avail_out = uInt(sizeof scratch);
        status = inflate(&z, Z_NO_FLUSH);  // Z_BUF_ERROR once the data ends before the stream does
        const size_t got = sizeof scratch - z.avail_out;
        if (done + got > e.size) {  // more than the directory says: stop here
            status = Z_DATA_ERROR;
            break;
        }
        crc = crc32(crc, scratch, uInt(got));
        if (out) out->append(reinterpret_cast<const char*>(scratch), got);
        done += got;
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END || done != e.size) {
        why = "cannot be inflated";
        return false;
    }
    if (uint32_t(crc) != e.crc) {
        why = "checksum mismatch";
        return false;
    }
    return true;
}

// Reads every entry of a zip archive (no zip64, no encryption, no multi-disk archives).
bool readDirectory(std::string_view zip, Archive& archive, std::string& error) {
    auto fail = [&error](std::string why) {
        error = std::move(why);
        return false;
    };
    const size_t kEnd = 22, kCentral = 46, kLocal = 30;
    if (zip.size() < kEnd) return fail("too short for a zip archive");
    size_t end = std::string_view::npos;
    const size_t lowest = zip.size() > kEnd + 0xffff ? zip.size() - kEnd - 0xffff : 0;
    for (size_t at = zip.size() - kEnd + 1; at-- > lowest;)
        if (le32(zip, at) == 0x06054b50) {
            end = at;
            break;
        }
    if (end == std::string_view::npos) return fail("no zip directory at its end");
    const uint32_t count = le16(zip, end + 10);
    const uint64_t dirSize = le32(zip, end + 12), dirAt = le32(zip, end + 16);
    if (dirAt + dirSize > end) return fail("the zip directory lies outside the archive");
    uint64_t total = 0;
    size_t at = size_t(dirAt);
    for (uint32_t i = 0; i < count; ++i) {
        if (at + kCentral > end || le32(zip, at) != 0x02014b50)
            return fail("damaged zip directory entry " + std::to_string(i));
        const uint32_t flags = le16(zip, at + 8), method = le16(zip, at + 10), crc = le32(zip, at + 16);
        const uint64_t packedSize = le32(zip, at + 20), size = le32(zip, at + 24);
        const size_t nameLen = le16(zip, at + 28), extraLen = le16(zip, at + 30), commentLen = le16(zip, at + 32);
        const uint64_t local = le32(zip, at + 42);
        if (at + kCentral + nameLen > end) return fail("damaged zip directory");
        std::string name(zip.substr(at + kCentral, nameLen));
        at += kCentral + nameLen + extraLen + commentLen;
        while (name.rfind("./", 0) == 0) name.erase(0, 2);
        if (name.empty() || name.back() == '/') continue;  // a folder entry
        const std::string where = "zip entry \"" + name + "\": ";
        if (flags & 1) return fail(where + "encrypted");
        if (packedSize == 0xffffffffu || size == 0xffffffffu) return fail(where + "zip64 is not supported");
        if (method != 0 && method != 8) return fail(where + "compression method " + std::to_string(method) + " is not supported");
        if (name.find('\\') != std::string::npos || name[0] == '/' || name.find("..") != std::string::npos)
            return fail(where + "not a plain relative path");
        if (size > uint64_t(kMaxFileBytes)) return fail(where + "too big (more than " + std::to_string(kMaxFileBytes >> 20) + " MiB)");
        if (size > kRatioFreeBytes && size > packedSize * kMaxInflateRatio)
            return fail(where + "inflates to more than " + std::to_string(kMaxInflateRatio) + " times its stored size");
        total += size;
        if (total > kMaxArchiveBytes)
            return fail(where + "the archive holds more than " + std::to_string(kMaxArchiveBytes >> 20) + " MiB unpacked");
        if (local + kLocal > zip.size() || le32(zip, size_t(local)) != 0x04034b50)
            return fail(where + "damaged local header");
        const uint64_t dataAt = local + kLocal + le16(zip, size_t(local) + 26) + le16(zip, size_t(local) + 28);
        if (dataAt + packedSize > zip.size()) return fail(where + "data lies outside the archive");
        if (method == 0 && packedSize != size) return fail(where + "stored sizes disagree");
        archive.entries[name] = Entry{size_t(dataAt), size_t(packedSize), size_t(size), crc, method == 8};
    }
    // Once the sizes are known to be sane, each entry is unpacked piece by piece and dropped, so
    // that a damaged one is refused now, with its name; its bytes stay packed until it is opened.
    for (auto& [name, e] : archive.entries) {
        std::string why;
        if (!unpackEntry(zip, e, nullptr, why)) return fail("zip entry \"" + name + "\": " + why);
    }
    return true;
}

}  // namespace

std::string join(std::string_view a, std::string_view b) {
    if (a.empty()) return std::string(b);
    if (b.empty()) return std::string(a);
    std::string out(a);
    const bool aEnds = out.back() == '/' || out.back() == '\\';
    const bool bStarts = b.front() == '/' || b.front() == '\\';
    if (aEnds && bStarts) b.remove_prefix(1);
    else if (!aEnds && !bStarts) out += '/';
    out += b;
    return out;
}

SDL_RWops* open(const std::string& path) {
    std::string_view entry;
    if (auto archive = findMounted(path, entry)) {
        auto it = archive->entries.find(entry);
        if (it == archive->entries.end()) return nullptr;
        std::string bytes, why;
        if (!unpackEntry(archive->zip, it->second, &bytes, why)) {
            SDL_SetError("%s: %s", path.c_str(), why.c_str());
            return nullptr;
        }
        return openEntry(std::move(bytes));
    }
    // A folder or a device opens as a "file" of absurd size or one that never ends: only
    // regular files are read (os::maybeRegularFile knows where the disk cannot tell).
    if (!os::maybeRegularFile(path)) return nullptr;
    if (leavesContent(path)) {
        SDL_SetError("%s leads outside the content folder", path.c_str());
        return nullptr;
    }
    return SDL_RWFromFile(path.c_str(), "rb");
}

bool read(const std::string& path, std::string& out) {
    out.clear();
    SDL_RWops* rw = open(path);
    if (!rw) return false;
    const Sint64 size = SDL_RWsize(rw);
    if (size < 0 || size > Sint64(kMaxFileBytes)) {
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
    std::string_view entry;
    if (auto archive = findMounted(path, entry)) return archive->entries.count(entry) > 0;
    SDL_RWops* rw = open(path);
    if (!rw) return false;
    SDL_RWclose(rw);
    return true;
}

bool present(const std::string& path) {
    if (exists(path)) return true;
    std::string_view entry;
    if (findMounted(path, entry)) return false;
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

void confineToFolder(const std::string& folder) {
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return;  // a phone's assets, an archive
    std::filesystem::path real = std::filesystem::canonical(folder, ec);
    if (ec) return;
    auto& r = roots();
    std::lock_guard lock(r.mutex);
    for (auto& [path, known] : r.byPath)
        if (path == folder) return;
    r.byPath.emplace_back(folder, std::move(real));
}

bool leavesContent(const std::string& path) {
    std::filesystem::path folder;
    {
        auto& r = roots();
        std::lock_guard lock(r.mutex);
        size_t longest = 0;
        for (auto& [root, real] : r.byPath)
            if (root.size() > longest && under(path, root)) {
                longest = root.size();
                folder = real;
            }
        if (longest == 0) return false;
    }
    // Links are followed to see where they end; "a/../b" is judged by where it ends too.
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::weakly_canonical(path, ec);
    if (ec) return false;  // not there: the open fails anyway
    auto f = folder.begin(), p = real.begin();
    for (; f != folder.end(); ++f, ++p)
        if (p == real.end() || *p != *f) return true;
    return false;
}

bool mountArchive(const std::string& root, std::string zipBytes, std::string& error) {
    auto archive = std::make_shared<Archive>();
    archive->zip = std::move(zipBytes);
    if (!readDirectory(archive->zip, *archive, error)) return false;
    auto& m = mounts();
    std::lock_guard lock(m.mutex);
    m.byRoot[root] = std::move(archive);
    return true;
}

void unmountArchive(const std::string& root) {
    auto& m = mounts();
    std::lock_guard lock(m.mutex);
    m.byRoot.erase(root);
}

bool isMounted(const std::string& root) {
    auto& m = mounts();
    std::lock_guard lock(m.mutex);
    return m.byRoot.count(root) > 0;
}

std::vector<std::string> archiveEntries(const std::string& root) {
    auto& m = mounts();
    std::lock_guard lock(m.mutex);
    std::vector<std::string> out;
    if (auto it = m.byRoot.find(root); it != m.byRoot.end())
        for (auto& [name, bytes] : it->second->entries) out.push_back(name);
    return out;
}

}  // namespace platform::files
