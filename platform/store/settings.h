#pragma once
// Stored settings: the persistent key-value store behind progress, options and gun parts.
//
//   settings.getInt(key, def), getFloat, getString   a stored value, or `def`
//   settings.setInt(key, v), setFloat, setString     writes it (in memory at once)
//   settings.deleteKey(key)                  forgets it
//   constexpr SettingsKey k{"hs"}            a key hashed at compile time, for reads every frame
//   settings.flush()                         commits what changed (the engine, every frame)
//   settings.sync(), save(patience)          to the disk now (background); and wait (quit)
//   settings.takeNotices()                   what the player should be told about the store
//   settings.saving(), unsaved(), lastError()   whether commits reach the store, and why not
//   StoredSettings(folder), StoredSettings() a store in a folder, or in memory only
//
// Every read is served from an in-memory copy (no disk access, no allocation). A write applies
// in memory at once; flush() commits every value changed since the last commit in one SQLite
// transaction (WAL, synchronous=NORMAL: a killed process keeps it), at the end of every frame.
// A thread of the store syncs committed values to the disk at most once a second, and at once
// when asked (sync(): the app goes to the background; save(): quit), so that a power cut loses
// at most the last second. A commit never waits: when the store is locked elsewhere or the disk
// fails, the values stay in memory, one warning is logged, and the next commit retries; on a
// full disk the log is folded back and cut to free its space first.
//
// Nothing stored is given up at the start either. A store that is locked, read-only or on a
// full disk is played on in memory (with its values when they can be read, else with the
// defaults) and tried again every second. A damaged store is kept beside a fresh one that gets
// every row that can still be read. A store of a newer version is read and never written.
// What the player should know of this is said once by a notice (takeNotices()).
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace platform {

// A key with its hash worked out once. Declared constexpr, it is hashed at compile time, so the
// keys read every frame cost one table probe each and no hashing.
struct SettingsKey {
    std::string_view name;
    size_t hash;
    constexpr SettingsKey(std::string_view n) : name(n), hash(hashOf(n)) {}  // NOLINT: implicit on purpose
    // The store's own hash, so that a precomputed value finds the same bucket. Eight bytes a step
    // (the byte loop compiles to one load), each step a multiply: short keys take a few cycles.
    static constexpr size_t hashOf(std::string_view s) {
        constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
        uint64_t h = uint64_t(s.size()) * kMul;
        size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            uint64_t w = 0;
            for (int b = 0; b < 8; ++b) w |= uint64_t(static_cast<unsigned char>(s[i + size_t(b)])) << (8 * b);
            h = (h ^ w) * kMul;
            h ^= h >> 32;
        }
        uint64_t w = 0;
        for (int b = 0; i + size_t(b) < s.size(); ++b) w |= uint64_t(static_cast<unsigned char>(s[i + size_t(b)])) << (8 * b);
        h = (h ^ w) * kMul;
        h ^= h >> 29;
        return size_t(h);
    }
};

class StoredSettings {
public:
    // Opens (or creates) the store "settings.db" inside `folder`. A store file that cannot be read
    // is moved aside (kept, renamed with a ".corrupt-<n>" suffix) with a warning, and a fresh store
    // starts with every value that could be read from it. Throws StoreError with a message naming
    // the folder only when `folder` cannot be a folder (a path through a file).
    // `vfs` names a registered SQLite VFS (tests inject faults with one); empty: the default.
    explicit StoredSettings(const std::string& folder, std::string_view vfs = {});
    // A store that lives only in memory (tests, benchmarks).
    StoredSettings();
    ~StoredSettings();
    StoredSettings(const StoredSettings&) = delete;
    StoredSettings& operator=(const StoredSettings&) = delete;

    // Reads: a key holds one type; reading it as another type returns the default.
    int32_t getInt(std::string_view key, int32_t def = 0) const;
    float getFloat(std::string_view key, float def = 0.0f) const;
    // The returned view stays valid until the key is next written or deleted.
    std::string_view getString(std::string_view key, std::string_view def = {}) const;
    // The same reads by a precomputed key.
    int32_t getInt(const SettingsKey& key, int32_t def = 0) const;
    float getFloat(const SettingsKey& key, float def = 0.0f) const;
    std::string_view getString(const SettingsKey& key, std::string_view def = {}) const;

    void setInt(std::string_view key, int32_t value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);
    void deleteKey(std::string_view key);

    // Sees the key of every write and delete call, changed value or not, before it applies
    // (tests follow the order of a behaviour's writes). Empty: none.
    void setWriteObserver(std::function<void(std::string_view key)> observer);

    // Commits every change since the last commit in one transaction. Cheap when nothing changed;
    // never blocks on a lock.
    void flush();
    // Commits, and has the commits synced to the disk now, without waiting (the app goes to the
    // background).
    void sync();
    // Commits, waiting up to `patience` for a lock held elsewhere, and syncs to the disk before it
    // returns (quit). False when some values could not be saved: unsaved() and lastError() say
    // how many and why.
    bool save(std::chrono::milliseconds patience);
    bool dirty() const;
    size_t unsaved() const;
    // Whether commits reach the store now (false: locked, read-only, full at the start, newer).
    bool saving() const;
    // Messages for the player about the store (progress cannot be saved now, it was repaired),
    // each given once; taking them clears them.
    std::vector<std::string> takeNotices();
    bool hasNotices() const;
    const std::string& lastError() const;
    const std::string& folder() const;
    const std::string& path() const;  // the store file; empty for a memory-only store

    // Tests pace the syncer, and the retries of a store that cannot be saved to, by a clock they
    // move by hand (default: the steady clock), so that rates can be counted without waiting for
    // real seconds. syncs() counts the syncs tried;
    // settleSyncer() wakes the syncer and returns once it has looked at the clock again and
    // gone back to waiting.
    using SyncClock = std::function<std::chrono::steady_clock::time_point()>;
    void setSyncClock(SyncClock now);
    uint64_t syncs() const;
    void settleSyncer();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::function<void(std::string_view key)> writeObserver_;
};

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace platform
