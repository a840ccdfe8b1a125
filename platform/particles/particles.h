#pragma once
// Particle effects: bursts and short emissions of sprites with a lifetime, speed, spread, size
// and colour over life, and gravity.
//
//   e.add<ParticleEffect>()                  an emitter ("particles" in content)
//   fx.setEffect(def)                        what it emits
//   fx.play(), fx.stop(), fx.clear()         emit; stop emitting; stop and remove every particle
//   fx.emitting(), fx.isPlaying()            emitting; emitting or particles still alive
//   fx.particles()                           the live particles in world space (the renderer's)
//   particles::findEffect("dust")            an effect of the content, loaded once
//   particles::parseEffect(name, json, errors)   one from json (tests, tools)
//   particles::all()                         every effect of the engine being driven
//
// An effect is described in content/particles/<name>.json or inline in the component:
//   {"type": "particles", "effect": "dust"}
//   {"type": "particles", "effect": {"sprite": "fx_spark", "bursts": [{"time": 0, "count": 12}], ...},
//    "playOnStart": false, "order": 20}
// (the fields are listed in content/particles/README.md). Effects are simulated after the
// late-frame hooks with the scaled frame delta, so they freeze at time scale 0, and from their
// own seeded random source, so that every run with the same seed looks the same without
// shifting the game's own rolls.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/entity.h"
#include "platform/core/live_list.h"
#include "platform/base/random.h"
#include "platform/core/registry.h"
#include "platform/render/render.h"

namespace platform {

// A value drawn between two ends when a particle is born.
struct ParticleRange {
    float min = 0.0f;
    float max = 0.0f;
};

// A curve over a particle's life (0..1), linear between keys.
struct ParticleCurve {
    std::vector<float> times;
    std::vector<float> values;
    float at(float t) const;
};
struct ParticleGradient {
    std::vector<float> times;
    std::vector<Color> colors;
    Color at(float t) const;
};

struct ParticleBurst {
    float time = 0.0f;   // seconds after play
    int count = 1;
};

struct ParticleEffectDef {
    std::string name;
    const Sprite* sprite = nullptr;
    float duration = 1.0f;          // seconds of emission after play
    bool loop = false;              // emit again after each duration
    float rate = 0.0f;              // particles per second while emitting
    std::vector<ParticleBurst> bursts;
    ParticleRange lifetime{0.5f, 0.5f};
    ParticleRange speed{1.0f, 1.0f};
    float angle = 90.0f;            // emission direction, degrees about z, in the emitter's frame
    float spread = 360.0f;          // full width of the emission cone, degrees
    float radius = 0.0f;            // particles are born within this distance of the emitter
    ParticleRange size{0.2f, 0.2f}; // world units
    ParticleCurve sizeOverLife;     // multiplier (empty: 1)
    std::vector<Color> startColors; // one is picked per particle (empty: white)
    ParticleGradient colorOverLife; // multiplier (empty: white)
    ParticleRange rotation{0.0f, 0.0f};         // degrees at birth
    ParticleRange angularVelocity{0.0f, 0.0f};  // degrees per second
    glm::vec2 gravity{0.0f};        // world units per second squared
    float drag = 0.0f;              // fraction of speed lost per second
    bool worldSpace = true;         // false: particles move with the emitter
    int maxParticles = 64;
    bool playOnStart = false;
    int sortingOrder = 0;
};

namespace particles {
// Loads (once per file, then cached) the effect content/particles/<name>.json of `contentDir`
// (the engine's when empty). Null when missing or unusable; problems go to `errors` when given,
// else to the log.
const ParticleEffectDef* findEffect(std::string_view name, const std::string& contentDir = "",
                                    std::vector<std::string>* errors = nullptr);
std::unique_ptr<ParticleEffectDef> parseEffect(const std::string& name, const json& spec,
                                               std::vector<std::string>& errors);
}  // namespace particles

// One live particle as the renderer draws it, in world space.
struct Particle {
    glm::vec3 position{0.0f};
    float size = 0.0f;       // world units (the sprite is drawn this wide, keeping its aspect)
    float rotation = 0.0f;   // degrees about z
    Color color;
    const Sprite* sprite = nullptr;
};

class ParticleEffect : public Component {
public:
    static constexpr const char* kLabel = "particle effect";
    ParticleEffect();
    ~ParticleEffect() override;

    void setEffect(const ParticleEffectDef* def);
    const ParticleEffectDef* effect() const { return def_; }

    // Starts (or restarts) emitting; particles already alive live on.
    void play();
    // Stops emitting; particles already alive live out their lives.
    void stop();
    // Stops and removes every particle.
    void clear();
    bool emitting() const { return emitting_; }
    // Emitting, or particles still alive.
    bool isPlaying() const { return emitting_ || !live_.empty(); }

    // Live particles in world space, for the renderer (valid until the next update).
    const std::vector<Particle>& particles() const { return live_; }
    int sortingOrder = 0;
    bool playOnStart = false;

    // Advances by `dt` seconds (the particle system calls it).
    void update(float dt, Random& rng);

    void onAttached() override;
    void onActiveChanged(bool active) override;
    std::unique_ptr<Component> clone() const override;
    bool resetFrom(const Component& proto) override;

private:
    struct Motion {
        glm::vec3 local{0.0f};     // local-space position (worldSpace false) or world position
        glm::vec2 velocity{0.0f};
        float age = 0.0f;
        float lifetime = 1.0f;
        float startSize = 0.0f;
        float angularVelocity = 0.0f;
        Color startColor;
    };
    void emit(int count, Random& rng);

    const ParticleEffectDef* def_ = nullptr;
    std::vector<Particle> live_;
    std::vector<Motion> motion_;
    bool emitting_ = false;
    float time_ = 0.0f;          // seconds since play (within the current loop)
    int rateEmitted_ = 0;        // rate-driven births in this pass
    size_t nextBurst_ = 0;
    LiveListed<ParticleEffect> listed_;
    friend class LiveList<ParticleEffect>;
};

namespace particles {
// Every particle effect alive in the engine being driven (the renderer draws those of the active
// scene whose entity is active in the hierarchy).
const std::vector<ParticleEffect*>& all();
}  // namespace particles

}  // namespace platform
