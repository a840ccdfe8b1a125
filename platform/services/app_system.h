#pragma once
// The engine's side of the application services: the settings, read once when the engine
// starts (before any other facility asks for them), and the device's URL opener and quit.
//
//   AppServices(contentDir, storeDir, openUrl, quit)   reads the settings; lends the device's calls
//   services.config()                        the merged settings
//   app::current()                           the services of the engine being driven
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace platform::app {

class AppServices {
public:
    // `openUrl` hands an https address to the device; `quit` ends the engine's game loop.
    AppServices(const std::string& contentDir, const std::string& storeDir,
                std::function<bool(const std::string&)> openUrl, std::function<void()> quit);
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    const nlohmann::json& config() const;

    struct State;
    State& state() { return *state_; }

private:
    std::unique_ptr<State> state_;
};

// The application services of the engine being driven (null without one); the engine lends them.
AppServices* current();

}  // namespace platform::app
