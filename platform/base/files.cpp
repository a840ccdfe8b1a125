#include "platform/base/files.h"

#include <SDL.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "platform/base/os.h"

namespace platform::files {

namespace {

// What a mounted archive may hold in all, unpacked.
constexpr uint64_t kMaxArchiveBytes = uint64_t(1) << 30;

struct Archive {
    std::map<std::string, std::string, std::less<>> entries;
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

// A read-only RWops over an entry that keeps its archive alive until it is closed.
struct EntryStream {
    std::shared_ptr<const Archive> archive;
    const std::string* bytes;
    Sint64 pos = 0;
};
EntryStream* stream(SDL_RWops* rw) { return static_cast<EntryStream*>(rw->hidden.unknown.data1); }

SDL_RWops* openEntry(std::shared_ptr<const Archive> archive, const std::string& bytes) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = new EntryStream{std::move(archive), &bytes};
    rw->size = [](SDL_RWops* c) -> Sint64 { return Sint64(stream(c)->bytes->size()); };
    rw->seek = [](SDL_RWops* c, Sint64 offset, int whence) -> Sint64 {
        EntryStream* s = stream(c);
        const Sint64 size = Sint64(s->bytes->size());
        Sint64 to = whence == RW_SEEK_SET ? offset : whence == RW_SEEK_CUR ? s->pos + offset : size + offset;
        if (to < 0 || to > size) return SDL_SetError("seek outside the archive entry");
        return s->pos = to;
    };
    rw->read = [](SDL_RWops* c, void* ptr, size_t size, size_t n) -> size_t {
        EntryStream* s = stream(c);
        if (size == 0) return 0;
        const size_t left = s->bytes->size() - size_t(s->pos);
        const size_t count = std::min(n, left / size);
        std::memcpy(ptr, s->bytes->data() + s->pos, count * size);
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

bool inflateEntry(std::string_view packed, std::string& out) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = uInt(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int status = inflate(&z, Z_FINISH);
    const bool ok = status == Z_STREAM_END && z.total_out == out.size();
    inflateEnd(&z);
    return ok;
}

// Reads every entry of a zip archive (no zip64, no encryption, no multi-disk archives).
bool unpack(std::string_view zip, Archive& archive, std::string& error) {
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
        total += size;
        if (size > uint64_t(kMaxFileBytes) || total > kMaxArchiveBytes) return fail(where + "too big");
        if (local + kLocal > zip.size() || le32(zip, size_t(local)) != 0x04034b50)
            return fail(where + "damaged local header");
        const uint64_t dataAt = local + kLocal + le16(zip, size_t(local) + 26) + le16(zip, size_t(local) + 28);
        if (dataAt + packedSize > zip.size()) return fail(where + "data lies outside the archive");
        std::string bytes(size_t(size), '\0');
        const std::string_view packed = zip.substr(size_t(dataAt), size_t(packedSize));
        if (method == 0) {
            if (packedSize != size) return fail(where + "stored sizes disagree");
            std::memcpy(bytes.data(), packed.data(), size_t(size));
        } else if (!inflateEntry(packed, bytes)) {
            return fail(where + "cannot be inflated");
        }
        if (crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())) != crc)
            return fail(where + "checksum mismatch");
        archive.entries[name] = std::move(bytes);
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
        return it == archive->entries.end() ? nullptr : openEntry(archive, it->second);
    }
    // A folder or a device opens as a "file" of absurd size or one that never ends: only
    // regular files are read (os::maybeRegularFile knows where the disk cannot tell).
    if (!os::maybeRegularFile(path)) return nullptr;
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

bool mountArchive(const std::string& root, std::string_view zipBytes, std::string& error) {
    auto archive = std::make_shared<Archive>();
    if (!unpack(zipBytes, *archive, error)) return false;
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
