/*
 * Turns JSON text into nlohmann values, writes values back as text and narrows their numbers to
 * float or int32. The guarded route is parse: a scan of the raw text bounds the nesting, the
 * library then builds the value, and a recursive walk looks for numbers too large for a float. The
 * scan has to come first, since that walk goes as deep as the value does. The plain variants hand
 * text straight to the library without either check. No state is kept between calls.
 */
#include "platform/base/json_text.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace platform::jsontext {

using json = nlohmann::json;

namespace {

// How deep `text` nests, found in one pass before the parser builds anything: the parser's
// own per-value callback, which could stop it at the limit, made a long list cost quadratic
// time. Strings and comments are skipped so that their brackets do not count. `key` is the
// last object key seen before the limit was passed, for the message.
bool nestingWithin(std::string_view text, int limit, std::string& key) {
    int depth = 0;
    std::string_view lastString, lastKey;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            const size_t from = ++i;
            while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
            // An escape advances by two, so text ending in a backslash leaves i beyond the end;
            // the min keeps the length within the text.
            lastString = text.substr(from, std::min(i, text.size()) - from);
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const size_t close = text.find("*/", i + 2);
            // Stops on the comment's closing slash, which the loop's own ++i then steps over. An
            // unclosed comment ends the scan and is left for the parser to reject.
            i = close == std::string_view::npos ? text.size() : close + 1;
        } else if (c == ':') {
            // Outside strings and comments a colon follows an object key, so the string just
            // passed is that key.
            lastKey = lastString;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                key = std::string(lastKey.substr(0, 40));
                return false;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// The first number of `v` beyond float range, with the key it stands under; false when none.
// The walk is as deep as the value, which nestingWithin has bounded.
bool numberBeyondFloat(const json& v, const std::string& key, std::string& why) {
    switch (v.type()) {
        case json::value_t::object:
            for (auto& [k, item] : v.items())
                if (numberBeyondFloat(item, k, why)) return true;
            return false;
        case json::value_t::array:
            // List items inherit the list's key: {"pos": [1, 1e300]} is reported at "pos".
            for (auto& item : v)
                if (numberBeyondFloat(item, key, why)) return true;
            return false;
        // Integers need no check: even the largest uint64, about 1.8e19, is far below FLT_MAX,
        // about 3.4e38.
        case json::value_t::number_float:
            if (std::isfinite(v.get<double>()) && std::fabs(v.get<double>()) > double(FLT_MAX)) {
                why = "the number " + brief(v) + (key.empty() ? "" : " at \"" + key.substr(0, 40) + "\"") +
                      " is beyond the range of a float";
                return true;
            }
            return false;
        default:
            return false;
    }
}

}  // namespace

bool parse(std::string_view text, json& out, std::string& error) {
    // Cleared up front so that every failure leaves null, never an earlier value.
    out = nullptr;
    std::string key;
    if (!nestingWithin(text, kMaxDepth, key)) {
        error = "nested more than " + std::to_string(kMaxDepth) + " levels deep" +
                (key.empty() ? "" : " (under \"" + key + "\")");
        return false;
    }
    try {
        // The last two arguments let the parser throw, which the catch turns into a message, and
        // skip comments.
        out = json::parse(text.begin(), text.end(), nullptr, true, true);
    } catch (const json::exception& e) {
        error = e.what();
        out = nullptr;
        return false;
    }
    if (numberBeyondFloat(out, "", error)) {
        out = nullptr;
        return false;
    }
    return true;
}

// With allowExceptions false, malformed text gives a discarded value, so the caller must test
// is_discarded().
json parsePlain(std::string_view text, bool allowExceptions, bool ignoreComments) {
    return json::parse(text.begin(), text.end(), nullptr, allowExceptions, ignoreComments);
}

nlohmann::ordered_json parsePlainOrdered(std::string_view text, bool allowExceptions, bool ignoreComments) {
    return nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, allowExceptions, ignoreComments);
}

std::string dump(const json& v, int indent, char indentChar, bool ensureAscii, json::error_handler_t invalidUtf8) {
    return v.dump(indent, indentChar, ensureAscii, invalidUtf8);
}

std::string dump(const nlohmann::ordered_json& v, int indent, char indentChar, bool ensureAscii,
                 nlohmann::ordered_json::error_handler_t invalidUtf8) {
    return v.dump(indent, indentChar, ensureAscii, invalidUtf8);
}

std::string brief(const json& v) {
    switch (v.type()) {
        case json::value_t::array: return "a list of " + std::to_string(v.size());
        case json::value_t::object: return "an object of " + std::to_string(v.size()) + " keys";
        case json::value_t::string: {
            const std::string& s = v.get_ref<const std::string&>();
            if (s.size() <= 60) return dumpLine(json(s));
            // The limit counts bytes before quoting: a string of 61 shows its first 57, with the
            // dots after the closing quote.
            return dumpLine(json(s.substr(0, 57))) + "...";
        }
        default: return dumpLine(v);
    }
}

// Accepts integers too, by way of double. On false, out keeps its old value, so a caller can
// preset a default.
bool toFloat(const json& v, float& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > double(FLT_MAX)) return false;
    out = float(d);
    return true;
}

bool toInt(const json& v, int32_t& out) {
    // Tested first because is_number_integer() is also true for unsigned values:
    // 18446744073709551615 read as int64 would become -1 and pass the range check.
    if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max())) return false;
        out = int32_t(v.get<uint64_t>());
        return true;
    }
    if (v.is_number_integer()) {
        const int64_t x = v.get<int64_t>();
        if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max()) return false;
        out = int32_t(x);
        return true;
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Whole values written as floats count as integers: 1e3 gives 1000, while 2.5 is refused.
        // A double holds both int32 limits exactly, so the bounds are not rounded.
        if (!std::isfinite(d) || std::floor(d) != d || d < double(std::numeric_limits<int32_t>::min()) ||
            d > double(std::numeric_limits<int32_t>::max()))
            return false;
        out = int32_t(d);
        return true;
    }
    return false;
}

}  // namespace platform::jsontext
