#pragma once
// Animation controllers: named states made of clips, bool parameters that switch states,
// playing a state on a layer from a normalised time, and override controllers that swap the
// sprite frames of a controller for another skin.
//
//   e.add<Animator>()                        plays a controller ("animator" in content)
//   animator.setController(c)                the controller it plays
//   animator.play("Run", layer, time)        a state on a layer from a normalised time
//   animator.setBool("moving", true)         a parameter that switches states; getBool reads it
//   animator.setOverride(o)                  another skin: the same controller with other sprites
//   animator.currentState(layer)             the state playing ("" when none)
//   animator.normalizedTime(layer)           how far into it (unwrapped: a second pass reads 1..2)
//   animation::findController("player")      a controller of the content, loaded once
//   animation::findOverride("player_tos")    an override controller, loaded once
//   animation::parseController(name, json, errors)   one from json (tests, tools)
//   animation::all()                         every animator of the engine being driven
//   AnimatorOverrideRef                      a behaviour field naming an override
//
// A controller is a content file, content/animations/<name>.json (format in
// content/animations/README.md). An entity plays one through its animator component:
//   {"type": "animator", "controller": "player", "enabled": true}
//
// Clips animate the local transform (position, rotation about z, scale) of the animated entity
// or of a descendant ("./panel"), and the colour, alpha or sprite of its sprite renderer, or,
// when it has none, of its UI image, else its UI text (UI elements move and scale with their
// entity's transform, so transform tracks work on them too).
//
// Animators advance after the late-frame hooks with the scaled frame delta, so they stand still
// at time scale 0; a controller marked "unscaled" advances with real time (UI that must move
// while the game is stopped).
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/entity.h"
#include "platform/core/live_list.h"
#include "platform/core/registry.h"
#include "platform/render/render.h"

namespace platform {

// ---------------------------------------------------------------- controller data (content)

enum class AnimProperty { Position, Rotation, Scale, Color, Alpha, Sprite };

struct AnimTrack {
    std::string target;      // "" for the animated entity itself, else a child path ("panel/title")
    AnimProperty property = AnimProperty::Position;
    bool step = false;       // hold each key until the next (sprites always step)
    std::vector<float> times;           // ascending, seconds
    std::vector<glm::vec4> values;      // position/scale: xyz; rotation/alpha: x; colour: rgba
    std::vector<int> sprites;           // sprite tracks: index into AnimatorController::spriteTable
};

struct AnimState {
    std::string name;
    float length = 0.0f;     // seconds; the last key's time unless given
    float speed = 1.0f;
    bool loop = true;
    int next = -1;           // state entered when a once-played state reaches its end (-1: hold)
    std::vector<AnimTrack> tracks;
};

struct AnimCondition {
    int param = -1;
    bool value = true;
};

struct AnimTransition {
    int from = -1;           // -1: from any state (never to the state already playing)
    int to = -1;
    bool atEnd = false;      // only once the from-state has played to its end (once states)
    std::vector<AnimCondition> when;  // all must hold
};

struct AnimLayer {
    std::string name;
    int defaultState = -1;   // -1: the layer starts empty (nothing applied until played)
    std::vector<AnimState> states;
    std::vector<AnimTransition> transitions;
    std::unordered_map<std::string, int, StringHash, std::equal_to<>> stateIndex;
    int find(std::string_view state) const {
        auto it = stateIndex.find(state);
        return it == stateIndex.end() ? -1 : it->second;
    }
};

struct AnimParameter {
    std::string name;
    bool defaultValue = false;
};

// A controller as loaded from content. Shared by every animator that plays it; kept as long as
// the engine (or the content read without one) that loaded it, so pointers to it stay valid
// across scenes.
class AnimatorController {
public:
    std::string name;
    std::string file;
    bool unscaled = false;
    std::vector<AnimLayer> layers;
    std::vector<AnimParameter> parameters;
    std::unordered_map<std::string, int, StringHash, std::equal_to<>> parameterIndex;
    // Every sprite that a sprite key names, once; sprite keys refer to it by index, so that an
    // override can swap frames by index without a lookup.
    std::vector<const Sprite*> spriteTable;

    int findParameter(std::string_view p) const {
        auto it = parameterIndex.find(p);
        return it == parameterIndex.end() ? -1 : it->second;
    }
};

// An override controller: another skin for a controller. Plays the controller it overrides with
// some of its sprites replaced.
//   {"overrideOf": "player", "sprites": {"player_idle": "player2_idle", ...}}
class AnimatorOverride {
public:
    std::string name;
    std::string file;
    const AnimatorController* base = nullptr;
    // Parallel to base->spriteTable: the sprite drawn in place of each of the base's sprites.
    std::vector<const Sprite*> spriteTable;
};

namespace animation {
// Loads (once per file, then cached) the controller or override of that name from the content
// folder of `contentDir` (the engine's when empty). Problems are appended to `errors` when
// given, else logged as warnings; the result is null when the file is missing or unusable.
const AnimatorController* findController(std::string_view name, const std::string& contentDir = "",
                                         std::vector<std::string>* errors = nullptr);
const AnimatorOverride* findOverride(std::string_view name, const std::string& contentDir = "",
                                     std::vector<std::string>* errors = nullptr);
// Builds a controller from json (tests, tools); null with `errors` filled when it is unusable.
std::unique_ptr<AnimatorController> parseController(const std::string& name, const json& spec,
                                                    std::vector<std::string>& errors);
}  // namespace animation

// ---------------------------------------------------------------- components

class Animator : public Component {
public:
    static constexpr const char* kLabel = "animation controller";
    // Playing from this time keeps a state that is already playing where it is (starting it
    // from 0 otherwise); any other value restarts the state there.
    static constexpr float kKeepTime = -1.0f;

    Animator();
    ~Animator() override;

    // While false the animator neither advances nor applies anything.
    bool enabled = true;

    void setController(const AnimatorController* c);
    const AnimatorController* controller() const { return controller_; }
    // Plays the override's controller with its sprites (null: back to the plain sprites). An
    // override of the controller already playing keeps the state, time and parameters; one of
    // another controller starts that controller afresh.
    void setOverride(const AnimatorOverride* o);
    const AnimatorOverride* overrideController() const { return override_; }

    // Plays `state` on `layer` (-1: the first layer that has it) from `normalizedTime` (0..1 of
    // the state's length). An unknown state or layer does nothing.
    void play(std::string_view state, int layer = -1, float normalizedTime = kKeepTime);
    void setBool(std::string_view parameter, bool value);
    bool getBool(std::string_view parameter) const;

    // The state playing on a layer ("" when none) and its normalised time (unwrapped: a looping
    // state's second pass reads 1..2).
    std::string_view currentState(int layer = 0) const;
    float normalizedTime(int layer = 0) const;

    // Advances by `dt` seconds and applies the current poses (the animation system calls it).
    void update(float dt);

    void onAttached() override;
    // An entity that comes back into play starts from the default states (parameters stay).
    void onActiveChanged(bool active) override;
    std::unique_ptr<Component> clone() const override;
    bool resetFrom(const Component& proto) override;

private:
    struct LayerState {
        int state = -1;
        float time = 0.0f;   // seconds into the state
        bool fresh = true;   // entered since the last update: applied at its start time first
        bool ended = false;
    };
    void bind();
    void resolveTargets();
    void resetLayers();
    void enter(LayerState& ls, int state, float timeSeconds);
    void applyLayer(size_t layer);
    Entity* resolve(std::string_view path);

    const AnimatorController* controller_ = nullptr;
    const AnimatorOverride* override_ = nullptr;
    std::vector<LayerState> layers_;
    std::vector<char> params_;
    // Targets of every track, per layer and state, resolved once when bound.
    std::vector<std::vector<std::vector<EntityRef>>> targets_;
    bool bound_ = false;
    LiveListed<Animator> listed_;
    friend class LiveList<Animator>;
};

// A behaviour field holding an override controller by name:
//   "TosSkin": "player_tos"
struct AnimatorOverrideRef {
    const AnimatorOverride* value = nullptr;
    explicit operator bool() const { return value != nullptr; }
    const AnimatorOverride* get() const { return value; }
};
template <>
struct FieldTraits<AnimatorOverrideRef> {
    static constexpr FieldKind kind = FieldKind::Other;
    static void set(AnimatorOverrideRef& v, const json& j, FieldContext& ctx);
    static void write(const AnimatorOverrideRef& v, json& out);
    static json get(const AnimatorOverrideRef& v);
};

namespace animation {
// Every animator alive in the engine being driven (the animation system walks it).
const std::vector<Animator*>& all();
}  // namespace animation

}  // namespace platform
