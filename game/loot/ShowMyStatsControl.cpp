/*
 * Fills a panel with one row per gun slot and opens and closes it. onStart looks up the player and
 * the item information by name; while the panel is active, onFrame copies sprites from the first
 * and saved bonus lines from the second. Opening the panel sets the global time scale to 0 and
 * closing it sets it to 1, so the two methods belong together as a pair.
 */
#include "game/loot/ShowMyStatsControl.h"

#include <string>
#include <string_view>

#include "game/audio/SoundControlScript.h"
#include "game/common/names.h"
#include "game/loot/ItemInfoControl.h"
#include "game/player/MovePlayer.h"
#include "platform/engine/shortcuts.h"
#include "platform/base/time.h"
#include "platform/core/registration.h"

namespace game {

namespace {

constexpr float kStopTimeDelay = 0.2f;
// A slot with its default part says what the HUD's bonus lines say for it.
constexpr std::string_view kNoBonus = "no bonus";

// An unset reference is skipped, so a scene may leave out the panel or its button.
void showIfSet(const platform::EntityRef& e, bool on) {
    if (platform::Entity* p = e.get()) p->setActive(on);
}

// One slot of the panel: the gun's sprite, and its stored lines unless the sprite is the
// slot's default part (the sprite decides, not the stored keys).
void showSlot(const platform::Ref<platform::UIImage>& image, platform::SpriteRef sprite, std::string_view defaultName,
              const platform::Ref<platform::UIText>& line1, const platform::Ref<platform::UIText>& line2,
              std::string_view saved1, std::string_view saved2) {
    platform::UIImage* img = image.get();
    if (img) img->sprite = sprite;
    // Compared after the new sprite is assigned, so the text matches the part shown now. Without
    // an image the slot does not count as default and the saved lines are shown.
    const bool isDefault = img && img->spriteName() == defaultName;
    if (platform::UIText* t = line1.get()) t->setText(isDefault ? kNoBonus : saved1);
    // A default part blanks the second line, which would otherwise keep the text of the part shown
    // before.
    if (platform::UIText* t = line2.get()) t->setText(isDefault ? std::string_view() : saved2);
}

}  // namespace

// The lookups replace whatever these fields held before. If the player or the item information is
// not found, its script reference stays null and onFrame leaves the rows alone.
void ShowMyStatsControl::onStart() {
    showIfSet(stats_Panel, false);
    player_dipcik_Image = platform::findPath(names::GunDipcikPath);
    my_player = platform::find(names::Player1);
    my_player_script = my_player ? my_player->get<MovePlayer>() : nullptr;
    item_Info = platform::find(names::ItemInfo);
    itemInfo_script = item_Info ? item_Info->get<ItemInfoControl>() : nullptr;
}

void ShowMyStatsControl::onFrame() {
    const platform::Entity* panel = stats_Panel.get();
    if (!panel || !panel->activeSelf()) return;
    const MovePlayer* player = my_player_script.get();
    const ItemInfoControl* info = itemInfo_script.get();
    if (!player || !info) return;
    // With the sprite "dipcikdefault_item1" this row reads "no bonus" over a blank line, even if
    // saveSpec1Dipcik still holds text.
    showSlot(dipcikImage, player->dipcikSprite, "dipcikdefault_item1", dipcikStats1, dipcikStats2,
             info->saveSpec1Dipcik, info->saveSpec2Dipcik);
    showSlot(gunbodyImage, player->gunbodySprite, "gunbodydefault_item1", gunbodyStats1, gunbodyStats2,
             info->saveSpec1GunBody, info->saveSpec2GunBody);
    showSlot(muzzleImage, player->muzzleSprite, "muzzledefault_item1", muzzleStats1, muzzleStats2,
             info->saveSpec1Muzzle, info->saveSpec2Muzzle);
}

void ShowMyStatsControl::ShowStatsPanel() {
    SoundControlScript::PlaySound("buttonClick");
    showIfSet(buttonShow, false);
    showIfSet(stats_Panel, true);
    platform::setTimeScale(0.0f);
}

// Sets the scale to 1 outright; no earlier value is remembered.
void ShowMyStatsControl::HideStatsPanel() {
    SoundControlScript::PlaySound("buttonClick");
    showIfSet(buttonShow, true);
    showIfSet(stats_Panel, false);
    platform::setTimeScale(1.0f);
}

// A coroutine: the wait suspends it for 0.2 seconds before the global time scale drops to 0.
platform::Sequence ShowMyStatsControl::StopTime() {
    co_await platform::waitSeconds(kStopTimeDelay);
    platform::setTimeScale(0.0f);
}

AUTOGUN_BEHAVIOUR(ShowMyStatsControl) {
    AUTOGUN_FIELD(dipcikImage);
    AUTOGUN_FIELD(gunbodyImage);
    AUTOGUN_FIELD(muzzleImage);
    AUTOGUN_FIELD(dipcikStats1);
    AUTOGUN_FIELD(dipcikStats2);
    AUTOGUN_FIELD(gunbodyStats1);
    AUTOGUN_FIELD(gunbodyStats2);
    AUTOGUN_FIELD(muzzleStats1);
    AUTOGUN_FIELD(muzzleStats2);
    AUTOGUN_FIELD(player_dipcik_Image);
    AUTOGUN_FIELD(my_player);
    AUTOGUN_FIELD(my_player_script);
    AUTOGUN_FIELD(item_Info);
    AUTOGUN_FIELD(itemInfo_script);
    AUTOGUN_FIELD(stats_Panel);
    AUTOGUN_FIELD(buttonShow);
    AUTOGUN_FIELD(buttonOK);
    AUTOGUN_METHOD(ShowStatsPanel);
    AUTOGUN_METHOD(HideStatsPanel);
    AUTOGUN_METHOD(StopTime);
}

}  // namespace game
