/*
 * Loads an app's JSON settings and gives the rest of the program free functions that answer from
 * whichever AppServices is current. The constructor merges two optional config files, picks the
 * store strings out of the result, and keeps them with two callbacks in one State. Each free
 * function looks the current state up anew on each call, so with no current app the getters return
 * empty values and the actions do nothing.
 */
#include "platform/services/app_services.h"
#include "platform/base/json_text.h"

#include <cctype>

#include "platform/base/files.h"
#include "platform/services/app_system.h"
#include "platform/base/log.h"

namespace platform::app {

struct AppServices::State {
    nlohmann::json config = nlohmann::json::object();
    std::string storeHost;
    std::string packageId;
    std::function<bool(const std::string&)> openUrl;
    std::function<void()> quit;
};

namespace {

using AppState = AppServices::State;

AppState* currentApp() {
    AppServices* const a = current();
    return a ? &a->state() : nullptr;
}

// A missing file is normal and gives false silently, while one that exists but cannot be used also
// logs a warning. `out` may already hold a parsed non-object when this returns false, so use it
// only after true.
bool readObject(const std::string& path, const std::string& label, nlohmann::json& out) {
    std::string text;
    if (!files::exists(path)) return false;
    if (!files::read(path, text)) {
        log::warning(label + " cannot be read; its settings are left out");
        return false;
    }
    std::string why;
    if (!jsontext::parse(text, out, why) || !out.is_object()) {
        log::warning(label + " is not a JSON object; its settings are left out");
        return false;
    }
    return true;
}

std::string stringAt(const nlohmann::json& config, const char* section, const char* key) {
    // The contains() test must come first: operator[] on a const json object does not insert, and
    // a missing key there is undefined behaviour.
    if (!config.contains(section) || !config[section].is_object()) return {};
    const nlohmann::json& s = config[section];
    if (!s.contains(key)) return {};
    if (!s[key].is_string()) {
        log::warning(std::string("setting ") + section + "." + key + " must be a string; ignored");
        return {};
    }
    return s[key].get<std::string>();
}

bool httpsUrl(const std::string& url) {
    static const char kScheme[] = "https://";
    // sizeof counts the closing null, so n is 8. The size test below then guarantees that url[n],
    // the first host character, exists.
    const size_t n = sizeof(kScheme) - 1;
    if (url.size() <= n || url.size() > 2048) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
    // A host must follow, and nothing in the address may be a space or a control character.
    const char first = url[n];
    if (first == '/' || first == '?' || first == '#' || first == ':' || first == '@') return false;
    for (char c : url) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fail the
        // control-character test; as unsigned they pass.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return false;
    }
    return true;
}

}  // namespace

AppServices::AppServices(const std::string& contentDir, const std::string& storeDir,
                         std::function<bool(const std::string&)> openUrl, std::function<void()> quit)
    : state_(std::make_unique<State>()) {
    state_->config = loadConfig(contentDir, storeDir);
    state_->storeHost = stringAt(state_->config, "store", "host");
    state_->packageId = stringAt(state_->config, "store", "packageId");
    state_->openUrl = std::move(openUrl);
    state_->quit = std::move(quit);
}

// Defaulted here, where State is complete, because unique_ptr needs the full type to delete it.
AppServices::~AppServices() = default;

const nlohmann::json& AppServices::config() const { return state_->config; }

// The store file wins key by key: {"store":{"host":"a","packageId":"b"}} patched with
// {"store":{"host":"c"}} keeps packageId "b". A null in it removes the key, and an array replaces
// the whole earlier one.
nlohmann::json loadConfig(const std::string& contentDir, const std::string& storeDir) {
    nlohmann::json merged = nlohmann::json::object();
    nlohmann::json base;
    if (readObject(files::join(contentDir, "config.json"), "content config.json", base)) merged = base;
    nlohmann::json user;
    if (!storeDir.empty() && readObject(files::join(storeDir, "config.json"), "config.json in " + storeDir, user))
        merged.merge_patch(user);
    return merged;
}

const nlohmann::json& config() {
    AppState* const app = currentApp();
    // Static because a reference to it is returned and must outlive the call.
    static const nlohmann::json empty = nlohmann::json::object();
    return app ? app->config : empty;
}

const std::string& storeHost() {
    AppState* const app = currentApp();
    static const std::string none;
    return app ? app->storeHost : none;
}

const std::string& packageId() {
    AppState* const app = currentApp();
    static const std::string none;
    return app ? app->packageId : none;
}

bool openUrl(const std::string& url) {
    if (!httpsUrl(url)) {
        log::warning("refused to open a URL that is not a plain https address");
        return false;
    }
    AppState* const app = currentApp();
    if (!app) return false;
    // The scheme is case-blind; devices are handed it in its usual spelling.
    return app->openUrl("https://" + url.substr(8));
}

void quit() {
    if (AppState* const app = currentApp()) app->quit();
}

// A boolean in the config overrides the platform's default; a value of another type is warned
// about and falls through to that default.
bool offersQuit() {
    const nlohmann::json& c = config();
    if (c.contains("app") && c["app"].is_object() && c["app"].contains("quitButton")) {
        if (c["app"]["quitButton"].is_boolean()) return c["app"]["quitButton"].get<bool>();
        log::warning("setting app.quitButton must be true or false; ignored");
    }
#if defined(__ANDROID__) || defined(__EMSCRIPTEN__)
    return false;
#else
    return true;
#endif
}

}  // namespace platform::app
