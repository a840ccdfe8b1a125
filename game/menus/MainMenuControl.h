#pragma once
// The main menu: main screen, level-select panel and rating panel in one scene, the sound
// switch, scene loading and the rating flow. Its entity must be named "MainMenuControl": the
// banner finds it by that name and reads `bannerADshow`.
#include <string>
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/core/entity.h"

namespace game {

class MainMenuControl : public platform::Behaviour {
public:
    platform::EntityRef levelPanel;
    platform::EntityRef playButton;
    platform::EntityRef surivalButton;
    platform::EntityRef backButton;
    platform::EntityRef backFromRateButton;
    platform::EntityRef soundOn;
    platform::EntityRef soundOff;
    platform::EntityRef rateUsUfak;
    platform::EntityRef comeLaterText;
    platform::EntityRef rateUsNowText;
    platform::EntityRef rateUsNowButton;
    platform::EntityRef thxText;
    platform::EntityRef pleaseText;
    std::string openSurvive;
    int openLevel = 0;
    int soundOnOff = 0;
    bool bannerADshow = false;

    void onStart() override;
    void onFrame() override;

    void ShowLevelPanel();
    void BackToMainMenu();
    void LoadLevel(int level);
    void SurvivalLoadLevel(int level);
    void SoundOff();
    void SoundOn();
    void RateUsUfak();
    void RateNow();
};

// The store's app-details page for a package: https://HOST/store/apps/details?id=PACKAGE with
// the package identifier percent-encoded. Empty when the host is not a plain host name (letters,
// digits, '-' and '.') or the identifier is empty, so settings can never redirect the address.
std::string storePageUrl(std::string_view host, std::string_view packageId);

// RFC 3986 percent-encoding: unreserved characters (A-Z a-z 0-9 - . _ ~) kept, every other
// byte written as %XX.
std::string percentEncode(std::string_view text);

}  // namespace game
