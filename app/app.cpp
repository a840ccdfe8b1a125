#include "app/app.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <cmath>
#include <filesystem>
#include <locale>
#include <sstream>

#include "platform/base/files.h"
#include "platform/base/json_text.h"
#include "platform/engine/engine.h"

namespace autogun::app {

namespace {
// A name from the command line as a message shows it: quoted, with what cannot be printed escaped.
std::string jsontextQuote(std::string_view s) { return platform::jsontext::brief(nlohmann::json(std::string(s))); }
}  // namespace

std::string sourceContentDir() {
#ifdef __ANDROID__
    return "";
#else
    char* base = SDL_GetBasePath();
    if (!base) return "";
    const std::string dir(base);
    SDL_free(base);
    std::string named;
    if (!platform::files::read(platform::files::join(dir, "content-source.txt"), named)) return "";
    while (!named.empty() && (named.back() == '\n' || named.back() == '\r')) named.pop_back();
    if (named.empty() || !platform::files::exists(platform::files::join(named, "build.json"))) return "";
    return named;
#endif
}

std::string defaultContentDir() {
#ifdef __ANDROID__
    return "";  // the package's assets: relative paths are opened from there
#else
    // A build folder plays and checks the source tree's content: an edit is seen at once.
    if (std::string source = sourceContentDir(); !source.empty()) return source;
    // Else beside the program: a copy there, or an installed game's share folder.
    if (char* base = SDL_GetBasePath()) {
        const std::string dir(base);
        SDL_free(base);
        for (const char* rel : {"content", "../share/autogun/content"}) {
            const std::string candidate = platform::files::join(dir, rel);
            if (platform::files::exists(platform::files::join(candidate, "build.json"))) {
                std::error_code ec;
                const std::string clean = std::filesystem::weakly_canonical(candidate, ec).string();
                return ec ? candidate : clean;
            }
        }
    }
    return "content";
#endif
}

bool openContent(const std::string& path, std::string& error) {
    std::error_code ec;
    // Only a regular file is taken for an archive. A path that does not exist returns true as
    // well, so success here does not prove that there is content.
    if (path.empty() || platform::files::isMounted(path) || !std::filesystem::is_regular_file(path, ec)) return true;
    std::string bytes;
    if (!platform::files::read(path, bytes)) {
        error = "cannot read the content archive " + path;
        return false;
    }
    if (!platform::files::mountArchive(path, bytes, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool findContent(const std::string& path, std::string& error) {
    if (!openContent(path, error)) {
        error = "--content " + jsontextQuote(path) + ": " + error;
        return false;
    }
    std::error_code ec;
    // On a phone the content is the package's assets, which no folder test can see.
    if (path.empty() || platform::files::isMounted(path) || std::filesystem::is_directory(path, ec)) return true;
    error = "--content " + jsontextQuote(path) + ": no such folder or content archive";
    return false;
}

std::string nearestName(std::string_view word, const std::vector<std::string>& candidates) {
    // Names longer than this are not typed by hand; comparing them would only cost time.
    if (word.size() > 64) return {};
    std::string best;
    size_t bestDistance = std::string::npos;
    std::vector<size_t> row, next;
    for (const std::string& c : candidates) {
        if (c.size() > 64) continue;
        row.resize(c.size() + 1);
        next.resize(c.size() + 1);
        for (size_t j = 0; j <= c.size(); ++j) row[j] = j;
        for (size_t i = 1; i <= word.size(); ++i) {
            next[0] = i;
            for (size_t j = 1; j <= c.size(); ++j) {
                const bool same = std::tolower(static_cast<unsigned char>(word[i - 1])) ==
                                  std::tolower(static_cast<unsigned char>(c[j - 1]));
                next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + (same ? 0 : 1)});
            }
            std::swap(row, next);
        }
        if (row[c.size()] < bestDistance) {
            bestDistance = row[c.size()];
            best = c;
        }
    }
    // A slip is a third of the word at most: "chek" is "check", "help" is not "play".
    return bestDistance != std::string::npos && bestDistance * 3 <= std::max<size_t>(word.size(), 3) ? best : std::string();
}

namespace {

// The build's scene names, read from build.json alone: the command line is checked before the
// content is loaded.
std::vector<std::string> buildSceneNames(const std::string& contentDir, std::map<int, std::string>* byIndex = nullptr) {
    std::vector<std::string> names;
    std::string text, why;
    nlohmann::json build;
    if (!platform::files::read(platform::files::join(contentDir, "build.json"), text) ||
        !platform::jsontext::parse(text, build, why) || !build.is_object() || !build.contains("scenes") ||
        !build["scenes"].is_array())
        return names;
    for (const auto& entry : build["scenes"]) {
        if (!entry.is_object() || !entry.contains("scene") || !entry["scene"].is_string()) continue;
        names.push_back(entry["scene"].get<std::string>());
        int32_t index = 0;
        if (byIndex && entry.contains("index") && platform::jsontext::toInt(entry["index"], index)) (*byIndex)[index] = names.back();
    }
    return names;
}

}  // namespace

std::string sceneSuggestion(const std::string& contentDir, std::string_view word) {
    std::vector<std::string> names = buildSceneNames(contentDir);
    const std::vector<std::string> commands = {"check", "sim", "playtest", "play", "new-level", "help"};
    names.insert(names.end(), commands.begin(), commands.end());
    const std::string near = nearestName(word, names);
    if (near.empty()) return {};
    if (near == "help") return " (did you mean `autogun --help`?)";
    for (const std::string& c : commands)
        if (near == c) return " (did you mean the subcommand `autogun " + c + "`?)";
    return " (did you mean " + jsontextQuote(near) + "?)";
}

bool sceneArgumentFound(const std::string& contentDir, const std::string& scene, std::string& error) {
    std::map<int, std::string> byIndex;
    const std::vector<std::string> names = buildSceneNames(contentDir, &byIndex);
    // A build.json that cannot be read is the content's problem, reported once it is loaded.
    if (names.empty()) return true;
    const int wanted = scene.empty() ? 0 : platform::buildIndexArgument(scene).value_or(-1);
    if (scene.empty() || platform::buildIndexArgument(scene)) {
        if (byIndex.count(wanted)) return true;
        error = "no scene at build index " + std::to_string(wanted) + " in " + platform::files::join(contentDir, "build.json");
        return false;
    }
    if (std::find(names.begin(), names.end(), scene) != names.end()) return true;
    // A scene outside the build list still loads by name.
    const bool plain = scene[0] != '.' && scene.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
    if (plain && platform::files::exists(platform::files::join(contentDir, "scenes/" + scene + ".json"))) return true;
    error = "no scene named " + jsontextQuote(scene) + " in " + (contentDir.empty() ? std::string("the content") : contentDir) +
            sceneSuggestion(contentDir, scene);
    return false;
}

// A decimal number as "-1.5e-3". The libc++ of Android's NDK has no std::from_chars for
// doubles, so the grammar is checked here and a classic-locale stream converts.
bool parseDouble(std::string_view s, double& out) {
    auto digit = [&](size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
    size_t i = 0, digits = 0;
    if (i < s.size() && s[i] == '-') ++i;
    for (; digit(i); ++i) ++digits;
    if (i < s.size() && s[i] == '.')
        for (++i; digit(i); ++i) ++digits;
    // Digits before and after the point are counted together, so "5." and ".5" pass while "." and
    // "-" fail.
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (!digit(i)) return false;
        while (digit(i)) ++i;
    }
    if (i != s.size()) return false;
    std::istringstream in{std::string(s)};
    in.imbue(std::locale::classic());
    in >> out;
    // "1e999" fits the grammar but overflows, so the stream fails and the result is false. `out`
    // may have been written by then: use it only after true.
    return !in.fail() && std::isfinite(out);
}

}  // namespace autogun::app
