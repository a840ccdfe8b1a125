#pragma once
// The stats panel: the three parts the gun carries, each with its two bonus lines, or " 0 "
// twice for a slot that still has its default part.
#include "platform/core/behaviour.h"
#include "platform/core/entity.h"
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace game {

class MovePlayer;
class ItemInfoControl;

class ShowMyStatsControl : public platform::Behaviour {
public:
    platform::Ref<platform::UIImage> dipcikImage;
    platform::Ref<platform::UIImage> gunbodyImage;
    platform::Ref<platform::UIImage> muzzleImage;
    platform::Ref<platform::UIText> dipcikStats1;
    platform::Ref<platform::UIText> dipcikStats2;
    platform::Ref<platform::UIText> gunbodyStats1;
    platform::Ref<platform::UIText> gunbodyStats2;
    platform::Ref<platform::UIText> muzzleStats1;
    platform::Ref<platform::UIText> muzzleStats2;
    platform::EntityRef player_dipcik_Image;
    platform::EntityRef my_player;
    platform::Ref<MovePlayer> my_player_script;
    platform::EntityRef item_Info;
    platform::Ref<ItemInfoControl> itemInfo_script;
    platform::EntityRef stats_Panel;
    platform::EntityRef buttonShow;
    platform::Ref<platform::UIButton> buttonOK;

    void onStart() override;
    void onFrame() override;

    void ShowStatsPanel();
    void HideStatsPanel();
    platform::Sequence StopTime();
};

}  // namespace game
