// libFuzzer target: one file of a content folder, of the kind the first byte picks (build list,
// scene, template, layers, config, sprite table, animation, particles, Tiled map as XML or JSON,
// Tiled tileset); the rest of the input is the file. The folder is read and validated as
// `autogun check` would, and a folder without problems is loaded and played for a few frames.
//
// The folder lives in memory: a zip archive mounted through the file layer (as the packed game
// plays from one), with its index. Nothing touches the disk, so an input costs what the loaders
// cost.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/animation/animation.h"
#include "platform/content/content.h"
#include "platform/content/content_index.h"
#include "platform/engine/engine.h"
#include "platform/base/files.h"
#include "platform/headless/headless_device.h"
#include "platform/base/json_text.h"
#include "platform/base/log.h"
#include "platform/particles/particles.h"
#include "platform/render/render.h"

namespace {

const char* const kRoot = "fuzz-content";

const char* const kFiles[] = {
    "build.json", "scenes/Main.json", "templates/Fuzz.json", "layers.json",
    "config.json", "sprites/sprites.json", "animations/fuzz.json", "particles/fuzz.json",
    "maps/fuzz.tmx", "maps/fuzz.tmj", "maps/fuzz.tsx",
};

// A small folder that the fuzzed file joins: a scene that uses the template, the animation and
// the particle effect and both Tiled maps (the XML one through its tileset), so that each kind
// is read through the loader the game uses.
std::map<std::string, std::string> baseFolder() {
    std::map<std::string, std::string> f;
    f["build.json"] = R"({"scenes": [{"index": 0, "scene": "Main"}]})";
    f["maps/fuzz.tsx"] = R"(<tileset name="t" tilewidth="8" tileheight="8" tilecount="1">
        <tile id="0"><properties><property name="template" value="Fuzz"/><property name="solid" type="bool" value="true"/></properties></tile></tileset>)";
    f["maps/fuzz.tmx"] = R"(<map orientation="orthogonal" width="2" height="2" tilewidth="8" tileheight="8">
        <tileset firstgid="1" source="fuzz.tsx"/><layer name="L" width="2" height="2"><data encoding="csv">1,0,0,1</data></layer>
        <objectgroup name="O"><object id="1" name="P" type="Fuzz" x="4" y="4"><properties>
        <property name="active" type="bool" value="false"/></properties></object></objectgroup></map>)";
    f["maps/fuzz.tmj"] = R"({"type": "map", "orientation": "orthogonal", "width": 2, "height": 1, "tilewidth": 8,
        "tileheight": 8, "tilesets": [{"firstgid": 1, "name": "t", "tilecount": 1, "tiles": [{"id": 0, "properties":
        [{"name": "template", "type": "string", "value": "Fuzz"}]}]}], "layers": [{"type": "tilelayer", "name": "L",
        "width": 2, "height": 1, "encoding": "base64", "compression": "zlib", "data": "eJxjZIAAAAAQAAI="}]})";
    f["scenes/Main.json"] = R"({"tilemaps": [{"tiled": "maps/fuzz.tmx", "layers": ["L"], "unusedLayers": ["O"]}, {"name": "J", "tiled": "maps/fuzz.tmj"}],
        "entities": [{"template": "Fuzz", "name": "F"},
        {"name": "A", "components": [{"type": "animator", "controller": "fuzz"}, {"type": "particles", "effect": "fuzz"}]}]})";
    f["templates/Fuzz.json"] = R"({"name": "Fuzz", "position": [1, 2]})";
    f["layers.json"] = R"({"layers": ["Default", "Player"]})";
    f["config.json"] = "{}";
    f["sprites/sprites.json"] = R"({"pixelsPerUnit": 100})";
    f["animations/fuzz.json"] = R"({"defaultState": "idle", "states": {"idle": {},
        "pop": {"loop": false, "length": 0.25, "tracks": [{"property": "scale", "keys": [[0, [1, 1]], [0.25, [2, 2]]]}]}}})";
    f["particles/fuzz.json"] = R"({"sprite": "fuzz", "duration": 1, "loop": true, "rate": 16, "playOnStart": true,
        "lifetime": [0.4, 0.7], "speed": [0.5, 1.1], "size": [0.07, 0.14], "sizeOverLife": [[0, 1], [1, 0]]})";
    f["sprites/fuzz.svg"] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8"/></svg>)";
    // The files the game's own behaviours need (their sounds): a short silent WAV each.
    std::string wav = "RIFF";
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) wav.push_back(char((v >> (8 * i)) & 0xff)); };
    auto u16 = [&](uint32_t v) { for (int i = 0; i < 2; ++i) wav.push_back(char((v >> (8 * i)) & 0xff)); };
    u32(36 + 8);
    wav += "WAVEfmt ";
    u32(16); u16(1); u16(1); u32(22050); u32(44100); u16(2); u16(16);
    wav += "data";
    u32(8);
    wav += std::string(8, '\0');
    for (auto& [rel, who] : platform::resources::required()) f[rel] = wav;
    return f;
}

// A zip archive of stored entries, which the file layer serves like a folder.
std::string zipOf(const std::map<std::string, std::string>& files) {
    std::string out, dir;
    auto u16 = [](std::string& b, uint32_t v) {
        b.push_back(char(v & 0xff));
        b.push_back(char((v >> 8) & 0xff));
    };
    auto u32 = [&](std::string& b, uint32_t v) {
        u16(b, v & 0xffff);
        u16(b, v >> 16);
    };
    for (const auto& [name, data] : files) {
        const uint32_t crc = uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
        const uint32_t at = uint32_t(out.size());
        u32(out, 0x04034b50); u16(out, 20); u16(out, 0); u16(out, 0); u32(out, 0);
        u32(out, crc); u32(out, uint32_t(data.size())); u32(out, uint32_t(data.size()));
        u16(out, uint32_t(name.size())); u16(out, 0);
        out += name;
        out += data;
        u32(dir, 0x02014b50); u16(dir, 20); u16(dir, 20); u16(dir, 0); u16(dir, 0); u32(dir, 0);
        u32(dir, crc); u32(dir, uint32_t(data.size())); u32(dir, uint32_t(data.size()));
        u16(dir, uint32_t(name.size())); u16(dir, 0); u16(dir, 0); u16(dir, 0); u16(dir, 0); u32(dir, 0); u32(dir, at);
        dir += name;
    }
    const uint32_t dirAt = uint32_t(out.size());
    out += dir;
    u32(out, 0x06054b50); u16(out, 0); u16(out, 0); u16(out, uint32_t(files.size())); u16(out, uint32_t(files.size()));
    u32(out, uint32_t(dir.size())); u32(out, dirAt); u16(out, 0);
    return out;
}

const std::string kSprites = std::string(kRoot) + "/sprites";

}  // namespace

// The folder the inputs change must itself be clean, or no input would ever reach a scene load.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::log::setEcho(false);
    std::map<std::string, std::string> folder = baseFolder();
    std::vector<std::string> names;
    for (auto& [name, bytes] : folder) names.push_back(name);
    folder[platform::content_index::kFile] = platform::content_index::text(names);
    std::string why;
    if (!platform::files::mountArchive(kRoot, zipOf(folder), why)) std::abort();
    {
        platform::EngineConfig config;
        config.contentDir = kRoot;
        config.headless = true;
        platform::Engine engine(config, std::make_unique<platform::HeadlessDevice>());
        auto errors = engine.content().validate();
        for (auto& e : engine.content().errors()) errors.push_back(e);
        for (auto& e : errors) std::fprintf(stderr, "fuzz_content: the base folder: %s\n", e.text().c_str());
        if (!errors.empty() || !engine.loadSceneNow("Main")) std::abort();
    }
    platform::files::unmountArchive(kRoot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t kind = data[0] % std::size(kFiles);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::map<std::string, std::string> folder = baseFolder();
    folder[kFiles[kind]] = text;
    std::vector<std::string> names;
    for (auto& [name, bytes] : folder) names.push_back(name);
    folder[platform::content_index::kFile] = platform::content_index::text(names);
    std::string why;
    if (!platform::files::mountArchive(kRoot, zipOf(folder), why)) std::abort();  // our own archive

    std::vector<std::string> problems;
    switch (kind) {
        case 5: problems = platform::sprites::tableProblems(kSprites); break;
        case 6: {
            platform::json j;
            if (platform::jsontext::parse(text, j, why)) platform::animation::parseController("fuzz", j, problems);
            break;
        }
        case 7: {
            platform::json j;
            if (platform::jsontext::parse(text, j, why)) platform::particles::parseEffect("fuzz", j, problems);
            break;
        }
        default: break;
    }
    {
        // As `autogun check` reads it, and, when it has no problems, as play loads it.
        platform::EngineConfig config;
        config.contentDir = kRoot;
        config.headless = true;
        platform::Engine engine(config, std::make_unique<platform::HeadlessDevice>());
        const auto errors = engine.content().validate();
        if (errors.empty() && engine.content().errors().empty() && engine.loadSceneNow("Main")) {
            for (int i = 0; i < 3; ++i) engine.frame(1.0f / 60.0f);
        }
    }
    platform::files::unmountArchive(kRoot);
    return 0;
}
