#pragma once
// A built scene as text, entity by entity in the order they were made: path, tag, layer, active,
// world position and rotation, scale, every behaviour field and every collider's geometry. Two
// scenes built from different files are the same scene when their texts are equal.
#include <cmath>
#include <sstream>
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/entity.h"
#include "platform/physics/physics.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace testing_support {

inline std::string describeScene(const platform::Scene& scene) {
    std::ostringstream out;
    // Rounded, so that the last bit of a float sum does not tell two equal layouts apart.
    auto num = [&out](float v) {
        const float r = std::round(v * 1000.0f) / 1000.0f;
        out << (r == 0.0f ? 0.0f : r);
    };
    auto vec = [&](glm::vec3 v) {
        out << '(';
        num(v.x);
        out << ',';
        num(v.y);
        out << ',';
        num(v.z);
        out << ')';
    };
    for (const auto& up : scene.entities()) {
        const platform::Entity& e = *up;
        out << e.path() << " tag=" << e.tag() << " layer=" << e.layer() << " active=" << e.activeSelf() << " at=";
        vec(e.position());
        out << " rot=";
        vec(e.eulerAngles());
        out << " scale=";
        vec(e.localScale());
        out << " components=" << e.components().size() << '\n';
        for (const platform::Behaviour* b : e.behaviours()) {
            const platform::ClassInfo* cls = b->classInfo();
            if (!cls) continue;
            out << "  " << cls->name;
            for (const platform::FieldInfo& f : cls->fields)
                if (f.get) out << ' ' << f.name << '=' << f.get(*b).dump();
            out << '\n';
        }
        if (const platform::Collider* c = e.get<platform::Collider>()) {
            const platform::ColliderShape& s = c->shape();
            out << "  collider kind=" << int(s.kind) << " trigger=" << c->isTrigger();
            for (const auto& loop : s.loops) {
                out << " [";
                for (glm::vec2 p : loop) vec(glm::vec3(p, 0.0f));
                out << ']';
            }
            out << '\n';
        }
    }
    return out.str();
}

}  // namespace testing_support
