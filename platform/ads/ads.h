#pragma once
// The advertising service: banner, interstitial and rewarded-video placements.
//
//   ads::initialise(gameId, testMode)        starts the service (again at every level start)
//   ads::addListener(l), removeListener(l)   hears readiness, starts, errors and results
//   ads::isReady(placement), isReady()       whether a placement (or the default one) can show
//   ads::show(placement), show()             shows it (a full-screen ad suspends the game loop)
//   ads::showBanner(p), hideBanner()         the banner strip
//   ads::setBannerPosition(position)         where the strip sits
//   ads::initialised(), gameId(), testMode(), defaultPlacement()   what it was started with
//   ads::configuredGameId(), configuredTestMode()   what the settings say
//   ads::banner(), fullscreen()              what the renderer draws
//   ads::pressClose(), pressSkip()           the full-screen ad's controls
//   ads::setScriptedReady(r), clearScriptedReady(), setNextResult(r)   headless scripting
//   ads::resultName(r)                       "finished", "skipped" or "failed"
//
// The service built in is local and needs no network. After initialise(), each placement of the
// config becomes ready after the load delay (real seconds, config "ads.loadDelay", default 1).
// Showing a full-screen placement suspends the game loop (as in the background) and shows:
//  - an interstitial: a "Test ad" card whose close control appears after "ads.closeDelay"
//    seconds (kCloseDelay); closing it finishes the ad (Finished);
//  - a rewarded video: a countdown of "ads.rewardedSeconds" (kRewardedSeconds) with a skip
//    control; skipping gives Skipped; at the end the skip control gives way to a close control,
//    and closing gives Finished.
// A shown placement loads again (ready after the load delay). With config "ads.fail" true every
// show fails (onAdError, then onAdFinished with Failed). The banner is a strip at its position.
//
// Callbacks reach the listeners only on the main thread, between frames (at the start of the
// frame, before any start hook), never from inside show() or another call.
//
// Headless runs use the same service with two differences so that scripts need no waiting:
// readiness can be scripted (setScriptedReady), and a shown full-screen ad ends at once, at the
// next frame start, with the result set by setNextResult (Finished unless told).
//
// Settings (content/config.json, overridden by a config.json in the stored-settings folder):
//   {"ads": {"gameId": "1234567", "testMode": true, "loadDelay": 1.0, "fail": false,
//            "closeDelay": 1.5, "rewardedSeconds": 5, "defaultPlacement": "video",
//            "placements": {"video": "interstitial", "rewardedHealAD": "rewarded", "bannerAD": "banner"}}}
#include <string>
#include <string_view>

namespace platform::ads {

enum class AdResult { Failed, Skipped, Finished };
const char* resultName(AdResult r);

enum class BannerPosition { TopLeft, TopCenter, TopRight, Center, BottomLeft, BottomCenter, BottomRight };

enum class PlacementKind { Interstitial, Rewarded, Banner };

class Listener {
public:
    virtual ~Listener() = default;
    virtual void onAdReady(std::string_view placement) {}
    virtual void onAdStarted(std::string_view placement) {}
    virtual void onAdError(std::string_view message) {}
    virtual void onAdFinished(std::string_view placement, AdResult result) {}
};

constexpr float kCloseDelay = 1.5f;       // default seconds before an interstitial can be closed
constexpr float kRewardedSeconds = 5.0f;  // default length of a rewarded video

// Initialising again (every level start does) keeps the placements' state.
void initialise(std::string_view gameId, bool testMode);
bool initialised();
const std::string& gameId();
bool testMode();

// A listener is called until removed. A listener that is a component (a behaviour) is also
// dropped once its entity is gone, so a forgotten removal never calls a dead object.
void addListener(Listener* listener);
void removeListener(Listener* listener);

bool isReady(std::string_view placement);
bool isReady();  // the default placement
void show(std::string_view placement);
void show();     // the default placement
const std::string& defaultPlacement();

// Banner: a strip at `position` while shown. Hiding keeps it loaded.
void setBannerPosition(BannerPosition position);
void showBanner(std::string_view placement);  // does nothing while the placement is not ready
void hideBanner();

// ---- what the renderer draws and the buttons it hit-tests

struct BannerState {
    bool visible = false;
    BannerPosition position = BannerPosition::BottomCenter;
    std::string placement;
};
enum class FullscreenKind { None, Interstitial, Rewarded };
struct FullscreenState {
    bool active = false;
    FullscreenKind kind = FullscreenKind::None;
    std::string placement;
    float secondsLeft = 0.0f;  // rewarded: countdown; interstitial: until it can be closed
    bool canClose = false;
    bool canSkip = false;
};
const BannerState& banner();
const FullscreenState& fullscreen();
// The close and skip controls of the full-screen ad (ignored while not offered).
void pressClose();
void pressSkip();

// ---- configuration (read from the settings at engine start)

// The advertising game identifier and test-mode flag of the settings ("" / true when absent).
const std::string& configuredGameId();
bool configuredTestMode();

// ---- headless scripting

// Forces every placement ready (true) or not ready (false), or back to the load delay (reset).
void setScriptedReady(bool ready);
void clearScriptedReady();
// The result the next full-screen ad ends with in a headless run.
void setNextResult(AdResult result);

}  // namespace platform::ads
