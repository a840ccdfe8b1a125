#include "platform/store/settings.h"

#include "platform/base/log.h"
#include "platform/base/os.h"
#include "platform/store/salvage_internal.h"

#include <sqlite3.h>

#include <bit>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <cerrno>
#include <cctype>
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
// How often a store that cannot be saved to (locked, read-only, a full disk) is tried again, and
// how often a full disk's log is folded back and cut to free its space.
constexpr auto kRetryInterval = std::chrono::seconds(1);
// The WAL is folded back into the database past this size (and at quit and in the background),
// and cut back to it when it starts again: a small disk cannot give it much more.
constexpr uintmax_t kCheckpointBytes = 256 << 10;
// The database file grows by this much at a time, so that folding the log back into it needs no
// new space on a full disk for the pages that a frame's commits add.
constexpr int kFileChunkBytes = 64 << 10;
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

// Why a store could not be opened for saving.
enum class Failure {
    None,
    Unreadable,   // damaged, or not a store at all: its readable rows go into a fresh store
    Newer,        // written by a newer version of the game: read, never written
    Unavailable,  // locked elsewhere, read-only, a full disk: played on in memory, retried
};

struct OpenError {
    Failure kind = Failure::None;
    std::string reason;
    int code = SQLITE_OK;  // SQLite's primary result code, when it said why
    bool ours = true;      // false: a foreign file, with nothing of ours to salvage
};

// Not one of SQLite's codes: a store file that is a folder, a FIFO or a device.
constexpr int kStrangeFile = -1;

Failure classify(int rc) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
            return Failure::Unreadable;
        default:
            return Failure::Unavailable;
    }
}

// A path as a URI ("file:" form), every byte that could end the path or start a parameter
// escaped: the folder comes from the command line.
std::string fileUri(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "file:";
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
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
    bool diskFull = false;  // the last commit failed for space
    std::string vfs;  // empty: SQLite's default
    std::string lastError;  // why the last commit failed

    enum class Mode {
        Memory,   // no folder: nothing is ever written
        Saving,   // the store is open and takes commits
        Waiting,  // the store cannot be saved to now: values wait in memory, the store is retried
        Frozen,   // a newer version's store: read once, never written
    };
    Mode mode = Mode::Memory;
    std::string unsavedWhy;  // why values cannot be saved (Waiting, Frozen)
    bool valuesRead = false;  // the stored values are in memory (else the game plays on defaults)
    std::optional<std::chrono::steady_clock::time_point> nextRetry, nextLogCut;
    std::vector<std::string> notices;  // for the player, each told once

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
        bool fold = false;       // the WAL outgrew kCheckpointBytes: fold it back now, sync or not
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
    int64_t pageBytes = 4096;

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
        return {kind, std::move(reason), rc & 0xff};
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

    // A folder, a FIFO or a device where the store's files go would hold SQLite up or take
    // writes that never reach a disk.
    std::string strangeFile() const {
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            const std::string p = path + suffix;
            if (fs::exists(fs::symlink_status(p, ec)) && !fs::is_regular_file(p, ec)) {
                return inQuotes(p) + " is not a regular file";
            }
        }
        return {};
    }

    // Opens the store for saving, reading its values into memory first (see load()). Each step
    // says what kind of failure stops it: the caller decides what the game does (settle()).
    OpenError tryOpen(int waitMs) {
        // Each connection is used by one thread at a time (this one by the game thread, the
        // syncer's by the syncer): no per-call connection lock. Nor does SQLite keep memory
        // statistics, a process-wide lock taken on every allocation; this can only be set
        // before SQLite first starts, and is harmlessly refused after that.
        static const bool unmetered = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
        (void)unmetered;
        if (std::string why = strangeFile(); !why.empty()) return {Failure::Unavailable, why, kStrangeFile};
        {
            // SQLite takes a log beside an empty file for one left by an older file of that name,
            // and deletes it; the store's file is never empty once it has a log, so the log holds
            // what is left of a store cut short.
            std::error_code ec;
            const uintmax_t bytes = fs::file_size(path, ec);
            const uintmax_t logBytes = ec ? 0 : fs::file_size(path + "-wal", ec);
            if (bytes == 0 && !ec && logBytes > 0) {
                return {Failure::Unreadable, "the file is empty beside its log", SQLITE_CORRUPT};
            }
        }
        int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 vfs.empty() ? nullptr : vfs.c_str());
        if (rc != SQLITE_OK) return fail(Failure::Unavailable, "opening " + inQuotes(path), rc);
        sqlite3_extended_result_codes(db, 1);
        // Until the store is known to be ours to write, closing it must not write to it either.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // Opening may wait a little for another copy of the game; frames never do (see flush()).
        sqlite3_busy_timeout(db, waitMs);

        int64_t objects = 0;
        if (OpenError e = queryInt("SELECT count(*) FROM sqlite_master", objects); e.kind != Failure::None) return e;
        if (objects != 0) {
            int64_t appId = 0, version = 0;
            if (OpenError e = queryInt("PRAGMA application_id", appId); e.kind != Failure::None) return e;
            if (OpenError e = queryInt("PRAGMA user_version", version); e.kind != Failure::None) return e;
            if (appId != kApplicationId) {
                return {Failure::Unreadable, "not a settings store (foreign database)", SQLITE_NOTADB, false};
            }
            if (version > kSchemaVersion) {
                // What this version can read of it is played with; nothing is written to it.
                load();
                return {Failure::Newer,
                        "written by a newer version of the game (store version " + std::to_string(version) + ")"};
            }
            if (version != kSchemaVersion) {
                return {Failure::Unreadable, "unknown store version " + std::to_string(version), SQLITE_NOTADB};
            }
        }

        std::string check;
        if (OpenError e = queryText("PRAGMA integrity_check(1)", check); e.kind != Failure::None) return e;
        if (check != "ok") {
            for (char& c : check) c = c == '\n' ? ' ' : c;  // one log line
            return {Failure::Unreadable, "integrity check failed: " + check, SQLITE_CORRUPT};
        }
        if (objects != 0) {
            // Checked before anything below writes to the file, so that a damaged store stays as found.
            Statement probe;
            rc = sqlite3_prepare_v2(db, kSelectAll, -1, &probe.stmt, nullptr);
            if (rc != SQLITE_OK) return fail(Failure::Unreadable, "wrong schema", rc);
            if (OpenError e = load(); e.kind != Failure::None) return e;
        }
        valuesRead = true;

        if (sqlite3_db_readonly(db, "main") == 1) return {Failure::Unavailable, inQuotes(path) + " is read-only", SQLITE_READONLY};
        if (std::string why; !os::folderWritable(folder, why)) {
            return {Failure::Unavailable, "the folder is read-only: " + why, SQLITE_READONLY};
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
        if (walMode) {
            if (OpenError e = exec(("PRAGMA journal_size_limit=" + std::to_string(kCheckpointBytes)).c_str(),
                                   "limiting the log");
                e.kind != Failure::None) {
                return e;
            }
        }
        if (OpenError e = queryInt("PRAGMA page_size", pageBytes); e.kind != Failure::None) return e;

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
            if (OpenError e = exec(create.c_str(), "creating the store"); e.kind != Failure::None) {
                exec("ROLLBACK", "");
                return e;
            }
        }

        // Prove that we can write now rather than failing silently at the first flush.
        if (OpenError e = exec("BEGIN IMMEDIATE; ROLLBACK;", "locking the store"); e.kind != Failure::None) {
            if (!sqlite3_get_autocommit(db)) exec("ROLLBACK", "");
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
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        return {};
    }

    // One stored row as an entry; the reason when the row cannot be one.
    static const char* decodeRow(int64_t type, const salvage::Column& ival, const salvage::Column& fval,
                                 const salvage::Column& sval, Entry& e) {
        switch (type) {
            case int64_t(Type::Int):
                if (ival.type != SQLITE_INTEGER) return "int value is not an integer";
                if (ival.i < std::numeric_limits<int32_t>::min() || ival.i > std::numeric_limits<int32_t>::max()) {
                    return "int value out of range";
                }
                e.type = Type::Int;
                e.i = int32_t(ival.i);
                return nullptr;
            case int64_t(Type::Float): {
                // SQLite stores a NaN as NULL; nothing else writes NULL here.
                if (fval.type == SQLITE_NULL) {
                    e.f = std::numeric_limits<float>::quiet_NaN();
                } else if (fval.type == SQLITE_FLOAT || fval.type == SQLITE_INTEGER) {
                    const double d = fval.type == SQLITE_FLOAT ? fval.d : double(fval.i);
                    // Infinities are kept as written; a finite double beyond float would become one.
                    if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max())) {
                        return "float value out of range";
                    }
                    e.f = float(d);
                } else {
                    return "float value is not a number";
                }
                e.type = Type::Float;
                return nullptr;
            }
            case int64_t(Type::String):
                if (sval.type != SQLITE_TEXT) return "string value is not text";
                e.s.assign(sval.bytes);
                e.type = Type::String;
                return nullptr;
            default:
                return "unknown type";
        }
    }

    static salvage::Column columnOf(sqlite3_stmt* st, int i) {
        salvage::Column c;
        c.type = sqlite3_column_type(st, i);
        switch (c.type) {
            case SQLITE_INTEGER: c.i = sqlite3_column_int64(st, i); break;
            case SQLITE_FLOAT: c.d = sqlite3_column_double(st, i); break;
            case SQLITE_TEXT:
            case SQLITE_BLOB:
                c.bytes = std::string_view(static_cast<const char*>(sqlite3_column_blob(st, i)),
                                           size_t(sqlite3_column_bytes(st, i)));
                break;
            default: break;
        }
        return c;
    }

    // Reads the store's rows into memory. A key already in memory keeps its value: it was read
    // before, or played with while the store could not be read, and a view of it handed to the
    // game must stay valid (see getString()).
    OpenError load() {
        Statement st;
        int rc = sqlite3_prepare_v2(db, kSelectAll, -1, &st.stmt, nullptr);
        if (rc != SQLITE_OK) return fail(classify(rc), "reading the store", rc);
        while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
            std::string_view key(reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 0)),
                                 size_t(sqlite3_column_bytes(st.stmt, 0)));
            Entry e;
            if (const char* bad = decodeRow(sqlite3_column_int64(st.stmt, 1), columnOf(st.stmt, 2), columnOf(st.stmt, 3),
                                            columnOf(st.stmt, 4), e)) {
                // One bad row costs that key only; the row stays until the key is written again.
                log::warning("stored settings: ignoring the stored value of " + inQuotes(key) + " in " +
                             inQuotes(path) + ": " + bad);
                continue;
            }
            keep(key, std::move(e));
        }
        if (rc != SQLITE_DONE) return fail(classify(rc), "reading the store", rc);
        return {};
    }

    void keep(std::string_view key, Entry&& e) {
        if (values.find(key) == values.end()) values.emplace(std::string(key), std::move(e));
    }

    // Reads the values when the store cannot be opened for saving: read-only, and on a medium
    // where even the log's index cannot be made, as the file alone.
    void loadReadOnly(int waitMs) {
        for (const char* query : {"?mode=ro", "?immutable=1"}) {
            const std::string uri = fileUri(path) + query;
            int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                     vfs.empty() ? nullptr : vfs.c_str());
            bool read = false;
            if (rc == SQLITE_OK) {
                sqlite3_extended_result_codes(db, 1);
                sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
                sqlite3_busy_timeout(db, waitMs);
                int64_t appId = 0;
                OpenError e = queryInt("PRAGMA application_id", appId);
                if (e.kind == Failure::None && appId == kApplicationId) e = load();
                read = e.kind == Failure::None && appId == kApplicationId;
                if (!read) rc = e.code;
            }
            close();
            if (read) {
                valuesRead = true;
                return;
            }
            // The file alone is read only where the log's index cannot be: when the store is
            // locked by a writer, its file may be half written.
            if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) return;
        }
    }

    // Renames the store (and its journal files) to the first free "<path>.corrupt-<n>"; empty
    // (and `error` set) when it cannot be renamed.
    std::string moveAside(std::string& error) {
        std::error_code ec;
        std::string target;
        for (int n = 1;; ++n) {
            target = path + ".corrupt-" + std::to_string(n);
            if (!fs::exists(target, ec) && !fs::exists(target + "-wal", ec) && !fs::exists(target + "-journal", ec)) {
                break;
            }
        }
        fs::rename(path, target, ec);
        if (ec) {
            error = ec.message();
            return {};
        }
        // The WAL goes with the file: left behind, it could be replayed into the fresh store.
        for (const char* suffix : {"-wal", "-journal", "-shm"}) {
            if (fs::exists(path + suffix, ec)) fs::rename(path + suffix, target + suffix, ec);
        }
        return target;
    }

    // Every row that can be read from the damaged store kept at `kept`, with its type. SQLite
    // reads a copy (it may write to a file it opens); where it stops at a damaged page, the
    // rows are also read from the raw pages, and what SQLite read wins.
    Map salvageFrom(const std::string& kept) {
        Map found;
        auto add = [&](std::string_view key, Entry&& e) { found.insert_or_assign(std::string(key), std::move(e)); };
        bool complete = false;
        Map fromSql;
        std::string error;
        const std::string scratch = os::makeTempFolder("autogun-salvage-", &error);
        if (!scratch.empty()) {
            const std::string copy = (fs::path(scratch) / kFileName).string();
            std::error_code ec;
            fs::copy_file(kept, copy, ec);
            if (!ec && fs::exists(kept + "-wal", ec)) fs::copy_file(kept + "-wal", copy + "-wal", ec);
            sqlite3* h = nullptr;
            if (!ec && sqlite3_open_v2(copy.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
                // Forwards until a damaged page stops the walk, then backwards from the end to it.
                for (const char* sql : {"SELECT key, type, ival, fval, sval FROM settings ORDER BY key",
                                        "SELECT key, type, ival, fval, sval FROM settings ORDER BY key DESC"}) {
                    Statement st;
                    if (sqlite3_prepare_v2(h, sql, -1, &st.stmt, nullptr) != SQLITE_OK) break;
                    int rc;
                    while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
                        if (sqlite3_column_type(st.stmt, 0) != SQLITE_TEXT) continue;
                        std::string_view key(reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 0)),
                                             size_t(sqlite3_column_bytes(st.stmt, 0)));
                        Entry e;
                        if (!decodeRow(sqlite3_column_int64(st.stmt, 1), columnOf(st.stmt, 2), columnOf(st.stmt, 3),
                                       columnOf(st.stmt, 4), e)) {
                            fromSql.insert_or_assign(std::string(key), std::move(e));
                        }
                    }
                    if (rc == SQLITE_DONE) {
                        complete = true;
                        break;
                    }
                }
            }
            sqlite3_close_v2(h);
            fs::remove_all(scratch, ec);
        } else {
            log::warning("stored settings: no scratch copy for reading the damaged store: " + error);
        }
        if (!complete) {
            salvage::scanPages(kept, kept + "-wal", [&](const salvage::Column (&row)[salvage::kColumns], bool guessed) {
                Entry e;
                if (row[0].type != SQLITE_TEXT || row[1].type != SQLITE_INTEGER ||
                    decodeRow(row[1].i, row[2], row[3], row[4], e)) {
                    return;
                }
                if (!guessed) add(row[0].bytes, std::move(e));
                else found.try_emplace(std::string(row[0].bytes), std::move(e));
            });
        }
        for (auto& [key, e] : fromSql) add(key, std::move(e));
        return found;
    }

    // A damaged store: kept beside the new one as found, and what can be read of it carried over.
    // Where it cannot be moved aside (a read-only folder), what can be read is played with and
    // the repair is tried again with the other retries.
    void repair(const OpenError& why, bool tell) {
        close();
        std::string moveError;
        const std::string kept = moveAside(moveError);
        Map found;
        if (why.ours) found = salvageFrom(kept.empty() ? path : kept);
        const size_t recovered = found.size();
        // A key in memory already was played with in this run (newer than the damaged file), or
        // was read before; either way it stays as it is (views of it stay valid). Every value
        // goes into the fresh store.
        for (auto& [key, entry] : found) {
            if (values.find(key) == values.end()) values.emplace(key, std::move(entry));
        }
        for (auto& node : values) {
            if (node.second.type != Type::None) markDirty(node);
        }
        valuesRead = valuesRead || recovered > 0;
        const std::string what = "stored settings: " + inQuotes(path) + " could not be read (" + why.reason + "); ";
        if (kept.empty()) {
            if (tell) {
                log::warning(what + "cannot keep it aside (" + moveError + "); playing with the " +
                             std::to_string(recovered) + " values read from it and trying again every second");
                notices.push_back("Saved progress was damaged and cannot be repaired now: the game keeps trying");
            }
            mode = Mode::Waiting;
            unsavedWhy = lastError = "the damaged store cannot be moved aside: " + moveError;
            return;
        }
        OpenError e = tryOpen(200);
        log::warning(what + "kept it as " + inQuotes(kept) + " and " +
                     (recovered ? "recovered " + std::to_string(recovered) + " stored value" + (recovered == 1 ? "" : "s") +
                                      " into a fresh store"
                                : std::string("started a fresh store")));
        if (why.ours) {
            notices.push_back(recovered ? "Saved progress was damaged and has been repaired"
                                        : "Saved progress was damaged and could not be recovered");
        }
        if (e.kind == Failure::None) {
            enterSaving(true);
            commitDirty();
        } else {
            close();
            // The fresh store cannot be made now: the values found wait in memory with the rest.
            startWaiting(e, true);
        }
    }

    std::chrono::steady_clock::time_point clockNow() {
        std::lock_guard lock(sync.m);
        return sync.now();
    }

    void enterSaving(bool atStart) {
        mode = Mode::Saving;
        unsavedWhy.clear();
        nextRetry.reset();
        valuesRead = true;
        if (!atStart) log::info("stored settings: saving to " + inQuotes(path) + " works again");
        reserveRoom(db);
        startSyncer();
        if (walMode) sqlite3_wal_hook(db, &Impl::onWalCommit, this);
    }

    static std::string noticeFor(int code, bool read) {
        switch (code) {
            case SQLITE_BUSY:
            case SQLITE_LOCKED:
                return read ? "Saved progress is in use by another program: it will be saved once it is free"
                            : "Saved progress is in use by another program: playing from defaults until it is free";
            case SQLITE_FULL:
                return read ? "The disk is full: progress will be saved once there is space"
                            : "The disk is full: playing from defaults, progress will be saved once there is space";
            case SQLITE_READONLY:
            case SQLITE_PERM:
            case SQLITE_AUTH:
                return "Saved progress is read-only: progress cannot be saved";
            default:
                return read ? "Progress cannot be saved now: the game keeps trying"
                            : "Saved progress cannot be read: playing from defaults, the game keeps trying";
        }
    }

    void startWaiting(const OpenError& e, bool tell) {
        close();
        mode = Mode::Waiting;
        unsavedWhy = e.reason;
        lastError = e.reason;
        if (!tell) return;
        log::warning("stored settings: cannot save to " + inQuotes(path) + " (" + e.reason + "); " +
                     (valuesRead ? "playing with the values read" : "playing from defaults") +
                     " and trying again every second");
        // SQLite says only that it cannot open the log's index on a read-only folder or mount.
        std::string why;
        const bool readOnly = e.code != kStrangeFile && !os::folderWritable(folder, why);
        notices.push_back(noticeFor(readOnly ? SQLITE_READONLY : e.code, valuesRead));
    }

    // What the game does with the outcome of an open: save, wait, repair, or read only.
    void settle(const OpenError& e, bool atStart) {
        switch (e.kind) {
            case Failure::None:
                enterSaving(atStart);
                return;
            case Failure::Unreadable:
                repair(e, atStart || mode != Mode::Waiting);
                return;
            case Failure::Newer:
                close();
                mode = Mode::Frozen;
                unsavedWhy = lastError = inQuotes(path) + " is " + e.reason + ": nothing is saved to it";
                log::warning("stored settings: " + unsavedWhy + "; playing with the values it holds");
                notices.push_back("Saved progress is from a newer version of the game: progress is not saved");
                return;
            case Failure::Unavailable:
                close();
                if (!valuesRead && e.code != kStrangeFile) loadReadOnly(atStart ? 200 : 0);
                startWaiting(e, atStart || mode != Mode::Waiting);
                return;
        }
    }

    void open() {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec && ec != std::errc::read_only_file_system && ec != std::errc::permission_denied &&
            ec != std::errc::no_space_on_device) {
            throw StoreError(storeError("cannot create it: " + ec.message()));
        }
        if (ec) {
            // A folder that cannot be made now (a read-only or full medium) is tried again later.
            startWaiting({Failure::Unavailable, "cannot create the folder: " + ec.message(),
                          ec == std::errc::no_space_on_device ? SQLITE_FULL : SQLITE_READONLY},
                         true);
            nextRetry = clockNow() + kRetryInterval;
            return;
        }
        if (!fs::is_directory(folder, ec)) throw StoreError(storeError("not a folder"));
        settle(tryOpen(200), true);
        if (mode == Mode::Waiting) nextRetry = clockNow() + kRetryInterval;
    }

    // Waiting: tries the store again, at most once a retry interval unless `now`.
    void retry(bool now) {
        const auto t = clockNow();
        if (!now && nextRetry && t < *nextRetry) return;
        nextRetry = t + kRetryInterval;
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) return;
        settle(tryOpen(0), false);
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

    // One transaction for every dirty value; false (rolled back, `code` set) when it fails.
    bool writeTransaction(int& code) {
        bool ok = sqlite3_step(begin) == SQLITE_DONE;
        sqlite3_reset(begin);
        ok = ok && writeDirty();
        if (ok) {
            ok = sqlite3_step(commit) == SQLITE_DONE;
            sqlite3_reset(commit);
        }
        if (ok) return true;
        code = sqlite3_extended_errcode(db) & 0xff;
        lastError = sqlite3_errmsg(db);
        if (!sqlite3_get_autocommit(db)) {
            sqlite3_step(rollback);
            sqlite3_reset(rollback);
        }
        return false;
    }

    // A full disk: the log keeps the size it grew to, and as space freed by others is taken by it
    // again, every later commit fails. Folding it back into the database (which keeps room for
    // that, see kFileChunkBytes) and cutting it to nothing frees its space for the commit.
    bool cutLog() {
        return walMode && sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK;
    }

    // Keeps a chunk of room in the database file beyond its pages, taken while there is space,
    // for the pages that the next fold of the log adds.
    static void reserveRoom(sqlite3* conn) {
        int chunk = kFileChunkBytes;
        sqlite3_file_control(conn, "main", SQLITE_FCNTL_CHUNK_SIZE, &chunk);
        Statement count, size;
        if (sqlite3_prepare_v2(conn, "PRAGMA page_count", -1, &count.stmt, nullptr) != SQLITE_OK ||
            sqlite3_step(count.stmt) != SQLITE_ROW || sqlite3_prepare_v2(conn, "PRAGMA page_size", -1, &size.stmt, nullptr) != SQLITE_OK ||
            sqlite3_step(size.stmt) != SQLITE_ROW) {
            return;
        }
        sqlite3_int64 want = sqlite3_column_int64(count.stmt, 0) * sqlite3_column_int64(size.stmt, 0) + kFileChunkBytes;
        sqlite3_file_control(conn, "main", SQLITE_FCNTL_SIZE_HINT, &want);  // a full disk: no room, no harm
    }

    // After each commit: a log past kCheckpointBytes is folded back by the syncer at once, so that
    // a game that commits many times a second does not grow it over a small disk in between.
    static int onWalCommit(void* self, sqlite3*, const char*, int frames) {
        Impl& impl = *static_cast<Impl*>(self);
        if (uint64_t(frames) * uint64_t(impl.pageBytes) <= kCheckpointBytes || !impl.sync.thread.joinable()) return SQLITE_OK;
        std::unique_lock lock(impl.sync.m);
        if (impl.sync.fold) return SQLITE_OK;
        impl.sync.fold = true;
        lock.unlock();
        impl.sync.wake.notify_one();
        return SQLITE_OK;
    }

    // During a full-disk outage the store is tried once a retry interval (cutting the log syncs),
    // and at once when `urgent`.
    bool fullDiskRetryDue(bool urgent) {
        const auto t = clockNow();
        if (!urgent && nextLogCut && t < *nextLogCut) return false;
        nextLogCut = t + kRetryInterval;
        return true;
    }

    // One transaction for every change since the last commit. Never waits: a lock held elsewhere
    // or a failing disk leaves the changes in memory for the next commit. `urgent` (quit) tries
    // a store that could not be saved to, and a full disk's log, at once.
    bool commitDirty(bool urgent = false) {
        if (mode == Mode::Waiting) retry(urgent);
        if (dirty.empty()) return true;
        if (mode == Mode::Memory) {
            clearDirty();
            return true;
        }
        if (mode != Mode::Saving) {
            lastError = unsavedWhy;
            return false;
        }
        int code = SQLITE_OK;
        bool ok = false;
        if (diskFull) {
            // Space freed by others goes to the database first, then the log is cut.
            if (fullDiskRetryDue(urgent) && cutLog()) reserveRoom(db);
            ok = writeTransaction(code);
        } else {
            ok = writeTransaction(code);
            if (!ok && code == SQLITE_FULL) {
                diskFull = true;
                fullDiskRetryDue(true);
                if (cutLog()) {
                    ok = writeTransaction(code);
                    reserveRoom(db);
                }
            }
        }
        if (ok) diskFull = false;
        if (!ok) {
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
        int chunk = kFileChunkBytes;
        sqlite3_file_control(sync.db, "main", SQLITE_FCNTL_CHUNK_SIZE, &chunk);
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
            reserveRoom(sync.db);
        }
        return {};
    }

    // Folds the log back without counting as a sync (the fold syncs what it folds).
    void foldLog() {
        if (sqlite3_wal_checkpoint_v2(sync.db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) == SQLITE_OK) {
            reserveRoom(sync.db);
        }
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
            if (sync.stop) break;
            if (sync.fold) {
                sync.fold = false;
                lock.unlock();
                foldLog();
                lock.lock();
                continue;
            }
            const bool due = sync.committed != sync.synced || sync.checkpoint;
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
        if (mode == Mode::Frozen) return dirty.empty();  // nothing to wait for
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!commitDirty(true) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return syncNow(true, false);
    }
};

StoredSettings::StoredSettings(const std::string& folder, std::string_view vfs) : impl_(std::make_unique<Impl>()) {
    impl_->folder = folder;
    impl_->path = (fs::path(folder) / kFileName).string();
    impl_->vfs = std::string(vfs);
    impl_->mode = Impl::Mode::Waiting;  // until open() says otherwise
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

std::vector<std::string> StoredSettings::takeNotices() { return std::exchange(impl_->notices, {}); }

bool StoredSettings::hasNotices() const { return !impl_->notices.empty(); }

bool StoredSettings::saving() const { return impl_->mode == Impl::Mode::Saving || impl_->mode == Impl::Mode::Memory; }

void StoredSettings::setSyncClock(SyncClock now) {
    impl_->nextRetry.reset();
    impl_->nextLogCut.reset();
    std::lock_guard lock(impl_->sync.m);
    impl_->sync.now = std::move(now);
}

uint64_t StoredSettings::syncs() const {
    std::lock_guard lock(impl_->sync.m);
    return impl_->sync.attempts;
}

void StoredSettings::settleSyncer() { impl_->settleSyncer(); }

}  // namespace platform
