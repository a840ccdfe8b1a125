// autogun: play (default, a window), sim (headless runner), check (content validator).
// SDL's entry point: on Android SDL's Java activity loads libmain.so and calls SDL_main, on
// Windows SDL2main's WinMain calls it; SDL_main.h names this function accordingly.
#include <SDL_main.h>

#include "app/app.h"

int main(int argc, char* argv[]) { return autogun::app::main(argc, argv); }
