#pragma once
// The one sound player: any behaviour plays a named effect with SoundControlScript::PlaySound.
// The clips and the output are class-wide; each scene's sound player reloads the clips and
// rebinds the output at its start.
#include <string_view>

#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"
#include "platform/core/entity.h"

namespace game {

class SoundControlScript : public platform::Behaviour {
public:
    static platform::AudioClip* playerGunSound;
    static platform::AudioClip* deathRobots;
    static platform::AudioClip* enemyDead;
    static platform::AudioClip* pickUpGem;
    static platform::AudioClip* enemyHit;
    static platform::AudioClip* robotFire;
    static platform::AudioClip* playerHit;
    static platform::AudioClip* blowPowerUp;
    static platform::AudioClip* randomBoxOpen;
    static platform::AudioClip* powerUp;
    static platform::AudioClip* buttonClick;
    static platform::AudioClip* enemyKill;

    void onStart() override;

    // Plays the named effect once, mixed over whatever plays. Unknown names, a missing clip or a
    // missing output play nothing. Exact, case-sensitive, constant time, no allocation.
    static void PlaySound(std::string_view clip);

    // As PlaySound, but a name asked for again in the same frame plays nothing: a blast that
    // kills a crowd is one kill sound, not a wall of noise.
    static void PlaySoundOncePerFrame(std::string_view clip);

    // The bound output (empty before any sound player started, or once its scene is gone).
    static platform::AudioOutput* output() { return audioSrc.get(); }

private:
    static platform::Ref<platform::AudioOutput> audioSrc;
};

}  // namespace game
