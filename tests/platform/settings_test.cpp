#include "platform/base/os.h"
#include "platform/store/settings.h"

#include "platform/base/log.h"
#include "support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::StoredSettings;
using platform::StoreError;

// A fresh folder per test, removed afterwards.
struct StoreDir : testing_support::TempDir {
    StoreDir() : testing_support::TempDir("autogun-settings-") {}
    std::string db() const { return file("settings.db"); }
};

using testing_support::Warnings;

// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string, so comparing with non-empty expected bytes also proves that the file exists.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file. The stream closes on return, so the bytes are in place before the
// caller opens a store on them.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Changes the database through a connection of its own, behind the store's back. A failed ASSERT
// leaves only this helper, not the calling test.
void sql(const std::string& path, const char* statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Comparing bits tells apart values that `==` treats as equal: 0.0f is 0x00000000 and -0.0f is
// 0x80000000.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

// ---- values and their types ----

struct IntCase { const char* key; int32_t value; };
struct FloatCase { const char* key; float value; };
// The value is a `std::string` because one case holds a NUL byte, where a C string would end
// early.
struct StringCase { const char* key; std::string value; };

// Three keys differ only in case and one is empty, so a store that folded case or refused an empty
// key would lose a value here.
const IntCase kInts[] = {
    {"openLevel", 21}, {"hs", 0}, {"HS", -7}, {"Hs", std::numeric_limits<int32_t>::max()},
    {"SaveHScore", std::numeric_limits<int32_t>::min()}, {"", 5},
};
const FloatCase kFloats[] = {
    {"fireSpeedDipcik1", 0.1f}, {"realSpeed", -0.0f}, {"fireDelay", std::numeric_limits<float>::denorm_min()},
    {"distance", std::numeric_limits<float>::max()}, {"f.lowest", std::numeric_limits<float>::lowest()},
    {"f.inf", std::numeric_limits<float>::infinity()}, {"f.-inf", -std::numeric_limits<float>::infinity()},
    {"f.nan", std::numeric_limits<float>::quiet_NaN()}, {"f.third", 1.0f / 3.0f},
};
// The NUL case passes its length of 3 explicitly; without it the string would stop after "a".
const StringCase kStrings[] = {
    {"rateUs", "openSurvive"}, {"RATEUS", ""}, {"savedDipcikSpec1", "0.3 FIRE SPEED"},
    {"s.turkish", "Dipçik ağır ışık"}, {"s.nul", std::string("a\0b", 3)}, {"s.long", std::string(5000, 'q')},
    {"s.quote", "'); DROP TABLE settings; --"},
};

// No key occurs in more than one table. A shared key would be overwritten by the later loop, and
// `expectAll` would then fail on its earlier type.
void writeAll(StoredSettings& s) {
    for (const auto& c : kInts) s.setInt(c.key, c.value);
    for (const auto& c : kFloats) s.setFloat(c.key, c.value);
    for (const auto& c : kStrings) s.setString(c.key, c.value);
}

// Every value reads back with its own type (floats bit for bit) and as the default with any other.
void expectAll(const StoredSettings& s) {
    // The defaults 99, 2.5f and "def" occur nowhere in the tables, so a default coming back cannot
    // be mistaken for a stored value.
    for (const auto& c : kInts) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(s.getInt(c.key, 99), c.value);
        EXPECT_EQ(bits(s.getFloat(c.key, 2.5f)), bits(2.5f));
        EXPECT_EQ(s.getString(c.key, "def"), "def");
    }
    for (const auto& c : kFloats) {
        SCOPED_TRACE(c.key);
        // NaN has many bit patterns, so any NaN is accepted here instead of an exact match.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(s.getFloat(c.key, 2.5f)));
        } else {
            EXPECT_EQ(bits(s.getFloat(c.key, 2.5f)), bits(c.value));
        }
        EXPECT_EQ(s.getInt(c.key, 99), 99);
        EXPECT_EQ(s.getString(c.key, "def"), "def");
    }
    for (const auto& c : kStrings) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(s.getString(c.key, "def"), c.value);
        EXPECT_EQ(s.getInt(c.key, 99), 99);
        EXPECT_EQ(bits(s.getFloat(c.key, 2.5f)), bits(2.5f));
    }
    // Absent keys, including ones that differ from stored keys by case only.
    for (const char* key : {"absent", "hS", "OpenLevel", "rateus"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(s.getInt(key), 0);
        EXPECT_EQ(s.getInt(key, 7), 7);
        EXPECT_EQ(bits(s.getFloat(key)), bits(0.0f));
        EXPECT_EQ(s.getString(key), "");
        EXPECT_EQ(s.getString(key, "x"), "x");
    }
}

TEST(StoredSettings, ValuesKeepTheirTypeInMemoryAndAcrossRestarts) {
    StoreDir dir;
    {
        StoredSettings s(dir.path);
        EXPECT_EQ(s.folder(), dir.path);
        writeAll(s);
        expectAll(s);  // reads see writes at once, before any flush
        s.flush();
        EXPECT_FALSE(s.dirty());
        s.setInt("late", 3);  // written after the last flush: closing the store keeps it
    }
    {
        StoredSettings s(dir.path);
        expectAll(s);
        EXPECT_EQ(s.getInt("late"), 3);
    }
    StoredSettings memory;
    writeAll(memory);
    expectAll(memory);
    memory.flush();
    expectAll(memory);
    EXPECT_TRUE(memory.folder().empty());
}

TEST(StoredSettings, DeleteAndTypeChangeSurviveRestart) {
    StoreDir dir;
    {
        StoredSettings s(dir.path);
        s.setInt("hs", 12);
        s.setInt("gone", 1);
        s.setString("kind", "text");
        s.setInt("never", 4);
        s.flush();

        s.deleteKey("hs");
        EXPECT_EQ(s.getInt("hs", -1), -1);
        s.deleteKey("gone");
        s.setInt("gone", 2);  // deleted and written again in one frame
        s.setFloat("kind", 1.5f);
        s.setInt("fresh", 8);
        s.deleteKey("fresh");  // never reached the disk
        s.flush();
    }
    StoredSettings s(dir.path);
    EXPECT_EQ(s.getInt("hs", -1), -1);
    EXPECT_EQ(s.getInt("gone"), 2);
    EXPECT_EQ(s.getFloat("kind"), 1.5f);
    EXPECT_EQ(s.getString("kind", "def"), "def");
    EXPECT_EQ(s.getInt("fresh", -1), -1);
    EXPECT_EQ(s.getInt("never"), 4);

    // Deleting an absent or already deleted key changes nothing.
    s.deleteKey("absent");
    EXPECT_FALSE(s.dirty());
    s.deleteKey("never");
    s.flush();
    s.deleteKey("never");
    EXPECT_FALSE(s.dirty());
}

// A big commit (an accepted gun part writes 41 keys at once) goes out several rows per
// statement: deletions among the writes, every type in one batch, and rows past the last full
// batch all reach the disk.
TEST(StoredSettings, ABigCommitWithDeletionsAmongItsWritesSurvivesRestart) {
    StoreDir dir;
    constexpr int kKeys = 45;
    auto key = [](int i) { return "k" + std::to_string(i); };
    {
        StoredSettings s(dir.path);
        for (int i = 0; i < kKeys; ++i) s.setInt(key(i), i);
        s.flush();
        for (int i = 0; i < kKeys; ++i) {
            if (i % 5 == 0) s.deleteKey(key(i));
            else if (i % 3 == 0) s.setString(key(i), "s" + std::to_string(i));
            else if (i % 3 == 1) s.setFloat(key(i), float(i) + 0.5f);
            else s.setInt(key(i), -i);
        }
        s.setInt("new", 7);
        s.flush();
        EXPECT_FALSE(s.dirty());
    }
    StoredSettings s(dir.path);
    for (int i = 0; i < kKeys; ++i) {
        SCOPED_TRACE(key(i));
        if (i % 5 == 0) EXPECT_EQ(s.getInt(key(i), -1), -1);
        else if (i % 3 == 0) EXPECT_EQ(s.getString(key(i)), "s" + std::to_string(i));
        else if (i % 3 == 1) EXPECT_EQ(s.getFloat(key(i)), float(i) + 0.5f);
        else EXPECT_EQ(s.getInt(key(i)), -i);
    }
    EXPECT_EQ(s.getInt("new"), 7);
}

TEST(StoredSettings, OnlyAChangedValueMarksDirty) {
    struct Case {
        const char* name;
        std::function<void(StoredSettings&)> write;
        bool dirty;
    };
    const Case cases[] = {
        {"same int", [](StoredSettings& s) { s.setInt("hs", 3); }, false},
        {"same float", [](StoredSettings& s) { s.setFloat("fireDelay", 0.25f); }, false},
        {"same NaN", [](StoredSettings& s) { s.setFloat("nan", std::nanf("")); }, false},
        {"same string", [](StoredSettings& s) { s.setString("rateUs", "openSurvive"); }, false},
        {"other int", [](StoredSettings& s) { s.setInt("hs", 4); }, true},
        {"negative zero", [](StoredSettings& s) { s.setFloat("zero", -0.0f); }, true},
        {"int as float", [](StoredSettings& s) { s.setFloat("hs", 3.0f); }, true},
        {"string prefix", [](StoredSettings& s) { s.setString("rateUs", "openSurviv"); }, true},
        {"new key", [](StoredSettings& s) { s.setInt("new", 0); }, true},
        {"delete", [](StoredSettings& s) { s.deleteKey("hs"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreDir dir;
        StoredSettings s(dir.path);
        s.setInt("hs", 3);
        s.setFloat("fireDelay", 0.25f);
        s.setFloat("nan", std::nanf(""));
        s.setFloat("zero", 0.0f);
        s.setString("rateUs", "openSurvive");
        s.flush();
        ASSERT_FALSE(s.dirty());
        const auto walSize = [&] { return fs::file_size(dir.db() + "-wal"); };
        auto before = walSize();
        c.write(s);
        EXPECT_EQ(s.dirty(), c.dirty);
        s.flush();
        EXPECT_FALSE(s.dirty());
        // A flush with nothing to persist does not touch the file.
        if (c.dirty) {
            EXPECT_GT(walSize(), before);
        } else {
            EXPECT_EQ(walSize(), before);
        }
        // From now on the same write changes nothing, frame after frame.
        before = walSize();
        for (int frame = 0; frame < 24; ++frame) {
            c.write(s);
            EXPECT_FALSE(s.dirty());
            s.flush();
        }
        EXPECT_EQ(walSize(), before);
    }
}

// ---- crash safety ----

constexpr const char* kIntKeys[] = {"i0", "i1", "i2", "i3"};
constexpr const char* kFloatKeys[] = {"f0", "f1", "f2", "f3"};
constexpr const char* kStringKeys[] = {"s0", "s1", "s2", "s3"};

// Makes text whose length varies and which names its frame: 61 gives "61" with no padding, 62
// gives "x62". A value left over from another frame therefore never matches.
std::string frameText(int n) { return std::string(size_t(n % 61), 'x') + std::to_string(n); }
// Quarter steps are exact in a float at these sizes, such as 300.75 for frame 300 and key 3, so
// the reader can compare bits.
float frameFloat(int n, int k) { return float(n) + 0.25f * float(k); }

// Runs frames until killed: each frame writes its number under every key, deletes or writes "odd",
// flushes, and only then reports the number as finished on `out`.
[[noreturn]] void runFrames(const std::string& folder, int out) {
    try {
        StoredSettings s(folder);
        for (int n = 1;; ++n) {
            for (int k = 0; k < 4; ++k) {
                s.setInt(kIntKeys[k], n);
                s.setFloat(kFloatKeys[k], frameFloat(n, k));
                s.setString(kStringKeys[k], frameText(n + k));
            }
            if (n % 2) {
                s.setInt("odd", n);
            } else {
                s.deleteKey("odd");
            }
            s.setInt("frames", n);
            // A commit that meets the store's own syncer folding the log back fails at once and keeps
            // its values (a frame never waits), as a game's next frame would: the frame is finished
            // once its values are committed.
            s.flush();
            for (int tries = 0; s.dirty() && tries < 2000; ++tries) {
                usleep(500);
                s.flush();
            }
            if (s.dirty() || write(out, &n, sizeof n) != sizeof n) _exit(3);
        }
    } catch (...) {
        _exit(2);
    }
}

TEST(StoredSettings, KillMidStormKeepsEveryFinishedFrame) {
    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);

    StoreDir dir;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            runFrames(dir.path, fds[1]);
        }
        close(fds[1]);

        // Frame numbers restart at 1 in every round: each round overwrites all of its keys.
        const int killAfter = std::uniform_int_distribution<int>(200, 500)(rng);
        int finished = 0, n = 0;
        bool killed = false;
        while (read(fds[0], &n, sizeof n) == sizeof n) {
            EXPECT_EQ(n, finished + 1);
            finished = n;
            if (!killed && finished >= killAfter) {
                usleep(std::uniform_int_distribution<unsigned>(0, 3000)(rng));
                kill(pid, SIGKILL);
                killed = true;
            }
        }
        close(fds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped on its own (status " << status << ") after frame " << finished;

        Warnings warnings;
        StoredSettings s(dir.path);
        EXPECT_TRUE(warnings.lines.empty());
        const int frames = s.getInt("frames");
        // Every reported frame is there; at most one more finished its commit before the report.
        EXPECT_GE(frames, finished);
        EXPECT_LE(frames, finished + 1);
        // The stored frame is whole: no key from an earlier or a later frame.
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(s.getInt(kIntKeys[k]), frames);
            EXPECT_EQ(bits(s.getFloat(kFloatKeys[k])), bits(frameFloat(frames, k)));
            EXPECT_EQ(s.getString(kStringKeys[k]), frameText(frames + k));
        }
        EXPECT_EQ(s.getInt("odd", -1), frames % 2 ? frames : -1);
    }
}

// ---- unreadable and unusable stores ----

TEST(StoredSettings, UnreadableStoreIsMovedAsideAndAFreshOneStarts) {
    struct Case {
        const char* name;
        std::function<void(const StoreDir&)> make;
    };
    const Case cases[] = {
        {"garbage bytes",
         [](const StoreDir& dir) {
             std::mt19937 rng(7);
             std::string bytes(9000, '\0');
             for (char& c : bytes) c = char(rng());
             writeFile(dir.db(), bytes);
         }},
        {"foreign database", [](const StoreDir& dir) { sql(dir.db(), "CREATE TABLE t(x); INSERT INTO t VALUES(1);"); }},
        {"wrong schema",
         [](const StoreDir& dir) {
             sql(dir.db(),
                 "PRAGMA application_id=1095193428; PRAGMA user_version=1;"
                 "CREATE TABLE settings(key TEXT PRIMARY KEY, value);"
                 "INSERT INTO settings VALUES('hs', 4);");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreDir dir;
        c.make(dir);
        const std::string original = readFile(dir.db());
        const std::string moved = dir.db() + ".corrupt-1";
        {
            Warnings warnings;
            StoredSettings s(dir.path);
            ASSERT_EQ(warnings.lines.size(), 1u);
            EXPECT_NE(warnings.lines[0].find(dir.db()), std::string::npos) << warnings.lines[0];
            EXPECT_NE(warnings.lines[0].find(moved), std::string::npos) << warnings.lines[0];
            EXPECT_TRUE(readFile(moved) == original) << "the moved file differs from the unreadable one";
            EXPECT_EQ(s.getInt("hs", -1), -1);
            EXPECT_TRUE(s.saving());
            s.setInt("hs", 9);
        }
        Warnings warnings;
        StoredSettings s(dir.path);
        EXPECT_TRUE(warnings.lines.empty());
        EXPECT_EQ(s.getInt("hs"), 9);
    }

    // A second bad store does not overwrite the first one moved aside.
    StoreDir dir;
    writeFile(dir.db(), "first bad store");
    StoredSettings{dir.path};
    writeFile(dir.db(), "second bad store");
    StoredSettings{dir.path};
    EXPECT_EQ(readFile(dir.db() + ".corrupt-1"), "first bad store");
    EXPECT_EQ(readFile(dir.db() + ".corrupt-2"), "second bad store");
}

// A store of 301 earned values of every type, some long enough to spill onto overflow pages.
constexpr int kEarned = 301;
std::string earnedKey(int i) { return "earned" + std::to_string(1000 + i); }
void writeEarned(StoredSettings& s) {
    for (int i = 0; i < kEarned; ++i) {
        if (i % 3 == 0) s.setInt(earnedKey(i), i * 7 - 1000);
        else if (i % 3 == 1) s.setFloat(earnedKey(i), float(i) / 3.0f);
        else s.setString(earnedKey(i), std::string(size_t(i % 50 == 2 ? 5000 : 20 + i % 30), char('a' + i % 26)));
    }
}
// How many earned values read back with their own type and value; a wrong one fails the test.
int countEarned(const StoredSettings& s) {
    int found = 0;
    for (int i = 0; i < kEarned; ++i) {
        SCOPED_TRACE(earnedKey(i));
        const std::string k = earnedKey(i);
        if (i % 3 == 0) {
            const int32_t v = s.getInt(k, INT32_MIN);
            if (v == INT32_MIN) continue;
            EXPECT_EQ(v, i * 7 - 1000);
        } else if (i % 3 == 1) {
            const float v = s.getFloat(k, -1.0f);
            if (v == -1.0f) continue;
            EXPECT_EQ(bits(v), bits(float(i) / 3.0f));
        } else {
            const std::string_view v = s.getString(k, "absent");
            if (v == "absent") continue;
            EXPECT_EQ(v, std::string(size_t(i % 50 == 2 ? 5000 : 20 + i % 30), char('a' + i % 26)));
        }
        ++found;
    }
    return found;
}

// Which page of the store's file holds a byte that only `key`'s row has.
long pageOfRow(const std::string& file, const std::string& key) {
    const std::string bytes = readFile(file);
    const size_t at = bytes.find(key);
    return at == std::string::npos ? -1 : long(at / 4096);
}

void damagePage(const std::string& file, long page) {
    std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(page * 4096 + 8);
    f << std::string(300, '\xA5');
}

// A damaged store costs only what cannot be read: every readable row goes with its type into
// the fresh store, the damaged file stays beside it as found, and the player is told once.
TEST(StoredSettings, ADamagedStoreIsRepairedWithEveryRowThatCanBeRead) {
    struct Case {
        const char* name;
        std::function<void(const StoreDir&)> damage;
        int atLeast;  // values that must come back
    };
    const Case cases[] = {
        // The table's root: SQLite cannot reach any row, yet every leaf is whole.
        {"damaged root page", [](const StoreDir& dir) { damagePage(dir.db(), 1); }, kEarned - 8},
        {"damaged leaf page",
         [](const StoreDir& dir) { damagePage(dir.db(), pageOfRow(dir.db(), earnedKey(150))); }, kEarned - 10},
        // A leaf holds about a hundred of these rows.
        {"file cut short by its last page",
         [](const StoreDir& dir) {
             const std::string header = readFile(dir.db()).substr(0, 100);
             const auto byte = [&](int i) { return uint32_t(static_cast<unsigned char>(header[size_t(i)])); };
             const uint32_t pages = byte(28) << 24 | byte(29) << 16 | byte(30) << 8 | byte(31);
             fs::resize_file(dir.db(), (pages - 1) * 4096);
         },
         kEarned - 130},
        {"garbage over the header", [](const StoreDir& dir) { damagePage(dir.db(), 0); }, kEarned - 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreDir dir;
        {
            StoredSettings s(dir.path);
            writeEarned(s);
            s.setInt("openLevel", 12);
        }
        ASSERT_EQ(countEarned(StoredSettings(dir.path)), kEarned);
        c.damage(dir);
        const std::string original = readFile(dir.db());
        const std::string kept = dir.db() + ".corrupt-1";
        int recovered = 0;
        {
            Warnings warnings;
            StoredSettings s(dir.path);
            ASSERT_EQ(warnings.lines.size(), 1u);
            EXPECT_NE(warnings.lines[0].find(kept), std::string::npos) << warnings.lines[0];
            EXPECT_TRUE(readFile(kept) == original) << "the kept file differs from the damaged one";
            recovered = countEarned(s);
            EXPECT_GE(recovered, c.atLeast);
            EXPECT_EQ(s.takeNotices(), std::vector<std::string>{"Saved progress was damaged and has been repaired"});
            EXPECT_TRUE(s.takeNotices().empty()) << "told once";
            EXPECT_TRUE(s.saving());
        }
        // The values recovered are stored: the next start reads them without a word.
        Warnings warnings;
        StoredSettings s(dir.path);
        EXPECT_TRUE(warnings.lines.empty());
        EXPECT_FALSE(s.hasNotices());
        EXPECT_EQ(countEarned(s), recovered);
    }
}

// A store whose file was cut to nothing while its log still held every commit (a file system
// that lost the file's blocks): the log is read, not deleted.
TEST(StoredSettings, AnEmptiedStoreIsRepairedFromItsLog) {
    StoreDir live, damaged;
    {
        StoredSettings s(live.path);
        writeEarned(s);
        s.flush();
        // Copied while the store is open: the commits are in its log.
        fs::copy_file(live.db(), damaged.db());
        fs::copy_file(live.db() + "-wal", damaged.db() + "-wal");
    }
    ASSERT_GT(fs::file_size(damaged.db() + "-wal"), 0u);
    fs::resize_file(damaged.db(), 0);
    const std::string log = readFile(damaged.db() + "-wal");
    StoredSettings s(damaged.path);
    EXPECT_EQ(countEarned(s), kEarned);
    EXPECT_EQ(readFile(damaged.db() + ".corrupt-1"), "");
    EXPECT_TRUE(readFile(damaged.db() + ".corrupt-1-wal") == log) << "the log is kept beside the fresh store";
    EXPECT_EQ(s.takeNotices(), std::vector<std::string>{"Saved progress was damaged and has been repaired"});
}

// A store written by a newer version of the game is never written by this one: its values are
// played with, in memory, the player is told, and the file stays exactly as it was.
TEST(StoredSettings, ANewerStoreIsReadAndNeverWritten) {
    const struct {
        const char* name;
        const char* upgrade;
        bool readable;
    } cases[] = {
        {"same table", "PRAGMA user_version=2;", true},
        {"new table layout",
         "PRAGMA user_version=7; CREATE TABLE s2(k TEXT PRIMARY KEY, v) WITHOUT ROWID;"
         " INSERT INTO s2 SELECT key, ival FROM settings; DROP TABLE settings;",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreDir dir;
        {
            StoredSettings s(dir.path);
            s.setInt("hs", 1);
            s.setInt("openLevel", 14);
        }
        sql(dir.db(), c.upgrade);
        const std::string original = readFile(dir.db());
        {
            Warnings warnings;
            StoredSettings s(dir.path);
            EXPECT_EQ(warnings.lines.size(), 1u);
            EXPECT_EQ(s.getInt("openLevel"), c.readable ? 14 : 0);
            EXPECT_EQ(s.takeNotices(),
                      std::vector<std::string>{"Saved progress is from a newer version of the game: progress is not saved"});
            EXPECT_FALSE(s.saving());
            s.setInt("openLevel", 15);
            s.flush();
            s.sync();
            EXPECT_EQ(s.getInt("openLevel"), 15) << "played on in memory";
            EXPECT_FALSE(s.save(std::chrono::milliseconds(50))) << "a quit that cannot save says so";
            EXPECT_NE(s.lastError().find("newer version"), std::string::npos) << s.lastError();
            EXPECT_FALSE(s.hasNotices());
        }
        EXPECT_TRUE(readFile(dir.db()) == original) << "the newer store was written";
        EXPECT_FALSE(fs::exists(dir.db() + ".corrupt-1"));
        EXPECT_FALSE(fs::exists(dir.db() + "-wal") && fs::file_size(dir.db() + "-wal") > 0);
    }
}

TEST(StoredSettings, EmptyFileIsAFreshStore) {
    StoreDir dir;
    writeFile(dir.db(), "");
    Warnings warnings;
    {
        StoredSettings s(dir.path);
        s.setInt("hs", 2);
    }
    StoredSettings s(dir.path);
    EXPECT_EQ(s.getInt("hs"), 2);
    EXPECT_TRUE(warnings.lines.empty());
    EXPECT_FALSE(fs::exists(dir.db() + ".corrupt-1"));
}

TEST(StoredSettings, BadRowsCostOnlyTheirKey) {
    StoreDir dir;
    {
        StoredSettings s(dir.path);
        s.setInt("good", 1);
        s.setInt("big", 1);
        s.setInt("odd type", 1);
        s.setString("no text", "x");
    }
    sql(dir.db(),
        "UPDATE settings SET ival = 4294967296 WHERE key = 'big';"
        "UPDATE settings SET type = 9 WHERE key = 'odd type';"
        "UPDATE settings SET sval = NULL WHERE key = 'no text';");
    Warnings warnings;
    StoredSettings s(dir.path);
    EXPECT_EQ(s.getInt("good"), 1);
    EXPECT_EQ(s.getInt("big", -1), -1);
    EXPECT_EQ(s.getInt("odd type", -1), -1);
    EXPECT_EQ(s.getString("no text", "def"), "def");
    EXPECT_EQ(warnings.lines.size(), 3u);
    // Writing the key again replaces the bad row.
    s.setInt("big", 5);
    s.flush();
    StoredSettings again(dir.path);
    EXPECT_EQ(again.getInt("big"), 5);
}

TEST(StoredSettings, UnusableFolderThrowsNamingIt) {
    StoreDir dir;
    const std::string file = dir.path + "/plain-file";
    writeFile(file, "not a folder");
    for (const std::string& folder : {file + "/sub", file, file + "/a/b"}) {
        SCOPED_TRACE(folder);
        try {
            StoredSettings s(folder);
            ADD_FAILURE() << "no StoreError";
        } catch (const StoreError& e) {
            EXPECT_NE(std::string(e.what()).find("\"" + folder + "\""), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(readFile(file), "not a folder");
}

TEST(StoredSettings, MissingFolderIsCreated) {
    StoreDir dir;
    const std::string folder = dir.path + "/a/b";
    {
        StoredSettings s(folder);
        s.setInt("openLevel", 4);
    }
    EXPECT_TRUE(fs::exists(folder + "/settings.db"));
    EXPECT_EQ(StoredSettings(folder).getInt("openLevel"), 4);
}

}  // namespace

// ---- a disk that fails, a store locked elsewhere ----

#include "platform/fault_vfs.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using testing_support::Fault;
using testing_support::FaultVfs;

// The game keeps playing on a disk that fails: every value stays readable, one warning is
// logged for the outage, and everything is saved by the first commit after the disk recovers.
// (A full disk has its own test below: cutting the log frees space by itself.)
TEST(StoredSettings, FailingDiskKeepsValuesWarnsOnceAndSavesOnRecovery) {
    const struct {
        const char* name;
        Fault fault;
    } cases[] = {{"short write", Fault::ShortWrite}, {"I/O error", Fault::IoError}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreDir dir;
        FaultVfs vfs;
        Warnings warnings;
        {
            testing_support::TestEngine engine(testing_support::fixture("core"), dir.path);
            platform::StoredSettings& s = engine->settings();
            s.setString("rateUs", "openSurvive");
            engine.frames(1);
            vfs.set(c.fault);
            const long framesBefore = engine->time().frame;
            for (int n = 1; n <= 40; ++n) {
                s.setInt("hs", n);
                s.setFloat("f" + std::to_string(n % 5), float(n) * 0.5f);
                engine.frames(1);
            }
            EXPECT_EQ(engine->time().frame, framesBefore + 40) << "the game stopped on a failing disk";
            EXPECT_GT(vfs.failures(), 0);
            EXPECT_EQ(s.getInt("hs"), 40);
            EXPECT_GT(s.unsaved(), 0u);
            EXPECT_EQ(warnings.lines.size(), 1u) << "one warning per outage";

            vfs.set(Fault::None);
            s.setInt("hs", 41);
            engine.frames(1);
            EXPECT_EQ(s.unsaved(), 0u);
            EXPECT_EQ(engine->saveStoredSettings(), "");
        }
        EXPECT_EQ(warnings.lines.size(), 1u);
        StoredSettings again(dir.path);
        EXPECT_EQ(again.getInt("hs"), 41);
        EXPECT_EQ(again.getString("rateUs"), "openSurvive");
        for (int k = 0; k < 5; ++k) EXPECT_EQ(again.getFloat("f" + std::to_string(k)), float(40 - (40 - k) % 5) * 0.5f);
    }
}

// A clock for the store's retries that the test moves by hand.
struct HandClock {
    std::atomic<long> ms{0};
    void attach(StoredSettings& s) {
        s.setSyncClock([this] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms.load())); });
    }
    void pass(long millis) { ms += millis; }
};

// The store's own file has just been folded back and cut: the log is empty, so nothing but
// space freed by others can end a full disk.
void cutLog(const StoreDir& dir) { sql(dir.db(), "PRAGMA wal_checkpoint(TRUNCATE);"); }

// A full disk, as a real file system is full: writes fail until space is freed, and the store's
// log keeps the size it grew to. Every value played meanwhile is kept in memory and saved once
// there is space, whether someone else frees it or the store frees its own log's.
TEST(StoredSettings, AFullDiskLosesNoValueOnceThereIsSpaceAgain) {
    const struct {
        const char* name;
        long long freeBytes;  // left when the outage starts
        bool othersFreeSpace;  // space comes back from outside after a while
    } cases[] = {
        // Enough for the log to grow a little and then fill the disk: the store must cut its log.
        {"log fills the last free space", 64 * 1024, false},
        {"nothing free until space is freed", 0, true},
    };
    constexpr int kKeys = 24;  // the game writes the same few dozen keys over and over
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreDir dir;
        FaultVfs vfs;
        Warnings warnings;
        int frame = 0;
        {
            StoredSettings s(dir.path);
            HandClock clock;
            clock.attach(s);
            s.setString("rateUs", "openSurvive");
            for (int k = 0; k < kKeys; ++k) s.setString("value" + std::to_string(k), std::string(200, '-'));
            s.flush();
            cutLog(dir);
            vfs.setFreeBytes(c.freeBytes);
            auto play = [&](int frames) {
                for (int n = 0; n < frames; ++n, ++frame) {
                    s.setInt("hs", frame);
                    s.setString("value" + std::to_string(frame % kKeys), std::string(200, char('a' + frame % 26)));
                    s.flush();
                    clock.pass(17);
                }
            };
            play(300);
            EXPECT_GT(vfs.failures(), 0) << "the disk never filled";
            if (c.othersFreeSpace) {
                EXPECT_GT(s.unsaved(), 0u);
                vfs.set(Fault::None);
            }
            play(300);
            clock.pass(1000);
            s.flush();
            EXPECT_EQ(s.unsaved(), 0u) << s.lastError();
            EXPECT_TRUE(s.save(std::chrono::milliseconds(500))) << s.lastError();
        }
        // The store that cuts its log itself never has to keep a value waiting.
        EXPECT_EQ(warnings.lines.size(), c.othersFreeSpace ? 1u : 0u) << "one warning per outage";
        vfs.set(Fault::None);
        StoredSettings again(dir.path);
        EXPECT_EQ(again.getString("rateUs"), "openSurvive");
        EXPECT_EQ(again.getInt("hs"), frame - 1);
        for (int n = frame - kKeys; n < frame; ++n) {
            EXPECT_EQ(again.getString("value" + std::to_string(n % kKeys)), std::string(200, char('a' + n % 26))) << n;
        }
    }
}

// The store cannot be saved to when the game starts: the game plays on, with the stored values
// where they can be read (else the defaults), tells the player once, and saves every value once
// the store can be saved to again, retried every second without holding up a frame.
TEST(StoredSettings, AStoreThatCannotBeSavedToAtTheStartIsPlayedOnAndSavedLater) {
    struct Case {
        const char* name;
        bool existing;                                  // a store with values is there
        std::function<std::function<void()>(const StoreDir&, FaultVfs&)> block;  // returns the unblocking
        bool valuesRead;
        const char* notice;
    };
    static sqlite3* other = nullptr;
    auto release = [] {
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        other = nullptr;
    };
    auto lockWith = [release](const char* statements) {
        return [statements, release](const StoreDir& dir, FaultVfs&) -> std::function<void()> {
            EXPECT_EQ(sqlite3_open(dir.db().c_str(), &other), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(other, statements, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
            return release;
        };
    };
    auto fault = [](Fault f) {
        return [f](const StoreDir&, FaultVfs& vfs) -> std::function<void()> {
            vfs.set(f);
            return [&vfs] { vfs.set(Fault::None); };
        };
    };
    const Case cases[] = {
        {"locked by a writer", true, lockWith("BEGIN IMMEDIATE"), true,
         "Saved progress is in use by another program: it will be saved once it is free"},
        {"locked exclusively", true, lockWith("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM settings"), false,
         "Saved progress is in use by another program: playing from defaults until it is free"},
        {"full disk, new store", false, fault(Fault::DiskFull), true,
         "The disk is full: progress will be saved once there is space"},
        {"read-only file", true, fault(Fault::ReadOnlyFile), true, "Saved progress is read-only: progress cannot be saved"},
        {"read-only folder", true, fault(Fault::ReadOnlyFolder), true,
         "Progress cannot be saved now: the game keeps trying"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreDir dir;
        FaultVfs vfs;
        if (c.existing) {
            StoredSettings s(dir.path);
            s.setInt("openLevel", 9);
            s.setInt("hs", 120);
        }
        const std::function<void()> unblock = c.block(dir, vfs);
        Warnings warnings;
        {
            std::unique_ptr<StoredSettings> opened;
            ASSERT_NO_THROW(opened = std::make_unique<StoredSettings>(dir.path));
            StoredSettings& s = *opened;
            HandClock clock;
            clock.attach(s);
            EXPECT_FALSE(s.saving());
            EXPECT_EQ(s.getInt("openLevel"), c.existing && c.valuesRead ? 9 : 0);
            EXPECT_EQ(s.takeNotices(), std::vector<std::string>{c.notice});
            EXPECT_EQ(warnings.lines.size(), 1u);

            const auto start = std::chrono::steady_clock::now();
            for (int n = 1; n <= 120; ++n) {
                s.setInt("openLevel", 10);
                s.setInt("frame", n);
                s.flush();
                clock.pass(17);
            }
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "frames waited";
            EXPECT_GT(s.unsaved(), 0u);
            EXPECT_FALSE(s.hasNotices()) << "told once";
            EXPECT_EQ(warnings.lines.size(), 1u) << "warned once";

            unblock();
            s.setInt("frame", 121);
            s.flush();
            EXPECT_GT(s.unsaved(), 0u) << "retried before a second was up";
            clock.pass(1000);
            s.flush();
            EXPECT_TRUE(s.saving());
            EXPECT_EQ(s.unsaved(), 0u) << s.lastError();
            // Values not played with come from the store once it can be read.
            EXPECT_EQ(s.getInt("hs"), c.existing ? 120 : 0);
        }
        StoredSettings again(dir.path);
        EXPECT_EQ(again.getInt("frame"), 121);
        EXPECT_EQ(again.getInt("openLevel"), 10);
        EXPECT_EQ(again.getInt("hs"), c.existing ? 120 : 0);
    }
}

// What the store has to tell the player reaches the screen once, at the end of the first frame.
TEST(StoredSettings, TheGameShowsWhatTheStoreHasToSayOnce) {
    StoreDir dir;
    {
        StoredSettings s(dir.path);
        s.setInt("openLevel", 5);
    }
    sql(dir.db(), "PRAGMA user_version=3;");
    testing_support::TestEngine engine(testing_support::fixture("core"), dir.path);
    EXPECT_EQ(engine->settings().getInt("openLevel"), 5);
    engine.frames(30);
    EXPECT_EQ(engine.device->notices,
              std::vector<std::string>{"Saved progress is from a newer version of the game: progress is not saved"});
}

// A quit while the store still cannot be saved to says what is lost and why.
TEST(StoredSettings, AQuitWhileTheStoreCannotBeSavedToSaysSo) {
    StoreDir dir;
    {
        StoredSettings s(dir.path);
        s.setInt("hs", 1);
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.db().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    StoredSettings s(dir.path);
    s.setInt("hs", 2);
    EXPECT_FALSE(s.save(std::chrono::milliseconds(100)));
    EXPECT_EQ(s.unsaved(), 1u);
    EXPECT_NE(s.lastError().find("locked"), std::string::npos) << s.lastError();
    // The lock goes while the quit still waits: the quit saves.
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    });
    EXPECT_TRUE(s.save(std::chrono::seconds(3))) << s.lastError();
    later.join();
    sqlite3_close(other);
    EXPECT_EQ(StoredSettings(dir.path).getInt("hs"), 2);
}

// A store file, log or index that is a folder or a FIFO is never opened (a FIFO would hold the
// game up at the start): the game plays from defaults and saves once it is a file again.
TEST(StoredSettings, AStoreFileThatIsNoRegularFileIsNotOpened) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        for (const bool fifo : {false, true}) {
            SCOPED_TRACE(std::string(suffix) + (fifo ? " FIFO" : " folder"));
            StoreDir dir;
            const std::string strange = dir.db() + suffix;
            if (fifo) ASSERT_EQ(mkfifo(strange.c_str(), 0600), 0);
            else fs::create_directory(strange);
            StoredSettings s(dir.path);
            HandClock clock;
            clock.attach(s);
            EXPECT_FALSE(s.saving());
            EXPECT_EQ(s.takeNotices().size(), 1u);
            s.setInt("hs", 3);
            s.flush();
            fs::remove(strange);
            clock.pass(1000);
            s.flush();
            EXPECT_TRUE(s.saving());
            EXPECT_EQ(s.unsaved(), 0u);
        }
    }
}

// Another process holding the store's lock never holds up a frame; its values wait in memory,
// and a quit that still cannot save them says so.
TEST(StoredSettings, HeldLockNeverBlocksAFrameAndAQuitThatCannotSaveSaysSo) {
    StoreDir dir;
    Warnings warnings;
    StoredSettings s(dir.path);
    s.setInt("openLevel", 3);
    s.flush();

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.db().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    // With a 200 ms wait per commit these frames took 10 s; a frame must not wait at all.
    const auto start = std::chrono::steady_clock::now();
    for (int n = 1; n <= 50; ++n) {
        s.setInt("hs", n);
        s.flush();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(s.getInt("hs"), 50);
    EXPECT_EQ(s.unsaved(), 1u);
    EXPECT_EQ(warnings.lines.size(), 1u);

    EXPECT_FALSE(s.save(std::chrono::milliseconds(100)));
    EXPECT_EQ(s.unsaved(), 1u);
    EXPECT_NE(s.lastError().find("locked"), std::string::npos) << s.lastError();

    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_TRUE(s.save(std::chrono::milliseconds(100)));
    EXPECT_EQ(s.unsaved(), 0u);
    StoredSettings again(dir.path);
    EXPECT_EQ(again.getInt("hs"), 50);
    EXPECT_EQ(again.getInt("openLevel"), 3);
    sqlite3_close(other);
}

// The durable sync runs on the store's own thread, at most once a second however often the
// game commits, and a commit made just after a sync still reaches the disk a second later. The
// syncer is paced by a clock the test moves by hand, so the count does not depend on how fast
// the machine is.
TEST(StoredSettings, TheDiskSyncRunsAtMostOnceASecond) {
    StoreDir dir;
    StoredSettings s(dir.path);
    std::atomic<long> nowMs{0};
    s.setSyncClock([&] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(nowMs.load())); });
    s.settleSyncer();
    const uint64_t before = s.syncs();

    // Ten seconds of frames at 60 a second, each committing a changed value.
    std::vector<long> syncedAt;
    for (int frame = 0; frame < 600; ++frame) {
        nowMs = frame * 1000L / 60;
        s.setInt("hs", frame);
        s.flush();
        s.settleSyncer();
        while (before + syncedAt.size() < s.syncs()) syncedAt.push_back(nowMs);
    }
    ASSERT_FALSE(syncedAt.empty());
    EXPECT_EQ(syncedAt.front(), 0) << "the first commit is synced at once";
    size_t tooSoon = 0;
    for (size_t i = 1; i < syncedAt.size(); ++i) tooSoon += syncedAt[i] - syncedAt[i - 1] < 1000 ? 1 : 0;
    EXPECT_EQ(tooSoon, 0u) << "syncs less than a second apart, of " << syncedAt.size();
    EXPECT_GE(syncedAt.size(), 9u);
    EXPECT_LE(syncedAt.size(), 10u);

    // The last commit came after the last sync: it is synced once its second is up, not before.
    const uint64_t afterFrames = s.syncs();
    nowMs = syncedAt.back() + 999;
    s.settleSyncer();
    EXPECT_EQ(s.syncs(), afterFrames);
    nowMs = syncedAt.back() + 1000;
    s.settleSyncer();
    EXPECT_EQ(s.syncs(), afterFrames + 1);

    // Nothing committed: nothing to sync, however long the game runs.
    nowMs += 5000;
    s.settleSyncer();
    EXPECT_EQ(s.syncs(), afterFrames + 1);

    // Going to the background syncs at once, inside the second.
    s.setInt("hs", 1000);
    s.flush();
    s.settleSyncer();
    EXPECT_EQ(s.syncs(), afterFrames + 2) << "a fresh commit after a quiet second is synced at once";
    s.setInt("hs", 1001);
    s.sync();
    s.settleSyncer();
    EXPECT_EQ(s.syncs(), afterFrames + 3);
}

// A stored float beyond float range would come back as infinity: it costs its key instead.
TEST(StoredSettings, StoredFloatOutOfRangeIsRefused) {
    StoreDir dir;
    {
        StoredSettings s(dir.path);
        s.setFloat("big", 1.0f);
        s.setFloat("inf", std::numeric_limits<float>::infinity());
    }
    sql(dir.db(), "UPDATE settings SET fval = 1e300 WHERE key = 'big';");
    Warnings warnings;
    StoredSettings s(dir.path);
    EXPECT_EQ(s.getFloat("big", -1.0f), -1.0f);
    EXPECT_EQ(s.getFloat("inf"), std::numeric_limits<float>::infinity());
    ASSERT_EQ(warnings.lines.size(), 1u);
    EXPECT_NE(warnings.lines[0].find("out of range"), std::string::npos) << warnings.lines[0];
}

}  // namespace
