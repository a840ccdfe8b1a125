#pragma once
// The game's short forms over the engine being driven (the one Engine::frame runs). A behaviour
// includes this rather than the engine's own header (platform/engine/engine.h).
//
//   scene()                        the active scene
//   find("Player1")                an active entity by name (also by Name, without string work)
//   findPath("Player1/gun1")       an active entity by path from a root
//   findWithTag("Enemy")           the first active entity with that tag
//   spawn(t, position, rotation)   a new entity from a template, in the active scene
//   destroy(e), destroy(e, 0.5f)   at the end of this frame, or that many scaled seconds later
//   settings()                     the stored settings
//   activeSceneName(), activeSceneIndex()   the active scene's name and build index (-1: none)
//   loadScene(3), loadScene("MainMenu")      switch scenes at the end of this frame
//   engine()                       the engine itself (platform/engine/engine.h)
// Clocks are in platform/base/time.h (deltaTime, gameClock), input in platform/core/input.h,
// the random source in platform/base/random.h.
#include <optional>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {

class Engine;
class Entity;
class Name;
class Scene;
class StoredSettings;
class Template;

Scene& scene();
StoredSettings& settings();
Engine& engine();
Entity* find(std::string_view name);
Entity* findPath(std::string_view path);
Entity* findWithTag(std::string_view tag);
Entity* find(const Name& name);
Entity* findWithTag(const Name& tag);
Entity* spawn(const Template& t, glm::vec3 position, glm::quat rotation);
void destroy(Entity& e);
void destroy(Entity& e, float delay);
std::string_view activeSceneName();
int activeSceneIndex();
bool loadScene(int buildIndex);
bool loadScene(std::string_view name);

// A scene named in text (a command line, a script step): a text of digits only is a build index,
// anything else a scene name. Digits that do not fit an int are neither: the caller says so,
// or treats them as a name (that no scene has).
struct SceneArgument {
    enum Kind { kName, kBuildIndex, kIndexTooLarge } kind = kName;
    int index = 0;  // with kBuildIndex
};
SceneArgument readSceneArgument(std::string_view text);
// The build index a command-line scene argument names, if it names one.
std::optional<int> buildIndexArgument(std::string_view text);

}  // namespace platform
