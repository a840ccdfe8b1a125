#pragma once
// Application services: the settings file, opening an external URL, quitting.
//
//   app::config()                            the merged settings (an object)
//   app::storeHost(), packageId()            the store page settings
//   app::openUrl("https://...")              the system browser (anything but https is refused)
//   app::quit()                              persists the stored settings, ends the game loop
//   app::offersQuit()                        whether the game shows a quit control of its own
//   app::loadConfig(contentDir, storeDir)    reads and merges the two settings files
//
// Settings are content/config.json with a config.json in the stored-settings folder merged on
// top (objects merge key by key), read once when the engine starts:
//   {"ads": {...}, "store": {"host": "play.google.com", "packageId": "com.autogun.game"}}
#include <string>

#include <nlohmann/json.hpp>

namespace platform::app {

// The merged settings (an object; empty when there are none).
const nlohmann::json& config();
// Reads and merges the settings of a content folder and a stored-settings folder (empty: none).
// Problems are logged as warnings and the part in error is left out.
nlohmann::json loadConfig(const std::string& contentDir, const std::string& storeDir);

// The store page settings ("" when absent).
const std::string& storeHost();
const std::string& packageId();

// Opens an https URL in the system browser. Anything else is refused with a warning.
bool openUrl(const std::string& url);
// Persists the stored settings, then ends the game loop.
void quit();
// Whether the game should offer a control of its own to quit: yes in a desktop window, which
// has no back key or home gesture to leave by; no on a phone or in a browser tab. The setting
// "app": {"quitButton": true|false} decides instead when present.
bool offersQuit();

}  // namespace platform::app
