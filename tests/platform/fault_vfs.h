#pragma once
// A SQLite VFS for tests that wraps the default one and fails writes on demand: a short write,
// an I/O error or a full disk, until the fault is cleared. Installed as the default VFS while a
// FaultVfs object lives, so that the code under test opens its files through it unchanged.
namespace testing_support {

enum class Fault { None, ShortWrite, IoError, DiskFull };

class FaultVfs {
public:
    FaultVfs();
    ~FaultVfs();
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

    void set(Fault f);
    // Writes and syncs refused since the VFS was installed.
    long failures() const;
    static constexpr const char* kName = "autogun-faults";
};

}  // namespace testing_support
