// `autogun sim`: PATH lookups ("Player1/gun1", "Enemy#2", "@Class"), for the steps, the queries
// and the references a set step resolves.
#include <string>

#include "app/sim_runner.h"
#include "platform/base/files.h"
#include "platform/content/content.h"
#include "platform/engine/engine.h"

namespace autogun::app::simulation {

void SetContext::resolveEntity(const std::string& path, Assign assign) {
    // For a target whose root has the path "Player1", "./gun1" loses only its dot and becomes
    // "Player1/gun1".
    std::string full = path;
    // "./child" is relative to the root of the entity being set, as in template content.
    if (path.rfind("./", 0) == 0) full = target_.root()->path() + path.substr(1);
    std::string why;
    Entity* e = runner_.lookup(full, why);
    // A failed lookup is collected, not thrown, and assign is still called, with null; the
    // callback must therefore accept a null entity.
    if (!e) errors.push_back(why);
    assign(e, *this);
}

const platform::Template* SetContext::findTemplate(std::string_view name) {
    return runner_.engine().content().findTemplate(name);
}

// The path is relative to the content folder. A missing file is added to the errors and answered
// with false, so the caller can go on and gather further problems.
bool SetContext::requireFile(const std::string& relativePath, const std::string& what) {
    if (platform::files::exists(runner_.engine().content().path(relativePath))) return true;
    errors.push_back("no " + what + " file " + quote(relativePath));
    return false;
}

std::string SetContext::contentPath(const std::string& relativePath) {
    return runner_.engine().content().path(relativePath);
}

// Returns null and fills `why` instead of ending the run, so that the exists query can treat a
// miss as an answer and resolveEntity() can collect it. The entity still belongs to the scene.
Entity* Runner::lookup(std::string_view path, std::string& why) const {
    platform::Scene& sc = *engine_->scene();
    if (path.empty()) {
        why = "empty entity path";
        return nullptr;
    }
    // "#K" picks among several entities of that name.
    std::optional<size_t> nth;
    std::string_view base = path;
    // Only digits after the last '#' make an index; otherwise the '#' stays part of the name.
    // "Enemy#2" gives base "Enemy" and nth 2, which is the third active one. The parse can still
    // fail when the digits do not fit in 64 bits.
    if (const size_t hash = path.rfind('#'); hash != std::string_view::npos && allDigits(path.substr(hash + 1))) {
        uint64_t k = 0;
        if (!parseUint64(path.substr(hash + 1), k)) {
            why = "bad index in " + quote(path);
            return nullptr;
        }
        nth = size_t(k);
        base = path.substr(0, hash);
    }
    if (!base.empty() && base[0] == '@') {
        const std::string_view clsName = base.substr(1);
        const ClassInfo* cls = platform::Registry::find(clsName);
        if (!cls) {
            why = "unknown class " + quote(clsName) + " in path " + quote(path);
            return nullptr;
        }
        const auto* list = sc.classList(cls->typeId);
        // k++ stands last in the condition below, so it counts only live behaviours whose entity
        // is not being destroyed. Without an index the first of them is taken.
        size_t k = 0;
        if (list)
            for (platform::Behaviour* b : *list)
                if (b->live() && !b->entity().destroying() && k++ == nth.value_or(0)) return &b->entity();
        // With no active one, the first one at all, so that `@Class.active` can read false.
        if (list && !nth)
            for (platform::Behaviour* b : *list)
                if (!b->removed() && !b->entity().destroying()) return &b->entity();
        why = nth ? "no active behaviour #" + std::to_string(*nth) + " of class " + quote(clsName)
                  : "no behaviour of class " + quote(clsName) + " in the scene";
        return nullptr;
    }
    if (base.empty()) {
        why = "empty entity path in " + quote(path);
        return nullptr;
    }
    if (nth) {
        // A base without a slash is compared with the names of entities at any depth, one with a
        // slash with their full path.
        const bool plain = base.find('/') == std::string_view::npos;
        size_t k = 0;
        for (auto& e : sc.entities()) {
            if (!e->activeInHierarchy() || e->destroying()) continue;
            const bool match = plain ? e->name() == base : e->path() == base;
            if (match && k++ == *nth) return e.get();
        }
        // After the loop k holds the number of active matches: "Enemy#5" with three enemies
        // reports "(3 found)".
        why = "no active entity #" + std::to_string(*nth) + " at path " + quote(base) + " (" + std::to_string(k) +
              " found)";
        return nullptr;
    }
    if (Entity* e = sc.findPath(base)) return e;
    // An inactive entity is still there: its fields and `.active` can be read.
    if (Entity* e = sc.findPathAny(base); e && !e->destroying()) return e;
    why = "no entity at path " + quote(base) + " in scene " + quote(sc.name());
    return nullptr;
}

// The strict form of lookup(): a miss ends the run through stepFail(), so callers always get an
// entity.
Entity& Runner::resolve(const std::string& path) const {
    std::string why;
    Entity* e = lookup(path, why);
    if (!e) stepFail(why);
    return *e;
}

// The error gives both the entity's real path and the path as written, which differ for forms such
// as "@Class" or "Enemy#2".
platform::Behaviour& Runner::behaviourOf(Entity& e, const ClassInfo& cls, const std::string& path) const {
    platform::Behaviour* b = e.behaviour(cls.name);
    if (!b) stepFail("entity " + quote(e.path()) + " (from " + quote(path) + ") has no behaviour " + cls.name);
    return *b;
}

}  // namespace autogun::app::simulation
