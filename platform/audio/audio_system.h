#pragma once
// The engine's side of audio: one sound player per engine, a recorder when it runs headless
// (tests and `autogun sim` read what was played), the SDL mixer otherwise.
//
//   Audio(headless, time)                    the recorder headless, the mixer otherwise
//   audio::current()                         the audio of the engine being driven
#include <memory>

namespace platform {
struct Time;
}

namespace platform::audio {

class Audio {
public:
    // `time` stamps what the recorder hears with its frame.
    Audio(bool headless, const Time& time);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    struct State;
    State& state() { return *state_; }

private:
    std::unique_ptr<State> state_;
};

// The audio of the engine being driven (null without one); the engine lends it.
Audio* current();

}  // namespace platform::audio
