/*
 * Simulates an advertising service: placements load after a delay, a full-screen ad suspends the
 * game, and outcomes reach listeners as queued events. The free functions work on the Service of
 * the current Advertising object and fall back to fixed answers or do nothing when there is none.
 * They only queue events; beginFrame completes loads, advances the ad on screen and then delivers
 * the queue. No placement counts as ready before initialise, and an ad that ends sends its
 * placement back to loading.
 */
#include "platform/ads/ads.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <memory>
#include <optional>
#include <vector>

#include "platform/services/app_services.h"
#include "platform/ads/ads_system.h"
#include "platform/base/time.h"
#include "platform/core/entity.h"
#include "platform/base/log.h"

namespace platform::ads {

namespace {

// ready and loading are not set together: reload sets loading, beginFrame trades it for ready, and
// show clears both while the ad is up.
struct Placement {
    std::string name;
    PlacementKind kind = PlacementKind::Interstitial;
    bool ready = false;
    bool loading = false;
    // A moment on the clock of Service::now(), meaningful only while loading is set.
    double readyAt = 0.0;
};

struct Event {
    enum Kind { Ready, Started, Error, Finished } kind;
    std::string text;  // placement, or the message of an error
    AdResult result = AdResult::Finished;
};

// A listener that is no component is held by bare pointer, so it must call removeListener before
// it is destroyed.
struct ListenerEntry {
    Listener* listener = nullptr;
    bool isComponent = false;
    Ref<Component> component;  // the listener as a component: gone with its entity
    bool alive() const { return !isComponent || component.get() != nullptr; }
};

}  // namespace

struct Advertising::Service {
    // Settings.
    std::string configuredGameId;
    bool configuredTestMode = true;
    double loadDelay = 1.0;
    double closeDelay = kCloseDelay;
    double rewardedSeconds = kRewardedSeconds;
    // Makes show fail for a placement that is otherwise ready.
    bool fail = false;
    std::string defaultPlacement = "video";
    bool headless = true;

    // State.
    bool initialised = false;
    std::string gameId;
    bool testMode = true;
    std::vector<Placement> placements;
    std::vector<ListenerEntry> listeners;
    std::vector<Event> queue;
    BannerState banner;
    FullscreenState fullscreen;
    double shownAt = 0.0;
    // While set, it replaces the ready flag of every known placement and keeps beginFrame from
    // completing loads; the flags keep their values.
    std::optional<bool> scriptedReady;
    // Outcome of the next headless ad; beginFrame uses it once and puts Finished back.
    AdResult nextResult = AdResult::Finished;
    std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
    const Time* time = nullptr;
    // Called with true by show and with false by endFullscreen; it must hold a function, as
    // neither checks for an empty one.
    std::function<void(bool)> suspendGame;

    // Real seconds: the engine's (fixed steps) in headless runs, the wall clock in play, where
    // the engine's clocks stand still while an ad suspends the game.
    double now() const {
        if (headless) return time->realTime;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch).count();
    }
    // The pointer may go stale when placements grows, which happens only in readSettings.
    Placement* find(std::string_view name) {
        for (auto& p : placements)
            if (p.name == name) return &p;
        return nullptr;
    }
    void push(Event::Kind k, std::string text, AdResult r = AdResult::Finished) { queue.push_back({k, std::move(text), r}); }
    // Starts the wait afresh even if a load is under way. At 12.0 with a loadDelay of 1.0, the
    // placement becomes ready in the first frame at or after 13.0.
    void reload(Placement& p) {
        p.ready = false;
        p.loading = true;
        p.readyAt = now() + loadDelay;
    }
    // Queues the error before the Failed result, so a listener that only waits for onAdFinished
    // still hears of a refused show. The ad on screen, if there is one, is left alone.
    void failShow(std::string_view placement, const std::string& message) {
        push(Event::Error, message);
        push(Event::Finished, std::string(placement), AdResult::Failed);
    }
    void endFullscreen(AdResult result) {
        // Keeps the calls to suspendGame paired: a second end for the same ad neither resumes the
        // game again nor queues another result.
        if (!fullscreen.active) return;
        // Copied because the reset on the next line clears the name that the event and the reload
        // need.
        const std::string placement = fullscreen.placement;
        fullscreen = FullscreenState{};
        suspendGame(false);
        push(Event::Finished, placement, result);
        if (Placement* p = find(placement)) reload(*p);
    }
};

namespace {

using Service = Advertising::Service;

Service* currentService() {
    Advertising* const a = current();
    return a ? &a->service() : nullptr;
}

// ok is needed because an unknown name also returns Interstitial, a valid kind.
PlacementKind kindFromName(const std::string& s, bool& ok) {
    ok = true;
    if (s == "interstitial") return PlacementKind::Interstitial;
    if (s == "rewarded") return PlacementKind::Rewarded;
    if (s == "banner") return PlacementKind::Banner;
    ok = false;
    return PlacementKind::Interstitial;
}

bool sevenDigits(const std::string& s) {
    // The cast matters: isdigit is undefined for negative values, which a plain char can hold for
    // non-ASCII text.
    return s.size() == 7 && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Each setting is checked by itself: a bad one is warned about and keeps its default, and the rest
// are still read.
void readSettings(Service& s, const nlohmann::json& config) {
    // The placements the game names; the settings may add others or change their kinds.
    s.placements = {{"video", PlacementKind::Interstitial},
                    {"rewardedHealAD", PlacementKind::Rewarded},
                    {"bannerAD", PlacementKind::Banner}};
    if (!config.contains("ads")) return;
    const nlohmann::json& a = config["ads"];
    if (!a.is_object()) {
        log::warning("setting \"ads\" must be an object; advertising uses its defaults");
        return;
    }
    auto warn = [](const std::string& m) { log::warning("setting ads." + m); };
    if (a.contains("gameId")) {
        if (a["gameId"].is_string() && sevenDigits(a["gameId"].get<std::string>()))
            s.configuredGameId = a["gameId"].get<std::string>();
        else warn("gameId must be a 7-digit numeric string; ignored");
    }
    if (a.contains("testMode")) {
        if (a["testMode"].is_boolean()) s.configuredTestMode = a["testMode"].get<bool>();
        else warn("testMode must be a bool; ignored");
    }
    if (a.contains("loadDelay")) {
        if (a["loadDelay"].is_number() && a["loadDelay"].get<double>() >= 0.0 && a["loadDelay"].get<double>() <= 3600.0)
            s.loadDelay = a["loadDelay"].get<double>();
        else warn("loadDelay must be a number of seconds from 0 to 3600; ignored");
    }
    auto seconds = [&](const char* key, double& out) {
        if (!a.contains(key)) return;
        if (a[key].is_number() && a[key].get<double>() >= 0.0 && a[key].get<double>() <= 3600.0) out = a[key].get<double>();
        else warn(std::string(key) + " must be a number of seconds from 0 to 3600; ignored");
    };
    seconds("closeDelay", s.closeDelay);
    seconds("rewardedSeconds", s.rewardedSeconds);
    if (a.contains("fail")) {
        if (a["fail"].is_boolean()) s.fail = a["fail"].get<bool>();
        else warn("fail must be a bool; ignored");
    }
    if (a.contains("placements")) {
        if (!a["placements"].is_object()) {
            warn("placements must be {\"name\": \"interstitial\" | \"rewarded\" | \"banner\"}; ignored");
        } else {
            for (auto& [name, kind] : a["placements"].items()) {
                bool ok = false;
                const PlacementKind k = kind.is_string() ? kindFromName(kind.get<std::string>(), ok) : PlacementKind::Interstitial;
                if (!ok || name.empty()) {
                    warn("placements." + name + " must be \"interstitial\", \"rewarded\" or \"banner\"; ignored");
                    continue;
                }
                // A known name only changes its kind, so the three built-in placements can't be
                // removed by settings.
                if (Placement* p = s.find(name)) p->kind = k;
                else s.placements.push_back({name, k});
            }
        }
    }
    // Read after the placements, so that it may name one the settings have just added.
    if (a.contains("defaultPlacement")) {
        if (a["defaultPlacement"].is_string() && s.find(a["defaultPlacement"].get<std::string>()))
            s.defaultPlacement = a["defaultPlacement"].get<std::string>();
        else warn("defaultPlacement must name one of the placements; ignored");
    }
}

// Events go out in queue order, each to all listeners before the next. The copy is taken per
// event, so a listener added while the first event is handled already receives the second.
void deliver(Service& s) {
    if (s.queue.empty()) return;
    // Callbacks may show ads or change listeners: what they queue is delivered next frame.
    std::vector<Event> events;
    events.swap(s.queue);
    for (const Event& ev : events) {
        // The listener list may change inside a callback: walk a copy, and skip listeners
        // removed meanwhile.
        const std::vector<ListenerEntry> snapshot = s.listeners;
        for (const ListenerEntry& entry : snapshot) {
            // Looks in the current list, not the copy, so a listener removed by an earlier
            // callback isn't called through a pointer that may be dead.
            auto still = std::find_if(s.listeners.begin(), s.listeners.end(),
                                      [&](const ListenerEntry& e) { return e.listener == entry.listener; });
            if (still == s.listeners.end() || !still->alive()) continue;
            Listener* l = entry.listener;
            switch (ev.kind) {
                case Event::Ready: l->onAdReady(ev.text); break;
                case Event::Started: l->onAdStarted(ev.text); break;
                case Event::Error: l->onAdError(ev.text); break;
                case Event::Finished: l->onAdFinished(ev.text, ev.result); break;
            }
        }
    }
}

}  // namespace

// Keeps the address of time, which must outlive this object. Loading doesn't start here but in
// initialise.
Advertising::Advertising(bool headless, const nlohmann::json& config, const Time& time, std::function<void(bool)> suspendGame)
    : service_(std::make_unique<Service>()) {
    service_->headless = headless;
    service_->time = &time;
    service_->suspendGame = std::move(suspendGame);
    readSettings(*service_, config);
}

// Defined here, where Service is a complete type, as the unique_ptr needs for deleting it.
Advertising::~Advertising() = default;

// Delivery comes last, so a Ready or Finished queued by the steps above reaches listeners in the
// same frame. Dead components are dropped first.
void Advertising::beginFrame() {
    Service& s = *service_;
    s.listeners.erase(std::remove_if(s.listeners.begin(), s.listeners.end(),
                                     [](const ListenerEntry& e) { return !e.alive(); }),
                      s.listeners.end());
    const double t = s.now();
    if (s.initialised && !s.scriptedReady)
        for (Placement& p : s.placements)
            if (p.loading && t >= p.readyAt) {
                p.loading = false;
                p.ready = true;
                s.push(Event::Ready, p.name);
            }
    FullscreenState& f = s.fullscreen;
    if (f.active) {
        if (s.headless) {
            // A headless ad lasts until the next beginFrame, whatever its kind or delays. Its
            // Started and Finished events then go out together, in that order.
            const AdResult r = s.nextResult;
            s.nextResult = AdResult::Finished;
            s.endFullscreen(r);
        } else {
            // In play, time only unlocks the buttons; the ad stays until pressClose or pressSkip.
            // With a closeDelay of 5, an interstitial shown for 2 s has 3 s left and can't be
            // closed; at 5 s it can.
            const double shown = t - s.shownAt;
            if (f.kind == FullscreenKind::Interstitial) {
                f.secondsLeft = float(std::max(0.0, s.closeDelay - shown));
                f.canClose = f.secondsLeft <= 0.0f;
                f.canSkip = false;
            } else {
                f.secondsLeft = float(std::max(0.0, s.rewardedSeconds - shown));
                // A rewarded ad offers exactly one way out at a time: skipping while seconds
                // remain, closing once they are used up. That is how Finished comes to mean it was
                // watched to the end.
                f.canSkip = f.secondsLeft > 0.0f;
                f.canClose = !f.canSkip;
            }
        }
    }
    deliver(s);
}

const char* resultName(AdResult r) {
    switch (r) {
        case AdResult::Failed: return "failed";
        case AdResult::Skipped: return "skipped";
        case AdResult::Finished: return "finished";
    }
    // Reached only by a value outside the three enumerators.
    return "?";
}

// Only the first call counts; later ones are ignored even with another id. An empty id is warned
// about but still starts the loads.
void initialise(std::string_view id, bool test) {
    Service* const sv = currentService();
    if (!sv || sv->initialised) return;
    Service& s = *sv;
    s.initialised = true;
    s.gameId = std::string(id);
    s.testMode = test;
    if (s.gameId.empty()) log::warning("advertising initialised without a game identifier (setting ads.gameId)");
    for (Placement& p : s.placements) s.reload(p);
    // A script set to ready before this call couldn't announce it, and beginFrame completes no
    // loads under a script, so the Ready events are queued here.
    if (s.scriptedReady && *s.scriptedReady)
        for (Placement& p : s.placements) s.push(Event::Ready, p.name);
}

bool initialised() {
    Service* const sv = currentService();
    return sv && sv->initialised;
}

// The id given to initialise, empty until then; configuredGameId has the one from the settings.
const std::string& gameId() {
    Service* const sv = currentService();
    static const std::string none;
    return sv ? sv->gameId : none;
}

bool testMode() {
    Service* const sv = currentService();
    return !sv || sv->testMode;
}

// Adding a listener twice has no effect, so each event reaches it once.
void addListener(Listener* listener) {
    Service* const sv = currentService();
    if (!sv || !listener) return;
    auto& ls = sv->listeners;
    if (std::any_of(ls.begin(), ls.end(), [&](const ListenerEntry& e) { return e.listener == listener; })) return;
    ListenerEntry e;
    e.listener = listener;
    // Finds out at run time whether the listener is also a component; if so, the Ref lets
    // beginFrame and deliver notice that it is gone.
    if (auto* c = dynamic_cast<Component*>(listener)) {
        e.isComponent = true;
        e.component = Ref<Component>(c);
    }
    ls.push_back(e);
}

// May be called from inside a callback: deliver then skips the listener for the rest of the batch.
void removeListener(Listener* listener) {
    Service* const sv = currentService();
    if (!sv) return;
    auto& ls = sv->listeners;
    ls.erase(std::remove_if(ls.begin(), ls.end(), [&](const ListenerEntry& e) { return e.listener == listener; }), ls.end());
}

bool isReady(std::string_view placement) {
    Service* const sv = currentService();
    if (!sv || !sv->initialised) return false;
    Placement* p = sv->find(placement);
    if (!p) return false;
    // The script answers only for known placements after initialise; the checks above still return
    // false for others.
    if (sv->scriptedReady) return *sv->scriptedReady;
    return p->ready;
}

bool isReady() {
    Service* const sv = currentService();
    return sv && isReady(sv->defaultPlacement);
}

const std::string& defaultPlacement() {
    Service* const sv = currentService();
    static const std::string fallback = "video";
    return sv ? sv->defaultPlacement : fallback;
}

// Each refusal is queued through failShow, so the caller hears of it in a later delivery and not
// during this call. Without a service nothing is reported at all.
void show(std::string_view placement) {
    Service* const sv = currentService();
    if (!sv) return;
    Service& s = *sv;
    const std::string name(placement);
    if (!s.initialised) return s.failShow(name, "advertising is not initialised");
    Placement* p = s.find(placement);
    if (!p) return s.failShow(name, "no placement \"" + name + "\"");
    if (p->kind == PlacementKind::Banner) return s.failShow(name, "\"" + name + "\" is a banner placement");
    // Must be checked apart from readiness: a script set to ready would let a second ad replace
    // the first.
    if (s.fullscreen.active) return s.failShow(name, "another ad is showing");
    if (!isReady(placement)) return s.failShow(name, "placement \"" + name + "\" is not ready");
    if (s.fail) {
        // The placement goes through a new load, so it can become ready and be tried again after
        // loadDelay.
        s.reload(*p);
        return s.failShow(name, "the ad failed to show (setting ads.fail)");
    }
    p->ready = false;
    // Under a script the placement may still be loading; clearing this stops a Ready event for it
    // while its ad is showing.
    p->loading = false;
    s.fullscreen.active = true;
    s.fullscreen.kind = p->kind == PlacementKind::Rewarded ? FullscreenKind::Rewarded : FullscreenKind::Interstitial;
    s.fullscreen.placement = name;
    // Starting values for whoever reads fullscreen() before the next beginFrame recomputes them.
    s.fullscreen.secondsLeft = float(p->kind == PlacementKind::Rewarded ? s.rewardedSeconds : s.closeDelay);
    s.fullscreen.canClose = false;
    s.fullscreen.canSkip = p->kind == PlacementKind::Rewarded;
    s.shownAt = s.now();
    s.push(Event::Started, name);
    // The game stands still under the ad, as in the background.
    s.suspendGame(true);
}

void show() {
    Service* const sv = currentService();
    if (sv) show(sv->defaultPlacement);
}

void setBannerPosition(BannerPosition position) {
    Service* const sv = currentService();
    if (sv) sv->banner.position = position;
}

// Unlike show, a refusal is silent: no event is queued. The placement stays ready, so the banner
// can be hidden and shown again without a new load.
void showBanner(std::string_view placement) {
    Service* const sv = currentService();
    if (!sv || !isReady(placement)) return;
    Placement* p = sv->find(placement);
    if (!p || p->kind != PlacementKind::Banner) return;
    BannerState& b = sv->banner;
    b.visible = true;
    if (b.placement != placement) b.placement = std::string(placement);
}

// Placement and position are kept for the next showBanner.
void hideBanner() {
    Service* const sv = currentService();
    if (sv) sv->banner.visible = false;
}

const BannerState& banner() {
    Service* const sv = currentService();
    static const BannerState none;
    return sv ? sv->banner : none;
}

// Refers to live state, so what it shows changes when the ad ends; copy what must last.
const FullscreenState& fullscreen() {
    Service* const sv = currentService();
    static const FullscreenState none;
    return sv ? sv->fullscreen : none;
}

// Ignored until beginFrame has set canClose. The game resumes at once, while onAdFinished follows
// with the next delivery.
void pressClose() {
    Service* const sv = currentService();
    if (sv && sv->fullscreen.active && sv->fullscreen.canClose)
        sv->endFullscreen(AdResult::Finished);
}

// Has no effect on interstitials, for which canSkip stays false.
void pressSkip() {
    Service* const sv = currentService();
    if (sv && sv->fullscreen.active && sv->fullscreen.canSkip)
        sv->endFullscreen(AdResult::Skipped);
}

const std::string& configuredGameId() {
    Service* const sv = currentService();
    static const std::string none;
    return sv ? sv->configuredGameId : none;
}

bool configuredTestMode() {
    Service* const sv = currentService();
    return !sv || sv->configuredTestMode;
}

// Ready is queued only on a change to true, with an unset script counting as false: calling this
// with true twice announces the placements once.
void setScriptedReady(bool ready) {
    Service* const sv = currentService();
    if (!sv) return;
    Service& s = *sv;
    const bool wasReady = s.scriptedReady.value_or(false);
    s.scriptedReady = ready;
    if (ready && !wasReady && s.initialised)
        for (Placement& p : s.placements) s.push(Event::Ready, p.name);
}

// Returns to the placements' own flags. Loads were held while the script was set, so those not
// ready begin a full loadDelay from now.
void clearScriptedReady() {
    Service* const sv = currentService();
    if (!sv) return;
    sv->scriptedReady.reset();
    if (sv->initialised)
        for (Placement& p : sv->placements)
            if (!p.ready) sv->reload(p);
}

// Has an effect only in headless runs, and the last value set before the ad ends wins. Failed set
// this way arrives as a result without an onAdError.
void setNextResult(AdResult result) {
    Service* const sv = currentService();
    if (sv) sv->nextResult = result;
}

}  // namespace platform::ads
