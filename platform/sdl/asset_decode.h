#pragma once
// Decoding content assets the way the SDL backends will at run time, for `autogun check`: a
// sound or sprite that passes here also loads in the game.
#include <string>

namespace platform::sdl {

// Decodes the WAV file at `path`; false with `why` when it cannot be played (not a WAV, a
// header without samples, an unreadable file).
bool decodeSound(const std::string& path, std::string& why);
// Decodes the SVG or PNG file at `path` into pixels; false with `why` when it cannot be drawn.
bool decodeSprite(const std::string& path, std::string& why);

}  // namespace platform::sdl
