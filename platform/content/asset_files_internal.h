#pragma once
// Internal helpers of the facilities that load named content files of their own (animation
// controllers, particle effects, sound clips): folder spelling, safe names, JSON reading, and a
// field context that collects problems as text.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/files.h"
#include "platform/base/json_text.h"
#include "platform/base/log.h"
#include "platform/content/content.h"
#include "platform/core/current.h"
#include "platform/core/registry.h"

namespace platform::assets {

// The content folder to load from: `dir`, or the engine's when empty.
inline std::string contentDir(std::string dir) {
    if (dir.empty()) dir = currentContentDir();
    return dir;
}

// The sprite folder of a content folder, spelt exactly as the engine spells it: the sprite
// table starts afresh whenever the folder's name changes.
inline std::string spritesFolder(const std::string& dir) {
    const std::string& engines = currentContentDir();
    if (!engines.empty() && engines == dir) return files::join(engines, "sprites");
    return files::join(dir, "sprites");
}

// Names become file names: plain names only, never a path.
inline bool plainName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find("..") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// Reads `dir`/`rel` as a JSON object; problems are appended to `errors`.
inline bool readJsonObject(const std::string& dir, const std::string& rel, nlohmann::json& out,
                           std::vector<std::string>& errors) {
    const std::string path = files::join(dir, rel);
    std::string text;
    if (!files::exists(path) || !files::read(path, text)) {
        errors.push_back(rel + ": no such file");
        return false;
    }
    std::string why;
    if (!jsontext::parse(text, out, why)) {
        errors.push_back(rel + ": not valid JSON: " + why);
        return false;
    }
    if (!out.is_object()) {
        errors.push_back(rel + ": expected an object");
        return false;
    }
    return true;
}

// A field context for values read outside a scene build: problems are collected as text.
class CollectContext : public FieldContext {
public:
    CollectContext(std::string dir, std::vector<std::string>& errors, std::string where)
        : dir_(std::move(dir)), errors_(errors), where_(std::move(where)) {}
    void error(const std::string& message) override {
        errors_.push_back(where_.empty() ? message : where_ + ": " + message);
    }
    void resolveEntity(const std::string&, Assign assign) override { assign(nullptr, *this); }
    const Template* findTemplate(std::string_view) override { return nullptr; }
    bool requireFile(const std::string& rel, const std::string& what) override {
        if (files::exists(contentPath(rel))) return true;
        error("missing " + what + " file \"" + rel + "\"");
        return false;
    }
    std::string contentPath(const std::string& rel) override { return files::join(dir_, rel); }
    void setWhere(std::string w) { where_ = std::move(w); }

private:
    std::string dir_;
    std::vector<std::string>& errors_;
    std::string where_;
};

// Problems go to the caller when it asks for them, else to the log.
inline void reportProblems(const std::vector<std::string>& found, std::vector<std::string>* errors) {
    if (errors) errors->insert(errors->end(), found.begin(), found.end());
    else
        for (auto& e : found) log::warning(e);
}

}  // namespace platform::assets
