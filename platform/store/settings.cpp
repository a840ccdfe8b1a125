#include "platform/store/settings.h"

#include "platform/base/log.h"
#include "platform/base/os.h"

#include <sqlite3.h>

#include <bit>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "settings.db";
// Marks a database as ours, so that a foreign SQLite file in the folder is not taken for a store.
constexpr int kApplicationId = 0x41475354;  // "AGST"
constexpr int kSchemaVersion = 1;
constexpr auto kSyncInterval = std::chrono::seconds(1);
// The WAL is folded back into the database past this size (and at quit and in the background).
constexpr uintmax_t kCheckpointBytes = 1 << 20;
#ifdef __EMSCRIPTEN__
// A browser's page has one thread and its files in memory, which the page copies to IndexedDB
// (os::userFilesWritten): a rollback journal, and no syncer thread.
constexpr bool kWal = false;
#else
constexpr bool kWal = true;
#endif
constexpr const char* kSelectAll = "SELECT key, type, ival, fval, sval FROM settings";

// Type codes as stored in the `type` column.
enum class Type : uint8_t { None = 0, Int = 1, Float = 2, String = 3 };

struct Entry {
    Type type = Type::None;  // None: deleted since the last flush (the row still has to go)
    bool dirty = false;
    int32_t i = 0;
    float f = 0.0f;
    std::string s;
};

// Transparent hash and equality: reads look keys up by string_view, or by a key whose hash is
// precomputed, without building a string. Not noexcept on purpose: libstdc++ then keeps each
// node's hash, so a probe never rehashes the other keys of its bucket.
struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return SettingsKey::hashOf(key); }
    size_t operator()(const SettingsKey& key) const { return key.hash; }
};
struct KeyEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
    bool operator()(const SettingsKey& a, std::string_view b) const { return a.name == b; }
    bool operator()(std::string_view a, const SettingsKey& b) const { return a == b.name; }
};
using Map = std::unordered_map<std::string, Entry, KeyHash, KeyEqual>;

bool sameFloat(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

std::string inQuotes(std::string_view s) {
    std::string out = "\"";
    out += s;
    out += '"';
    return out;
}

// Why opening failed: a file we cannot read is moved aside, anything else stops the program.
enum class Failure { None, Unreadable, Unusable };

struct OpenError {
    Failure kind = Failure::None;
    std::string reason;
};

Failure classify(int rc) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
            return Failure::Unreadable;
        default:
            return Failure::Unusable;
    }
}

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

}  // namespace

struct StoredSettings::Impl {
    std::string folder;
    std::string path;  // empty: memory only
    Map values = [] {
        Map m;
        // Sparse buckets keep the chains at about one node: every frame looks up dozens of keys.
        m.max_load_factor(0.25f);
        return m;
    }();
    std::vector<Map::value_type*> dirty;  // unordered_map nodes keep their address across rehashes
    bool flushFailing = false;
    std::string vfs;  // empty: SQLite's default
    std::string lastError;  // why the last commit failed

    // The durable sync: commits only hand their pages to the OS (WAL, synchronous=NORMAL), which
    // survives a killed process; this thread makes them survive a power cut, at most once a second.
    struct Syncer {
        std::thread thread;
        std::mutex m;
        std::condition_variable wake, done;
        sqlite3* db = nullptr;  // its own connection, used for checkpoints only
        std::string walPath;
        uint64_t committed = 0;  // commits handed over by the main thread
        uint64_t synced = 0;     // commits known to be on the disk
        uint64_t attempts = 0;   // syncs tried, good or bad
        bool urgent = false;     // sync now (background, quit)
        bool checkpoint = false; // also fold the WAL back into the database file
        bool stop = false;
        std::string error;       // the last failure, reported by the main thread
        bool errorShown = false;
        StoredSettings::SyncClock now = std::chrono::steady_clock::now;
        uint64_t rests = 0;      // times the thread went back to waiting
    } sync;

    sqlite3* db = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* upsertBatch = nullptr;  // kBatchRows rows in one statement
    sqlite3_stmt* erase = nullptr;
    static constexpr int kBatchRows = 8;
    bool walMode = false;

    ~Impl() { close(); }

    void close() {
        stopSyncer();
        for (sqlite3_stmt** s : {&begin, &commit, &rollback, &upsert, &upsertBatch, &erase}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    std::string storeError(std::string_view reason) const {
        return "stored settings: cannot use the folder " + inQuotes(folder) + ": " + std::string(reason);
    }

    // ---- opening ----

    OpenError fail(Failure kind, std::string_view what, int rc) const {
        std::string reason(what);
        reason += ": ";
        reason += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        return {kind, std::move(reason)};
    }

    OpenError exec(const char* sql, std::string_view what) {
        int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(classify(rc), what, rc);
        return {};
    }

    // Runs a statement that yields one row and returns its first column as text.
    OpenError queryText(const char* sql, std::string& out) {
        Statement st;
        int rc = sqlite3_prepare_v2(db, sql, -1, &st.stmt, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(st.stmt);
        if (rc != SQLITE_ROW) return fail(classify(rc), sql, rc);
        const unsigned char* text = sqlite3_column_text(st.stmt, 0);
        out = text ? reinterpret_cast<const char*>(text) : "";
        return {};
    }

    OpenError queryInt(const char* sql, int64_t& out) {
        Statement st;
        int rc = sqlite3_prepare_v2(db, sql, -1, &st.stmt, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(st.stmt);
        if (rc != SQLITE_ROW) return fail(classify(rc), sql, rc);
        out = sqlite3_column_int64(st.stmt, 0);
        return {};
    }

    OpenError prepare(const char* sql, sqlite3_stmt*& out) {
        int rc = sqlite3_prepare_v2(db, sql, -1, &out, nullptr);
        if (rc != SQLITE_OK) return fail(classify(rc), "preparing statements", rc);
        return {};
    }

    OpenError tryOpen() {
        // Each connection is used by one thread at a time (this one by the game thread, the
        // syncer's by the syncer): no per-call connection lock. Nor does SQLite keep memory
        // statistics, a process-wide lock taken on every allocation; this can only be set
        // before SQLite first starts, and is harmlessly refused after that.
        static const bool unmetered = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
        (void)unmetered;
        int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 vfs.empty() ? nullptr : vfs.c_str());
        if (rc != SQLITE_OK) return fail(Failure::Unusable, "opening " + inQuotes(path), rc);
        sqlite3_extended_result_codes(db, 1);
        // Opening may wait a little for another copy of the game; frames never do (see flush()).
        sqlite3_busy_timeout(db, 200);
        if (sqlite3_db_readonly(db, "main") == 1) return {Failure::Unusable, inQuotes(path) + " is read-only"};

        std::string check;
        if (OpenError e = queryText("PRAGMA integrity_check(1)", check); e.kind != Failure::None) return e;
        if (check != "ok") {
            for (char& c : check) c = c == '\n' ? ' ' : c;  // one log line
            return {Failure::Unreadable, "integrity check failed: " + check};
        }

        int64_t objects = 0;
        if (OpenError e = queryInt("SELECT count(*) FROM sqlite_master", objects); e.kind != Failure::None) return e;

        if (objects != 0) {
            int64_t appId = 0, version = 0;
            if (OpenError e = queryInt("PRAGMA application_id", appId); e.kind != Failure::None) return e;
            if (OpenError e = queryInt("PRAGMA user_version", version); e.kind != Failure::None) return e;
            if (appId != kApplicationId) return {Failure::Unreadable, "not a settings store (foreign database)"};
            if (version != kSchemaVersion) {
                return {Failure::Unreadable, "unknown store version " + std::to_string(version)};
            }
            // Checked before anything below writes to the file, so that a store moved aside stays as found.
            Statement probe;
            rc = sqlite3_prepare_v2(db, kSelectAll, -1, &probe.stmt, nullptr);
            if (rc != SQLITE_OK) return fail(Failure::Unreadable, "wrong schema", rc);
        }

        // Durability. WAL with synchronous=NORMAL survives kill -9 (only the process dies; the OS
        // still writes what it was handed) and keeps the disk sync out of the frame; the syncer
        // thread syncs the WAL at most once a second, so a power cut loses at most that second.
        std::string mode;
        if (OpenError e = queryText(kWal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE", mode);
            e.kind != Failure::None) {
            return e;
        }
        if (kWal && mode != "wal") {
            // Some file systems cannot hold the WAL index; a rollback journal with FULL is as safe.
            log::warning("stored settings: " + inQuotes(path) + " uses journal mode " + inQuotes(mode) +
                         " instead of WAL");
        }
        // Without WAL every commit has to sync its rollback journal: FULL is the only safe choice.
        if (OpenError e = exec(mode == "wal" ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL",
                               "setting synchronous");
            e.kind != Failure::None) {
            return e;
        }
        walMode = mode == "wal";

        if (objects == 0) {
            // The fval column has no declared type on purpose: REAL affinity would store -0.0 as the
            // integer 0, and floats must come back bit for bit.
            static const std::string create =
                "BEGIN IMMEDIATE;"
                "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL,"
                " ival INTEGER, fval, sval TEXT) WITHOUT ROWID;"
                "PRAGMA application_id=" + std::to_string(kApplicationId) + ";"
                "PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";"
                "COMMIT;";
            if (OpenError e = exec(create.c_str(), "creating the store"); e.kind != Failure::None) return e;
        }

        if (OpenError e = load(); e.kind != Failure::None) return e;

        // Prove that we can write now rather than failing silently at the first flush.
        if (OpenError e = exec("BEGIN IMMEDIATE; ROLLBACK;", "locking the store"); e.kind != Failure::None) {
            return e;
        }

        if (OpenError e = prepare("BEGIN IMMEDIATE", begin); e.kind != Failure::None) return e;
        if (OpenError e = prepare("COMMIT", commit); e.kind != Failure::None) return e;
        if (OpenError e = prepare("ROLLBACK", rollback); e.kind != Failure::None) return e;
        if (OpenError e = prepare("INSERT OR REPLACE INTO settings(key, type, ival, fval, sval)"
                                  " VALUES(?1, ?2, ?3, ?4, ?5)",
                                  upsert);
            e.kind != Failure::None) {
            return e;
        }
        // A big commit (an accepted gun part writes 41 keys) writes its rows a batch at a time:
        // a statement per row costs more than the row.
        std::string batch = "INSERT OR REPLACE INTO settings(key, type, ival, fval, sval) VALUES";
        for (int i = 0; i < kBatchRows; ++i) batch += i ? ", (?, ?, ?, ?, ?)" : "(?, ?, ?, ?, ?)";
        if (OpenError e = prepare(batch.c_str(), upsertBatch); e.kind != Failure::None) return e;
        if (OpenError e = prepare("DELETE FROM settings WHERE key = ?1", erase); e.kind != Failure::None) return e;
        // Checkpoints (which sync) belong to the syncer thread, never to a frame's commit.
        if (walMode) sqlite3_wal_autocheckpoint(db, 0);
        // From now on a lock held elsewhere makes a commit fail at once; the values wait in memory.
        sqlite3_busy_timeout(db, 0);
        return {};
    }

    OpenError load() {
        Statement st;
        int rc = sqlite3_prepare_v2(db, kSelectAll, -1, &st.stmt, nullptr);
        if (rc != SQLITE_OK) return fail(classify(rc), "reading the store", rc);
        while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
            std::string_view key(reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 0)),
                                 size_t(sqlite3_column_bytes(st.stmt, 0)));
            Entry e;
            const char* bad = nullptr;
            switch (sqlite3_column_int64(st.stmt, 1)) {
                case int64_t(Type::Int): {
                    const int64_t v = sqlite3_column_int64(st.stmt, 2);
                    if (sqlite3_column_type(st.stmt, 2) != SQLITE_INTEGER) {
                        bad = "int value is not an integer";
                    } else if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
                        bad = "int value out of range";
                    }
                    e.type = Type::Int;
                    e.i = int32_t(v);
                    break;
                }
                case int64_t(Type::Float): {
                    const int t = sqlite3_column_type(st.stmt, 3);
                    // SQLite stores a NaN as NULL; nothing else writes NULL here.
                    if (t == SQLITE_NULL) {
                        e.f = std::numeric_limits<float>::quiet_NaN();
                    } else if (t == SQLITE_FLOAT || t == SQLITE_INTEGER) {
                        const double d = sqlite3_column_double(st.stmt, 3);
                        // Infinities are kept as written; a finite double beyond float would become one.
                        if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max())) {
                            bad = "float value out of range";
                        }
                        e.f = float(d);
                    } else {
                        bad = "float value is not a number";
                    }
                    e.type = Type::Float;
                    break;
                }
                case int64_t(Type::String): {
                    if (sqlite3_column_type(st.stmt, 4) != SQLITE_TEXT) {
                        bad = "string value is not text";
                        break;
                    }
                    e.s.assign(reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 4)),
                               size_t(sqlite3_column_bytes(st.stmt, 4)));
                    e.type = Type::String;
                    break;
                }
                default:
                    bad = "unknown type";
            }
            if (bad) {
                // One bad row costs that key only; the row stays until the key is written again.
                log::warning("stored settings: ignoring the stored value of " + inQuotes(key) + " in " +
                             inQuotes(path) + ": " + bad);
                continue;
            }
            values.insert_or_assign(std::string(key), std::move(e));
        }
        if (rc != SQLITE_DONE) return fail(classify(rc), "reading the store", rc);
        return {};
    }

    // Renames the store (and its journal files) to the first free "<path>.corrupt-<n>".
    std::string moveAside() {
        std::error_code ec;
        std::string target;
        for (int n = 1;; ++n) {
            target = path + ".corrupt-" + std::to_string(n);
            if (!fs::exists(target, ec) && !fs::exists(target + "-wal", ec) && !fs::exists(target + "-journal", ec)) {
                break;
            }
        }
        // The WAL goes with the file: left behind, it could be replayed into the fresh store.
        for (const char* suffix : {"-wal", "-journal", "-shm"}) {
            if (fs::exists(path + suffix, ec)) fs::rename(path + suffix, target + suffix, ec);
        }
        fs::rename(path, target, ec);
        if (ec) {
            throw StoreError(
                storeError("cannot move the unreadable store " + inQuotes(path) + " aside: " + ec.message()));
        }
        return target;
    }

    void open() {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) throw StoreError(storeError("cannot create it: " + ec.message()));
        if (!fs::is_directory(folder, ec)) throw StoreError(storeError("not a folder"));
        if (std::string why; !os::folderWritable(folder, why)) throw StoreError(storeError(why));

        for (int attempt = 0;; ++attempt) {
            OpenError e = tryOpen();
            if (e.kind == Failure::None) {
                startSyncer();
                return;
            }
            close();
            values.clear();
            if (e.kind == Failure::Unusable || attempt > 0) throw StoreError(storeError(e.reason));
            const std::string target = moveAside();
            log::warning("stored settings: " + inQuotes(path) + " could not be read (" + e.reason + "); moved it to " +
                         inQuotes(target) + " and started a fresh store");
        }
    }

    // ---- writing ----

    // The entry for `key`, created when absent. Only a new key allocates.
    Map::value_type& slot(std::string_view key) {
        auto it = values.find(key);
        if (it == values.end()) it = values.try_emplace(std::string(key)).first;
        return *it;
    }

    void markDirty(Map::value_type& node) {
        if (node.second.dirty) return;
        node.second.dirty = true;
        dirty.push_back(&node);
    }

    // Binds one row's values from parameter `first` on (key, type, ival, fval, sval); the columns
    // a type does not use stay NULL.
    static void bindRow(sqlite3_stmt* st, int first, const Map::value_type& node) {
        const Entry& e = node.second;
        sqlite3_bind_text(st, first, node.first.data(), int(node.first.size()), SQLITE_STATIC);
        if (e.type == Type::None) return;
        sqlite3_bind_int(st, first + 1, int(e.type));
        switch (e.type) {
            case Type::Int: sqlite3_bind_int(st, first + 2, e.i); break;
            case Type::Float: sqlite3_bind_double(st, first + 3, double(e.f)); break;
            case Type::String: sqlite3_bind_text(st, first + 4, e.s.data(), int(e.s.size()), SQLITE_STATIC); break;
            case Type::None: break;
        }
    }

    static bool stepOnce(sqlite3_stmt* st) {
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return rc == SQLITE_DONE;
    }

    // Every dirty value in the open transaction: deletions one by one, the rest in batches.
    bool writeDirty() {
        Map::value_type* rows[kBatchRows];
        int pending = 0;
        for (Map::value_type* node : dirty) {
            if (node->second.type == Type::None) {
                bindRow(erase, 1, *node);
                if (!stepOnce(erase)) return false;
                continue;
            }
            rows[pending++] = node;
            if (pending < kBatchRows) continue;
            for (int k = 0; k < kBatchRows; ++k) bindRow(upsertBatch, 5 * k + 1, *rows[k]);
            if (!stepOnce(upsertBatch)) return false;
            pending = 0;
        }
        for (int k = 0; k < pending; ++k) {
            bindRow(upsert, 1, *rows[k]);
            if (!stepOnce(upsert)) return false;
        }
        return true;
    }

    // One transaction for every change since the last commit. Never waits: a lock held elsewhere
    // or a failing disk leaves the changes in memory for the next commit.
    bool commitDirty() {
        if (dirty.empty()) return true;
        if (!db) {
            clearDirty();
            return true;
        }
        bool ok = sqlite3_step(begin) == SQLITE_DONE;
        sqlite3_reset(begin);
        ok = ok && writeDirty();
        if (ok) {
            ok = sqlite3_step(commit) == SQLITE_DONE;
            sqlite3_reset(commit);
        }
        if (!ok) {
            lastError = sqlite3_errmsg(db);
            if (!sqlite3_get_autocommit(db)) {
                sqlite3_step(rollback);
                sqlite3_reset(rollback);
            }
            // Say so once per outage; the values stay in memory and the next commit retries.
            if (!flushFailing) {
                log::warning("stored settings: cannot save to " + inQuotes(path) + " (" + lastError +
                             "); keeping the values and retrying");
            }
            flushFailing = true;
            return false;
        }
        if (flushFailing) log::info("stored settings: saving to " + inQuotes(path) + " works again");
        flushFailing = false;
        lastError.clear();
        clearDirty();
        os::userFilesWritten();
        if (sync.thread.joinable()) {
            std::unique_lock lock(sync.m);
            const bool wasIdle = sync.committed == sync.synced;
            ++sync.committed;
            lock.unlock();
            if (wasIdle) sync.wake.notify_one();
        }
        return true;
    }

    void clearDirty() {
        for (Map::value_type* node : dirty) {
            node->second.dirty = false;
            if (node->second.type == Type::None) values.erase(values.find(node->first));
        }
        dirty.clear();
    }

    void flush() {
        commitDirty();
        reportSyncError();
    }

    // A failure of the syncer thread, told once on the main thread (the log is not shared).
    void reportSyncError() {
        if (!sync.thread.joinable()) return;
        std::unique_lock lock(sync.m, std::try_to_lock);
        if (!lock.owns_lock() || sync.error.empty() || sync.errorShown) return;
        sync.errorShown = true;
        const std::string why = sync.error;
        lock.unlock();
        log::warning("stored settings: cannot sync " + inQuotes(path) + " to the disk (" + why + "); retrying");
    }

    // ---- the syncer thread ----

    void startSyncer() {
        if (!walMode) return;  // every commit is synced already
        if (sqlite3_open_v2(path.c_str(), &sync.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            vfs.empty() ? nullptr : vfs.c_str()) !=
            SQLITE_OK) {
            log::warning("stored settings: no background sync for " + inQuotes(path) + " (" +
                         sqlite3_errmsg(sync.db) + "); every commit is synced instead");
            sqlite3_close_v2(sync.db);
            sync.db = nullptr;
            sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
            return;
        }
        sqlite3_extended_result_codes(sync.db, 1);
        sqlite3_wal_autocheckpoint(sync.db, 0);
        sync.walPath = path + "-wal";
        sync.stop = false;
        sync.thread = std::thread([this] { syncLoop(); });
    }

    void stopSyncer() {
        if (sync.thread.joinable()) {
            {
                std::lock_guard lock(sync.m);
                sync.stop = true;
            }
            sync.wake.notify_all();
            sync.thread.join();
        }
        if (sync.db) sqlite3_close_v2(sync.db);
        sync.db = nullptr;
    }

    // The WAL is fsynced on its own descriptor: that makes every commit handed to the OS durable
    // without a lock that a frame's commit could wait for. A checkpoint folds the WAL back into
    // the database (so it does not grow without end) when it gets big, and on request.
    std::string syncOnce(bool checkpoint) {
        if (std::string why = os::syncFile(sync.walPath); !why.empty()) return why;
        std::error_code ec;
        const uintmax_t walBytes = fs::file_size(sync.walPath, ec);
        if (checkpoint || (!ec && walBytes > kCheckpointBytes)) {
            const int rc = sqlite3_wal_checkpoint_v2(sync.db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            if (rc != SQLITE_OK && rc != SQLITE_BUSY) return std::string("checkpoint: ") + sqlite3_errmsg(sync.db);
        }
        return {};
    }

    // Goes back to waiting (for `timeout`, or until woken), saying so to settleSyncer().
    void rest(std::unique_lock<std::mutex>& lock, std::optional<std::chrono::steady_clock::duration> timeout) {
        ++sync.rests;
        sync.done.notify_all();
        if (timeout) sync.wake.wait_for(lock, *timeout);
        else sync.wake.wait(lock);
    }

    void syncLoop() {
        std::optional<std::chrono::steady_clock::time_point> last;  // none yet: the first is due at once
        std::unique_lock lock(sync.m);
        for (;;) {
            const bool due = sync.committed != sync.synced || sync.checkpoint;
            if (sync.stop) break;
            if (!due) {
                rest(lock, std::nullopt);
                continue;
            }
            const auto now = sync.now();
            if (!sync.urgent && last && now < *last + kSyncInterval) {
                rest(lock, *last + kSyncInterval - now);
                continue;
            }
            const uint64_t target = sync.committed;
            const bool checkpoint = sync.checkpoint;
            sync.urgent = false;
            lock.unlock();
            const std::string error = syncOnce(checkpoint);
            lock.lock();
            last = sync.now();
            if (error.empty()) {
                sync.synced = target;
                if (checkpoint) sync.checkpoint = false;
                sync.error.clear();
                sync.errorShown = false;
            } else {
                sync.error = error;
            }
            ++sync.attempts;
            sync.done.notify_all();
        }
        lock.unlock();
        // Whatever was committed before the stop is synced on the way out.
        if (sync.committed != sync.synced) {
            if (syncOnce(false).empty()) sync.synced = sync.committed;
        }
    }

    void settleSyncer() {
        if (!sync.thread.joinable()) return;
        std::unique_lock lock(sync.m);
        const uint64_t rests = sync.rests;
        sync.wake.notify_all();
        sync.done.wait(lock, [&] { return sync.rests > rests || sync.stop; });
    }

    // Commits and asks for a durable sync now. With `wait`, returns once it is done (or failed).
    bool syncNow(bool wait, bool checkpoint) {
        commitDirty();
        if (!sync.thread.joinable()) return dirty.empty();
        std::unique_lock lock(sync.m);
        sync.urgent = true;
        if (checkpoint) sync.checkpoint = true;
        const uint64_t target = sync.committed;
        const uint64_t tried = sync.attempts;
        sync.wake.notify_all();
        if (!wait) return dirty.empty();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Waits for the sync that covers this commit; a failed attempt meanwhile means the disk
        // is failing now (it is retried later and reported by flush()).
        sync.done.wait_until(lock, deadline,
                             [&] { return sync.synced >= target || (sync.attempts > tried && !sync.error.empty()); });
        return dirty.empty() && sync.synced >= target;
    }

    // Quit: keep trying for `patience` (waiting for a lock is fine now), then sync.
    bool save(std::chrono::milliseconds patience) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!commitDirty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return syncNow(true, false);
    }
};

StoredSettings::StoredSettings(const std::string& folder, std::string_view vfs) : impl_(std::make_unique<Impl>()) {
    impl_->folder = folder;
    impl_->path = (fs::path(folder) / kFileName).string();
    impl_->vfs = std::string(vfs);
    impl_->open();
}

StoredSettings::StoredSettings() : impl_(std::make_unique<Impl>()) {}

StoredSettings::~StoredSettings() {
    // The engine saves on quit already; this keeps writes made after its last commit.
    impl_->commitDirty();
    impl_->close();
}

int32_t StoredSettings::getInt(std::string_view key, int32_t def) const {
    auto it = impl_->values.find(key);
    return it != impl_->values.end() && it->second.type == Type::Int ? it->second.i : def;
}

float StoredSettings::getFloat(std::string_view key, float def) const {
    auto it = impl_->values.find(key);
    return it != impl_->values.end() && it->second.type == Type::Float ? it->second.f : def;
}

std::string_view StoredSettings::getString(std::string_view key, std::string_view def) const {
    auto it = impl_->values.find(key);
    return it != impl_->values.end() && it->second.type == Type::String ? std::string_view(it->second.s) : def;
}

int32_t StoredSettings::getInt(const SettingsKey& key, int32_t def) const {
    auto it = impl_->values.find(key);
    return it != impl_->values.end() && it->second.type == Type::Int ? it->second.i : def;
}

float StoredSettings::getFloat(const SettingsKey& key, float def) const {
    auto it = impl_->values.find(key);
    return it != impl_->values.end() && it->second.type == Type::Float ? it->second.f : def;
}

std::string_view StoredSettings::getString(const SettingsKey& key, std::string_view def) const {
    auto it = impl_->values.find(key);
    return it != impl_->values.end() && it->second.type == Type::String ? std::string_view(it->second.s) : def;
}

void StoredSettings::setInt(std::string_view key, int32_t value) {
    if (writeObserver_) writeObserver_(key);
    auto& node = impl_->slot(key);
    Entry& e = node.second;
    if (e.type == Type::Int && e.i == value) return;
    e.type = Type::Int;
    e.i = value;
    e.s.clear();
    impl_->markDirty(node);
}

void StoredSettings::setFloat(std::string_view key, float value) {
    if (writeObserver_) writeObserver_(key);
    auto& node = impl_->slot(key);
    Entry& e = node.second;
    if (e.type == Type::Float && sameFloat(e.f, value)) return;
    e.type = Type::Float;
    e.f = value;
    e.s.clear();
    impl_->markDirty(node);
}

void StoredSettings::setString(std::string_view key, std::string_view value) {
    if (writeObserver_) writeObserver_(key);
    auto& node = impl_->slot(key);
    Entry& e = node.second;
    if (e.type == Type::String && e.s == value) return;
    e.type = Type::String;
    e.s.assign(value);
    impl_->markDirty(node);
}

void StoredSettings::deleteKey(std::string_view key) {
    if (writeObserver_) writeObserver_(key);
    auto it = impl_->values.find(key);
    if (it == impl_->values.end() || it->second.type == Type::None) return;
    it->second.type = Type::None;
    impl_->markDirty(*it);
}

void StoredSettings::setWriteObserver(std::function<void(std::string_view key)> observer) {
    writeObserver_ = std::move(observer);
}

void StoredSettings::flush() { impl_->flush(); }

void StoredSettings::sync() { impl_->syncNow(false, true); }

bool StoredSettings::save(std::chrono::milliseconds patience) { return impl_->save(patience); }

size_t StoredSettings::unsaved() const { return impl_->dirty.size(); }

const std::string& StoredSettings::lastError() const { return impl_->lastError; }

const std::string& StoredSettings::path() const { return impl_->path; }

bool StoredSettings::dirty() const { return !impl_->dirty.empty(); }

const std::string& StoredSettings::folder() const { return impl_->folder; }

void StoredSettings::setSyncClock(SyncClock now) {
    std::lock_guard lock(impl_->sync.m);
    impl_->sync.now = std::move(now);
}

uint64_t StoredSettings::syncs() const {
    std::lock_guard lock(impl_->sync.m);
    return impl_->sync.attempts;
}

void StoredSettings::settleSyncer() { impl_->settleSyncer(); }

}  // namespace platform
