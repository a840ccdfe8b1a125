#include "game/player/PowerUpTimers.h"

#include <cmath>
#include <string>

#include "game/player/MovePlayer.h"
#include "platform/core/registration.h"
#include "platform/render/render.h"

namespace game {

namespace {
constexpr int kStages = 12;  // the ring sprites pu_ring_0 .. pu_ring_12

// Shows the icon while `left` > 0, with the ring stage of the time left; `stage` remembers the
// last one set, so that a sprite is looked up only when the ring changes.
void showTimer(const platform::EntityRef& icon, const platform::Ref<platform::UIImage>& ring, float left, int& stage) {
    const bool on = left > 0.0f;
    if (platform::Entity* e = icon.get(); e && e->activeSelf() != on) e->setActive(on);
    if (!on) {
        stage = -1;
        return;
    }
    const int k = std::min(kStages, int(std::ceil(left / MovePlayer::kPowerUpSeconds * float(kStages))));
    if (k == stage) return;
    stage = k;
    static const char* const kRings[] = {"pu_ring_0", "pu_ring_1", "pu_ring_2",  "pu_ring_3", "pu_ring_4",
                                         "pu_ring_5", "pu_ring_6", "pu_ring_7",  "pu_ring_8", "pu_ring_9",
                                         "pu_ring_10", "pu_ring_11", "pu_ring_12"};
    if (platform::UIImage* r = ring.get()) r->sprite = platform::SpriteRef{platform::sprites::find(kRings[k])};
}
}  // namespace

// Late, after the pickups of this frame.
void PowerUpTimers::onLateFrame() {
    const MovePlayer* p = player ? player->get<MovePlayer>() : nullptr;
    if (!p) return;
    showTimer(moveIcon, moveRing, p->moveSpeedLeft(), moveStage_);
    showTimer(fireIcon, fireRing, p->fireSpeedLeft(), fireStage_);
    const int ups = p->damagePowerUps();
    if (platform::Entity* e = damageIcon.get(); e && e->activeSelf() != (ups > 0)) e->setActive(ups > 0);
    if (ups != damageShown_) {
        damageShown_ = ups;
        if (platform::UIText* t = damageCount.get()) t->setText(ups > 1 ? "x" + std::to_string(ups) : std::string());
    }
}

AUTOGUN_BEHAVIOUR(PowerUpTimers) {
    AUTOGUN_FIELD(player);
    AUTOGUN_FIELD(moveIcon);
    AUTOGUN_FIELD(fireIcon);
    AUTOGUN_FIELD(damageIcon);
    AUTOGUN_FIELD(moveRing);
    AUTOGUN_FIELD(fireRing);
    AUTOGUN_FIELD(damageCount);
}

}  // namespace game
