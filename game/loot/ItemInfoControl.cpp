/*
 * Rolls a random weapon part as an offer and, on YES, turns it into stored bonuses laid over the
 * player's live values. The settings store is the authority: onFrame reloads the fields from it
 * every frame and, once an offer has been taken, rewrites speed, damage, fire delay and range, so
 * a change has to be stored to last. Setting isActive makes the next onFrame roll one offer, whose
 * item, kinds and amounts wait in fields for a button. ButtonYES needs them intact, so it applies
 * and stores before it resets. Two constant tables, of slots and of bonus entries, drive the
 * loops.
 */
#include "game/loot/ItemInfoControl.h"

#include <string>

#include "game/common/keys.h"
#include "game/common/names.h"
#include "game/player/MovePlayer.h"
#include "game/weapons/FindNear.h"
#include "platform/engine/shortcuts.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/store/settings.h"
#include "platform/base/time.h"
#include "platform/core/registration.h"

namespace game {

using platform::Ref;
using platform::SpriteRef;
using platform::UIText;

namespace {

// The first key marks that a YES has stored the other four; until then those four read as 0 and
// must not be applied.
constexpr platform::SettingsKey kDegerleriKontrolEt{keys::DegerleriKontrolEt};
constexpr platform::SettingsKey kRealSpeed{keys::realSpeed};
constexpr platform::SettingsKey kWeaponDamage{keys::weaponDamage};
constexpr platform::SettingsKey kDistance{keys::distance};
constexpr platform::SettingsKey kFireDelay{keys::fireDelay};

// Everything the code does per slot, in slot order stock, body, muzzle.
using Key = platform::SettingsKey;

// One row per slot lets the same code serve all three through pointers to members. Rows are
// indexed by the Slot value, so their order has to follow the enum; a swapped row would dress the
// wrong part.
struct SlotInfo {
    std::string_view tag;
    Key controlKey;
    Key savedIndexKey;
    Key spec1Key;
    Key spec2Key;
    Key spriteKey;
    // Marker that a part has been taken for the slot; savedIndex is the item number drawn then,
    // not a position in looks.
    int ItemInfoControl::*control;
    int ItemInfoControl::*savedIndex;
    std::string ItemInfoControl::*spec1;
    std::string ItemInfoControl::*spec2;
    std::vector<SpriteRef> ItemInfoControl::*looks;
    Ref<UIText> ItemInfoControl::*panelLine1;
    Ref<UIText> ItemInfoControl::*panelLine2;
    Ref<platform::SpriteRenderer> MovePlayer::*renderer;
    SpriteRef MovePlayer::*sprite;
    Ref<UIText> MovePlayer::*label1;
    Ref<UIText> MovePlayer::*label2;
};

using C = ItemInfoControl;
using P = MovePlayer;

// Keys hashed at compile time: the frame reads cost a table probe each.
constexpr SlotInfo kSlots[3] = {
    {tags::Dipcik, keys::controlDipcik, keys::savedRandomItemDipcik, keys::savedDipcikSpec1, keys::savedDipcikSpec2,
     keys::savedDipcikSprite, &C::controlDipcik, &C::savedRandomItemDipcik, &C::saveSpec1Dipcik, &C::saveSpec2Dipcik,
     &C::dipcikArray, &C::savedSpecialDipcik1, &C::savedSpecialDipcik2, &P::spriteRendererDipcik, &P::dipcikSprite,
     &P::currentTextDipcik1, &P::currentTextDipcik2},
    {tags::GunBody, keys::controlGunBody, keys::savedRandomItemGunBody, keys::savedGunBodySpec1,
     keys::savedGunBodySpec2, keys::savedGunBodySprite, &C::controlGunBody, &C::savedRandomItemGunBody,
     &C::saveSpec1GunBody, &C::saveSpec2GunBody, &C::gunBodyArray, &C::savedSpecialGunBody1,
     &C::savedSpecialGunBody2, &P::spriteRendererGunBody, &P::gunbodySprite, &P::currentTextGunBody1,
     &P::currentTextGunBody2},
    {tags::Muzzle, keys::controlMuzzle, keys::savedRandomItemMuzzle, keys::savedMuzzleSpec1, keys::savedMuzzleSpec2,
     keys::savedMuzzleSprite, &C::controlMuzzle, &C::savedRandomItemMuzzle, &C::saveSpec1Muzzle, &C::saveSpec2Muzzle,
     &C::muzzleArray, &C::savedSpecialMuzzle1, &C::savedSpecialMuzzle2, &P::spriteRendererMuzzle, &P::muzzleSprite,
     &P::currentTextMuzzle1, &P::currentTextMuzzle2},
};

// One entry of the bonus record. Fire-speed entries are floats, the others ints.
struct RecordEntry {
    // A part carries two bonuses, and each slot has an entry for every kind at both positions: 3
    // slots x 2 positions x 4 kinds = 24.
    C::Kind kind;
    C::Slot slot;
    int position;  // 1 or 2
    Key key;
    // Exactly one of the two pointers is set. Some loops choose by f and others by kind, so f has
    // to be set for kFireSpeed and for no other kind.
    int C::*i;
    float C::*f;
};

// The order of ApplySpecs' steps, of its writes, and of the per-frame reads.
constexpr RecordEntry kRecord[24] = {
    {C::kMoveSpeed, C::kStock, 1, keys::speedDipcik1, &C::speedDipcik1, nullptr},
    {C::kMoveSpeed, C::kStock, 2, keys::speedDipcik2, &C::speedDipcik2, nullptr},
    {C::kMoveSpeed, C::kBody, 1, keys::speedGunBody1, &C::speedGunBody1, nullptr},
    {C::kMoveSpeed, C::kBody, 2, keys::speedGunBody2, &C::speedGunBody2, nullptr},
    {C::kMoveSpeed, C::kMuzzle, 1, keys::speedMuzzle1, &C::speedMuzzle1, nullptr},
    {C::kMoveSpeed, C::kMuzzle, 2, keys::speedMuzzle2, &C::speedMuzzle2, nullptr},
    {C::kFireSpeed, C::kStock, 1, keys::fireSpeedDipcik1, nullptr, &C::fireSpeedDipcik1},
    {C::kFireSpeed, C::kStock, 2, keys::fireSpeedDipcik2, nullptr, &C::fireSpeedDipcik2},
    {C::kFireSpeed, C::kBody, 1, keys::fireSpeedGunBody1, nullptr, &C::fireSpeedGunBody1},
    {C::kFireSpeed, C::kBody, 2, keys::fireSpeedGunBody2, nullptr, &C::fireSpeedGunBody2},
    {C::kFireSpeed, C::kMuzzle, 1, keys::fireSpeedMuzzle1, nullptr, &C::fireSpeedMuzzle1},
    {C::kFireSpeed, C::kMuzzle, 2, keys::fireSpeedMuzzle2, nullptr, &C::fireSpeedMuzzle2},
    {C::kGunRange, C::kStock, 1, keys::gunRangeDipcik1, &C::gunRangeDipcik1, nullptr},
    {C::kGunRange, C::kStock, 2, keys::gunRangeDipcik2, &C::gunRangeDipcik2, nullptr},
    {C::kGunRange, C::kBody, 1, keys::gunRangeGunBody1, &C::gunRangeGunBody1, nullptr},
    {C::kGunRange, C::kBody, 2, keys::gunRangeGunBody2, &C::gunRangeGunBody2, nullptr},
    {C::kGunRange, C::kMuzzle, 1, keys::gunRangeMuzzle1, &C::gunRangeMuzzle1, nullptr},
    {C::kGunRange, C::kMuzzle, 2, keys::gunRangeMuzzle2, &C::gunRangeMuzzle2, nullptr},
    {C::kDamage, C::kStock, 1, keys::damageDipcik1, &C::damageDipcik1, nullptr},
    {C::kDamage, C::kStock, 2, keys::damageDipcik2, &C::damageDipcik2, nullptr},
    {C::kDamage, C::kBody, 1, keys::damageGunBody1, &C::damageGunBody1, nullptr},
    {C::kDamage, C::kBody, 2, keys::damageGunBody2, &C::damageGunBody2, nullptr},
    {C::kDamage, C::kMuzzle, 1, keys::damageMuzzle1, &C::damageMuzzle1, nullptr},
    {C::kDamage, C::kMuzzle, 2, keys::damageMuzzle2, &C::damageMuzzle2, nullptr},
};

constexpr std::string_view kNoLine = " 0 ";

// The leading space parts the word from the number put before it: 3 with kDamage gives "3 DAMAGE".
const char* kindSuffix(int kind) {
    switch (kind) {
        case C::kFireSpeed: return " FIRE SPEED";
        case C::kMoveSpeed: return " MOVE SPEED";
        case C::kGunRange: return " GUN RANGE";
        case C::kDamage: return " DAMAGE";
        default: return "";
    }
}

void setText(const Ref<UIText>& label, std::string_view text) {
    if (UIText* t = label.get()) t->setText(text);
}

void enableLine(const Ref<UIText>& label, bool on) {
    if (UIText* t = label.get()) t->enabled = on;
}

// The view owns no text: use it before the label is written again. A missing label reads as an
// empty line.
std::string_view textOf(const Ref<UIText>& label) {
    const UIText* t = label.get();
    return t ? std::string_view(t->text()) : std::string_view();
}

void setActive(const platform::EntityRef& e, bool on) {
    if (platform::Entity* p = e.get()) p->setActive(on);
}

bool inRange(const std::vector<SpriteRef>& list, int index) { return index >= 0 && size_t(index) < list.size(); }

// Looks of the slot win over the shared table when both hold the name. The pointer leads into one
// of the vectors, so it is good only until that vector changes.
const SpriteRef* findLook(const std::vector<SpriteRef>& looks, const std::vector<SpriteRef>& table,
                          std::string_view name) {
    for (const SpriteRef& l : looks)
        if (l && l.name() == name) return &l;
    for (const SpriteRef& l : table)
        if (l && l.name() == name) return &l;
    return nullptr;
}

}  // namespace

// One flag covers all messages: after the first warning, a different one is silent too, and
// nothing here clears the flag.
void ItemInfoControl::warnOnce(std::string_view what) {
    if (warned_) return;
    warned_ = true;
    platform::log::warning("ItemInfo: " + std::string(what));
}

void ItemInfoControl::onStart() {
    for (const SlotInfo& s : kSlots) {
        setText(this->*s.panelLine1, kNoLine);
        setText(this->*s.panelLine2, kNoLine);
    }
    isActive = false;
    my_player = platform::find(names::Player1);
    my_player_script = my_player ? my_player->get<MovePlayer>() : nullptr;
    my_findNear = platform::find(names::Gun1);
    my_findNear_script = my_findNear ? my_findNear->get<FindNear>() : nullptr;
    // Has to follow the player lookup, since the picture is taken from the player.
    CurrentItemImage();
}

void ItemInfoControl::onFrame() {
    reloadAndRestore();
    if (!isActive) return;
    roll();
}

void ItemInfoControl::reloadAndRestore() {
    const platform::StoredSettings& store = platform::settings();
    // The reload has to come first: the two restores use the fields it fills, withBonuses the
    // record and restoreEquipped the markers and lines.
    reload(store);
    // Before the first YES the store holds no gun values, and applying the defaults would set
    // speed, damage, delay and range to 0.
    if (DegerleriKontrolEt == keys::kMarkerPresent) restoreLiveValues(store);
    restoreEquipped(store);
}

// A key absent from the store reads as 0 or an empty line, which the rest takes as no part and no
// bonus.
void ItemInfoControl::reload(const platform::StoredSettings& store) {
    for (const SlotInfo& s : kSlots) {
        this->*s.control = store.getInt(s.controlKey, 0);
        this->*s.savedIndex = store.getInt(s.savedIndexKey, 0);
    }
    for (const RecordEntry& e : kRecord) {
        if (e.f) this->*e.f = store.getFloat(e.key, 0.0f);
        else this->*e.i = store.getInt(e.key, 0);
    }
    // assign() keeps the strings' buffers: no allocation once a line has been seen.
    for (const SlotInfo& s : kSlots) {
        (this->*s.spec1).assign(store.getString(s.spec1Key, {}));
        (this->*s.spec2).assign(store.getString(s.spec2Key, {}));
    }
    DegerleriKontrolEt = store.getInt(kDegerleriKontrolEt, 0);
}

// The four live values are what the stored ones say (the default gun with the parts' bonuses),
// or, once a special gun is taken, that gun's values with the same bonuses; the damage power-ups
// of this level go on top. Anything else that changed them since the last frame gives way.
void ItemInfoControl::restoreLiveValues(const platform::StoredSettings& store) {
    MovePlayer* player = my_player_script.get();
    FindNear* gun = my_findNear_script.get();
    // The braces follow the order damage, fire delay, distance, speed; ApplySpecs fills the same
    // struct in that order.
    GunValues v{store.getInt(kWeaponDamage, 0), store.getFloat(kFireDelay, 0.0f), store.getFloat(kDistance, 0.0f),
                store.getFloat(kRealSpeed, 0.0f)};
    // The stored values already include the bonuses; a special gun's own do not, so they get them
    // here.
    if (player && player->holdsSpecialGun()) v = withBonuses(player->specialGunValues());
    if (player) {
        player->realSpeed = v.realSpeed;
        // Power-ups go on the live value only, and ApplySpecs takes them off before it calculates:
        // a stored 12 with 3 from power-ups plays as 15, and 15 - 3 leads back to 12.
        player->weaponDamage = v.weaponDamage + player->damagePowerUps();
    }
    if (gun) {
        gun->distance = v.distance;
        gun->fireDelay = v.fireDelay;
    }
}

// The bonus record's effect, with the signs ApplySpecs gives it, over a gun's own values.
GunValues ItemInfoControl::withBonuses(GunValues v) const {
    // v is a copy, so the gun's own values stay as they are and calling this every frame does not
    // pile the bonuses up.
    for (const RecordEntry& e : kRecord) {
        switch (e.kind) {
            case kMoveSpeed: v.realSpeed = v.realSpeed + float(this->*e.i); break;
            // A bonus shortens the delay: 0.5 with an entry of 0.2 gives 0.3. ApplySpecs has to
            // use the same sign.
            case kFireSpeed: v.fireDelay = v.fireDelay - this->*e.f; break;
            case kGunRange: v.distance = v.distance + float(this->*e.i); break;
            case kDamage: v.weaponDamage = v.weaponDamage + this->*e.i; break;
        }
    }
    return v;
}

void ItemInfoControl::restoreEquipped(const platform::StoredSettings& store) {
    MovePlayer* player = my_player_script.get();
    if (!player) return;
    for (const SlotInfo& s : kSlots) {
        // A slot for which no part was taken keeps the look and labels it has.
        if (this->*s.control != keys::kMarkerPresent) continue;
        // With a stored name, the search through the looks runs only when the sprite shown has
        // another name, so the usual frame costs one comparison.
        if (platform::SpriteRenderer* r = (player->*s.renderer).get()) {
            // The look comes from the sprite name YES stored; the sprite table entry at the
            // stored slot index is only the fallback for a store written without one.
            const std::string_view name = store.getString(s.spriteKey, {});
            if (name.empty()) {
                if (inRange(spriteArray, this->*s.savedIndex)) r->sprite = spriteArray[size_t(this->*s.savedIndex)];
            } else if (r->sprite.name() != name) {
                // Only a look the scene offers for this slot: a stored name never reaches the
                // sprite files.
                if (const SpriteRef* look = findLook(this->*s.looks, spriteArray, name))
                    r->sprite = *look;
                else if (inRange(spriteArray, this->*s.savedIndex))
                    r->sprite = spriteArray[size_t(this->*s.savedIndex)];
            }
        }
        setText(player->*s.label1, this->*s.spec1);
        setText(player->*s.label2, this->*s.spec2);
    }
}

// The draws of one roll come in a fixed order: slot, first kind, second kind, first amount,
// second amount, look.
void ItemInfoControl::roll() {
    platform::Random& rng = platform::random();
    // The upper bound is left out: items are 0 to 4. The next two calls read this number through
    // slotOf, so they cannot come earlier.
    randomItem = rng.range(0, 5);
    CurrentItemSpecs();
    KararTag();
    // Kinds 1 to 4, drawn independently, so both may be the same. Two damage bonuses of 2 and 3
    // are kept in separate entries and add up to 5.
    randomSpecialFirst = rng.range(1, 5);
    randomSpecialSec = rng.range(1, 5);
    KararSpecialFirst();
    KararSpecialSec();

    // The same range serves all three slots, so each look list has to cover it; an index past a
    // short list gives a warning and leaves the old sprite in the table.
    randomSprite = rng.range(randomRangeMin, randomRangeMax);
    const Slot slot = slotOf(randomItem);
    if (slot != kNoSlot) {
        const std::vector<SpriteRef>& looks = this->*kSlots[slot].looks;
        // Each slot owns two neighbouring entries, the muzzle (2) those at 4 and 5. Both get the
        // look, so either entry of the pair shows the offered part.
        const size_t first = size_t(slot) * 2;
        if (!inRange(looks, randomSprite))
            warnOnce("sprite index " + std::to_string(randomSprite) + " lies outside the " +
                     std::string(kSlots[slot].tag) + " sprite list");
        else if (spriteArray.size() < first + 2)
            warnOnce("spriteArray needs 6 entries");
        else
            spriteArray[first] = spriteArray[first + 1] = looks[size_t(randomSprite)];
    }
    // Read after the table was written, or the picture would show the slot's previous sprite.
    if (platform::UIImage* image = newItemImage.get(); image && inRange(spriteArray, randomItem))
        image->sprite = spriteArray[size_t(randomItem)];
    CurrentItemImage();
    // Cleared at the end so that one activation gives one roll; otherwise the offer would change
    // every frame.
    isActive = false;
}

// Shows the two lines of the offered slot, filled from the player's labels, and hides the other
// four. With kNoSlot no row matches and all six are hidden.
void ItemInfoControl::CurrentItemSpecs() {
    const Slot offered = slotOf(randomItem);
    MovePlayer* player = my_player_script.get();
    for (int k = 0; k < 3; ++k) {
        const SlotInfo& s = kSlots[k];
        if (k == offered) {
            if (player) {
                setText(this->*s.panelLine1, textOf(player->*s.label1));
                setText(this->*s.panelLine2, textOf(player->*s.label2));
            }
            enableLine(this->*s.panelLine1, true);
            enableLine(this->*s.panelLine2, true);
        } else {
            enableLine(this->*s.panelLine1, false);
            enableLine(this->*s.panelLine2, false);
        }
    }
}

void ItemInfoControl::KararTag() {
    const Slot slot = slotOf(randomItem);
    // The tag goes on the entity carrying this component; with no slot the old tag stays.
    if (slot != kNoSlot) entity().setTag(std::string(kSlots[slot].tag));
}

// Each kind has its own pair of amount fields, and only the drawn kind's is written. What the
// others still hold has no effect, since ApplySpecs reads just the amount that matches the kind.
void ItemInfoControl::drawAmount(int kind, bool second) {
    platform::Random& rng = platform::random();
    int amount = 0;
    switch (kind) {
        case kFireSpeed:
            // Drawn in tenths: a 3 is shown as "3 FIRE SPEED" and kept as 3, and ApplySpecs
            // divides it to take 0.3 off the delay.
            amount = rng.range(firespeedRR1, firespeedRR2);
            (second ? FireSpeed2 : FireSpeed) = float(amount);
            break;
        case kMoveSpeed:
            amount = rng.range(movespeedRR1, movespeedRR2);
            (second ? MoveSpeed2 : MoveSpeed) = amount;
            break;
        case kGunRange:
            amount = rng.range(gunrangeRR1, gunrangeRR2);
            (second ? GunRange2 : GunRange) = amount;
            break;
        case kDamage:
            amount = rng.range(damageRR1, damageRR2);
            (second ? Damage2 : Damage) = amount;
            break;
        default:
            return;
    }
    setText(second ? newSpecial2 : newSpecial1, std::to_string(amount) + kindSuffix(kind));
}

void ItemInfoControl::KararSpecialFirst() { drawAmount(randomSpecialFirst, false); }

void ItemInfoControl::KararSpecialSec() { drawAmount(randomSpecialSec, true); }

// The picture comes from the player's sprite field for the slot, not from the renderer that
// SwapItemImage dresses.
void ItemInfoControl::CurrentItemImage() {
    MovePlayer* player = my_player_script.get();
    platform::UIImage* image = currentItemImage.get();
    const Slot slot = slotOf(randomItem);
    if (player && image && slot != kNoSlot) image->sprite = player->*kSlots[slot].sprite;
}

// ---------------------------------------------------------------- the decision

void ItemInfoControl::ButtonYES() {
    setActive(showStatsButton, true);
    platform::setTimeScale(1.0f);
    // This call and the two swaps all read the offer, so ResetAll waits until they are done.
    ApplySpecs();
    SwapItemImage();
    SwapItemSpecs();
    ResetAll();
    setActive(itemPanelBG, false);
}

void ItemInfoControl::ButtonNO() {
    setActive(showStatsButton, true);
    platform::setTimeScale(1.0f);
    // Nothing has been stored or applied for a refused offer, so dropping its amounts is enough.
    ResetAll();
    setActive(itemPanelBG, false);
}

// Clears the amounts but not the drawn item or kinds. Running ApplySpecs after it would therefore
// match the kinds and put entries of 0 in place of the bonuses.
void ItemInfoControl::ResetAll() {
    FireSpeed = 0.0f;
    MoveSpeed = 0;
    GunRange = 0;
    Damage = 0;
    FireSpeed2 = 0.0f;
    MoveSpeed2 = 0;
    GunRange2 = 0;
    Damage2 = 0;
}

void ItemInfoControl::SwapItemImage() {
    const Slot slot = slotOf(randomItem);
    if (slot == kNoSlot) return;
    const SlotInfo& s = kSlots[slot];
    platform::StoredSettings& store = platform::settings();
    const platform::UIImage* image = newItemImage.get();
    const SpriteRef look = image ? image->sprite : SpriteRef{};
    if (MovePlayer* player = my_player_script.get())
        if (platform::SpriteRenderer* r = (player->*s.renderer).get()) r->sprite = look;
    // The marker lets restoreEquipped dress the slot again from the store in later frames, by
    // sprite name or, without one, by item number.
    store.setInt(s.controlKey.name, keys::kMarkerPresent);
    store.setInt(s.savedIndexKey.name, randomItem);
    store.setString(s.spriteKey.name, look.name());
    // Read back so that the fields agree with the store at once, without waiting for the next
    // reload.
    this->*s.control = store.getInt(s.controlKey, 0);
    this->*s.savedIndex = store.getInt(s.savedIndexKey, 0);
}

void ItemInfoControl::SwapItemSpecs() {
    const Slot slot = slotOf(randomItem);
    if (slot == kNoSlot) return;
    const SlotInfo& s = kSlots[slot];
    platform::StoredSettings& store = platform::settings();
    MovePlayer* player = my_player_script.get();
    if (player) {
        // Labels first: the lines stored below are copied from them.
        setText(player->*s.label1, textOf(newSpecial1));
        setText(player->*s.label2, textOf(newSpecial2));
    }
    // The player's labels are what the stored lines copy; without them, the offer's lines.
    const Ref<UIText>& line1 = player && (player->*s.label1) ? player->*s.label1 : newSpecial1;
    const Ref<UIText>& line2 = player && (player->*s.label2) ? player->*s.label2 : newSpecial2;
    store.setString(s.spec1Key.name, textOf(line1));
    store.setString(s.spec2Key.name, textOf(line2));
    (this->*s.spec1).assign(store.getString(s.spec1Key, {}));
    (this->*s.spec2).assign(store.getString(s.spec2Key, {}));
}

// 24 steps, one per record entry, then the record and the live values are stored. An old entry
// comes off with its sign in both branches: a negative bonus taken off by its magnitude would
// be added a second time.
void ItemInfoControl::ApplySpecs() {
    const Slot offered = slotOf(randomItem);
    MovePlayer* player = my_player_script.get();
    FindNear* gun = my_findNear_script.get();
    platform::StoredSettings& store = platform::settings();
    // The sums are done on local copies; restoreLiveValues sets the live values at the end,
    // power-ups and special gun included.
    float realSpeed = player ? player->realSpeed : 0.0f;
    int weaponDamage = player ? player->weaponDamage - player->damagePowerUps() : 0;
    float fireDelay = gun ? gun->fireDelay : 0.0f;
    float distance = gun ? gun->distance : 0.0f;
    // What is stored is the default gun with its bonuses, never a special gun's values or a
    // power-up: while a special gun is held, the bonuses move the default gun's values.
    if (player && player->holdsSpecialGun()) {
        // The base to build on until a first YES has stored values.
        GunValues v = MovePlayer::defaultGunValues();
        if (store.getInt(kDegerleriKontrolEt, 0) == keys::kMarkerPresent)
            v = {store.getInt(kWeaponDamage, 0), store.getFloat(kFireDelay, 0.0f), store.getFloat(kDistance, 0.0f),
                 store.getFloat(kRealSpeed, 0.0f)};
        realSpeed = v.realSpeed;
        weaponDamage = v.weaponDamage;
        fireDelay = v.fireDelay;
        distance = v.distance;
    }

    for (const RecordEntry& e : kRecord) {
        // Of the 24 entries, the offered slot's 8 are worked on. At each position the drawn kind
        // is replaced and the other three are cleared, since the new part takes the old one's
        // place.
        if (e.slot != offered) continue;
        const int offeredKind = e.position == 1 ? randomSpecialFirst : randomSpecialSec;
        const bool replace = offeredKind == e.kind;
        const bool second = e.position == 2;
        switch (e.kind) {
            case kMoveSpeed: {
                int& entry = this->*e.i;
                if (replace) {
                    const int amount = second ? MoveSpeed2 : MoveSpeed;
                    // An old entry of 2 and a new amount of 5 take a speed of 10 to 10 - 2 + 5 =
                    // 13.
                    realSpeed = realSpeed - float(entry) + float(amount);
                    entry = amount;
                } else {
                    realSpeed = realSpeed - float(entry);
                    entry = 0;
                }
                break;
            }
            case kFireSpeed: {
                float& entry = this->*e.f;
                if (replace) {
                    const float amount = second ? FireSpeed2 : FireSpeed;
                    // The signs are the reverse of the other kinds: a delay of 0.5 with an old
                    // entry of 0.1 and a drawn 3 gives 0.5 + 0.1 - 0.3 = 0.3.
                    fireDelay = fireDelay + entry - amount / 10.0f;
                    // Kept already divided, so that withBonuses and the next removal use it as it
                    // is.
                    entry = amount / 10.0f;
                } else {
                    fireDelay = fireDelay + entry;
                    entry = 0.0f;
                }
                break;
            }
            case kGunRange: {
                int& entry = this->*e.i;
                if (replace) {
                    const int amount = second ? GunRange2 : GunRange;
                    distance = distance - float(entry) + float(amount);
                    entry = amount;
                } else {
                    distance = distance - float(entry);
                    entry = 0;
                }
                break;
            }
            case kDamage: {
                int& entry = this->*e.i;
                if (replace) {
                    const int amount = second ? Damage2 : Damage;
                    weaponDamage = weaponDamage - entry + amount;
                    entry = amount;
                } else {
                    weaponDamage = weaponDamage - entry;
                    entry = 0;
                }
                break;
            }
        }
    }
    // The other slots' entries and the zeros are written too: reload reads all 24 next frame, and
    // a cleared bonus left in the store would come back.
    for (const RecordEntry& e : kRecord) {
        if (e.f) store.setFloat(e.key.name, this->*e.f);
        else store.setInt(e.key.name, this->*e.i);
    }
    // Stored as they stand: the owners clamp their own copies every frame.
    store.setInt(keys::weaponDamage, weaponDamage);
    store.setFloat(keys::realSpeed, realSpeed);
    store.setFloat(keys::fireDelay, fireDelay);
    store.setFloat(keys::distance, distance);
    // From the next frame on, this marker lets reloadAndRestore apply the four values just
    // written.
    store.setInt(keys::DegerleriKontrolEt, keys::kMarkerPresent);
    // Called directly, because the field DegerleriKontrolEt is only refreshed by the next reload.
    // The record fields it may need are already up to date.
    restoreLiveValues(store);
}

AUTOGUN_BEHAVIOUR(ItemInfoControl) {
    AUTOGUN_FIELD(randomRangeMin);
    AUTOGUN_FIELD(randomRangeMax);
    AUTOGUN_FIELD(firespeedRR1);
    AUTOGUN_FIELD(firespeedRR2);
    AUTOGUN_FIELD(movespeedRR1);
    AUTOGUN_FIELD(movespeedRR2);
    AUTOGUN_FIELD(gunrangeRR1);
    AUTOGUN_FIELD(gunrangeRR2);
    AUTOGUN_FIELD(damageRR1);
    AUTOGUN_FIELD(damageRR2);
    // The values from here to saveSpec2Muzzle are read from the store again each frame, so what
    // content puts in them lasts only until the first onFrame.
    AUTOGUN_FIELD(DegerleriKontrolEt);
    AUTOGUN_FIELD(controlDipcik);
    AUTOGUN_FIELD(savedRandomItemDipcik);
    AUTOGUN_FIELD(controlGunBody);
    AUTOGUN_FIELD(savedRandomItemGunBody);
    AUTOGUN_FIELD(controlMuzzle);
    AUTOGUN_FIELD(savedRandomItemMuzzle);
    AUTOGUN_FIELD(saveSpec1Dipcik);
    AUTOGUN_FIELD(saveSpec2Dipcik);
    AUTOGUN_FIELD(saveSpec1GunBody);
    AUTOGUN_FIELD(saveSpec2GunBody);
    AUTOGUN_FIELD(saveSpec1Muzzle);
    AUTOGUN_FIELD(saveSpec2Muzzle);
    AUTOGUN_FIELD(isActive);
    AUTOGUN_FIELD(itemPanelBG);
    AUTOGUN_FIELD(showStatsButton);
    AUTOGUN_FIELD(spriteRenderer);
    AUTOGUN_FIELD(spriteArray);
    AUTOGUN_FIELD(dipcikArray);
    AUTOGUN_FIELD(gunBodyArray);
    AUTOGUN_FIELD(muzzleArray);
    AUTOGUN_FIELD(randomSprite);
    AUTOGUN_FIELD(randomItem);
    AUTOGUN_FIELD(randomSpecialFirst);
    AUTOGUN_FIELD(randomSpecialSec);
    AUTOGUN_FIELD(FireSpeed);
    AUTOGUN_FIELD(MoveSpeed);
    AUTOGUN_FIELD(GunRange);
    AUTOGUN_FIELD(Damage);
    AUTOGUN_FIELD(FireSpeed2);
    AUTOGUN_FIELD(MoveSpeed2);
    AUTOGUN_FIELD(GunRange2);
    AUTOGUN_FIELD(Damage2);
    AUTOGUN_FIELD(newItemImage);
    AUTOGUN_FIELD(currentItemImage);
    // The 24 fields down to damageMuzzle2 mirror the store through kRecord; a field added here but
    // not there would take no part in loading, storing or bonuses.
    AUTOGUN_FIELD(speedDipcik1);
    AUTOGUN_FIELD(speedDipcik2);
    AUTOGUN_FIELD(speedGunBody1);
    AUTOGUN_FIELD(speedGunBody2);
    AUTOGUN_FIELD(speedMuzzle1);
    AUTOGUN_FIELD(speedMuzzle2);
    AUTOGUN_FIELD(fireSpeedDipcik1);
    AUTOGUN_FIELD(fireSpeedDipcik2);
    AUTOGUN_FIELD(fireSpeedGunBody1);
    AUTOGUN_FIELD(fireSpeedGunBody2);
    AUTOGUN_FIELD(fireSpeedMuzzle1);
    AUTOGUN_FIELD(fireSpeedMuzzle2);
    AUTOGUN_FIELD(gunRangeDipcik1);
    AUTOGUN_FIELD(gunRangeDipcik2);
    AUTOGUN_FIELD(gunRangeGunBody1);
    AUTOGUN_FIELD(gunRangeGunBody2);
    AUTOGUN_FIELD(gunRangeMuzzle1);
    AUTOGUN_FIELD(gunRangeMuzzle2);
    AUTOGUN_FIELD(damageDipcik1);
    AUTOGUN_FIELD(damageDipcik2);
    AUTOGUN_FIELD(damageGunBody1);
    AUTOGUN_FIELD(damageGunBody2);
    AUTOGUN_FIELD(damageMuzzle1);
    AUTOGUN_FIELD(damageMuzzle2);
    AUTOGUN_FIELD(my_player);
    AUTOGUN_FIELD(my_player_script);
    AUTOGUN_FIELD(my_findNear);
    AUTOGUN_FIELD(my_findNear_script);
    AUTOGUN_FIELD(newSpecial1);
    AUTOGUN_FIELD(newSpecial2);
    AUTOGUN_FIELD(savedSpecialDipcik1);
    AUTOGUN_FIELD(savedSpecialDipcik2);
    AUTOGUN_FIELD(savedSpecialGunBody1);
    AUTOGUN_FIELD(savedSpecialGunBody2);
    AUTOGUN_FIELD(savedSpecialMuzzle1);
    AUTOGUN_FIELD(savedSpecialMuzzle2);
    AUTOGUN_FIELD(buttonYES);
    AUTOGUN_FIELD(buttonNO);
    AUTOGUN_METHOD(CurrentItemSpecs);
    AUTOGUN_METHOD(KararTag);
    AUTOGUN_METHOD(KararSpecialFirst);
    AUTOGUN_METHOD(KararSpecialSec);
    AUTOGUN_METHOD(CurrentItemImage);
    AUTOGUN_METHOD(ButtonYES);
    AUTOGUN_METHOD(ButtonNO);
    AUTOGUN_METHOD(SwapItemImage);
    AUTOGUN_METHOD(SwapItemSpecs);
    AUTOGUN_METHOD(ResetAll);
    AUTOGUN_METHOD(ApplySpecs);
}

}  // namespace game
