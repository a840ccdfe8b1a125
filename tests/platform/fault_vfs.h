#pragma once
// A SQLite VFS for tests that wraps the default one and fails on demand: a short write, an I/O
// error, a full disk, a read-only file or folder, until the fault is cleared. Installed as the
// default VFS while a FaultVfs object lives, so that the code under test opens its files
// through it unchanged.
namespace testing_support {

enum class Fault {
    None,
    ShortWrite,      // every write stops half way, as when a disk fills up in the middle of one
    IoError,         // every write and sync fails
    DiskFull,        // a full file system: see setFreeBytes()
    ReadOnlyFile,    // the database file opens read-only (as a file without write permission)
    ReadOnlyFolder,  // no file can be created or deleted (as a folder without write permission)
};

class FaultVfs {
public:
    FaultVfs();
    ~FaultVfs();
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

    // Fault::DiskFull leaves no free space at all.
    void set(Fault f);
    // A file system with `bytes` free, as a real one behaves: a write that grows a file takes
    // from it (overwriting what a file already holds takes nothing), a write that does not fit
    // writes what fits and fails, and cutting or deleting a file gives its bytes back. Files keep
    // the size they grew to.
    void setFreeBytes(long long bytes);
    long long freeBytes() const;
    // Writes and syncs refused since the VFS was installed.
    long failures() const;
    static constexpr const char* kName = "autogun-faults";
};

}  // namespace testing_support
