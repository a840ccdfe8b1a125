/*
 * Switches one scene between the main screen, the level panel and the rating panel by activating
 * and deactivating entities, and starts levels. The sound choice and the rating mark live in the
 * settings store: the buttons write them, and onFrame applies the sound setting again every frame.
 * bannerADshow is the signal to the banner behaviour, which polls it. The helper functions check
 * and build the store address that RateNow opens.
 */
#include "game/menus/MainMenuControl.h"

#include "game/audio/SoundControlScript.h"
#include "game/common/keys.h"
#include "game/common/names.h"
#include "platform/services/app_services.h"
#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/core/registration.h"
#include "platform/store/settings.h"

namespace game {

namespace {

// An entity the scene left unset is skipped rather than crashing the menu.
void show(const platform::EntityRef& e, bool on) {
    if (platform::Entity* x = e.get()) x->setActive(on);
}

// Pausing the audio and swapping the two icons happen together, so the icon shown matches what is
// heard. onFrame and both sound buttons go through here.
void applySound(MainMenuControl& m, bool off) {
    platform::audio::setPaused(off);
    show(m.soundOff, off);
    show(m.soundOn, !off);
}

// A host name as DNS spells it: dot-separated labels of 1 to 63 letters, digits and hyphens, no
// label starting or ending with a hyphen, 253 characters at most. Nothing else ("..", "-", an
// address with a path or a user) may become the host of the store page.
bool hostName(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    size_t start = 0;
    for (;;) {
        const size_t dot = host.find('.', start);
        // Without a further dot this takes the rest of the text. Two dots in a row, or one at the
        // end, give an empty label, which the next line rejects: "a.b" passes, "a..b" and "a." do
        // not.
        const std::string_view label = host.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (char c : label) {
            // Spelled-out ranges do not depend on the locale and turn away bytes outside ASCII.
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
            if (!ok) return false;
        }
        // The last label has passed its checks as well, so the whole name is accepted.
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

}  // namespace

std::string percentEncode(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Room for the shortest result only; each encoded byte takes three characters, and the string
    // then grows by itself.
    out.reserve(text.size());
    for (char ch : text) {
        // Plain char may be signed. A byte above 0x7F would then be negative, and the shift below
        // would index outside kHex.
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            // High half first, then low: a space is 0x20 and becomes "%20", a slash is 0x2F and
            // becomes "%2F".
            out += kHex[c >> 4];
            out += kHex[c & 0x0f];
        }
    }
    return out;
}

std::string storePageUrl(std::string_view host, std::string_view packageId) {
    // The host is appended as it is, which works because hostName admits only letters, digits,
    // hyphens and dots. The identifier may hold any bytes and is encoded instead. An empty result
    // tells the caller that there is no page to open.
    if (!hostName(host) || packageId.empty()) return {};
    std::string url = "https://";
    url += host;
    url += "/store/apps/details?id=";
    url += percentEncode(packageId);
    return url;
}

// Sets up the main screen whatever the scene had active. openLevel is read only here, so
// RateUsUfak judges by the value stored when the menu started.
void MainMenuControl::onStart() {
    bannerADshow = true;
    show(levelPanel, false);
    show(playButton, true);
    show(surivalButton, true);
    show(backButton, false);
    show(soundOff, false);
    openLevel = platform::settings().getInt(keys::openLevel, 0);
    soundOnOff = platform::settings().getInt(keys::soundOnOff, 0);
    show(comeLaterText, false);
    show(rateUsNowText, false);
    show(rateUsNowButton, false);
}

void MainMenuControl::onFrame() {
    // The stored setting rules every frame, so a relaunch with sound off is silent at once.
    soundOnOff = platform::settings().getInt(keys::soundOnOff, 0);
    // Any value other than kSoundOff counts as sound on.
    applySound(*this, soundOnOff == keys::kSoundOff);
}

// Clearing bannerADshow makes the banner behaviour hide the advertisement in its next frame;
// BackToMainMenu sets it again.
void MainMenuControl::ShowLevelPanel() {
    bannerADshow = false;
    SoundControlScript::PlaySound("buttonClick");
    show(playButton, false);
    show(surivalButton, false);
    show(levelPanel, true);
    show(backButton, true);
    show(rateUsUfak, false);
}

// Serves as the way back from both panels, so it hides the pieces of each without asking which one
// was open.
void MainMenuControl::BackToMainMenu() {
    bannerADshow = true;
    SoundControlScript::PlaySound("buttonClick");
    show(playButton, true);
    show(surivalButton, true);
    show(levelPanel, false);
    show(backButton, false);
    show(comeLaterText, false);
    show(backFromRateButton, false);
    show(rateUsNowText, false);
    show(rateUsNowButton, false);
    show(rateUsUfak, true);
    show(thxText, false);
    show(pleaseText, false);
}

void MainMenuControl::LoadLevel(int level) {
    SoundControlScript::PlaySound("buttonClick");
    // A build index without a scene is logged and shown by the engine; the menu stays.
    platform::engine().loadScene(level);
}

// The argument is ignored; the scene index is drawn at random between the survival constants.
void MainMenuControl::SurvivalLoadLevel(int) {
    bannerADshow = false;
    const int index = platform::random().range(scenes::kSurvivalFirst, scenes::kSurvivalEnd);
    SoundControlScript::PlaySound("buttonClick");
    platform::engine().loadScene(index);
}

// The setting has to be stored, since onFrame reads it back and would otherwise undo the change.
// Applying it here as well makes it take effect at once.
void MainMenuControl::SoundOff() {
    platform::settings().setInt(keys::soundOnOff, keys::kSoundOff);
    applySound(*this, true);
}

void MainMenuControl::SoundOn() {
    platform::settings().setInt(keys::soundOnOff, 0);
    applySound(*this, false);
}

// The order of the tests matters: an openLevel of 21 would also pass the test for more than 3, and
// it takes precedence over a rating already given. Without a rating, 10 offers the rating button,
// while 3 ends in the last branch with comeLaterText.
void MainMenuControl::RateUsUfak() {
    show(levelPanel, false);
    show(playButton, false);
    show(surivalButton, false);
    show(rateUsUfak, false);
    show(backFromRateButton, true);
    // First matching row wins; "unchanged" rows leave pleaseText as it is.
    if (openLevel == 21) {
        show(pleaseText, true);
        show(thxText, false);
        show(comeLaterText, false);
        show(rateUsNowText, false);
        show(rateUsNowButton, true);
    } else if (platform::settings().getString(keys::rateUs) == keys::rateUsDone) {
        // The rating mark is already stored, so the button is not offered again.
        show(thxText, true);
        show(comeLaterText, false);
        show(rateUsNowText, false);
        show(rateUsNowButton, false);
    } else if (openLevel > 3) {
        show(thxText, false);
        show(comeLaterText, false);
        show(rateUsNowText, true);
        show(rateUsNowButton, true);
    } else {
        show(thxText, false);
        show(comeLaterText, true);
        show(rateUsNowText, false);
        show(rateUsNowButton, false);
    }
}

// The mark is stored on the press itself, before the address is built, so later visits show the
// thanks even if no page could be opened.
void MainMenuControl::RateNow() {
    platform::settings().setString(keys::rateUs, keys::rateUsDone);
    // On the disk before the browser takes over: the phone may end the game while it is away.
    platform::engine().persist();
    const std::string url = storePageUrl(platform::app::storeHost(), platform::app::packageId());
    if (url.empty())
        platform::log::warning("store page settings (store.host, store.packageId) are missing or not a plain host; "
                               "no store page opened");
    else
        platform::app::openUrl(url);
    // Reached with or without a page, and last, so that the request to open the address is made
    // before the game quits.
    platform::app::quit();
}

AUTOGUN_BEHAVIOUR(MainMenuControl) {
    AUTOGUN_FIELD(levelPanel);
    AUTOGUN_FIELD(playButton);
    AUTOGUN_FIELD(surivalButton);
    AUTOGUN_FIELD(backButton);
    AUTOGUN_FIELD(backFromRateButton);
    AUTOGUN_FIELD(soundOn);
    AUTOGUN_FIELD(soundOff);
    AUTOGUN_FIELD(rateUsUfak);
    AUTOGUN_FIELD(comeLaterText);
    AUTOGUN_FIELD(rateUsNowText);
    AUTOGUN_FIELD(rateUsNowButton);
    AUTOGUN_FIELD(thxText);
    AUTOGUN_FIELD(pleaseText);
    AUTOGUN_FIELD(openSurvive);
    AUTOGUN_FIELD(openLevel);
    AUTOGUN_FIELD(soundOnOff);
    AUTOGUN_FIELD(bannerADshow);
    AUTOGUN_METHOD(ShowLevelPanel);
    AUTOGUN_METHOD(BackToMainMenu);
    AUTOGUN_SCENE_METHOD(LoadLevel);
    AUTOGUN_METHOD(SurvivalLoadLevel);
    AUTOGUN_METHOD(SoundOff);
    AUTOGUN_METHOD(SoundOn);
    AUTOGUN_METHOD(RateUsUfak);
    AUTOGUN_METHOD(RateNow);
}

}  // namespace game
