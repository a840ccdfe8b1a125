// Lists every entity a scene builds, one line each, sorted: its path, tag, layer, whether it
// starts active, its world position, its scale, its turn, and each behaviour with its fields as
// content writes them. Two content folders that build the same scenes print the same lines, so
// `diff` of two runs shows what a change of how a level is written changed in what it builds.
//
//   autogun_scene_entities CONTENT_DIR SCENE...      (cmake --build B --target autogun_scene_entities)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/core/registry.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_device.h"

namespace {

std::string number(float v) {
    if (std::fabs(v) < 0.0005f) v = 0.0f;  // no "-0.000"
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", double(v));
    return buf;
}

void walk(const platform::Entity& e, std::vector<std::string>& out) {
    const glm::vec3 p = e.position(), s = e.localScale();
    std::string line = e.path() + " | tag " + e.tag() + " | layer " + std::to_string(e.layer()) +
                       (e.activeSelf() ? "" : " | inactive") + " | at " + number(p.x) + " " + number(p.y) + " " +
                       number(p.z);
    if (s != glm::vec3(1.0f)) line += " | scale " + number(s.x) + " " + number(s.y) + " " + number(s.z);
    const float turn = e.localEulerAngles().z;
    if (std::fabs(turn) > 0.0005f) line += " | turn " + number(turn);
    line += " | components " + std::to_string(e.components().size());
    for (const platform::Behaviour* b : e.behaviours()) {
        line += " | " + std::string(b->className());
        if (const platform::ClassInfo* info = platform::Registry::findByType(b->typeId())) {
            nlohmann::json fields = nlohmann::json::object();
            for (const platform::FieldInfo& f : info->fields)
                if (f.get) fields[f.name] = f.get(*b);
            line += " " + fields.dump();
        }
    }
    out.push_back(line);
    for (const platform::Entity* c : e.children()) walk(*c, out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CONTENT_DIR SCENE...\n", argv[0]);
        return 2;
    }
    platform::log::setEcho(std::getenv("AUTOGUN_SCENE_ENTITIES_LOG") != nullptr);
    int failed = 0;
    for (int i = 2; i < argc; ++i) {
        platform::EngineConfig config;
        config.contentDir = argv[1];
        config.headless = true;
        platform::Engine engine(config, std::make_unique<platform::HeadlessDevice>());
        if (!engine.loadSceneNow(std::string_view(argv[i])) || !engine.scene()) {
            std::fprintf(stderr, "%s: the scene did not load\n", argv[i]);
            ++failed;
            continue;
        }
        std::vector<std::string> lines;
        for (const auto& e : engine.scene()->entities())
            if (!e->parent()) walk(*e, lines);
        std::sort(lines.begin(), lines.end());
        for (const std::string& l : lines) std::printf("%s: %s\n", argv[i], l.c_str());
    }
    return failed ? 1 : 0;
}
