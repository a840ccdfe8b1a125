#pragma once
// Decoding content assets the way the SDL backends will at run time, for `autogun check`: a
// sound or sprite that passes here also loads in the game.
#include <string>

namespace platform::sdl {

// Decodes the WAV file at `path`; false with `why` when it cannot be played (not a WAV, a
// header without samples, data cut shorter than its header says, an unreadable file).
bool decodeSound(const std::string& path, std::string& why);
// A music track: a WAV decoded as a sound is, or an Ogg Vorbis file read page by page (each
// whole, its checksum right, ended by its last page).
bool decodeMusic(const std::string& path, std::string& why);
// Decodes the SVG or PNG file at `path` into pixels; false with `why` when it cannot be drawn.
bool decodeSprite(const std::string& path, std::string& why);
// Opens the TrueType font at `path` and draws a line with it; false with `why` when the game
// could show no text with it (empty, cut short, not a font).
bool decodeFont(const std::string& path, std::string& why);

}  // namespace platform::sdl
