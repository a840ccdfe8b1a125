#pragma once
// The market's sign: the price of a box and the gems the player holds, a flash at each
// purchase, and "NOT ENOUGH GEMS" when the player walks up short of the price.
#include "platform/core/behaviour.h"
#include "platform/core/entity.h"
#include "platform/ui/ui.h"

namespace game {

class MarketSign : public platform::Behaviour {
public:
    platform::EntityRef market;  // the entity with MarketSystem
    platform::EntityRef player;
    platform::Ref<platform::UIText> priceText;
    platform::Ref<platform::UIText> noticeText;
    platform::Ref<platform::UIImage> board;  // flashes at a purchase
    float flashFor = 0.0f;
    float noticeFor = 0.0f;

    void onLateFrame() override;

private:
    int purchasesSeen_ = 0;
    int gemsShown_ = -1;
    int shortSeen_ = 0;
};

}  // namespace game
