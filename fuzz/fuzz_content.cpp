// libFuzzer target: one JSON file of a content folder, of the kind the first byte picks (build
// list, scene, template, layers, config, sprite table, animation, particles); the rest of the
// input is the file. The folder is read and validated as `autogun check` would.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/animation.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/json_text.h"
#include "platform/log.h"
#include "platform/particles.h"
#include "platform/render.h"

namespace {

namespace fs = std::filesystem;

const char* const kFiles[] = {
    "build.json", "scenes/Main.json", "templates/Fuzz.json", "layers.json",
    "config.json", "sprites/sprites.json", "animations/fuzz.json", "particles/fuzz.json",
    "maps/fuzz.tmx", "maps/fuzz.tmj", "maps/fuzz.tsx",
};

std::string g_dir;
std::unique_ptr<platform::Engine> g_engine;

void write(const std::string& rel, const std::string& text) {
    const fs::path p = fs::path(g_dir) / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// A small folder that the fuzzed file joins: a scene that uses the template, the animation and
// the particle effect and both Tiled maps (the XML one through its tileset), so that each kind
// is read through the loader the game uses.
void writeBase() {
    write("build.json", R"({"scenes": [{"index": 0, "scene": "Main"}]})");
    write("maps/fuzz.tsx", R"(<tileset name="t" tilewidth="8" tileheight="8" tilecount="1">
        <tile id="0"><properties><property name="template" value="Fuzz"/><property name="solid" type="bool" value="true"/></properties></tile></tileset>)");
    write("maps/fuzz.tmx", R"(<map orientation="orthogonal" width="2" height="2" tilewidth="8" tileheight="8">
        <tileset firstgid="1" source="fuzz.tsx"/><layer name="L" width="2" height="2"><data encoding="csv">1,0,0,1</data></layer>
        <objectgroup name="O"><object id="1" name="P" type="Fuzz" x="4" y="4"><properties>
        <property name="active" type="bool" value="false"/></properties></object></objectgroup></map>)");
    write("maps/fuzz.tmj", R"({"type": "map", "orientation": "orthogonal", "width": 2, "height": 1, "tilewidth": 8,
        "tileheight": 8, "tilesets": [{"firstgid": 1, "name": "t", "tilecount": 1, "tiles": [{"id": 0, "properties":
        [{"name": "template", "type": "string", "value": "Fuzz"}]}]}], "layers": [{"type": "tilelayer", "name": "L",
        "width": 2, "height": 1, "encoding": "base64", "compression": "zlib", "data": "eJxjZIAAAAAQAAI="}]})");
    write("scenes/Main.json", R"({"tilemaps": [{"tiled": "maps/fuzz.tmx", "layers": ["L"]}, {"name": "J", "tiled": "maps/fuzz.tmj"}],
        "entities": [{"template": "Fuzz", "name": "F"},
        {"name": "A", "components": [{"type": "animator", "controller": "fuzz"}, {"type": "particles", "effect": "fuzz"}]}]})");
    write("templates/Fuzz.json", R"({"name": "Fuzz", "position": [1, 2]})");
    write("layers.json", R"({"layers": ["Default", "Player"]})");
    write("config.json", "{}");
    write("sprites/sprites.json", R"({"pixelsPerUnit": 100})");
    write("animations/fuzz.json", R"({"states": [{"name": "Idle"}]})");
    write("particles/fuzz.json", R"({"rate": 1})");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (fs::temp_directory_path() / "autogun-fuzz-content-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    g_dir = pattern;
    std::atexit([] {
        g_engine.reset();
        std::error_code ec;
        fs::remove_all(g_dir, ec);
    });
    platform::log::setEcho(false);
    writeBase();
    platform::EngineConfig config;
    config.contentDir = g_dir;
    g_engine = std::make_unique<platform::Engine>(config, std::make_unique<platform::HeadlessDevice>());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t kind = data[0] % std::size(kFiles);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    writeBase();
    write(kFiles[kind], text);
    std::vector<std::string> problems;
    switch (kind) {
        case 5: problems = platform::sprites::tableProblems(g_dir + "/sprites"); break;
        case 6: {
            platform::json j;
            std::string why;
            if (platform::jsontext::parse(text, j, why)) platform::animation::parseController("fuzz", j, problems);
            break;
        }
        case 7: {
            platform::json j;
            std::string why;
            if (platform::jsontext::parse(text, j, why)) platform::particles::parseEffect("fuzz", j, problems);
            break;
        }
        default: break;
    }
    platform::Content content(g_dir);
    const auto errors = content.validate();
    // And once more into a real scene, as play would load it.
    if (errors.empty()) g_engine->loadSceneNow("Main");
    return 0;
}
