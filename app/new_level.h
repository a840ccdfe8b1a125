#pragma once
// `autogun new-level NAME`: a new level a designer can draw at once. Writes a small map
// maps/NAME.tmx (a room with two walkers, a gem, and an exit through a gate, over the game's
// tileset), the scene scenes/NAME.json made from the template level Level2 (player, HUD, view,
// gate, title, music), its entry at the next free index of build.json, and the content's index,
// so that `autogun check` and `autogun playtest NAME` take it as it is.
#include <string>

namespace autogun::app {

// Exit status: 0 made, 1 the content cannot take it (a name in use, a missing template file),
// 2 not a level name.
int newLevel(const std::string& contentDir, const std::string& name);

}  // namespace autogun::app
