#include "game/menus/BannerReklam.h"

#include "game/common/names.h"
#include "platform/ads/ads.h"
#include "platform/engine/shortcuts.h"
#include "platform/core/registration.h"

namespace game {

BannerReklam::BannerReklam() : GameID(platform::ads::configuredGameId()), testModu(platform::ads::configuredTestMode()) {}

void BannerReklam::onCreate() { platform::ads::initialise(GameID, testModu); }

void BannerReklam::onStart() {
    platform::ads::setBannerPosition(platform::ads::BannerPosition::BottomCenter);
    mainmenu = platform::find(names::MainMenuControl);
    // Outside a menu scene there is no menu to follow: the banner then simply stays hidden.
    mainmenu_script = mainmenu ? mainmenu->get<MainMenuControl>() : nullptr;
}

void BannerReklam::onFrame() {
    const bool wanted = bannerGosterilecek && mainmenu_script && mainmenu_script->bannerADshow &&
                        platform::activeSceneName() == scenes::MainMenu;
    if (!wanted) {
        platform::ads::hideBanner();
        return;
    }
    // Asked again every frame; until the placement is ready the banner keeps its state.
    if (platform::ads::isReady(BannerPlacementID)) platform::ads::showBanner(BannerPlacementID);
}

AUTOGUN_BEHAVIOUR(BannerReklam) {
    AUTOGUN_FIELD(GameID);
    AUTOGUN_FIELD(BannerPlacementID);
    AUTOGUN_FIELD(testModu);
    AUTOGUN_FIELD(mainmenu);
    AUTOGUN_FIELD(mainmenu_script);
    AUTOGUN_FIELD(bannerGosterilecek);
}

}  // namespace game
