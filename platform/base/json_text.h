#pragma once
// Reading JSON text from content files, scripts and the command line, with the limits every
// reader shares: bounded nesting (a deep value would overflow the stack wherever it is copied,
// dumped or destroyed), and numbers that fit the engine's types (a double beyond float range
// would become infinity without a word). Messages about a value describe it briefly, never by
// dumping it whole.
//
//   jsontext::parse(text, out, error)        JSON text (comments allowed) within the limits
//   jsontext::brief(value)                   a value as a message shows it
//   jsontext::toFloat(v, f), toInt(v, i)     a number that fits, or false
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform::jsontext {

constexpr int kMaxDepth = 100;

// Parses `text` (comments allowed) into `out`. On failure returns false, `out` is null and
// `error` says why (the parser's message, or which limit was passed and where).
bool parse(std::string_view text, nlohmann::json& out, std::string& error);

// nlohmann's own parser and writer, compiled once here: a unit that calls json::parse or dump()
// itself compiles the whole parser or writer again (about a second each at -O3). Same
// arguments, results and exceptions as json::parse(text, nullptr, allowExceptions,
// ignoreComments) and json::dump; no depth or number limits (those are parse above).
nlohmann::json parsePlain(std::string_view text, bool allowExceptions, bool ignoreComments = false);
nlohmann::ordered_json parsePlainOrdered(std::string_view text, bool allowExceptions, bool ignoreComments = false);
std::string dump(const nlohmann::json& v, int indent = -1, char indentChar = ' ', bool ensureAscii = false,
                 nlohmann::json::error_handler_t invalidUtf8 = nlohmann::json::error_handler_t::strict);
std::string dump(const nlohmann::ordered_json& v, int indent = -1, char indentChar = ' ', bool ensureAscii = false,
                 nlohmann::ordered_json::error_handler_t invalidUtf8 = nlohmann::ordered_json::error_handler_t::strict);
// One line, a string's invalid UTF-8 written as U+FFFD instead of throwing: for text that came
// from outside (a message, a report line).
inline std::string dumpLine(const nlohmann::json& v) { return dump(v, -1, ' ', false, nlohmann::json::error_handler_t::replace); }

// A value as it may appear in a message: scalars as written (long strings cut), lists and
// objects by their kind and size.
std::string brief(const nlohmann::json& v);

// A JSON number as a finite float; false for anything else (other types, beyond float range).
bool toFloat(const nlohmann::json& v, float& out);
// A JSON whole number as a 32-bit int; false for anything else (fractions, out of range).
bool toInt(const nlohmann::json& v, int32_t& out);

}  // namespace platform::jsontext
