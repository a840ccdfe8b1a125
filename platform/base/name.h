#pragma once
// Interned texts for tags and entity names. Every distinct text gets one small id for the life
// of the process, so that comparing a tag or finding a scene's entities by tag or name is an
// integer operation instead of a string compare and a scan.
//
//   inline constexpr Name Enemy{"Enemy"}     a fixed text, interned on its first use
//   Enemy.text(), Enemy.id()                 the text, and its id
//   internName(text), knownName(text)        the id of any text (knownName: 0 if never seen)
// Entities and scenes take a Name wherever they take a tag or name text: `other.compareTag(Enemy)`
// is one integer compare, `scene.countWithTag(Enemy)` walks only the entities with that tag.
#include <cstdint>
#include <string_view>

namespace platform {

// The id of a text, given on first sight; never 0.
uint32_t internName(std::string_view text);
// The id of a text seen before, or 0 when no text like it was ever interned (so nothing can
// carry it).
uint32_t knownName(std::string_view text);

// A fixed text with its interned id, looked up once. Reads as a std::string_view.
class Name {
public:
    constexpr explicit Name(std::string_view text) : text_(text) {}
    constexpr std::string_view text() const { return text_; }
    constexpr operator std::string_view() const { return text_; }  // NOLINT: reads as its text
    uint32_t id() const {
        if (id_ == 0) id_ = internName(text_);
        return id_;
    }

private:
    std::string_view text_;
    mutable uint32_t id_ = 0;  // 0 until first use
};

}  // namespace platform
