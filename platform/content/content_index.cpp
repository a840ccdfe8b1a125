#include "platform/content/content_index.h"

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/base/files.h"
#include "platform/base/json_text.h"

namespace platform::content_index {

namespace {
bool hidden(const std::string& rel) { return rel[0] == '.' || rel.find("/.") != std::string::npos; }
}  // namespace

bool read(const std::string& dir, std::vector<std::string>& out, std::string& error) {
    out.clear();
    std::string text;
    if (!files::read(files::join(dir, kFile), text)) {
        error = "no content index (index.json); the build writes it, or run `autogun check --write-index`";
        return false;
    }
    const nlohmann::json j = jsontext::parsePlain(text, false);
    if (!j.is_object() || !j.contains("files") || !j["files"].is_array()) {
        error = "index.json is not {\"files\": [NAME, ...]}; rebuild, or run `autogun check --write-index`";
        return false;
    }
    for (auto& f : j["files"]) {
        if (!f.is_string() || f.get_ref<const std::string&>().empty()) {
            error = "index.json: every entry of \"files\" is a file name";
            out.clear();
            return false;
        }
        out.push_back(f.get<std::string>());
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return true;
}

std::string text(std::vector<std::string> files) {
    std::sort(files.begin(), files.end());
    std::string out =
        "{\n  \"comment\": \"Every file of this content folder, for the game, which never lists a folder. "
        "Written by the build and by autogun check --write-index: do not edit.\",\n  \"files\": [";
    for (size_t i = 0; i < files.size(); ++i) {
        std::string name;
        for (char c : files[i]) {
            if (c == '"' || c == '\\') name += '\\';
            name += c;
        }
        out += (i ? ",\n    \"" : "\n    \"") + name + "\"";
    }
    out += files.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

std::vector<std::string> scan(const std::string& dir) {
    std::vector<std::string> out;
    if (files::isMounted(dir)) {
        out = files::archiveEntries(dir);
    } else {
        namespace fs = std::filesystem;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            out.push_back(it->path().lexically_relative(dir).generic_string());
        }
    }
    out.erase(std::remove_if(out.begin(), out.end(), [](const std::string& f) { return f == kFile || hidden(f); }),
              out.end());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> inFolder(const std::vector<std::string>& files, const std::string& folder,
                                  const std::string& extension) {
    std::vector<std::string> out;
    const std::string prefix = folder + "/";
    for (const std::string& f : files) {
        if (f.size() <= prefix.size() + extension.size() || f.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string name = f.substr(prefix.size());
        if (name.find('/') != std::string::npos) continue;
        if (name.compare(name.size() - extension.size(), extension.size(), extension) == 0) out.push_back(name);
    }
    return out;
}

}  // namespace platform::content_index
