#include "game/audio/SoundControlScript.h"

#include <cstring>
#include <iterator>

#include "platform/base/time.h"
#include "platform/content/content.h"
#include "platform/core/registration.h"

namespace game {

using platform::AudioClip;

AudioClip* SoundControlScript::playerGunSound = nullptr;
AudioClip* SoundControlScript::deathRobots = nullptr;
AudioClip* SoundControlScript::enemyDead = nullptr;
AudioClip* SoundControlScript::pickUpGem = nullptr;
AudioClip* SoundControlScript::enemyHit = nullptr;
AudioClip* SoundControlScript::robotFire = nullptr;
AudioClip* SoundControlScript::playerHit = nullptr;
AudioClip* SoundControlScript::blowPowerUp = nullptr;
AudioClip* SoundControlScript::randomBoxOpen = nullptr;
AudioClip* SoundControlScript::powerUp = nullptr;
AudioClip* SoundControlScript::buttonClick = nullptr;
AudioClip* SoundControlScript::enemyKill = nullptr;
platform::Ref<platform::AudioOutput> SoundControlScript::audioSrc;

namespace {

// Resource names, in the order the clips are loaded; each equals its field's name.
constexpr const char* kClipNames[] = {"playerGunSound", "deathRobots", "enemyDead", "pickUpGem",
                                      "enemyHit", "robotFire", "playerHit", "blowPowerUp",
                                      "randomBoxOpen", "powerUp", "buttonClick", "enemyKill"};

// `autogun check` verifies that every clip the sound player loads by name is in the content.
[[maybe_unused]] const bool kClipsRequired = [] {
    for (const char* name : kClipNames)
        platform::resources::require(std::string("sounds/") + name + ".wav", "SoundControlScript");
    return true;
}();

struct Entry {
    AudioClip** clip;
    float volumeScale;
};

template <size_t N>
bool same(std::string_view s, const char (&name)[N]) {
    return std::memcmp(s.data(), name, N - 1) == 0;
}

// Sound name -> clip and volume scale. Dispatch on the length, then at most five exact
// comparisons: constant time, no allocation. The gun shot is asked for as "fire".
bool lookup(std::string_view s, Entry& out) {
    using S = SoundControlScript;
    switch (s.size()) {
        case 4:
            if (same(s, "fire")) { out = {&S::playerGunSound, 1.0f}; return true; }
            return false;
        case 7:
            if (same(s, "powerUp")) { out = {&S::powerUp, 1.0f}; return true; }
            return false;
        case 8:
            if (same(s, "enemyHit")) { out = {&S::enemyHit, 0.2f}; return true; }
            return false;
        case 9:
            if (same(s, "enemyDead")) { out = {&S::enemyDead, 1.0f}; return true; }
            if (same(s, "pickUpGem")) { out = {&S::pickUpGem, 1.0f}; return true; }
            if (same(s, "robotFire")) { out = {&S::robotFire, 0.3f}; return true; }
            if (same(s, "playerHit")) { out = {&S::playerHit, 1.0f}; return true; }
            if (same(s, "enemyKill")) { out = {&S::enemyKill, 0.8f}; return true; }
            return false;
        case 11:
            if (same(s, "deathRobots")) { out = {&S::deathRobots, 1.0f}; return true; }
            if (same(s, "blowPowerUp")) { out = {&S::blowPowerUp, 0.1f}; return true; }
            if (same(s, "buttonClick")) { out = {&S::buttonClick, 1.0f}; return true; }
            return false;
        case 13:
            if (same(s, "randomBoxOpen")) { out = {&S::randomBoxOpen, 1.0f}; return true; }
            return false;
        default:
            return false;
    }
}

// The sounds PlaySoundOncePerFrame has played in the frame it last played in. A few distinct
// sounds fit; past them a sound plays every time, as with PlaySound.
struct OnceThisFrame {
    long frame = -1;
    AudioClip** played[4] = {};
    size_t count = 0;
};
OnceThisFrame onceThisFrame;

void playEntry(const Entry& e) {
    // The output of an unloaded scene reads as empty: effects asked for before the new scene's
    // sound player starts are silent.
    platform::AudioOutput* out = SoundControlScript::output();
    if (!out || !*e.clip) return;
    platform::audio::playOneShot(*out, *e.clip, e.volumeScale);
}

}  // namespace

void SoundControlScript::onStart() {
    AudioClip** fields[] = {&playerGunSound, &deathRobots, &enemyDead, &pickUpGem, &enemyHit, &robotFire,
                            &playerHit, &blowPowerUp, &randomBoxOpen, &powerUp, &buttonClick, &enemyKill};
    for (size_t i = 0; i < std::size(kClipNames); ++i) *fields[i] = platform::audio::loadClip(kClipNames[i]);
    audioSrc = platform::Ref<platform::AudioOutput>(entity().get<platform::AudioOutput>());
    onceThisFrame = OnceThisFrame{};  // a new scene's frame count is no reason to stay silent
}

void SoundControlScript::PlaySound(std::string_view clip) {
    Entry e;
    if (lookup(clip, e)) playEntry(e);
}

void SoundControlScript::PlaySoundOncePerFrame(std::string_view clip) {
    Entry e;
    if (!lookup(clip, e)) return;
    OnceThisFrame& once = onceThisFrame;
    const long frame = platform::time().frame;
    if (once.frame != frame) {
        once.frame = frame;
        once.count = 0;
    }
    for (size_t i = 0; i < once.count; ++i)
        if (once.played[i] == e.clip) return;
    if (once.count < std::size(once.played)) once.played[once.count++] = e.clip;
    playEntry(e);
}

// The clips and the output are class-wide, so there is no per-entity field to describe.
AUTOGUN_BEHAVIOUR(SoundControlScript) {}

}  // namespace game
