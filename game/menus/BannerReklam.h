#pragma once
// The main menu's advertising banner, bottom centre, shown while the menu's main screen is up.
#include <string>

#include "game/menus/MainMenuControl.h"
#include "platform/core/behaviour.h"
#include "platform/core/entity.h"

namespace game {

class BannerReklam : public platform::Behaviour {
public:
    BannerReklam();

    std::string GameID;  // from the advertising settings, never written in code
    std::string BannerPlacementID = "bannerAD";
    bool testModu = true;
    platform::EntityRef mainmenu;
    platform::Ref<MainMenuControl> mainmenu_script;
    bool bannerGosterilecek = true;

    void onCreate() override;
    void onStart() override;
    void onFrame() override;
};

}  // namespace game
