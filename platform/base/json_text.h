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

// A value as it may appear in a message: scalars as written (long strings cut), lists and
// objects by their kind and size.
std::string brief(const nlohmann::json& v);

// A JSON number as a finite float; false for anything else (other types, beyond float range).
bool toFloat(const nlohmann::json& v, float& out);
// A JSON whole number as a 32-bit int; false for anything else (fractions, out of range).
bool toInt(const nlohmann::json& v, int32_t& out);

}  // namespace platform::jsontext
