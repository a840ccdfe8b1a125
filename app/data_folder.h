#pragma once
// The per-user data folder: the stored settings, the window's size, the renderer probe's answer
// and the log. On Linux ~/.local/share/autogun/ ($XDG_DATA_HOME/autogun/).
#include <string>

namespace autogun::app {

// SDL's folder for the game, made when missing; empty when SDL cannot give one.
std::string userDataFolder();

// Earlier versions kept their data one level down, in FOLDER/autogun/ (SDL's organisation and
// app names were the same word). Moves what is there up into FOLDER, once: only while FOLDER
// holds no store of its own, never over a file already there, the store's journal before the
// store itself (an interrupted move is finished by the next start). Returns what it did, for the
// log; empty when there was nothing to do.
std::string moveOldDataFolder(const std::string& folder);

}  // namespace autogun::app
