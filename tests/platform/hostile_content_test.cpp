// Content written by a hostile level designer: files that are folders, values nested without
// end, templates that multiply themselves, positions and numbers beyond every sane range, broken
// assets. Each is reported as a content problem; none crashes, hangs or eats the memory.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "content_dir.h"
#include "platform/content/content.h"
#include "platform/core/entity.h"
#include "platform/base/json_text.h"
#include "platform/base/log.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/core/scene.h"
#include "platform/sdl/asset_decode.h"
#include "support.h"

using namespace platform;
using testing_support::ContentDir;
using testing_support::TestEngine;

namespace {

// Flattens the errors to their full text, file included, so that tests can match what a user would
// read.
std::vector<std::string> texts(const std::vector<ContentError>& errors) {
    std::vector<std::string> out;
    for (auto& e : errors) out.push_back(e.text());
    return out;
}

// True when some line contains `part`; the lines are printed when none does.
::testing::AssertionResult mentions(const std::vector<std::string>& lines, const std::string& part) {
    for (auto& l : lines)
        if (l.find(part) != std::string::npos) return ::testing::AssertionSuccess();
    // The failure carries all the lines, so a changed wording can be seen from the test log alone.
    auto r = ::testing::AssertionFailure() << "no line mentions \"" << part << "\" in:";
    for (auto& l : lines) r << "\n  " << l;
    return r;
}

// nested(3) gives "[[[]]]", valid JSON exactly three levels deep.
std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

using testing_support::Warnings;

TEST(HostileContent, AContentFileThatIsAFolderIsReportedNotRead) {
    ContentDir dir;
    // A failed read must clear the caller's string; stale text left there could pass for the
    // file's content.
    std::string out = "kept";
    EXPECT_FALSE(files::read(dir.path(), out));
    EXPECT_EQ(out, "");
    // This device never reaches an end, so a read that tried to take it whole would not return.
    EXPECT_FALSE(files::read("/dev/zero", out)) << "a device is not a content file";

    // The file has to go first: a directory cannot be created under a name that a file already
    // holds.
    std::filesystem::remove(dir.path() + "/build.json");
    std::filesystem::create_directories(dir.path() + "/build.json");
    std::filesystem::create_directories(dir.path() + "/config.json");
    std::filesystem::create_directories(dir.path() + "/sprites/sprites.json");
    std::filesystem::remove(dir.path() + "/scenes/Main.json");
    std::filesystem::create_directories(dir.path() + "/scenes/Main.json");
    Content content(dir.path());
    const auto errors = texts(content.validate());
    EXPECT_TRUE(mentions(errors, "build.json: cannot read the file"));
    Scene scratch("Main", 0);
    std::vector<ContentError> sceneErrors;
    // Building the scene fails with a reason of its own, apart from what validate() reports for
    // the folder.
    EXPECT_FALSE(content.buildScene("Main", scratch, sceneErrors));
    EXPECT_FALSE(sceneErrors.empty());
    // The sprite table has its own checker, so the folder in its place is looked for there.
    EXPECT_TRUE(mentions(sprites::tableProblems(dir.path() + "/sprites"), "cannot be read"));
}

TEST(HostileContent, NestingIsBoundedAndMessagesNeverDumpTheValue) {
    json out;
    std::string why;
    EXPECT_TRUE(jsontext::parse(nested(jsontext::kMaxDepth), out, why)) << why;
    // One level past the limit is refused while the limit itself passes above, which pins the
    // boundary on both sides.
    EXPECT_FALSE(jsontext::parse(nested(jsontext::kMaxDepth + 1), out, why));
    EXPECT_NE(why.find("nested more than"), std::string::npos) << why;
    // The successful parse before this one filled `out`, so a null here shows that a failed parse
    // resets it.
    EXPECT_TRUE(out.is_null());
    // Brackets inside strings and comments are not nesting; an escaped quote does not end a string.
    const std::string deep = nested(jsontext::kMaxDepth);
    // In the second text the outer array adds one level to kMaxDepth - 1 inside it, which makes
    // exactly the limit. If the escaped quote ended the string, the three brackets after it would
    // count as well and push the text over.
    for (const std::string& text : {"[\"" + std::string(200, '[') + "\"]", "[\"\\\"[[[\", " + nested(jsontext::kMaxDepth - 1) + "]",
                                    "// " + std::string(200, '{') + "\n[1]", "/* " + std::string(200, '[') + " */ [1]"})
        EXPECT_TRUE(jsontext::parse(text, out, why)) << text.substr(0, 60) << ": " << why;
    // Two objects around an array nest of the full depth make 102 levels. The message names the
    // innermost key on the way, so that the place can be found in a large file.
    EXPECT_FALSE(jsontext::parse(R"({"a": {"deepest": )" + deep + "}}", out, why));
    EXPECT_NE(why.find("(under \"deepest\")"), std::string::npos) << why;

    ContentDir dir;
    // 100,000 arrays deep in a template field, and a long value where a layer name belongs.
    dir.write("templates/Deep.json", R"({"name": "Deep", "behaviours": [{"class": "RefHolder", "fields": {"count": )" +
                                         nested(100000) + "}}]}");
    // The list of 20,000 names comes to more than 360,000 characters of JSON, all in the place of
    // a single layer name.
    std::string many = "[";
    for (int i = 0; i < 20000; ++i) many += std::string(i ? "," : "") + "\"layer-name-" + std::to_string(i) + "\"";
    many += "]";
    dir.write("scenes/Main.json", R"({"entities": [{"name": "Wide", "layer": )" + many + "}]}");
    Content content(dir.path());
    const auto errors = texts(content.validate());
    EXPECT_TRUE(mentions(errors, "templates/Deep.json: invalid JSON: nested more than 100 levels deep"));
    EXPECT_TRUE(mentions(errors, "unknown layer a list of 20000"));
    // The bound on each message shows that the oversized values are summed up, as in "a list of
    // 20000", and not copied into the text.
    for (auto& e : errors) EXPECT_LT(e.size(), 400u) << e.substr(0, 400);
}

TEST(HostileContent, TemplateCyclesAreReportedAtTheFirstRepeatAndEntitiesAreCapped) {
    ContentDir dir;
    // Eight children that each name their own parent template would multiply by eight at every
    // level, so the cycle has to be caught at the first repeat and not at some depth limit.
    json eight = json::array();
    for (int i = 0; i < 8; ++i) eight.push_back({{"template", "Self"}});
    dir.json("templates/Self.json", {{"name", "Self"}, {"children", eight}});
    // A and B name each other, and the cycle is expected once from each end: "A > B > A" and "B >
    // A > B".
    dir.json("templates/A.json", {{"name", "A"}, {"children", {{{"template", "B"}}}}});
    dir.json("templates/B.json", {{"name", "B"}, {"children", {{{"template", "A"}}}}});
    // No cycle, but ten of ten of ten...: a million entities from one spawn.
    for (int level = 0; level < 6; ++level) {
        json kids = json::array();
        // The last level gets no children, so the chain ends and no cycle is involved. L0 expands
        // to 1 + 10 + 100 + 1,000 + 10,000 + 100,000 = 111,111 entities, which is past the cap of
        // 50,000.
        if (level < 5)
            for (int i = 0; i < 10; ++i) kids.push_back({{"template", "L" + std::to_string(level + 1)}});
        dir.json("templates/L" + std::to_string(level) + ".json", {{"name", "L" + std::to_string(level)}, {"children", kids}});
    }
    TestEngine t(dir.path());
    const auto errors = texts(t->content().validate());
    EXPECT_TRUE(mentions(errors, "template cycle: Self > Self"));
    EXPECT_TRUE(mentions(errors, "template cycle: A > B > A"));
    EXPECT_TRUE(mentions(errors, "template cycle: B > A > B"));
    EXPECT_TRUE(mentions(errors, "more than 50000 entities in one scene or spawn"));

    // The spawn below needs a live scene to put its entities in.
    ASSERT_TRUE(t->loadSceneNow("Main"));
    std::vector<ContentError> spawnErrors;
    // The cap has to hold at run time as well as in validate(), so the same template is spawned
    // directly with its errors collected.
    t->content().instantiate(*t->content().findTemplate("L0"), t.scene(), glm::vec3(0.0f), glm::quat(1, 0, 0, 0),
                             &spawnErrors);
    EXPECT_TRUE(mentions(texts(spawnErrors), "more than 50000 entities"));
    // The spawn stops near the cap and does not run on to 111,111 entities.
    EXPECT_LE(t.scene().entities().size(), 50001u);
}

TEST(HostileContent, PositionsAndNumbersOutsideTheirRangeAreRefusedWithTheFieldNamed) {
    ContentDir dir;
    // 1e20 fits a float but lies outside the world. 18446744073709551615 is 2^64 - 1 and would
    // turn into -1 if cut to 32 bits; -2147483649 is one below the smallest 32-bit integer.
    dir.write("scenes/Main.json", R"({"entities": [
        {"name": "Far", "position": [1e20, 0]},
        {"name": "Huge", "scale": 1e9},
        {"name": "Wrap", "behaviours": [{"class": "RefHolder", "fields": {"count": 18446744073709551615}}]},
        {"name": "Low", "behaviours": [{"class": "RefHolder", "fields": {"count": -2147483649}}]}
    ]})");
    // 1e39 is larger than a float can hold (about 3.4e38), so it gets a message of its own and not
    // the one about the world's limits.
    dir.write("templates/Beyond.json", R"({"name": "Beyond", "position": [1e39, 0]})");
    // The bad indices include 4294967297, which is 2^32 + 1 and would pass for index 1 if cut to
    // 32 bits.
    dir.write("build.json", R"({"scenes": [{"index": 0, "scene": "Main"}, {"index": -2147483649, "scene": "A"},
        {"index": 4294967297, "scene": "B"}, {"index": -1, "scene": "C"}]})");
    Content content(dir.path());
    const auto errors = texts(content.validate());
    EXPECT_TRUE(mentions(errors, "Far: \"position\" is outside the world"));
    EXPECT_TRUE(mentions(errors, "the number 1e+39 at \"position\" is beyond the range of a float"));
    EXPECT_TRUE(mentions(errors, "Huge: \"scale\" must be at most 10000"));
    EXPECT_TRUE(mentions(errors, "Wrap [RefHolder.count]: integer out of range"));
    EXPECT_TRUE(mentions(errors, "Low [RefHolder.count]: integer out of range"));
    EXPECT_TRUE(mentions(errors, "build index -2147483649 is not a whole number"));
    EXPECT_TRUE(mentions(errors, "build index 4294967297 is not a whole number"));
    EXPECT_TRUE(mentions(errors, "build index -1 is not a whole number"));
    // Refused indices must not be replaced by a common value such as 0, as they would then be
    // reported as duplicates of each other or of Main.
    for (auto& e : errors) EXPECT_EQ(e.find("duplicate build index"), std::string::npos) << e;
    // Main at index 0 is kept; the three entries with bad indices are dropped from the list.
    EXPECT_EQ(content.buildList().size(), 1u);

    // An empty list is valid JSON of the right shape, yet a game without scenes has nothing to
    // open, so it is an error too.
    ContentDir empty;
    empty.write("build.json", R"({"scenes": []})");
    EXPECT_TRUE(mentions(texts(Content(empty.path()).errors()), "the build lists no scenes"));
}

// Far-away values reach the engine at run time too: a spawn, a move, a ray.
TEST(HostileContent, TheEngineRefusesPositionsOutsideTheWorldAndClampsRays) {
    ContentDir dir;
    dir.write("scenes/Main.json", R"({"entities": [
        {"name": "Box", "position": [0, 0], "components": [{"type": "body"}, {"type": "boxCollider", "size": [1, 1]}]}
    ]})");
    // Dot has a body and a collider, so a bad spawn position that got through would reach the
    // physics world.
    dir.json("templates/Dot.json", {{"name", "Dot"}, {"components", {{{"type", "body"}}, {{"type", "circleCollider"}, {"radius", 0.5}}}}});
    TestEngine t(dir.path());
    ASSERT_TRUE(t->loadSceneNow("Main")) << t->lastLoadError();
    t.frames(2);
    // Created after the load, so that the lines counted below come from the refused calls.
    Warnings warnings;
    const Template& dot = *t->content().findTemplate("Dot");
    // 3e38 is still a finite float, so a test for infinity alone would let it pass.
    EXPECT_EQ(t.scene().spawn(dot, glm::vec3(3e38f, 0, 0), glm::quat(1, 0, 0, 0)), nullptr);
    // NaN compares false with everything; a check written as "beyond the limit" would miss it.
    EXPECT_EQ(t.scene().spawn(dot, glm::vec3(NAN, 0, 0), glm::quat(1, 0, 0, 0)), nullptr);
    Entity* box = t.scene().find("Box");
    ASSERT_NE(box, nullptr);
    box->setPosition({1e20f, 5.0f, 0.0f});
    // One bad component is enough to refuse the whole vector: the good x of 2 must not be applied,
    // nor the y of 5 in the call above.
    box->setLocalPosition({2.0f, std::numeric_limits<float>::infinity(), 0.0f});
    // Box still stands where the scene file put it, so a refused move changes nothing.
    EXPECT_EQ(box->position(), glm::vec3(0.0f));
    EXPECT_GE(warnings.lines.size(), 3u);
    // More frames after the refusals show that the simulation still steps.
    t.frames(2);

    // The ray starts outside the world and points back at Box, and it reports no hit.
    EXPECT_FALSE(physics::raycast({1e20f, 0.0f}, {-1.0f, 0.0f}).hit);
    EXPECT_FALSE(physics::raycast({3e38f, 3e38f}, {-1.0f, -1.0f}, 3e38f).hit);
    // This start is inside the world and just the length is absurd, so the ray is shortened and
    // still finds Box.
    const auto hit = physics::raycast({-50000.0f, 0.0f}, {1.0f, 0.0f}, 3e38f);
    EXPECT_TRUE(hit.hit);
    // Box is one unit wide and centred on 0, so a ray from the left meets its face at x = -0.5.
    EXPECT_NEAR(hit.point.x, -0.5f, 0.05f);
}

// `check` decodes every sound and sprite the game would load and reads the sprite table.
TEST(HostileContent, CheckDecodesEverySoundAndSpriteAndTheSpriteTable) {
    // `make` breaks one thing in a folder that is otherwise in order, and `problem` is the text
    // the check must then print.
    struct Case {
        const char* name;
        std::function<void(const ContentDir&)> make;
        const char* problem;
    };
    // A sound of zero length leaves a WAV with its header and no samples, used by the "header-only
    // WAV" case.
    const std::string header = [] {
        ContentDir d;
        d.sound("x", 0.0);
        std::string s;
        files::read(d.path() + "/sounds/x.wav", s);
        return s;
    }();
    // A 1x1 PNG, whole; the same cut before its end.
    const std::string png = [] {
        // PNG numbers are big-endian, the opposite of zip: 1 is written as 00 00 00 01.
        auto be32 = [](std::string& b, uint32_t v) { for (int i = 3; i >= 0; --i) b.push_back(char((v >> (8 * i)) & 0xff)); };
        // The length field counts the data alone, while the checksum covers the type and the data;
        // that is why the two are joined in `body` first.
        auto chunk = [&](std::string& out, const char* type, const std::string& data) {
            be32(out, uint32_t(data.size()));
            const std::string body = type + data;
            out += body;
            be32(out, uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
        };
        std::string out = "\x89PNG\r\n\x1a\n", ihdr;
        be32(ihdr, 1);
        be32(ihdr, 1);
        // The explicit length is needed because the bytes include NULs, at which a plain C string
        // would end.
        ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA
        chunk(out, "IHDR", ihdr);
        // One row of one pixel: a filter byte of 0, then red, green, blue and alpha, which is
        // opaque red.
        const std::string row("\x00\xff\x00\x00\xff", 5);
        std::string packed(64, '\0');
        // compress() reads `n` as the room available and sets it to the bytes written, so the
        // buffer is cut to it afterwards. Its output has the zlib wrapper, which PNG expects.
        uLongf n = uLongf(packed.size());
        compress(reinterpret_cast<Bytef*>(packed.data()), &n, reinterpret_cast<const Bytef*>(row.data()), uLong(row.size()));
        packed.resize(n);
        chunk(out, "IDAT", packed);
        // An empty IEND chunk takes 12 bytes: 4 for the length, 4 for the type, 4 for the
        // checksum. The "cut PNG" case removes exactly these.
        chunk(out, "IEND", "");
        return out;
    }();
    std::string ogg, font;
    files::read(std::string(AUTOGUN_FIXTURES) + "/music/tone.ogg", ogg);
    files::read("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", font);
    // The results of the reads above are not looked at, so missing files are caught here. With an
    // empty string, `ogg.size() - 100` in a case below would wrap around to a huge number.
    ASSERT_FALSE(ogg.empty());
    ASSERT_FALSE(font.empty()) << "fonts-dejavu-core is installed by scripts/install-deps";
    std::string oggBitFlipped = ogg;
    // A single bit changes in the middle while the length stays the same, so the damage has to be
    // found in the data and not from the size.
    oggBitFlipped[ogg.size() / 2] ^= 0x10;
    // Most cases break a file in one of three ways: empty, cut, or filled with bytes of another
    // kind. The lambdas that capture by reference use `png`, `ogg`, `font` and `header`, which
    // live until the end of the test.
    const Case cases[] = {
        {"cut WAV", [](const ContentDir& d) {
             d.sound("fire", 0.1);
             std::string s;
             files::read(d.path() + "/sounds/fire.wav", s);
             // The whole file is 44 header bytes and 1,600 of samples, 1,644 in all. Half of it is
             // 822 bytes, and less the header that leaves the 778 named in the message.
             d.write("sounds/fire.wav", s.substr(0, s.size() / 2));
         }, "sounds/fire.wav: is cut short: its data chunk says 1600 bytes, the file holds 778"},
        {"cut PNG", [&](const ContentDir& d) { d.write("sprites/bad.png", png.substr(0, png.size() - 12)); },
         "sprites/bad.png: is cut short: it ends before its IEND chunk"},
        {"huge SVG", [](const ContentDir& d) { d.sprite("huge", 20000, 20000); },
         "sprites/huge.svg: declares 20000x20000 pixels, more than 1024 on a side"},
        {"empty font", [](const ContentDir& d) { d.write("fonts/DejaVuSans.ttf", ""); }, "fonts/DejaVuSans.ttf: is empty"},
        {"random font", [](const ContentDir& d) { d.write("fonts/DejaVuSans.ttf", std::string(5000, 'q')); },
         "fonts/DejaVuSans.ttf: is not a font SDL_ttf can open"},
        {"cut font", [&](const ContentDir& d) { d.write("fonts/DejaVuSans.ttf", font.substr(0, 4000)); }, "fonts/DejaVuSans.ttf: "},
        {"garbage Ogg", [](const ContentDir& d) { d.write("music/menu.ogg", std::string(3000, 'x')); },
         "music/menu.ogg: is not an Ogg file"},
        {"cut Ogg", [&](const ContentDir& d) { d.write("music/menu.ogg", ogg.substr(0, ogg.size() - 100)); },
         "music/menu.ogg: is cut short"},
        {"damaged Ogg", [&](const ContentDir& d) { d.write("music/menu.ogg", oggBitFlipped); }, "music/menu.ogg: is damaged"},
        {"cut music WAV", [](const ContentDir& d) {
             d.sound("x", 0.2);
             std::string s;
             files::read(d.path() + "/sounds/x.wav", s);
             // The first 100 bytes keep the 44-byte header and 56 bytes of samples, so the file
             // still looks like a WAV but ends too soon.
             d.write("music/menu.wav", s.substr(0, 100));
         }, "music/menu.wav: is cut short"},
        {"zero-byte WAV", [](const ContentDir& d) { d.write("sounds/fire.wav", ""); }, "sounds/fire.wav: is empty"},
        {"garbage WAV", [](const ContentDir& d) { d.write("sounds/fire.wav", std::string(500, 'g')); }, "sounds/fire.wav: is not a playable WAV"},
        {"header-only WAV", [&](const ContentDir& d) { d.write("sounds/fire.wav", header); }, "sounds/fire.wav: is a WAV file without samples"},
        {"garbage SVG", [](const ContentDir& d) { d.write("sprites/bad.svg", "<svg"); }, "sprites/bad.svg: cannot be decoded"},
        {"garbage PNG", [](const ContentDir& d) { d.write("sprites/bad.png", "\x89PNG\r\n\x1a\nnope"); }, "sprites/bad.png: cannot be decoded"},
        {"negative pixelsPerUnit", [](const ContentDir& d) { d.write("sprites/sprites.json", R"({"pixelsPerUnit": -5})"); },
         "\"pixelsPerUnit\" must be a positive number"},
        {"pivot not a number", [](const ContentDir& d) { d.write("sprites/sprites.json", R"({"sprites": {"a": {"pivot": ["x", 1]}}})"); },
         "pivot of \"a\" must be [x, y]"},
        {"empty sprite table", [](const ContentDir& d) { d.write("sprites/sprites.json", ""); }, "sprites.json: not valid JSON"},
        {"UTF-16 sprite table", [](const ContentDir& d) { d.write("sprites/sprites.json", std::string("\xFF\xFE{\0}\0", 6)); },
         "sprites.json: not UTF-8 text"},
        {"negative build index", [](const ContentDir& d) { d.write("build.json", R"({"scenes": [{"index": -3, "scene": "Main"}]})"); },
         "build index -3 is not a whole number"},
        {"empty scene list", [](const ContentDir& d) { d.write("build.json", R"({"scenes": []})"); }, "the build lists no scenes"},
    };
    // The folder before each case is broken: how many problems it has already, so that each
    // case must add its own (the status alone would be 1 either way).
    auto run = [](const ContentDir& dir, int& status) {
        ::testing::internal::CaptureStdout();
        // The check prints its report to standard output, so it runs between the start and the end
        // of the capture.
        status = autogun::app::check(dir.path());
        return ::testing::internal::GetCapturedStdout();
    };
    // Reads the total from the summary line: it finds the last " content problem", goes back to
    // the start of that line and parses the number there. A line "12 content problems" gives 12,
    // and a report without such a line gives 0.
    auto problems = [](const std::string& out) {
        const size_t at = out.rfind(" content problem");
        const size_t from = out.rfind('\n', at == std::string::npos ? 0 : at);
        return at == std::string::npos ? 0L : std::strtol(out.c_str() + (from == std::string::npos ? 0 : from + 1), nullptr, 10);
    };
    long before = 0;
    {
        // The baseline has the same good sound and sprite as each case below, so that a higher
        // count later can come from the broken file alone.
        ContentDir dir;
        dir.sound("good", 0.1);
        dir.sprite("good");
        // Whole files of every kind pass, and add nothing to the count.
        dir.write("sprites/fine.png", png);
        dir.write("music/fine.ogg", ogg);
        dir.write("fonts/DejaVuSans.ttf", font);
        int status = 0;
        const std::string out = run(dir, status);
        before = problems(out);
        // Whole files must not be named anywhere in the report; this also shows that the test's
        // own PNG is valid before cut copies of it are used.
        for (const char* whole : {"fine.png", "fine.ogg", "DejaVuSans.ttf"}) EXPECT_EQ(out.find(whole), std::string::npos) << out;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentDir dir;
        dir.sound("good", 0.1);
        dir.sprite("good");
        c.make(dir);
        int status = 0;
        const std::string out = run(dir, status);
        EXPECT_EQ(status, 1);
        // The count has to rise above the baseline, because the status of 1 is there already
        // without the broken file.
        EXPECT_GT(problems(out), before) << out;
        EXPECT_NE(out.find(c.problem), std::string::npos) << out;
        // The intact files beside the broken one must not be blamed for it.
        EXPECT_EQ(out.find("sounds/good.wav:"), std::string::npos) << out;
        EXPECT_EQ(out.find("sprites/good.svg:"), std::string::npos) << out;
    }
}

}  // namespace

namespace {

// A misspelt key in any content object is refused with the file and the key: the value it
// was meant to set would otherwise be left at its default without a word.
TEST(HostileContent, EveryContentObjectRefusesKeysItDoesNotKnow) {
    // Either `build` or `tilemap` carries the misspelt key; the other keeps its default, so one
    // object is tested at a time.
    struct Case {
        const char* what;
        std::string build;  // build.json, or "" for the default
        json tilemap;       // Main's tile-map block, or null
        const char* expected;
    };
    const json row = json::array({"#"});
    const Case cases[] = {
        {"build.json, top", R"({"scenes": [{"index": 0, "scene": "Main"}], "sceens": []})", nullptr,
         "build.json: unknown key \"sceens\""},
        {"build.json, entry", R"({"scenes": [{"index": 0, "scene": "Main", "scnee": "Other"}]})", nullptr,
         "build.json [scenes]: unknown key \"scnee\""},
        {"tile-map block", "", {{"rows", row}, {"legend", {{"#", "Block"}}}, {"orign", {1, 2}}},
         "scenes/Main.json: unknown key \"orign\" in a tile map block"},
        {"legend entry", "", {{"rows", row}, {"legend", {{"#", {{"template", "Block"}, {"solidd", true}}}}}},
         "scenes/Main.json: legend '#': unknown key \"solidd\""},
        {"legend entry in a list", "", {{"rows", row}, {"legend", {{"#", json::array({{{"template", "Block"}, {"tmplate", "x"}}})}}}},
         "scenes/Main.json: legend '#': unknown key \"tmplate\""},
    };
    for (const Case& c : cases) {
        ContentDir dir;
        // An empty string keeps the build.json that ContentDir made itself.
        if (!c.build.empty()) dir.write("build.json", c.build);
        // The legends refer to Block, so the template has to exist; the bad key is then the thing
        // left to complain about.
        dir.json("templates/Block.json", {{"name", "Block"}});
        // A null block leaves the default Main scene alone, as the build.json cases need.
        if (!c.tilemap.is_null())
            dir.json("scenes/Main.json", {{"entities", json::array()}, {"tilemaps", json::array({c.tilemap})}});
        Content content(dir.path());
        EXPECT_TRUE(mentions(texts(content.validate()), c.expected)) << c.what;
    }
    // The keys the content uses are known.
    ContentDir dir;
    // The opposite case: each object uses its optional keys, "comment" among them, and none may be
    // called unknown.
    dir.json("templates/Block.json", {{"name", "Block"}});
    dir.write("build.json", R"({"comment": "x", "scenes": [{"index": 0, "scene": "Main", "comment": "menu"}]})");
    dir.json("scenes/Main.json", {{"entities", json::array()},
                                  {"tilemaps", json::array({{{"rows", row}, {"origin", {1, 2}}, {"cell", 1}, {"name", "T"},
                                                             {"wallName", "W"}, {"wallTag", "Wall"}, {"wallLayer", "Default"},
                                                             {"comment", "c"},
                                                             {"legend", {{"#", {{"template", "Block"}, {"solid", false}, {"comment", "c"}}}}}}})}});
    Content content(dir.path());
    // Just the "unknown key" messages are ruled out here; other problems in this small folder
    // would not fail the test.
    for (const std::string& line : texts(content.validate())) EXPECT_EQ(line.find("unknown key"), std::string::npos) << line;
}

}  // namespace

namespace {

// A link in the content is followed only while it stays inside the content folder: one that
// leads out is refused as a path with ".." is, and says so.
TEST(HostileContent, ALinkThatLeadsOutOfTheContentFolderIsRefused) {
    ContentDir outside, dir;
    outside.json("Out.json", {{"name", "Out"}});
    dir.json("shared/In.json", {{"name", "In"}});
    // Written as plain files first so that the index names both templates, then replaced by links.
    // A template missing from the index would not be found whatever its link did.
    dir.write("templates/Out.json", "");
    dir.write("templates/In.json", "");
    namespace fs = std::filesystem;
    // A link cannot be created under a name that is still taken.
    fs::remove(dir.path() + "/templates/Out.json");
    fs::remove(dir.path() + "/templates/In.json");
    fs::create_symlink(outside.path() + "/Out.json", dir.path() + "/templates/Out.json");
    // A relative target is resolved from the folder that holds the link, so "../shared" is the
    // content folder's own shared/.
    fs::create_symlink("../shared/In.json", dir.path() + "/templates/In.json");
    Content content(dir.path());
    const auto errors = texts(content.validate());
    EXPECT_TRUE(mentions(errors, "templates/Out.json: a link that leads outside the content folder (refused)"));
    EXPECT_EQ(content.findTemplate("Out"), nullptr);
    EXPECT_NE(content.findTemplate("In"), nullptr) << "a link that stays inside is content like any other";
    std::string text;
    // The refusal sits in the file layer as well, so a direct read of the link fails like the load
    // of the template.
    EXPECT_FALSE(files::read(dir.path() + "/templates/Out.json", text));
    // From templates/ the path climbs two levels, to the folder that holds `dir`, and goes down
    // into the other content folder by its name. No link is involved here.
    EXPECT_FALSE(files::read(dir.path() + "/templates/../../" + fs::path(outside.path()).filename().string() + "/Out.json", text))
        << "a path that climbs out ends outside too";
    // The same file opens by its own path, so the refusals above come from the way it was reached
    // and not from the file.
    EXPECT_TRUE(files::read(outside.path() + "/Out.json", text)) << "outside any content folder, files are read as ever";
}

}  // namespace

namespace {

// A scene's track names a file of content/music, WAV or Ogg Vorbis; a path is no track.
TEST(HostileContent, ATrackMustNameAFileOfTheMusicFolder) {
    struct Case {
        const char* track;
        const char* problem;  // "" when the track is fine
    };
    // "menu" exists only as WAV and "theme" only as Ogg, so both endings have to be tried. An
    // empty track is accepted as well.
    const Case cases[] = {
        {"nosuchtrack", "[MusicPlayer.track]: no music file music/nosuchtrack.ogg or music/nosuchtrack.wav"},
        {"../../../../etc/passwd", "[MusicPlayer.track]: a track is the name of a file of music/, not a path: \"../../../../etc/passwd\""},
        {"menu", ""},
        {"theme", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        ContentDir dir;
        // The helper writes into sounds/, so the WAV is read back and stored again under music/.
        dir.sound("menu", 0.1);
        std::string wav;
        files::read(dir.path() + "/sounds/menu.wav", wav);
        dir.write("music/menu.wav", wav);
        std::string ogg;
        files::read(std::string(AUTOGUN_FIXTURES) + "/music/tone.ogg", ogg);
        dir.write("music/theme.ogg", ogg);
        dir.scene("Main", {{{"name", "Music"}, {"behaviours", {{{"class", "MusicPlayer"}, {"fields", {{"track", c.track}}}}}}}});
        Content content(dir.path());
        const auto errors = texts(content.validate());
        // Tests the first character: an empty `problem` marks a track that must pass.
        if (*c.problem) {
            EXPECT_TRUE(mentions(errors, std::string("scenes/Main.json: Music ") + c.problem)) << c.track;
        } else {
            // For a good track no message may name MusicPlayer at all, whatever its wording.
            for (auto& e : errors) EXPECT_EQ(e.find("MusicPlayer"), std::string::npos) << c.track << ": " << e;
        }
    }
}

}  // namespace

namespace {

// A template with a long list of bad components, used many times: each problem is reported
// once, with how often it came, and a run keeps a bounded number of problems, saying how many
// more there were.
TEST(HostileContent, RepeatedProblemsAreCountedAndTheirNumberIsCapped) {
    // Each component gets a type name of its own, bogus0, bogus1 and so on, so the problems within
    // one template stay distinct and cannot be merged.
    auto components = [](int n) {
        json list = json::array();
        for (int i = 0; i < n; ++i) list.push_back({{"type", "bogus" + std::to_string(i)}});
        return list;
    };
    ContentDir dir;
    dir.json("templates/Bad.json", {{"name", "Bad"}, {"components", components(300)}});
    // Worse is used by no scene, but validate() looks at it too. Its 1,500 problems and the 300 of
    // Bad make 1,800, which passes the limit of 1,000; Bad alone would not.
    dir.json("templates/Worse.json", {{"name", "Worse"}, {"components", components(1500)}});
    json many = json::array();
    // The instances have different names, yet their problems are reported under the template's
    // name, which lets equal ones be counted together.
    for (int i = 0; i < 200; ++i) many.push_back({{"template", "Bad"}, {"name", "Bad" + std::to_string(i)}});
    dir.scene("Main", many);
    Content content(dir.path());

    Scene scratch("Main", 0);
    std::vector<ContentError> errors;
    EXPECT_FALSE(content.buildScene("Main", scratch, errors));
    // 200 instances of 300 bad components give 60,000 raw problems, and they fold into 300 lines
    // marked "(200 times)".
    EXPECT_EQ(errors.size(), 300u) << "one line per bad component, not one per component and instance";
    EXPECT_TRUE(mentions(texts(errors), "templates/Bad.json: Bad [bogus7]: unknown component type \"bogus7\" (200 times)"));

    const auto all = texts(content.validate());
    // The 1,000 problems that are kept, and one line that says how many more there were.
    EXPECT_LE(all.size(), 1001u);
    EXPECT_TRUE(mentions(all, "more problems not shown (only the first 1000 are kept)"));
}

}  // namespace

namespace {

// The game opens at build index 0; a level button and a level portal load the index they
// name: check reports each that names no scene of the build.
TEST(HostileContent, CheckReportsABuildIndexThatNamesNoScene) {
    // `folder` is a function because the cases get their path in different ways: two from folders
    // made below, one from a fixture on disk.
    struct Case {
        const char* what;
        std::function<std::string()> folder;
        const char* problem;
    };
    ContentDir noZero, portal;
    // The list is valid and not empty, but starts at index 1, so the game would find nothing at 0.
    noZero.write("build.json", R"({"scenes": [{"index": 1, "scene": "Main"}]})");
    // Hero names build index 9 in `sceneANumber`, which the default build.json does not have. The
    // report names the entity and the field, not the Exit it would touch.
    portal.scene("Main", {{{"name", "Exit"}, {"tag", "TeleportLevel"}},
                          {{"name", "Hero"}, {"behaviours", {{{"class", "MovePlayer"}, {"fields", {{"sceneANumber", 9}}}}}}}});
    const Case cases[] = {
        {"no index 0", [&] { return noZero.path(); }, "build.json [scenes]: no scene at build index 0: the game opens there"},
        {"level button", [] { return testing_support::fixture("game_menu"); },
         "scenes/MainMenu.json: Canvas/LevelPanel/Far [ui.button.onClick]: LoadLevel loads build index 5, which build.json does not have"},
        {"level portal", [&] { return portal.path(); },
         "scenes/Main.json: Hero [MovePlayer.sceneANumber]: the level portal loads build index 9, which build.json does not have"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStdout();
        // Runs the whole check and not just validate(), so the exit status is tested along with
        // the text.
        const int status = autogun::app::check(c.folder());
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 1) << c.what;
        EXPECT_NE(out.find(c.problem), std::string::npos) << c.what << "\n" << out;
    }
}

}  // namespace

namespace {

// Every problem names the file it is in, and a name holding what cannot be printed is shown
// escaped, the line whole.
TEST(HostileContent, EveryMessageNamesItsFileAndEscapesWhatCannotBePrinted) {
    struct Case {
        const char* what;
        std::function<void(const ContentDir&)> make;
        const char* problem;
    };
    const Case cases[] = {
        {"a path as a scene name", [](const ContentDir& d) { d.write("build.json", R"({"scenes": [{"index": 0, "scene": "../Main"}]})"); },
         "build.json [scenes.scene]: \"../Main\" is not a scene name"},
        {"a NUL in a scene name", [](const ContentDir& d) { d.write("build.json", R"({"scenes": [{"index": 0, "scene": "Ma\u0000in"}]})"); },
         "build.json [scenes.scene]: \"Ma\\u0000in\" is not a scene name"},
        {"a NUL in an entity name", [](const ContentDir& d) {
             d.write("scenes/Main.json", R"({"entities": [{"name": "E\u0000vil\nline", "behaviours": [{"class": "NoSuchClass"}]}]})");
         }, "scenes/Main.json: E\\x00vil\\x0Aline: unknown behaviour \"NoSuchClass\""},
        {"a missing tileset", [](const ContentDir& d) {
             // The map names its tileset relative to its own folder, so the missing file is
             // reported as maps/gone.tsx, together with the map that asked for it.
             d.write("maps/x.tmx", R"(<map version="1.10" orientation="orthogonal" width="1" height="1" tilewidth="32" tileheight="32">)"
                                   R"(<tileset firstgid="1" source="gone.tsx"/><layer name="L" width="1" height="1"><data encoding="csv">1</data></layer></map>)");
             d.write("scenes/Main.json", R"({"entities": [], "tilemaps": [{"tiled": "maps/x.tmx"}]})");
         }, "maps/gone.tsx: cannot read the tileset file that maps/x.tmx names"},
    };
    for (const Case& c : cases) {
        ContentDir dir;
        c.make(dir);
        Content content(dir.path());
        const auto errors = texts(content.validate());
        EXPECT_TRUE(mentions(errors, c.problem)) << c.what;
        for (const std::string& e : errors) {
            // rfind with position 0 looks at the start of the line alone, so the word may still
            // appear later in a message.
            EXPECT_EQ(e.rfind("content: ", 0), std::string::npos) << c.what << ": a message without its file: " << e;
            // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 text,
            // would be negative and fail the comparison. Line breaks are below 0x20, so this also
            // proves that each problem stays on one line.
            for (char ch : e) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << c.what << ": " << e;
        }
    }
}

}  // namespace
