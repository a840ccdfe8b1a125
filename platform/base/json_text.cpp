#include "platform/base/json_text.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace platform::jsontext {

using json = nlohmann::json;

namespace {

struct Refused {
    std::string why;
};

}  // namespace

bool parse(std::string_view text, json& out, std::string& error) {
    std::string lastKey;
    // The parser itself keeps its stack on the heap; the callback stops a value from growing
    // deeper than the rest of the program can walk, and a number from leaving float range.
    auto check = [&](int depth, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start:
                if (depth >= kMaxDepth) {
                    throw Refused{"nested more than " + std::to_string(kMaxDepth) + " levels deep" +
                                  (lastKey.empty() ? "" : " (under \"" + lastKey.substr(0, 40) + "\")")};
                }
                break;
            case json::parse_event_t::key:
                if (parsed.is_string()) lastKey = parsed.get_ref<const std::string&>();
                break;
            case json::parse_event_t::value:
                if (parsed.is_number_float() && std::isfinite(parsed.get<double>()) &&
                    std::fabs(parsed.get<double>()) > double(FLT_MAX)) {
                    throw Refused{"the number " + brief(parsed) + (lastKey.empty() ? "" : " at \"" + lastKey.substr(0, 40) + "\"") +
                                  " is beyond the range of a float"};
                }
                break;
            default:
                break;
        }
        return true;
    };
    try {
        out = json::parse(text.begin(), text.end(), check, true, true);
        return true;
    } catch (const Refused& r) {
        error = r.why;
    } catch (const json::exception& e) {
        error = e.what();
    }
    out = nullptr;
    return false;
}

std::string brief(const json& v) {
    switch (v.type()) {
        case json::value_t::array: return "a list of " + std::to_string(v.size());
        case json::value_t::object: return "an object of " + std::to_string(v.size()) + " keys";
        case json::value_t::string: {
            const std::string& s = v.get_ref<const std::string&>();
            if (s.size() <= 60) return json(s).dump(-1, ' ', false, json::error_handler_t::replace);
            return json(s.substr(0, 57)).dump(-1, ' ', false, json::error_handler_t::replace) + "...";
        }
        default: return v.dump(-1, ' ', false, json::error_handler_t::replace);
    }
}

bool toFloat(const json& v, float& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > double(FLT_MAX)) return false;
    out = float(d);
    return true;
}

bool toInt(const json& v, int32_t& out) {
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
        if (!std::isfinite(d) || std::floor(d) != d || d < double(std::numeric_limits<int32_t>::min()) ||
            d > double(std::numeric_limits<int32_t>::max()))
            return false;
        out = int32_t(d);
        return true;
    }
    return false;
}

}  // namespace platform::jsontext
