#pragma once
// Measures UI text with the game's own font and SDL_ttf's wrapping, without a window, so that
// headless layout checks see the sizes a real window would draw.
#include <string>

namespace platform::sdl {

// Installs the measure for ui::layoutProblems from the UI font at `fontPath`. Returns false
// (and installs nothing) when the font cannot be opened.
bool installTextMeasure(const std::string& fontPath);
// Takes the measure out again and closes every font it opened (a run's end: nothing is left
// for a leak checker to find).
void closeTextMeasure();

}  // namespace platform::sdl
