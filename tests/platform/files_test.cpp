// The file layer: path joining, zip archives served from memory, and the content index.
#include <gtest/gtest.h>

#include <SDL.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content_dir.h"
#include "platform/content/content.h"
#include "platform/content/content_index.h"
#include "platform/base/files.h"
#include "platform/render/render.h"

using namespace platform;

namespace {

// A zip archive written the way packers write one: local headers, data, central directory.
struct ZipEntry {
    std::string name;
    std::string data;
    // True packs the data as a deflate stream (method 8); false stores the bytes unchanged (method
    // 0).
    bool deflate = false;
    // Zero doubles as "not set", so an entry with data cannot claim to be empty.
    uint32_t claimedSize = 0;  // the unpacked size the directory gives, when not the data's own
};
// Headers and data gather in `out` while the matching directory records gather in `dir`; the
// directory is appended after the last entry, and the end record says where it starts. With
// `breakCrc` every entry carries a wrong checksum, which leaves the rest of the archive well
// formed.
std::string makeZip(const std::vector<ZipEntry>& entries, bool breakCrc = false) {
    std::string out, dir;
    // Zip numbers are little-endian whatever the host, so the low byte goes first: u32 of
    // 0x04034b50 comes out as 50 4b 03 04.
    auto u16 = [](std::string& b, uint32_t v) { b.push_back(char(v & 0xff)); b.push_back(char((v >> 8) & 0xff)); };
    auto u32 = [&](std::string& b, uint32_t v) { u16(b, v & 0xffff); u16(b, v >> 16); };
    for (const ZipEntry& e : entries) {
        std::string packed = e.data;
        if (e.deflate) {
            z_stream z{};
            // Negative window bits ask zlib for a raw deflate stream. Zip entries hold just that;
            // a zlib header and trailer around it would make the entry unreadable.
            deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
            // deflateBound gives the worst-case size, so the single deflate call with Z_FINISH
            // below has room to finish.
            packed.assign(deflateBound(&z, uLong(e.data.size())), '\0');
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(e.data.data()));
            z.avail_in = uInt(e.data.size());
            z.next_out = reinterpret_cast<Bytef*>(packed.data());
            z.avail_out = uInt(packed.size());
            deflate(&z, Z_FINISH);
            // The buffer was sized for the worst case; the header's packed size has to count the
            // bytes really written.
            packed.resize(z.total_out);
            deflateEnd(&z);
        }
        // Zip defines the checksum over the unpacked bytes, so it comes from `e.data` and not from
        // `packed`.
        uint32_t crc = uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size())));
        // The flipped bit goes into both the local header and the directory, so the two agree and
        // just the data contradicts them.
        if (breakCrc) crc ^= 1;
        // Taken before the local header is appended: the directory record must hold the offset at
        // which that header starts.
        const uint32_t at = uint32_t(out.size());
        const uint32_t method = e.deflate ? 8 : 0;
        u32(out, 0x04034b50); u16(out, 20); u16(out, 0); u16(out, method); u32(out, 0);
        // A claimed size goes into both headers, while the packed size stays true. This lets a
        // small entry pretend to be a huge one, or a long one to be short.
        const uint32_t size = e.claimedSize ? e.claimedSize : uint32_t(e.data.size());
        u32(out, crc); u32(out, uint32_t(packed.size())); u32(out, size);
        u16(out, uint32_t(e.name.size())); u16(out, 0);
        out += e.name + packed;
        // The directory record repeats the local header's fields in a longer layout, ending in the
        // entry's offset. The zeros are the time, the extra and comment lengths, the disk number
        // and the attributes.
        u32(dir, 0x02014b50); u16(dir, 20); u16(dir, 20); u16(dir, 0); u16(dir, method); u32(dir, 0);
        u32(dir, crc); u32(dir, uint32_t(packed.size())); u32(dir, size);
        u16(dir, uint32_t(e.name.size())); u16(dir, 0); u16(dir, 0); u16(dir, 0); u16(dir, 0); u32(dir, 0); u32(dir, at);
        dir += e.name;
    }
    // Read before `dir` is appended, since the end record needs the place where the directory
    // begins.
    const uint32_t dirAt = uint32_t(out.size());
    out += dir;
    // The entry count is written twice, for this disk and for the whole archive; with a single
    // disk they are equal.
    u32(out, 0x06054b50); u16(out, 0); u16(out, 0); u16(out, uint32_t(entries.size())); u16(out, uint32_t(entries.size()));
    u32(out, uint32_t(dir.size())); u32(out, dirAt); u16(out, 0);
    return out;
}

TEST(Files, JoinPutsOneSeparator) {
    struct Case {
        const char* a;
        const char* b;
        const char* joined;
    } cases[] = {
        {"content", "scenes/x.json", "content/scenes/x.json"},
        {"content/", "scenes/x.json", "content/scenes/x.json"},
        {"content/", "/scenes", "content/scenes"},
        {"C:\\game\\", "content", "C:\\game\\content"},
        {"", "scenes/x.json", "scenes/x.json"},  // relative: a phone's asset
        {"content", "", "content"},
    };
    // A backslash at the end of the first part counts as a separator too, and an empty part on
    // either side adds none, so a relative path never turns into an absolute one.
    for (const Case& c : cases) EXPECT_EQ(files::join(c.a, c.b), c.joined) << c.a << " + " << c.b;
}

TEST(Files, ArchiveEntriesReadLikeFiles) {
    const std::string big(100000, 'x');
    // The entries mix stored and deflated data, and one name starts with "./", which the lookups
    // below leave out.
    const std::string zip = makeZip({{"build.json", "{\"scenes\": []}"},
                                     {"./sprites/a.svg", "<svg/>", true},
                                     {"sounds/", ""},  // a folder entry
                                     {"big.txt", big, true}});
    std::string error;
    ASSERT_TRUE(files::mountArchive("/virtual/game.zip", zip, error)) << error;
    std::string text;
    EXPECT_TRUE(files::read("/virtual/game.zip/build.json", text));
    EXPECT_EQ(text, "{\"scenes\": []}");
    EXPECT_TRUE(files::read("/virtual/game.zip/sprites/a.svg", text));
    EXPECT_EQ(text, "<svg/>");
    EXPECT_TRUE(files::read("/virtual/game.zip/big.txt", text));
    EXPECT_EQ(text, big);
    EXPECT_TRUE(files::exists("/virtual/game.zip/sprites/a.svg"));
    EXPECT_FALSE(files::exists("/virtual/game.zip/sprites/b.svg"));
    EXPECT_FALSE(files::exists("/virtual/game.zip/sounds")) << "a folder is not a file";
    // The archive's own path is a mount point and does not read as a file.
    EXPECT_FALSE(files::read("/virtual/game.zip", text));
    // The list is sorted by name and not in archive order, without the folder entry and without
    // the leading "./".
    EXPECT_EQ(files::archiveEntries("/virtual/game.zip"), (std::vector<std::string>{"big.txt", "build.json", "sprites/a.svg"}));

    // An open entry is an ordinary RWops: sized, seekable, and it outlives an unmount.
    SDL_RWops* rw = files::open("/virtual/game.zip/big.txt");
    ASSERT_NE(rw, nullptr);
    // Unmounted while `rw` is still open: the size, seeks and reads below have to work from data
    // the handle keeps alive.
    files::unmountArchive("/virtual/game.zip");
    EXPECT_FALSE(files::exists("/virtual/game.zip/big.txt"));
    EXPECT_EQ(SDL_RWsize(rw), Sint64(big.size()));
    EXPECT_EQ(SDL_RWseek(rw, -10, RW_SEEK_END), Sint64(big.size() - 10));
    char tail[16] = {};
    // The seek left the position at 99,990 of 100,000, so a request for 16 bytes gets the 10 that
    // remain.
    EXPECT_EQ(SDL_RWread(rw, tail, 1, sizeof tail), size_t(10));
    // A seek past the end fails with -1 and is not clamped to the end.
    EXPECT_EQ(SDL_RWseek(rw, 1, RW_SEEK_END), -1);
    SDL_RWclose(rw);
}

TEST(Files, DamagedArchivesAreRefusedWithAReason) {
    std::string noise(1u << 20, '\0');  // does not deflate
    uint32_t state = 1;
    // A fixed seed and wrapping unsigned arithmetic give the same bytes on each run; the top byte
    // is taken because the low bits of such a generator repeat quickly.
    for (char& c : noise) c = char((state = state * 1103515245u + 12345u) >> 24);
    // In "cut short", substr(30) removes the fixed part of the first local header, so the offsets
    // in the directory no longer fit. In "too much in all", each entry claims 60 MiB for about 1
    // MiB stored, which stays under the factor of 100, but 5 x 60 = 300 MiB passes the 256 MiB
    // limit.
    struct Case {
        const char* what;
        std::string zip;
        const char* reason;
    } cases[] = {
        {"not a zip", "hello", "too short"},
        {"no directory", std::string(100, 'z'), "no zip directory"},
        {"checksum", makeZip({{"a.json", "{}"}}, true), "checksum mismatch"},
        {"escaping path", makeZip({{"../a.json", "{}"}}), "not a plain relative path"},
        {"cut short", makeZip({{"a.json", std::string(400, 'a'), true}}).substr(30), "zip"},
        // A zip bomb: 20 MiB of zeros packed into a few KiB.
        {"bomb", makeZip({{"a.wav", std::string(20u << 20, '\0'), true}}), "inflates to more than 100 times its stored size"},
        // Each entry plausible, all of them together more than content can need.
        {"too much in all", makeZip({{"1", noise, true, 60u << 20}, {"2", noise, true, 60u << 20}, {"3", noise, true, 60u << 20},
                                     {"4", noise, true, 60u << 20}, {"5", noise, true, 60u << 20}}),
         "more than 256 MiB unpacked"},
        {"inflates beyond its size", makeZip({{"a.json", std::string(5000, 'a'), true, 100}}), "cannot be inflated"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(files::mountArchive("/virtual/bad.zip", c.zip, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        // A refused archive must leave nothing mounted under its path.
        EXPECT_FALSE(files::isMounted("/virtual/bad.zip"));
    }
}

// Content packed into an archive (the web page, a phone's package) is checked exactly as its
// folder is: every problem found in the folder is found, word for word, in the archive.
TEST(Files, AnArchiveReportsTheProblemsOfItsFolder) {
    struct Case {
        const char* what;
        std::string spritesJson;
        const char* expected;
    };
    const Case cases[] = {
        {"not JSON", "{\"pixelsPerUnit\": ", "not valid JSON"},
        {"unknown key", R"({"pixelsPerUnit": 50, "sprite": {}})", "unknown key \"sprite\""},
        {"bad scale", R"({"pixelsPerUnit": -2})", "\"pixelsPerUnit\" must be a positive number"},
        {"bad pivot", R"({"sprites": {"a": {"pivot": [0.5]}}})", "pivot of \"a\" must be [x, y]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::ContentDir dir;
        dir.sprite("a");
        dir.write("sprites/sprites.json", c.spritesJson);
        std::vector<ZipEntry> entries;
        for (const std::string& rel : content_index::scan(dir.path())) {
            std::string bytes;
            ASSERT_TRUE(files::read(files::join(dir.path(), rel), bytes));
            entries.push_back({rel, bytes, true});
        }
        // The scan leaves the index out of its list, so the index is packed separately; without it
        // the mounted content would have no list of its files.
        std::string bytes;
        ASSERT_TRUE(files::read(files::join(dir.path(), content_index::kFile), bytes));
        entries.push_back({content_index::kFile, bytes});
        const std::string root = "/virtual/content.zip";
        std::string error;
        ASSERT_TRUE(files::mountArchive(root, makeZip(entries), error)) << error;

        // Problems name their file: the same once the folder's path reads as the archive's.
        auto problems = [](const std::string& at, const std::string& shownAs) {
            std::vector<std::string> out;
            for (const ContentError& e : Content(at).validate()) out.push_back(e.text());
            for (const std::string& p : sprites::tableProblems(files::join(at, "sprites"))) out.push_back(p);
            // Each occurrence of the real path is replaced until none is left. The loop ends
            // because the replacement text does not contain the path.
            for (std::string& p : out)
                for (size_t pos; (pos = p.find(at)) != std::string::npos;) p.replace(pos, at.size(), shownAs);
            return out;
        };
        const auto fromFolder = problems(dir.path(), "CONTENT");
        const auto fromArchive = problems(root, "CONTENT");
        // Unmounted before the next ASSERT, which would leave the function on failure and keep the
        // archive mounted for later tests.
        files::unmountArchive(root);
        // Two empty lists would also be equal, so the comparison below means something only when
        // the folder has problems.
        ASSERT_FALSE(fromFolder.empty());
        bool named = false;
        for (const std::string& p : fromFolder) named = named || p.find(c.expected) != std::string::npos;
        EXPECT_TRUE(named) << "the folder's check finds the broken sprite table";
        EXPECT_EQ(fromArchive, fromFolder);
    }
}

TEST(ContentIndex, FindsTemplatesWithoutListingAndCheckSeesItStale) {
    testing_support::ContentDir dir;
    dir.json("templates/Crate.json", {{"name", "Crate"}});
    {
        Content content(dir.path());
        // The message after << is evaluated just when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(content.errors().empty()) << content.errors().front().text();
        EXPECT_NE(content.findTemplate("Crate"), nullptr);
    }
    // A template the index does not name is not seen (on a phone nothing else could find it),
    // and the scan that `autogun check` compares with does see it.
    std::ofstream(std::filesystem::path(dir.path()) / "templates/Barrel.json") << R"({"name": "Barrel"})";
    // The stream above is a temporary, closed at the end of its statement, so the file is complete
    // here. It was written without the ContentDir helper, which is why the index does not name it.
    Content content(dir.path());
    EXPECT_EQ(content.findTemplate("Barrel"), nullptr);
    const auto found = content_index::scan(dir.path());
    EXPECT_NE(std::find(found.begin(), found.end(), "templates/Barrel.json"), found.end());
    EXPECT_EQ(std::find(found.begin(), found.end(), "index.json"), found.end());
}

TEST(ContentIndex, AFolderWithoutAnIndexSaysHowToMakeOne) {
    const std::string dir = std::string(AUTOGUN_FIXTURES) + "/../no-such-content";
    Content content(dir);
    ASSERT_FALSE(content.errors().empty());
    EXPECT_NE(content.errors().front().text().find("autogun check --write-index"), std::string::npos);
}

// The build writes indexes with a CMake script, the game's check with C++: the same bytes.
TEST(ContentIndex, TheBuildsScriptWritesWhatCheckWrites) {
    testing_support::ContentDir dir;
    dir.sprite("b_sprite");
    dir.sound("fire", 0.1);
    dir.write("templates/Quote\"d.json", "{}");
    dir.write(".hidden/file.json", "{}");
    // Removed so that the index read back below can come from the script alone.
    std::filesystem::remove(std::filesystem::path(dir.path()) / "index.json");
    // The paths are quoted for the shell, and -DDIRS stands before -P because CMake defines
    // variables for a script in that order.
    const std::string command = std::string("\"") + AUTOGUN_CMAKE + "\" -DDIRS=\"" + dir.path() + "\" -P \"" + AUTOGUN_SOURCE_CONTENT +
                                "/../tools/content_index.cmake\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string written;
    ASSERT_TRUE(files::read(files::join(dir.path(), "index.json"), written));
    EXPECT_EQ(written, content_index::text(content_index::scan(dir.path())));
    std::vector<std::string> names;
    std::string why;
    ASSERT_TRUE(content_index::read(dir.path(), names, why)) << why;
    EXPECT_EQ(names, content_index::scan(dir.path()));
    // The comparisons above would still hold if both sides dropped the file with a quote in its
    // name, so its presence is checked by itself.
    EXPECT_NE(std::find(names.begin(), names.end(), "templates/Quote\"d.json"), names.end());
}

}  // namespace
