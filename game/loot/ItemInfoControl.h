#pragma once
// The gun-part system on "ItemInfo": rolls a new part when a box is opened and fills the offer
// panel beside the equipped part, applies an accepted part's bonuses to the player and the gun,
// and puts the equipped parts (looks, bonus lines, live values) back from stored settings in
// every frame of every level.
#include <string>
#include <string_view>
#include <vector>

#include "game/player/GunValues.h"
#include "platform/core/behaviour.h"
#include "platform/core/entity.h"
#include "platform/core/registry.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace platform {
class StoredSettings;
}

namespace game {

class MovePlayer;
class FindNear;

class ItemInfoControl : public platform::Behaviour {
public:
    // Slot indexes as the roll draws them: 0-1 stock, 2-3 body, 4-5 muzzle.
    enum Slot { kStock = 0, kBody = 1, kMuzzle = 2, kNoSlot = -1 };
    static Slot slotOf(int slotIndex) {
        if (slotIndex <= 1) return kStock;
        if (slotIndex <= 3) return kBody;
        if (slotIndex <= 5) return kMuzzle;
        return kNoSlot;
    }
    // Bonus kind codes.
    enum Kind { kFireSpeed = 1, kMoveSpeed = 2, kGunRange = 3, kDamage = 4 };

    int randomRangeMin = 0;
    int randomRangeMax = 0;
    int firespeedRR1 = 0;
    int firespeedRR2 = 0;
    int movespeedRR1 = 0;
    int movespeedRR2 = 0;
    int gunrangeRR1 = 0;
    int gunrangeRR2 = 0;
    int damageRR1 = 0;
    int damageRR2 = 0;
    // Copies of the stored keys of the same names, reloaded every frame.
    int DegerleriKontrolEt = 0;
    int controlDipcik = 0;
    int savedRandomItemDipcik = 0;
    int controlGunBody = 0;
    int savedRandomItemGunBody = 0;
    int controlMuzzle = 0;
    int savedRandomItemMuzzle = 0;
    std::string saveSpec1Dipcik;
    std::string saveSpec2Dipcik;
    std::string saveSpec1GunBody;
    std::string saveSpec2GunBody;
    std::string saveSpec1Muzzle;
    std::string saveSpec2Muzzle;
    bool isActive = false;                      // a box was opened: roll in the next frame
    platform::EntityRef itemPanelBG;            // the offer panel
    platform::EntityRef showStatsButton;
    platform::Ref<platform::SpriteRenderer> spriteRenderer;
    std::vector<platform::SpriteRef> spriteArray;  // two entries per slot, in slot-index order
    std::vector<platform::SpriteRef> dipcikArray;
    std::vector<platform::SpriteRef> gunBodyArray;
    std::vector<platform::SpriteRef> muzzleArray;
    int randomSprite = 0;
    int randomItem = 0;
    // The current offer (the roll writes them; YES and NO zero the amounts).
    int randomSpecialFirst = 0;
    int randomSpecialSec = 0;
    float FireSpeed = 0.0f;
    int MoveSpeed = 0;
    int GunRange = 0;
    int Damage = 0;
    float FireSpeed2 = 0.0f;
    int MoveSpeed2 = 0;
    int GunRange2 = 0;
    int Damage2 = 0;
    platform::Ref<platform::UIImage> newItemImage;
    platform::Ref<platform::UIImage> currentItemImage;
    // The bonus record: what each equipped bonus gave, per kind, slot and position, so that a
    // replaced part can take its own bonuses back.
    int speedDipcik1 = 0;
    int speedDipcik2 = 0;
    int speedGunBody1 = 0;
    int speedGunBody2 = 0;
    int speedMuzzle1 = 0;
    int speedMuzzle2 = 0;
    float fireSpeedDipcik1 = 0.0f;  // seconds off the fire delay (amount / 10)
    float fireSpeedDipcik2 = 0.0f;
    float fireSpeedGunBody1 = 0.0f;
    float fireSpeedGunBody2 = 0.0f;
    float fireSpeedMuzzle1 = 0.0f;
    float fireSpeedMuzzle2 = 0.0f;
    int gunRangeDipcik1 = 0;
    int gunRangeDipcik2 = 0;
    int gunRangeGunBody1 = 0;
    int gunRangeGunBody2 = 0;
    int gunRangeMuzzle1 = 0;
    int gunRangeMuzzle2 = 0;
    int damageDipcik1 = 0;
    int damageDipcik2 = 0;
    int damageGunBody1 = 0;
    int damageGunBody2 = 0;
    int damageMuzzle1 = 0;
    int damageMuzzle2 = 0;
    platform::EntityRef my_player;
    platform::Ref<MovePlayer> my_player_script;
    platform::EntityRef my_findNear;
    platform::Ref<FindNear> my_findNear_script;
    platform::Ref<platform::UIText> newSpecial1;
    platform::Ref<platform::UIText> newSpecial2;
    platform::Ref<platform::UIText> savedSpecialDipcik1;
    platform::Ref<platform::UIText> savedSpecialDipcik2;
    platform::Ref<platform::UIText> savedSpecialGunBody1;
    platform::Ref<platform::UIText> savedSpecialGunBody2;
    platform::Ref<platform::UIText> savedSpecialMuzzle1;
    platform::Ref<platform::UIText> savedSpecialMuzzle2;
    platform::Ref<platform::UIButton> buttonYES;
    platform::Ref<platform::UIButton> buttonNO;

    void onStart() override;
    void onFrame() override;

    // The roll.
    void CurrentItemSpecs();
    void KararTag();
    void KararSpecialFirst();
    void KararSpecialSec();
    void CurrentItemImage();

    // The decision.
    void ButtonYES();
    void ButtonNO();
    void SwapItemImage();
    void SwapItemSpecs();
    void ResetAll();
    void ApplySpecs();

    // Frame steps 1 to 3 on their own: the reads of the stored keys and the restore of the live
    // values and the equipped parts (what every frame of every level pays).
    void reloadAndRestore();

private:
    void reload(const platform::StoredSettings& store);
    void restoreLiveValues(const platform::StoredSettings& store);
    GunValues withBonuses(GunValues v) const;
    void restoreEquipped(const platform::StoredSettings& store);
    void roll();
    void drawAmount(int kind, bool second);
    void warnOnce(std::string_view what);

    bool warned_ = false;
};

}  // namespace game
