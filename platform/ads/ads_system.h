#pragma once
// The engine's side of advertising: one service per engine, its callbacks delivered at the
// start of every frame (suspended frames too, which is how a full-screen ad ends).
//
//   Advertising(headless, config, time, suspendGame)   one service, set up from the settings
//   advertising.beginFrame()                 loading, the full-screen ad's clock, the callbacks
//   ads::current()                           the advertising of the engine being driven
#include <functional>
#include <memory>

#include <nlohmann/json_fwd.hpp>

namespace platform {
struct Time;
}

namespace platform::ads {

class Advertising {
public:
    // `config` is the app's merged settings; `suspendGame` stops and restarts the game loop
    // under a full-screen ad; headless runs count real seconds on the engine's clock.
    Advertising(bool headless, const nlohmann::json& config, const Time& time, std::function<void(bool)> suspendGame);
    ~Advertising();
    Advertising(const Advertising&) = delete;
    Advertising& operator=(const Advertising&) = delete;

    // Loading, the full-screen ad's clock, then the queued callbacks.
    void beginFrame();

    struct Service;
    Service& service() { return *service_; }

private:
    std::unique_ptr<Service> service_;
};

// The advertising of the engine being driven (null without one); the engine lends it.
Advertising* current();

}  // namespace platform::ads
