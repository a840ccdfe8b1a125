/*
 * Gives each distinct text a lasting id from one shared table that only grows.
 */
#include "platform/base/name.h"

#include <deque>
#include <string>
#include <unordered_map>

namespace platform {

namespace {
struct Table {
    std::deque<std::string> texts;  // stable storage for the keys below
    std::unordered_map<std::string_view, uint32_t> ids;
};
Table& table() {
    static Table t;
    return t;
}
}  // namespace

uint32_t internName(std::string_view text) {
    Table& t = table();
    if (auto it = t.ids.find(text); it != t.ids.end()) return it->second;
    t.texts.emplace_back(text);
    // Taken after the append, so the first text gets 1 and 0 stays free for unknown.
    const uint32_t id = uint32_t(t.texts.size());
    // The key views the stored copy, since the caller's `text` may not outlive the call.
    t.ids.emplace(t.texts.back(), id);
    return id;
}

uint32_t knownName(std::string_view text) {
    const Table& t = table();
    auto it = t.ids.find(text);
    return it == t.ids.end() ? 0 : it->second;
}

}  // namespace platform
