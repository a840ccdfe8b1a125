#pragma once
// The HUD's power-up timers: while a power-up acts, its small icon shows with a ring that
// drains as its time runs out (the damage power-up, which lasts to the end of the level, keeps
// a whole ring and counts how many were taken).
#include "platform/core/behaviour.h"
#include "platform/core/entity.h"
#include "platform/ui/ui.h"

namespace game {

class PowerUpTimers : public platform::Behaviour {
public:
    platform::EntityRef player;
    platform::EntityRef moveIcon, fireIcon, damageIcon;  // each shown while its power-up acts
    platform::Ref<platform::UIImage> moveRing, fireRing;
    platform::Ref<platform::UIText> damageCount;

    void onLateFrame() override;

private:
    int moveStage_ = -1, fireStage_ = -1, damageShown_ = -1;
};

}  // namespace game
