/*
 * Reads particle effects from JSON and simulates them. parseEffect turns a spec into a definition,
 * findEffect caches those that come from files, and loadParticles gives a component its
 * definition, storing inline ones beside the cache. Components hold plain pointers into that
 * per-engine store. The system's update steps the active effects of one scene: each ages and moves
 * its particles first and then emits what is due. The system hands one random generator to all of
 * them, so the order of effects and of draws shapes the result.
 */
#include "platform/particles/particles.h"
#include "platform/particles/particles_system.h"
#include "platform/base/json_text.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/content/asset_files_internal.h"
#include "platform/content/content.h"
#include "platform/core/locals.h"
#include "platform/base/log.h"

namespace platform {

// ---------------------------------------------------------------- curves

float ParticleCurve::at(float t) const {
    if (times.empty()) return 1.0f;
    if (t <= times.front()) return values.front();
    if (t >= times.back()) return values.back();
    // The end checks leave t strictly between the first and last times, so upper_bound lands after
    // the first key and before the end, and i + 1 is a valid index. With times 0, 0.5, 1 and t =
    // 0.75, i is 1 and f is 0.5. Two inner keys at the same time make a jump, and the later one
    // applies at that exact time.
    const size_t i = size_t(std::upper_bound(times.begin(), times.end(), t) - times.begin()) - 1;
    const float span = times[i + 1] - times[i];
    const float f = span > 0.0f ? (t - times[i]) / span : 1.0f;
    return values[i] + (values[i + 1] - values[i]) * f;
}

Color ParticleGradient::at(float t) const {
    if (times.empty()) return Color();
    if (t <= times.front()) return colors.front();
    if (t >= times.back()) return colors.back();
    const size_t i = size_t(std::upper_bound(times.begin(), times.end(), t) - times.begin()) - 1;
    const float span = times[i + 1] - times[i];
    const float f = span > 0.0f ? (t - times[i]) / span : 1.0f;
    return Color(glm::mix(colors[i].vec(), colors[i + 1].vec(), f));
}

// ---------------------------------------------------------------- parsing

namespace {

using assets::CollectContext;

// An absent key keeps the default in out and counts as success, and a single number n becomes the
// range n to n. The values are written before they are checked, so after a failure out may hold
// the refused ones; the reported error is what makes parseEffect discard the definition.
bool readRange(const json& spec, const char* key, ParticleRange& out, CollectContext& ctx, float minValue) {
    if (!spec.contains(key)) return true;
    const json& v = spec[key];
    if (v.is_number()) {
        out.min = out.max = v.get<float>();
    } else if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number()) {
        out.min = v[0].get<float>();
        out.max = v[1].get<float>();
    } else {
        ctx.error(std::string("\"") + key + "\" is a number or [min, max]");
        return false;
    }
    // A minimum of -1e30 means no lower limit. It is left out of the message, as it would not fit
    // the int conversion there.
    if (out.min > out.max || out.min < minValue) {
        ctx.error(std::string("\"") + key + "\" needs min <= max" +
                  (minValue > -1e30f ? ", both " + std::to_string(int(minValue)) + " or more" : std::string()));
        return false;
    }
    return true;
}

// The error list is a throwaway: it only shows whether the value could be read, and the callers
// report the problem in their own words.
bool readColor(const json& v, Color& out) {
    std::vector<std::string> errs;
    CollectContext c("", errs, "");
    FieldTraits<Color>::set(out, v, c);
    return errs.empty();
}

// Checks before it writes, so out keeps its default on failure. For integer targets 2.0 is refused
// as well as 2.5, because is_number_integer looks at the stored type and not at the value.
template <class T>
bool readNumber(const json& spec, const char* key, T& out, CollectContext& ctx, double minValue) {
    if (!spec.contains(key)) return true;
    const json& v = spec[key];
    if (!v.is_number() || v.get<double>() < minValue || (std::is_integral_v<T> && !v.is_number_integer())) {
        ctx.error(std::string("\"") + key + "\" must be " + (std::is_integral_v<T> ? "a whole number" : "a number") +
                  ", " + std::to_string(int(minValue)) + " or more");
        return false;
    }
    out = v.get<T>();
    return true;
}

bool readBool(const json& spec, const char* key, bool& out, CollectContext& ctx) {
    if (!spec.contains(key)) return true;
    if (!spec[key].is_boolean()) {
        ctx.error(std::string("\"") + key + "\" must be a bool");
        return false;
    }
    out = spec[key].get<bool>();
    return true;
}

// [[t, value], ...] with t in 0..1 ascending.
template <class V, class Read>
bool readKeys(const json& spec, const char* key, std::vector<float>& times, std::vector<V>& values, CollectContext& ctx,
              Read read) {
    if (!spec.contains(key)) return true;
    const json& k = spec[key];
    if (!k.is_array() || k.empty()) {
        ctx.error(std::string("\"") + key + "\" is a list of [life 0..1, value]");
        return false;
    }
    // Below every allowed time, so the first key may sit at 0. Later keys may repeat a time but
    // not go back: 0, 0.5, 0.5, 1 passes, while 0, 0.6, 0.5 is refused.
    float last = -1.0f;
    for (auto& e : k) {
        V v{};
        if (!e.is_array() || e.size() != 2 || !e[0].is_number() || e[0].get<float>() < last ||
            e[0].get<float>() < 0.0f || e[0].get<float>() > 1.0f || !read(e[1], v)) {
            ctx.error(std::string("\"") + key + "\" keys are [life 0..1 ascending, value]");
            return false;
        }
        last = e[0].get<float>();
        // Both lists grow together, because at() uses an index found in times to read the values.
        times.push_back(last);
        values.push_back(v);
    }
    return true;
}

// The outcome of reading one file, good or bad: def is null after a failure, and the errors are
// kept for later lookups to report.
struct Cached {
    std::unique_ptr<ParticleEffectDef> def;
    std::vector<std::string> errors;
};
// Each engine reads each effect file once, and keeps it (and the inline effects of its content)
// as long as the engine lives.
struct EffectFiles {
    std::map<std::string, Cached, std::less<>> files;
    // Held by pointer so that a definition keeps its address when the vector grows; inlineBySpec
    // and the components point at it.
    std::vector<std::unique_ptr<ParticleEffectDef>> inlineDefs;
    std::map<std::string, const ParticleEffectDef*> inlineBySpec;
};
std::map<std::string, Cached, std::less<>>& cache() { return engineLocal<EffectFiles>().files; }

}  // namespace

namespace particles {

// Parsing carries on past a bad field, so one call can report several problems; a spec that is not
// an object ends it at once. The errors list may arrive with entries in it, and just those added
// here decide whether the result is null.
std::unique_ptr<ParticleEffectDef> parseEffect(const std::string& name, const json& spec,
                                               std::vector<std::string>& errors) {
    const size_t before = errors.size();
    CollectContext ctx("", errors, name.empty() ? std::string("particle effect") : "particle effect \"" + name + "\"");
    if (!spec.is_object()) {
        ctx.error("a particle effect is an object");
        return nullptr;
    }
    // A key read below must also stand in this list, or using it fails the whole effect as
    // unknown.
    static const char* const kKeys[] = {"sprite", "duration", "loop", "rate", "bursts", "count", "lifetime", "speed",
                                        "angle", "spread", "radius", "size", "sizeOverLife", "color", "colors",
                                        "colorOverLife", "rotation", "angularVelocity", "gravity", "drag", "space",
                                        "maxParticles", "playOnStart", "order", "comment"};
    for (auto& [key, value] : spec.items())
        if (std::find_if(std::begin(kKeys), std::end(kKeys), [&name = key](const char* k) { return name == k; }) ==
            std::end(kKeys))
            ctx.error("unknown key \"" + key + "\"");

    auto d = std::make_unique<ParticleEffectDef>();
    d->name = name;
    if (!spec.contains("sprite") || !spec["sprite"].is_string()) {
        ctx.error("\"sprite\" must name the sprite each particle draws");
    } else {
        const std::string s = spec["sprite"].get<std::string>();
        d->sprite = sprites::find(s);
        if (!d->sprite) ctx.error("no sprite \"" + s + "\" (expected sprites/" + s + ".svg or .png)");
    }
    readNumber(spec, "duration", d->duration, ctx, 0.0);
    readBool(spec, "loop", d->loop, ctx);
    readNumber(spec, "rate", d->rate, ctx, 0.0);
    // Shorthand for a burst at time 0. It adds to "bursts" and does not replace it: a count of 5
    // and a burst of 3 at time 0 ask for 8 particles at once.
    if (spec.contains("count")) {
        int n = 0;
        if (readNumber(spec, "count", n, ctx, 0.0)) d->bursts.push_back({0.0f, n});
    }
    if (spec.contains("bursts")) {
        if (!spec["bursts"].is_array()) ctx.error("\"bursts\" is a list of {\"time\", \"count\"}");
        else
            for (auto& b : spec["bursts"]) {
                // Missing fields keep the struct's defaults, so an empty object is one particle at
                // time 0.
                ParticleBurst burst;
                if (!b.is_object() || !readNumber(b, "time", burst.time, ctx, 0.0) ||
                    !readNumber(b, "count", burst.count, ctx, 0.0)) {
                    // readNumber has already reported its own failures, so only a non-object still
                    // needs a message.
                    if (!b.is_object()) ctx.error("each burst is {\"time\": seconds, \"count\": n}");
                    continue;
                }
                d->bursts.push_back(burst);
            }
    }
    // update() walks the bursts with an index that only moves on when the next one is due, so they
    // must be in time order. A stable sort keeps the listed order for equal times.
    std::stable_sort(d->bursts.begin(), d->bursts.end(),
                     [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; });
    readRange(spec, "lifetime", d->lifetime, ctx, 0.0f);
    // Only the upper end is checked: [0, 1] passes, and emit() lifts a draw of 0 to a thousandth
    // of a second.
    if (d->lifetime.max <= 0.0f) ctx.error("\"lifetime\" must be above 0");
    readRange(spec, "speed", d->speed, ctx, -1e30f);
    // The minimum has to fit an int, because readNumber prints it in its message.
    readNumber(spec, "angle", d->angle, ctx, -1e9);
    readNumber(spec, "spread", d->spread, ctx, 0.0);
    readNumber(spec, "radius", d->radius, ctx, 0.0);
    readRange(spec, "size", d->size, ctx, 0.0f);
    readKeys(spec, "sizeOverLife", d->sizeOverLife.times, d->sizeOverLife.values, ctx, [](const json& v, float& out) {
        if (!v.is_number()) return false;
        out = v.get<float>();
        return true;
    });
    if (spec.contains("color")) {
        Color c;
        if (readColor(spec["color"], c)) d->startColors.push_back(c);
        else ctx.error("\"color\" is [r, g, b], [r, g, b, a] or \"#rrggbb\"");
    }
    // Fills the same list as "color", so one "color" and two "colors" give three to pick from.
    if (spec.contains("colors")) {
        if (!spec["colors"].is_array() || spec["colors"].empty()) ctx.error("\"colors\" is a list of colours");
        else
            for (auto& v : spec["colors"]) {
                Color c;
                if (readColor(v, c)) d->startColors.push_back(c);
                else ctx.error("\"colors\" holds colours: [r, g, b], [r, g, b, a] or \"#rrggbb\"");
            }
    }
    readKeys(spec, "colorOverLife", d->colorOverLife.times, d->colorOverLife.colors, ctx,
             [](const json& v, Color& out) { return readColor(v, out); });
    readRange(spec, "rotation", d->rotation, ctx, -1e30f);
    readRange(spec, "angularVelocity", d->angularVelocity, ctx, -1e30f);
    if (spec.contains("gravity")) {
        const json& g = spec["gravity"];
        if (g.is_number()) d->gravity = {0.0f, g.get<float>()};
        else if (g.is_array() && g.size() == 2 && g[0].is_number() && g[1].is_number())
            d->gravity = {g[0].get<float>(), g[1].get<float>()};
        else ctx.error("\"gravity\" is a number (along y) or [x, y], world units per second squared");
    }
    readNumber(spec, "drag", d->drag, ctx, 0.0);
    if (spec.contains("space")) {
        const json& s = spec["space"];
        if (s == "world") d->worldSpace = true;
        else if (s == "local") d->worldSpace = false;
        else ctx.error("\"space\" is \"world\" or \"local\"");
    }
    readNumber(spec, "maxParticles", d->maxParticles, ctx, 1.0);
    // setEffect reserves room for this many particles in each component, so the limit also bounds
    // memory.
    if (d->maxParticles > 10000) ctx.error("\"maxParticles\" is at most 10000");
    readBool(spec, "playOnStart", d->playOnStart, ctx);
    readNumber(spec, "order", d->sortingOrder, ctx, -1e9);
    if (d->bursts.empty() && d->rate <= 0.0f) ctx.error("an effect needs \"bursts\", \"count\" or a \"rate\" above 0");
    // update() wraps its clock with fmod by the duration, and a duration of 0 would turn the clock
    // into NaN.
    if (d->loop && d->duration <= 0.0f) ctx.error("a looping effect needs a \"duration\" above 0");
    if (errors.size() != before) return nullptr;
    return d;
}

const ParticleEffectDef* findEffect(std::string_view name, const std::string& contentDirIn,
                                    std::vector<std::string>* errors) {
    const std::string dir = assets::contentDir(contentDirIn);
    // A refused name returns before the cache is touched, so nothing is stored for it.
    if (!assets::plainName(name)) {
        assets::reportProblems({"\"" + std::string(name) + "\" is not a particle effect name"}, errors);
        return nullptr;
    }
    const std::string rel = "particles/" + std::string(name) + ".json";
    // The folder is part of the key, so effects of the same name in two content folders stay
    // apart.
    const std::string key = dir + "/" + rel;
    auto it = cache().find(key);
    if (it == cache().end()) {
        Cached entry;
        json spec;
        if (assets::readJsonObject(dir, rel, spec, entry.errors)) {
            // Comes before parseEffect, which looks the sprite up by name.
            sprites::setFolder(assets::spritesFolder(dir));
            entry.def = parseEffect(std::string(name), spec, entry.errors);
        }
        // Failures are stored too, so a missing or broken file is not read again on the next
        // lookup.
        it = cache().emplace(key, std::move(entry)).first;
    }
    // Runs on cache hits as well, so a later caller also learns why it got null.
    assets::reportProblems(it->second.errors, errors);
    return it->second.def.get();
}

}  // namespace particles

// ---------------------------------------------------------------- registry of live effects

// One list per engine: an engine advances and draws only its own effects. An effect stays in
// the list it joined, whichever engine is current when it goes.

const std::vector<ParticleEffect*>& particles::all() { return engineLocal<LiveList<ParticleEffect>>().items(); }

// ---------------------------------------------------------------- the component

ParticleEffect::ParticleEffect() { engineLocal<LiveList<ParticleEffect>>().add(*this); }
ParticleEffect::~ParticleEffect() { LiveList<ParticleEffect>::remove(*this); }

bool ParticleEffect::resetFrom(const Component& proto) {
    const ParticleEffect& p = static_cast<const ParticleEffect&>(proto);
    // Must come first: setEffect removes the particles and takes sortingOrder and playOnStart from
    // the definition, and the lines below then put back the prototype's own values. The cast above
    // is unchecked, so proto has to be a ParticleEffect.
    setEffect(p.def_);
    time_ = 0.0f;
    rateEmitted_ = 0;
    nextBurst_ = 0;
    sortingOrder = p.sortingOrder;
    playOnStart = p.playOnStart;
    return true;
}

// Copies the setup and not the running state: the clone has no particles and is not emitting. The
// two fields are set after setEffect, which would overwrite them.
std::unique_ptr<Component> ParticleEffect::clone() const {
    auto p = std::make_unique<ParticleEffect>();
    p->setEffect(def_);
    p->sortingOrder = sortingOrder;
    p->playOnStart = playOnStart;
    return p;
}

// Borrows the definition, which must outlive its use here. Null leaves the component idle, with
// its order and playOnStart as they were. Emission stops in either case until play() is called.
void ParticleEffect::setEffect(const ParticleEffectDef* def) {
    def_ = def;
    clear();
    if (!def) return;
    sortingOrder = def->sortingOrder;
    playOnStart = def->playOnStart;
    // The most particles an effect can hold, allocated once.
    live_.reserve(size_t(def->maxParticles));
    motion_.reserve(size_t(def->maxParticles));
}

// Only resets the clock and counters; even a burst at time 0 is born in the next update().
void ParticleEffect::play() {
    if (!def_) return;
    emitting_ = true;
    time_ = 0.0f;
    rateEmitted_ = 0;
    nextBurst_ = 0;
}

void ParticleEffect::stop() { emitting_ = false; }

// live_ and motion_ run in parallel, entry i of both being the same particle, so whatever adds or
// removes must do it to both.
void ParticleEffect::clear() {
    emitting_ = false;
    live_.clear();
    motion_.clear();
}

void ParticleEffect::onAttached() {
    // The emitting_ test keeps a pass that is already under way from starting over.
    if (playOnStart && entity().activeInHierarchy() && !emitting_) play();
}

void ParticleEffect::onActiveChanged(bool active) {
    // An effect that leaves play leaves nothing behind; one that comes back starts again.
    if (!active) clear();
    else if (playOnStart) play();
}

// Needs a definition, which update() has checked. Births beyond maxParticles are dropped and not
// postponed: with 60 of 64 alive, a burst of 12 gives 4. The order of the random draws is part of
// the result, so adding or moving one changes how the same seed looks.
void ParticleEffect::emit(int count, Random& rng) {
    const ParticleEffectDef& d = *def_;
    const Entity& e = entity();
    const glm::vec3 origin = e.position();
    const glm::quat rot = e.rotation();
    for (int n = 0; n < count && live_.size() < size_t(d.maxParticles); ++n) {
        Motion m;
        // Half the spread goes to each side: angle 90 with spread 60 gives 60 to 120 degrees.
        const float a = glm::radians(d.angle + rng.range(-0.5f, 0.5f) * d.spread);
        glm::vec3 dir = rot * glm::vec3(std::cos(a), std::sin(a), 0.0f);
        // The emitter's rotation can tilt the direction out of the xy plane. Dropping z shortens
        // it, so it is normalised again to keep the drawn speed; a direction along z has nothing
        // left to normalise and becomes (1, 0).
        glm::vec2 dir2(dir.x, dir.y);
        const float len = glm::length(dir2);
        dir2 = len > 1e-6f ? dir2 / len : glm::vec2(1.0f, 0.0f);
        glm::vec3 offset(0.0f);
        // The square root makes up for the small area near the centre: draws below 0.25 land
        // within half the radius, which is a quarter of the disc.
        if (d.radius > 0.0f) {
            // Uniform over the disc.
            const float r = d.radius * std::sqrt(rng.value());
            const float b = rng.range(0.0f, 6.2831853f);
            offset = {r * std::cos(b), r * std::sin(b), 0.0f};
        }
        // World-space particles store where they are and ignore later moves of the emitter. Local
        // ones store an offset, to which update() adds the emitter's current position. Its
        // rotation acts only here at birth, so turning it does not bend particles in flight.
        m.local = d.worldSpace ? origin + offset : offset;
        m.velocity = dir2 * rng.range(d.speed.min, d.speed.max);
        // Keeps the lifetime above 0, since update() divides the age by it.
        m.lifetime = std::max(1e-3f, rng.range(d.lifetime.min, d.lifetime.max));
        m.startSize = rng.range(d.size.min, d.size.max);
        m.angularVelocity = rng.range(d.angularVelocity.min, d.angularVelocity.max);
        m.startColor = d.startColors.empty() ? Color()
                                             : d.startColors[size_t(rng.range(0, int(d.startColors.size())))];
        Particle p;
        p.position = d.worldSpace ? m.local : origin + m.local;
        // update() emits after it has aged the others, so a newborn is first seen at age 0 and
        // needs its curve values for that moment.
        p.size = m.startSize * d.sizeOverLife.at(0.0f);
        p.rotation = rng.range(d.rotation.min, d.rotation.max);
        const Color over = d.colorOverLife.at(0.0f);
        p.color = Color(m.startColor.vec() * over.vec());
        p.sprite = d.sprite;
        live_.push_back(p);
        motion_.push_back(m);
    }
}

void ParticleEffect::update(float dt, Random& rng) {
    if (!def_) return;
    const ParticleEffectDef& d = *def_;
    const glm::vec3 origin = entity().position();
    // Age and move what is alive.
    for (size_t i = 0; i < live_.size();) {
        Motion& m = motion_[i];
        m.age += dt;
        if (m.age >= m.lifetime) {
            // The last particle fills the gap, which avoids shifting the rest but does not keep
            // their order. i stays put, because the particle moved into this slot may not have
            // been aged yet.
            live_[i] = live_.back();
            motion_[i] = motion_.back();
            live_.pop_back();
            motion_.pop_back();
            continue;
        }
        m.velocity += d.gravity * dt;
        // Drag 2 with a step of 0.1 s keeps 0.8 of the velocity. The floor at 0 stops a long step
        // from reversing it.
        if (d.drag > 0.0f) m.velocity *= std::max(0.0f, 1.0f - d.drag * dt);
        m.local += glm::vec3(m.velocity * dt, 0.0f);
        const float life = m.age / m.lifetime;
        Particle& p = live_[i];
        p.position = d.worldSpace ? m.local : origin + m.local;
        p.rotation += m.angularVelocity * dt;
        p.size = m.startSize * d.sizeOverLife.at(life);
        p.color = Color(m.startColor.vec() * d.colorOverLife.at(life).vec());
        ++i;
    }
    // Comes after the ageing loop, so that a stopped effect still plays out its living particles.
    if (!emitting_) return;
    // Emit what falls due in this update: bursts whose time has come, and the steady rate
    // (counted from the start of the pass, so that no fraction is lost to rounding).
    auto emitDue = [&]() {
        while (nextBurst_ < d.bursts.size() && d.bursts[nextBurst_].time <= time_) emit(d.bursts[nextBurst_++].count, rng);
        if (d.rate > 0.0f) {
            // The total due so far, from which the births already made are subtracted. Rate 10
            // gives 2 at 0.25 s and 3 at 0.35 s, so one is born between them. The small addition
            // saves a product just under a whole number: 0.7 s as a float gives slightly less than
            // 7. Capping the time at the duration stops an overshooting step from adding extra
            // births.
            const int target = int(std::floor(double(d.rate) * double(std::min(time_, d.duration)) + 1e-4));
            if (target > rateEmitted_) {
                emit(target - rateEmitted_, rng);
                // Moves to the full target even when emit() ran into maxParticles, so dropped
                // births are not made up later.
                rateEmitted_ = target;
            }
        }
    };
    time_ += dt;
    // Has to run before the loop branch resets the counters, or births due at the end of the pass
    // would be lost.
    emitDue();
    // A pass also waits for its last burst: with duration 1 and a burst at 3 s it lasts 3 s,
    // though the steady rate ends after 1 s.
    if (time_ >= d.duration && nextBurst_ >= d.bursts.size()) {
        // The remainder is carried over so that the loop keeps its beat: with duration 1, a step
        // from 0.95 to 1.05 s leaves 0.05 s, and what is due by then is emitted at once.
        if (d.loop) {
            // The next pass begins within this update.
            time_ = std::fmod(time_, d.duration);
            nextBurst_ = 0;
            rateEmitted_ = 0;
            emitDue();
        } else {
            emitting_ = false;
        }
    }
}

// ---------------------------------------------------------------- component kind and system

namespace {

void loadParticles(Entity& e, const json& spec, BuildContext& ctx) {
    for (auto& [key, value] : spec.items())
        if (key != "type" && key != "effect" && key != "playOnStart" && key != "order" && key != "comment")
            ctx.error("unknown key \"" + key + "\"");
    // Added before the effect is known to be usable; if it is not, the definition stays null and
    // the component idles.
    auto& p = e.add<ParticleEffect>();
    std::vector<std::string> errors;
    const ParticleEffectDef* def = nullptr;
    const std::string dir = assets::contentDir(ctx.contentPath(""));
    if (!spec.contains("effect")) {
        ctx.error("a particle effect needs \"effect\": a name in particles/ or an inline effect");
    } else if (spec["effect"].is_string()) {
        def = particles::findEffect(spec["effect"].get<std::string>(), dir, &errors);
    } else if (spec["effect"].is_object()) {
        // Inline effects belong to this one component; kept as long as the engine like files.
        EffectFiles& kept = engineLocal<EffectFiles>();
        auto& inlineDefs = kept.inlineDefs;
        sprites::setFolder(assets::spritesFolder(dir));
        // Parsing comes before the lookup, and failed specs are not kept, so a broken one is
        // reported each time it is built. If an equal spec is already stored, the fresh definition
        // is dropped.
        auto parsed = particles::parseEffect("", spec["effect"], errors);
        if (parsed) {
            // Spawned templates build the same inline effect again: share one per spec.
            auto& bySpec = kept.inlineBySpec;
            // The folder belongs in the key because the sprite name is resolved against it.
            const std::string key = dir + "\n" + jsontext::dump(spec["effect"]);
            auto it = bySpec.find(key);
            if (it == bySpec.end()) {
                inlineDefs.push_back(std::move(parsed));
                it = bySpec.emplace(key, inlineDefs.back().get()).first;
            }
            def = it->second;
        }
    } else {
        ctx.error("\"effect\" is the name of a file in particles/ or an inline effect object");
    }
    for (auto& m : errors) ctx.error(m);
    // Must precede the two overrides below, since setEffect copies the definition's own values
    // over both fields.
    p.setEffect(def);
    if (spec.contains("playOnStart")) {
        if (spec["playOnStart"].is_boolean()) p.playOnStart = spec["playOnStart"].get<bool>();
        else ctx.error("\"playOnStart\" must be a bool");
    }
    if (spec.contains("order")) {
        int32_t order = 0;
        if (spec["order"].is_number_integer() && jsontext::toInt(spec["order"], order)) p.sortingOrder = order;
        else ctx.error("\"order\" must be a whole number from -2147483648 to 2147483647");
    }
}

}  // namespace

AUTOGUN_COMPONENT_KIND("particles", loadParticles);

// Unsigned arithmetic wraps, so any seed is valid, and the addition gives seed 0 a non-zero start.
particles::Particles::Particles(uint64_t seed) : rng_(seed * 0x9E3779B97F4A7C15ull + 0x5EED) {}

void particles::Particles::update(Scene& scene, float dt) {
    const auto& list = particles::all();
    for (size_t i = 0; i < list.size(); ++i) {
        ParticleEffect* p = list[i];
        const Entity& e = p->entity();
        // A skipped effect is neither aged nor given any random draws, so effects of other scenes
        // stay frozen and do not shift the draws of this one.
        if (e.scene() != &scene || !e.activeInHierarchy()) continue;
        p->update(dt, rng_);
    }
}

}  // namespace platform
