// `autogun sim`: evaluating the queries of a print step, and the print line.
#include <cfloat>
#include <charconv>
#include <cmath>
#include <string>

#include "app/sim_runner.h"
#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/render/render.h"
#include "platform/store/settings.h"
#include "platform/ui/ui.h"

namespace autogun::app::simulation {

namespace {

// Floats print as the shortest text that reads back to the same value: as a float when the
// value is one (every engine field is), else as a double. to_chars ignores the locale.
void appendNumber(std::string& out, double d) {
    // JSON has no way to write NaN or infinity, so both become null and the line can still be
    // parsed.
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    if (d == 0.0) d = 0.0;  // no "-0"
    char buf[64];
    // A float 0.1 widened to double is 0.10000000149011612; since it survives the trip back to
    // float, it prints as 0.1. The range is tested first because converting a double beyond the
    // float range is undefined. The shortest form of any double fits easily in 64 characters.
    std::to_chars_result r;
    if (std::fabs(d) <= double(FLT_MAX) && double(float(d)) == d)
        r = std::to_chars(buf, buf + sizeof buf, float(d));
    else
        r = std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, r.ptr);
}

// Walks the value itself instead of dumping it whole, so that numbers at any depth go through
// appendNumber(). Strings and keys are left to dumpLine() for their quoting and escaping.
void appendJson(std::string& out, const json& j) {
    switch (j.type()) {
        case json::value_t::boolean: out += j.get<bool>() ? "true" : "false"; break;
        case json::value_t::number_integer: out += std::to_string(j.get<int64_t>()); break;
        case json::value_t::number_unsigned: out += std::to_string(j.get<uint64_t>()); break;
        case json::value_t::number_float: appendNumber(out, j.get<double>()); break;
        case json::value_t::string: out += platform::jsontext::dumpLine(j); break;
        case json::value_t::array: {
            out += '[';
            bool first = true;
            for (const json& e : j) {
                if (!first) out += ", ";
                first = false;
                appendJson(out, e);
            }
            out += ']';
            break;
        }
        case json::value_t::object: {
            out += '{';
            bool first = true;
            for (auto& [k, v] : j.items()) {  // keys in sorted order
                if (!first) out += ", ";
                first = false;
                out += platform::jsontext::dumpLine(json(k));
                out += ": ";
                appendJson(out, v);
            }
            out += '}';
            break;
        }
        // Covers null and any other kind of value that has no case above.
        default: out += "null"; break;
    }
}

json vec3Json(glm::vec3 v) { return json::array({v.x, v.y, v.z}); }

}  // namespace

// Answers one query from the state at this moment. stepFail() does not return, so a case that ends
// in it cannot fall through into the next; a query that cannot be answered ends the run with
// status 2.
json Runner::evaluate(const Query& q) {
    platform::Engine& en = *engine_;
    switch (q.kind) {
        case QueryKind::Field: {
            Entity& e = resolve(q.path);
            // The class and the field come with the query, so only the entity and its behaviour
            // are looked up here, afresh at each print.
            return q.field->get(behaviourOf(e, *q.cls, q.path));
        }
        case QueryKind::Position: return vec3Json(resolve(q.path).position());
        case QueryKind::Rotation: return vec3Json(resolve(q.path).eulerAngles());
        // This is the state through the whole hierarchy: an entity under a parent that is switched
        // off reads false.
        case QueryKind::Active: return resolve(q.path).activeInHierarchy();
        case QueryKind::Exists: {
            // The reason is dropped because a miss is the answer here. An inactive entity still
            // counts as existing, since lookup() falls back to it, while an unknown class after
            // '@' simply gives false.
            std::string why;
            return lookup(q.path, why) != nullptr;
        }
        case QueryKind::Tag: return resolve(q.path).tag();
        case QueryKind::Sprite: {
            // The sprite renderer's, else a UI image's.
            Entity& e = resolve(q.path);
            if (auto* r = e.get<platform::SpriteRenderer>()) return platform::FieldTraits<platform::SpriteRef>::get(r->sprite);
            if (auto* i = e.get<platform::UIImage>()) return platform::FieldTraits<platform::SpriteRef>::get(i->sprite);
            stepFail("entity " + quote(e.path()) + " has no sprite renderer or UI image");
        }
        case QueryKind::Color: {
            // The sprite renderer's, else a UI image's, else a UI label's (its own colour, untinted).
            Entity& e = resolve(q.path);
            using Traits = platform::FieldTraits<platform::Color>;
            if (auto* r = e.get<platform::SpriteRenderer>()) return Traits::get(r->color);
            if (auto* i = e.get<platform::UIImage>()) return Traits::get(i->color);
            if (auto* t = e.get<platform::UIText>()) return Traits::get(t->color);
            stepFail("entity " + quote(e.path()) + " has no sprite renderer, UI image or UI text");
        }
        case QueryKind::Order: {
            Entity& e = resolve(q.path);
            if (auto* r = e.get<platform::SpriteRenderer>()) return r->sortingOrder;
            stepFail("entity " + quote(e.path()) + " has no sprite renderer");
        }
        case QueryKind::Text: {
            Entity& e = resolve(q.path);
            if (auto* t = e.get<platform::UIText>()) return t->text();
            stepFail("entity " + quote(e.path()) + " has no UI text");
        }
        case QueryKind::Interactable: {
            Entity& e = resolve(q.path);
            if (auto* b = e.get<platform::UIButton>()) return b->interactable;
            stepFail("entity " + quote(e.path()) + " has no UI button");
        }
        case QueryKind::StoreInt: {
            // A key holds one type; reading it as another gives the default, so probe with two.
            const auto& st = en.settings();
            // A stored 5 comes back as 5 from both calls and is printed; a missing key gives 0 and
            // 1, which differ, so the answer is null and cannot be mistaken for a stored 0.
            const int32_t a = st.getInt(q.key, 0), b = st.getInt(q.key, 1);
            return a == b ? json(a) : json(nullptr);
        }
        case QueryKind::StoreFloat: {
            const auto& st = en.settings();
            // The same probe as for integers: two different defaults show whether the value came
            // from the store.
            const float a = st.getFloat(q.key, 0.0f), b = st.getFloat(q.key, 1.0f);
            return a == b ? json(a) : json(nullptr);
        }
        case QueryKind::StoreString: {
            const auto& st = en.settings();
            // The two defaults differ, so a key that holds no string gives two different answers
            // and prints null.
            const std::string a(st.getString(q.key, "")), b(st.getString(q.key, "\x01"));
            return a == b ? json(a) : json(nullptr);
        }
        case QueryKind::TimeScale: return en.time().scale;
        case QueryKind::TimeClock: return en.time().clock;
        case QueryKind::SceneName: return en.scene()->name();
        case QueryKind::SceneIndex: return en.scene()->buildIndex();
        case QueryKind::Count: return en.scene()->countWithTag(q.key);
        // Holds the lines since the last print, or since the engine was started if this is the
        // first.
        case QueryKind::Log: return logLines_;
        case QueryKind::Sounds: {
            // What was heard: plays asked for while paused, muted or without a voice are not.
            json list = json::array();
            // Each entry is a pair of clip name and volume, in the order of the recording.
            for (const platform::audio::Played& p : platform::audio::recorded())
                if (p.heard) list.push_back(json::array({std::string(p.clip), p.volume}));
            return list;
        }
        case QueryKind::Ads: {
            namespace ads = platform::ads;
            // Indexed by the numeric value of the banner position, so the order and the number of
            // names here must match that enum.
            static const char* positions[] = {"topLeft", "topCenter", "topRight", "center",
                                              "bottomLeft", "bottomCenter", "bottomRight"};
            const ads::BannerState& b = ads::banner();
            const ads::FullscreenState& f = ads::fullscreen();
            json out;
            out["banner"] = {{"visible", b.visible}, {"position", positions[int(b.position)]},
                             {"placement", b.placement.empty() ? json(nullptr) : json(b.placement)}};
            // "showing" is present in both cases, null when no fullscreen ad is up, so a reader
            // can test it without checking for the key first.
            if (f.active)
                out["showing"] = {{"kind", f.kind == ads::FullscreenKind::Rewarded ? "rewarded" : "interstitial"},
                                  {"placement", f.placement}};
            else
                out["showing"] = nullptr;
            return out;
        }
        case QueryKind::Layout: {
            // Indexed by the element's kind; the names must stay in the order of that enum.
            static const char* kinds[] = {"button", "label", "image"};
            json list = json::array();
            // screen_ is passed both as the size to lay out for and to the device for its insets,
            // so the two always describe the same screen.
            for (const auto& e : platform::ui::layoutElements(*en.scene(), screen_, device_->safeInsets(screen_))) {
                json item = {{"path", e.path}, {"kind", kinds[int(e.kind)]},
                             {"rect", json::array({e.rect.x, e.rect.y, e.rect.z, e.rect.w})}};
                // The keys depend on the kind: only buttons carry "interactable" and "reachable",
                // and only labels carry "pixels".
                if (e.kind == platform::ui::LayoutElement::Kind::Button) {
                    item["interactable"] = e.interactable;
                    item["reachable"] = e.reachable;
                }
                if (e.kind == platform::ui::LayoutElement::Kind::Label) item["pixels"] = e.pixelSize;
                list.push_back(std::move(item));
            }
            return list;
        }
        case QueryKind::LayoutProblems: {
            json list = json::array();
            for (auto& p : platform::ui::layoutProblems(*en.scene(), screen_, device_->safeInsets(screen_)))
                list.push_back(p);
            return list;
        }
        case QueryKind::View: {
            const platform::View* v = platform::view::main();
            // Without a main view there is nothing to measure, and the query answers null instead
            // of failing.
            if (!v) return nullptr;
            const float hh = v->halfHeight;
            // The half width follows from the shape of the screen: a half height of 5 on 1280x720
            // gives 5 * 1280 / 720, about 8.89. The max keeps a height of 0 from dividing by zero.
            const float hw = hh * float(screen_.x) / float(std::max(screen_.y, 1));
            const glm::vec3 c = v->entity().position();
            return json{{"center", json::array({c.x, c.y})}, {"halfExtent", json::array({hw, hh})}};
        }
    }
    // Reached only by a kind that has no case above, as each case returns or fails by itself.
    stepFail("query " + quote(q.text) + " is not available");
}

// The line is put together in full before any of it is written, so a query that fails part of the
// way leaves no broken JSON on the output.
void Runner::print(const Step& s) {
    std::string line = "{\"frame\": " + std::to_string(framesRun_) + ", \"time\": ";
    // The clock goes through appendNumber() like any other value, so "time" and a time.clock query
    // in the same line read alike.
    appendNumber(line, engine_->time().clock);
    line += ", \"values\": {";
    for (size_t i = 0; i < s.queries.size(); ++i) {
        if (i) line += ", ";
        // The key is the query as the script wrote it, and the values keep the order of the
        // script, unlike the sorted keys inside an object value.
        line += quote(s.queries[i].text);
        line += ": ";
        appendJson(line, evaluate(s.queries[i]));
    }
    line += "}}\n";
    // What the `log` and `sounds` queries report is what came since the last print.
    logLines_.clear();
    platform::audio::clearRecorded();
    // Each line as it happens: a reader of a long run (a pipe, a soak) sees it at once.
    out_ << line << std::flush;
}

}  // namespace autogun::app::simulation
