#include "platform/store/salvage_internal.h"

#include "platform/base/os.h"

#include <sqlite3.h>

#include <bit>
#include <cstring>
#include <map>
#include <vector>

namespace platform::salvage {
namespace {

// A store holds a few hundred keys; anything far bigger is not ours to read whole.
constexpr size_t kMaxFileBytes = size_t(64) << 20;
constexpr uint32_t kWalMagic = 0x377f0682;  // either checksum byte order
constexpr size_t kWalHeader = 32;
constexpr size_t kFrameHeader = 24;
constexpr unsigned char kIndexLeaf = 0x0A;
constexpr unsigned char kIndexInterior = 0x02;  // its cells hold rows too: the dividers

using Bytes = const unsigned char*;

uint32_t be32(Bytes p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]); }
uint32_t be16(Bytes p) { return uint32_t(p[0]) << 8 | uint32_t(p[1]); }

// SQLite's variable-length integer; the number of bytes read, 0 when it runs past `end`.
size_t varint(Bytes p, Bytes end, uint64_t& v) {
    v = 0;
    for (size_t n = 0; n < 9; ++n) {
        if (p + n >= end) return 0;
        if (n == 8) {
            v = (v << 8) | p[n];
            return 9;
        }
        v = (v << 7) | (p[n] & 0x7f);
        if (!(p[n] & 0x80)) return n + 1;
    }
    return 0;
}

bool validPageSize(uint32_t size) { return size >= 512 && size <= 65536 && std::has_single_bit(size); }

struct Pages {
    uint32_t size = 4096;
    uint32_t usable = 4096;
    std::map<uint32_t, Bytes> byNumber;  // each page as of the last commit
};

// The database file's pages, then the log's committed frames over them (later frames win).
Pages collect(const std::string& db, const std::string& wal) {
    Pages pages;
    const bool dbHeader = db.size() >= 100 && std::memcmp(db.data(), "SQLite format 3", 16) == 0;
    const bool walHeader = wal.size() >= kWalHeader && (be32(reinterpret_cast<Bytes>(wal.data())) & ~1u) == kWalMagic;
    uint32_t reserved = 0;
    if (dbHeader) {
        const Bytes h = reinterpret_cast<Bytes>(db.data());
        const uint32_t size = be16(h + 16) == 1 ? 65536 : be16(h + 16);
        if (validPageSize(size)) {
            pages.size = size;
            reserved = h[20];
        }
    } else if (walHeader) {
        const uint32_t size = be32(reinterpret_cast<Bytes>(wal.data()) + 8);
        if (validPageSize(size)) pages.size = size;
    }
    pages.usable = pages.size - reserved;
    if (pages.usable < 480) pages.usable = pages.size;

    for (size_t at = 0, n = 1; at + pages.size <= db.size(); at += pages.size, ++n) {
        pages.byNumber[uint32_t(n)] = reinterpret_cast<Bytes>(db.data()) + at;
    }
    if (walHeader && be32(reinterpret_cast<Bytes>(wal.data()) + 8) == pages.size) {
        const Bytes h = reinterpret_cast<Bytes>(wal.data());
        // Frames of this log's generation only (its salts), and only up to the last commit.
        std::vector<std::pair<uint32_t, Bytes>> frames;
        size_t committed = 0;
        for (size_t at = kWalHeader; at + kFrameHeader + pages.size <= wal.size(); at += kFrameHeader + pages.size) {
            const Bytes f = h + at;
            if (std::memcmp(f + 8, h + 16, 8) != 0) break;
            const uint32_t number = be32(f);
            if (number == 0) break;
            frames.emplace_back(number, f + kFrameHeader);
            if (be32(f + 4) != 0) committed = frames.size();
        }
        for (size_t i = 0; i < committed; ++i) pages.byNumber[frames[i].first] = frames[i].second;
    }
    return pages;
}

// Decodes a record of exactly kColumns columns; false when it is anything else.
bool decodeRecord(Bytes p, size_t size, Column (&row)[kColumns]) {
    const Bytes end = p + size;
    uint64_t headerSize = 0;
    size_t n = varint(p, end, headerSize);
    if (!n || headerSize > size || headerSize < n) return false;
    Bytes type = p + n;
    const Bytes headerEnd = p + headerSize;
    Bytes body = headerEnd;
    int column = 0;
    while (type < headerEnd) {
        uint64_t serial = 0;
        const size_t k = varint(type, headerEnd, serial);
        if (!k || column == kColumns) return false;
        type += k;
        Column& c = row[column++];
        c = Column{};
        static constexpr int kIntBytes[] = {0, 1, 2, 3, 4, 6, 8};
        if (serial == 0) {
            c.type = SQLITE_NULL;
        } else if (serial <= 6) {
            const int bytes = kIntBytes[serial];
            if (end - body < bytes) return false;
            int64_t v = (body[0] & 0x80) ? -1 : 0;
            for (int b = 0; b < bytes; ++b) v = int64_t(uint64_t(v) << 8 | body[b]);
            body += bytes;
            c.type = SQLITE_INTEGER;
            c.i = v;
        } else if (serial == 7) {
            if (end - body < 8) return false;
            uint64_t bits = 0;
            for (int b = 0; b < 8; ++b) bits = bits << 8 | body[b];
            body += 8;
            c.type = SQLITE_FLOAT;
            c.d = std::bit_cast<double>(bits);
        } else if (serial == 8 || serial == 9) {
            c.type = SQLITE_INTEGER;
            c.i = int64_t(serial - 8);
        } else if (serial >= 12) {
            const uint64_t bytes = (serial - 12) / 2;
            if (bytes > uint64_t(end - body)) return false;
            c.type = serial % 2 ? SQLITE_TEXT : SQLITE_BLOB;
            c.bytes = std::string_view(reinterpret_cast<const char*>(body), size_t(bytes));
            body += bytes;
        } else {
            return false;  // 10 and 11 are reserved
        }
    }
    return column == kColumns && body == end;
}

// The payload of one cell of an index leaf page, following its overflow pages; false when a
// piece is missing or the cell does not fit its page.
bool payloadOf(const Pages& pages, Bytes page, uint32_t offset, std::string& out) {
    const uint32_t u = pages.usable;
    if (offset >= u) return false;
    uint64_t size = 0;
    const size_t n = varint(page + offset, page + u, size);
    if (!n || size > kMaxFileBytes) return false;
    const uint64_t maxLocal = (u - 12) * 64 / 255 - 23, minLocal = (u - 12) * 32 / 255 - 23;
    uint64_t local = size;
    if (size > maxLocal) {
        const uint64_t k = minLocal + (size - minLocal) % (u - 4);
        local = k <= maxLocal ? k : minLocal;
    }
    const uint64_t start = offset + n;
    if (start + local > u || (local < size && start + local + 4 > u)) return false;
    out.assign(reinterpret_cast<const char*>(page + start), size_t(local));
    if (local == size) return true;
    uint32_t next = be32(page + start + local);
    // At most one visit per page: a damaged chain may loop.
    for (size_t hops = 0; out.size() < size; ++hops) {
        auto it = pages.byNumber.find(next);
        if (it == pages.byNumber.end() || hops > pages.byNumber.size()) return false;
        const Bytes overflow = it->second;
        const size_t take = std::min<uint64_t>(size - out.size(), u - 4);
        out.append(reinterpret_cast<const char*>(overflow + 4), take);
        next = be32(overflow);
    }
    return true;
}

}  // namespace

void scanPages(const std::string& dbPath, const std::string& walPath, const RowSink& sink) {
    std::string db, wal;
    if (!os::readRegularFile(dbPath, db, kMaxFileBytes)) db.clear();
    if (!os::readRegularFile(walPath, wal, kMaxFileBytes)) wal.clear();
    const Pages pages = collect(db, wal);
    std::string payload;
    Column row[kColumns];
    std::vector<std::pair<Bytes, uint32_t>> damaged;  // pages whose cell index is broken, with their first cell byte
    for (const auto& [number, page] : pages.byNumber) {
        const uint32_t h = number == 1 ? 100 : 0;  // page 1 starts with the file's header
        if (page[h] != kIndexLeaf && page[h] != kIndexInterior) continue;
        // An interior cell starts with the page number of its left child.
        const uint32_t headerBytes = page[h] == kIndexLeaf ? 8 : 12, skip = page[h] == kIndexLeaf ? 0 : 4;
        const uint32_t cells = be16(page + h + 3);
        if (h + headerBytes + 2 * cells > pages.usable) {
            damaged.emplace_back(page, h + headerBytes);
            continue;
        }
        bool whole = true;
        for (uint32_t c = 0; c < cells; ++c) {
            const uint32_t offset = be16(page + h + headerBytes + 2 * c);
            const bool read = offset >= h + headerBytes + 2 * cells && payloadOf(pages, page, offset + skip, payload) &&
                              decodeRecord(reinterpret_cast<Bytes>(payload.data()), payload.size(), row);
            if (read) sink(row, false);
            whole = whole && read;
        }
        if (!whole) damaged.emplace_back(page, h + headerBytes);
    }
    // Where a page's index of its cells is broken, every offset of the page is tried as the start
    // of a leaf cell: a record of exactly the right shape does not turn up by chance, but an old
    // copy of a row rewritten since may, so these rows only stand in for rows found nowhere else.
    for (const auto& [page, first] : damaged) {
        for (uint32_t offset = first; offset < pages.usable; ++offset) {
            if (payloadOf(pages, page, offset, payload) &&
                decodeRecord(reinterpret_cast<Bytes>(payload.data()), payload.size(), row)) {
                sink(row, true);
            }
        }
    }
}

}  // namespace platform::salvage
