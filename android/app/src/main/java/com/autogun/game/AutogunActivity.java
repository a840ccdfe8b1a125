package com.autogun.game;

import org.libsdl.app.SDLActivity;

/**
 * Autogun's activity: SDL's, with the libraries the game links. The game itself is
 * libmain.so (the repository's CMakeLists.txt), entered through SDL_main.
 */
public class AutogunActivity extends SDLActivity {
    @Override
    protected String[] getLibraries() {
        return new String[] {
            "c++_shared",  // loaded first: Android before 6.0 does not find it on its own
            "SDL2",
            "SDL2_image",
            "SDL2_mixer",
            "SDL2_ttf",
            "main"
        };
    }
}
