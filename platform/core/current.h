#pragma once
// What the engine being driven lends the facilities' free functions (the game's shortcuts such
// as ui::buttonAt(point) or view::main()): its active scene, its device and its content folder.
// The engine defines these; the core itself never asks for them.
//
//   engineRunning()                          whether an engine is being driven
//   currentScene(), currentDevice()          its active scene and its device (null without one)
//   currentContentDir()                      its content folder ("" without one)
#include <string>

namespace platform {

class Scene;
class Device;

bool engineRunning();                   // whether an engine is being driven
Scene* currentScene();                  // null without an engine
Device* currentDevice();                // null without an engine
const std::string& currentContentDir(); // "" without an engine

}  // namespace platform
