/*
 * Stands between SQLite and its default VFS and makes chosen operations fail, so that tests can
 * see how a program copes with a full disk, I/O errors or read-only places. Opening, writing,
 * truncating, syncing, deleting and growing a file consult the current fault first; the other
 * calls go straight to the real VFS. The fault, the failure count and the simulated free space are
 * globals, because SQLite calls plain functions, so only one FaultVfs should exist at a time. It
 * has to be constructed before the database is opened, since a connection picks its VFS on
 * opening.
 */
#include "platform/fault_vfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace testing_support {
namespace {

// Atomic, so that a test can switch the fault while another thread is inside SQLite.
std::atomic<Fault> g_fault{Fault::None};
std::atomic<long> g_failures{0};
std::atomic<long long> g_free{0};  // Fault::DiskFull: bytes left on the file system
sqlite3_vfs* g_real = nullptr;
// SQLite keeps a pointer to this struct while it is registered, so it needs static storage.
sqlite3_vfs g_vfs;

// SQLite hands out a pointer to `base` and the functions here cast it back to File, so `base` must
// stay the first member.
struct File {
    sqlite3_file base;
    sqlite3_file* real;  // follows this struct in the same allocation
    int chunk;           // the size the file grows by, as SQLite asked (0: by the write)
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

int xClose(sqlite3_file* f) {
    const int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
    return rc;
}
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 off) { return real(f)->pMethods->xRead(real(f), p, n, off); }
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 off) {
    switch (g_fault.load()) {
        case Fault::None:
        case Fault::ReadOnlyFile:
        case Fault::ReadOnlyFolder:
            break;
        case Fault::ShortWrite:
            // Half the bytes reach the file, as when the disk fills up in the middle of a write.
            ++g_failures;
            // At least one byte is written: a write of 4096 puts down 2048 and then reports a full
            // disk.
            real(f)->pMethods->xWrite(real(f), p, std::max(1, n / 2), off);
            return SQLITE_FULL;
        case Fault::IoError: ++g_failures; return SQLITE_IOERR_WRITE;
        case Fault::DiskFull: {
            sqlite3_int64 size = 0;
            real(f)->pMethods->xFileSize(real(f), &size);
            // Only bytes past the present end cost space; overwriting costs nothing.
            const long long growth = std::max<long long>(0, off + n - size);
            const long long free = g_free.load();
            if (growth <= free) {
                g_free -= growth;
                break;
            }
            // What fits is written, the file keeping that size, and the write fails.
            ++g_failures;
            // Counts the overwritten part as well as the new one. With size 100, 10 bytes free and
            // a write of 50 at offset 90, growth is 40 and 20 bytes fit: 10 over old data, 10 new.
            // It is 0 or less when the write starts at or beyond the last byte the disk could
            // hold, and then nothing is written.
            const long long fits = size + free - off;
            if (fits > 0) {
                real(f)->pMethods->xWrite(real(f), p, int(fits), off);
                g_free = 0;
            }
            return SQLITE_FULL;
        }
    }
    return real(f)->pMethods->xWrite(real(f), p, n, off);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    sqlite3_int64 before = 0;
    // The size is measured on both sides of the call, so the space given back is what the file
    // really lost, whatever size was asked for.
    real(f)->pMethods->xFileSize(real(f), &before);
    const int rc = real(f)->pMethods->xTruncate(real(f), size);
    sqlite3_int64 after = before;
    real(f)->pMethods->xFileSize(real(f), &after);
    if (rc == SQLITE_OK && g_fault.load() == Fault::DiskFull) g_free += before - after;
    return rc;
}
int xSync(sqlite3_file* f, int flags) {
    if (g_fault.load() == Fault::IoError) {
        ++g_failures;
        return SQLITE_IOERR_FSYNC;
    }
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int xLock(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
int xUnlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) {
    File* file = reinterpret_cast<File*>(f);
    // Noted for the rounding below; the request itself still goes on to the real file.
    if (op == SQLITE_FCNTL_CHUNK_SIZE) file->chunk = *static_cast<int*>(arg);
    if (op == SQLITE_FCNTL_SIZE_HINT && g_fault.load() == Fault::DiskFull) {
        // The file is grown ahead of the writes (in chunks): that takes the space now.
        sqlite3_int64 size = 0;
        real(f)->pMethods->xFileSize(real(f), &size);
        sqlite3_int64 target = *static_cast<sqlite3_int64*>(arg);
        // Rounds up to whole chunks: with a chunk of 65536, a target of 70000 becomes 131072.
        if (file->chunk > 0) target = (target + file->chunk - 1) / file->chunk * file->chunk;
        const long long growth = std::max<long long>(0, target - size);
        if (growth > g_free.load()) {
            ++g_failures;
            return SQLITE_FULL;
        }
        // Charged here, before the growth. Once the file has that size, writes inside it have no
        // growth in xWrite and are not charged again.
        g_free -= growth;
    }
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** p) {
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, p);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), offset, n, flags); }
void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file* f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); }
int xFetch(sqlite3_file* f, sqlite3_int64 off, int n, void** p) { return real(f)->pMethods->xFetch(real(f), off, n, p); }
int xUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p) { return real(f)->pMethods->xUnfetch(real(f), off, p); }

// Version 3 tells SQLite that the shared-memory and fetch entries can be called, so the real
// file's methods must provide them too. The order is fixed by SQLite's struct.
const sqlite3_io_methods kMethods = {
    3,       xClose,     xRead,      xWrite,       xTruncate,   xSync,
    xFileSize, xLock,    xUnlock,    xCheckReservedLock, xFileControl, xSectorSize,
    xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap, xFetch, xUnfetch,
};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    const Fault fault = g_fault.load();
    if (fault == Fault::ReadOnlyFile && (flags & SQLITE_OPEN_MAIN_DB) && (flags & SQLITE_OPEN_READWRITE)) {
        // The create flag goes as well, because SQLite allows it only together with read-write.
        // The open then succeeds as read-only and is not counted as a failure.
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    // Files that already exist still open; only making a new one is refused. Temporary files
    // without a name are let through.
    if (fault == Fault::ReadOnlyFolder && name && (flags & SQLITE_OPEN_CREATE)) {
        std::error_code ec;
        if (!std::filesystem::exists(name, ec)) {
            ++g_failures;
            f->pMethods = nullptr;
            return SQLITE_CANTOPEN;
        }
    }
    File* file = reinterpret_cast<File*>(f);
    // The real file's data starts right behind this struct, in the room that szOsFile reserves for
    // it.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->chunk = 0;
    // Zeroed so that pMethods reads as null if the real open fails before setting it.
    std::memset(file->real, 0, size_t(g_real->szOsFile));
    const int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
    // SQLite calls xClose only when pMethods is set; set it whenever the real file is open.
    f->pMethods = file->real->pMethods ? &kMethods : nullptr;
    return rc;
}
int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
    const Fault fault = g_fault.load();
    if (fault == Fault::ReadOnlyFolder) {
        ++g_failures;
        return SQLITE_IOERR_DELETE;
    }
    std::error_code ec;
    // Read before the delete, as there is nothing left to measure afterwards. If the size cannot
    // be read, no space is given back.
    const auto bytes = std::filesystem::file_size(name, ec);
    const int rc = g_real->xDelete(g_real, name, syncDir);
    if (rc == SQLITE_OK && !ec && fault == Fault::DiskFull) g_free += (long long)(bytes);
    return rc;
}
// These pass g_real and not the wrapper, because the real functions may read their own data from
// the struct.
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return g_real->xAccess(g_real, name, flags, out); }
int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return g_real->xFullPathname(g_real, name, n, out); }
void* xDlOpen(sqlite3_vfs*, const char* name) { return g_real->xDlOpen(g_real, name); }
void xDlError(sqlite3_vfs*, int n, char* msg) { g_real->xDlError(g_real, n, msg); }
void (*xDlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return g_real->xDlSym(g_real, h, sym); }
void xDlClose(sqlite3_vfs*, void* h) { g_real->xDlClose(g_real, h); }
int xRandomness(sqlite3_vfs*, int n, char* out) { return g_real->xRandomness(g_real, n, out); }
int xSleep(sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); }
int xCurrentTime(sqlite3_vfs*, double* t) { return g_real->xCurrentTime(g_real, t); }
int xGetLastError(sqlite3_vfs*, int n, char* msg) { return g_real->xGetLastError ? g_real->xGetLastError(g_real, n, msg) : 0; }
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) { return g_real->xCurrentTimeInt64(g_real, t); }

}  // namespace

FaultVfs::FaultVfs() {
    // Looked up before g_vfs is registered; afterwards the default would be g_vfs itself and each
    // call would forward to itself.
    g_real = sqlite3_vfs_find(nullptr);
    if (!g_real) throw std::runtime_error("no default SQLite VFS");
    g_vfs = sqlite3_vfs{};
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = int(sizeof(File)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = kName;
    g_vfs.xOpen = xOpen;
    g_vfs.xDelete = xDelete;
    g_vfs.xAccess = xAccess;
    g_vfs.xFullPathname = xFullPathname;
    g_vfs.xDlOpen = xDlOpen;
    g_vfs.xDlError = xDlError;
    g_vfs.xDlSym = xDlSym;
    g_vfs.xDlClose = xDlClose;
    g_vfs.xRandomness = xRandomness;
    g_vfs.xSleep = xSleep;
    g_vfs.xCurrentTime = xCurrentTime;
    g_vfs.xGetLastError = xGetLastError;
    g_vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
    g_fault = Fault::None;
    g_failures = 0;
    // The 1 makes it the default, so databases opened without naming a VFS go through it.
    sqlite3_vfs_register(&g_vfs, 1);
}

FaultVfs::~FaultVfs() {
    // Files still open keep using the functions here, so the fault is lifted for them.
    g_fault = Fault::None;
    sqlite3_vfs_unregister(&g_vfs);
}

void FaultVfs::set(Fault f) {
    // With no bytes left, set(Fault::DiskFull) means a disk that is full already. The space is
    // stored before the fault, so a thread that sees DiskFull does not work with the old number.
    g_free = 0;
    g_fault = f;
}

void FaultVfs::setFreeBytes(long long bytes) {
    g_free = bytes;
    g_fault = Fault::DiskFull;
}

long long FaultVfs::freeBytes() const { return g_free.load(); }

// Counts refused operations since construction; changing the fault does not reset it.
long FaultVfs::failures() const { return g_failures.load(); }

}  // namespace testing_support
