#pragma once
// Stored-settings keys. Every key holds one type, read with the type's zero default
// (int 0, float 0, string "").
#include <string_view>

namespace game::keys {

// Level progress and menu settings.
inline constexpr std::string_view openLevel = "openLevel";      // int: furthest story level reached
inline constexpr std::string_view soundOnOff = "soundOnOff";    // int: 1 = sound off
inline constexpr std::string_view rateUs = "rateUs";            // string: "openSurvive" once rated
inline constexpr std::string_view rateUsDone = "openSurvive";
inline constexpr int kSoundOff = 1;

// Scores.
inline constexpr std::string_view hs = "hs";                    // int: kills of the current survival run
inline constexpr std::string_view SaveHScore = "SaveHScore";    // int: best survival score

// Gems.
inline constexpr std::string_view gem = "gem";                  // int: gems a level starts with

// Equipped gun parts (all owned by the gun-part system). Marker keys hold 5 when present.
inline constexpr int kMarkerPresent = 5;
inline constexpr std::string_view controlDipcik = "controlDipcik";
inline constexpr std::string_view controlGunBody = "controlGunBody";
inline constexpr std::string_view controlMuzzle = "controlMuzzle";
inline constexpr std::string_view savedRandomItemDipcik = "savedRandomItemDipcik";
inline constexpr std::string_view savedRandomItemGunBody = "savedRandomItemGunBody";
inline constexpr std::string_view savedRandomItemMuzzle = "savedRandomItemMuzzle";
inline constexpr std::string_view speedDipcik1 = "speedDipcik1";
inline constexpr std::string_view speedDipcik2 = "speedDipcik2";
inline constexpr std::string_view speedGunBody1 = "speedGunBody1";
inline constexpr std::string_view speedGunBody2 = "speedGunBody2";
inline constexpr std::string_view speedMuzzle1 = "speedMuzzle1";
inline constexpr std::string_view speedMuzzle2 = "speedMuzzle2";
inline constexpr std::string_view fireSpeedDipcik1 = "fireSpeedDipcik1";  // float
inline constexpr std::string_view fireSpeedDipcik2 = "fireSpeedDipcik2";  // float
inline constexpr std::string_view fireSpeedGunBody1 = "fireSpeedGunBody1";  // float
inline constexpr std::string_view fireSpeedGunBody2 = "fireSpeedGunBody2";  // float
inline constexpr std::string_view fireSpeedMuzzle1 = "fireSpeedMuzzle1";  // float
inline constexpr std::string_view fireSpeedMuzzle2 = "fireSpeedMuzzle2";  // float
inline constexpr std::string_view gunRangeDipcik1 = "gunRangeDipcik1";
inline constexpr std::string_view gunRangeDipcik2 = "gunRangeDipcik2";
inline constexpr std::string_view gunRangeGunBody1 = "gunRangeGunBody1";
inline constexpr std::string_view gunRangeGunBody2 = "gunRangeGunBody2";
inline constexpr std::string_view gunRangeMuzzle1 = "gunRangeMuzzle1";
inline constexpr std::string_view gunRangeMuzzle2 = "gunRangeMuzzle2";
inline constexpr std::string_view damageDipcik1 = "damageDipcik1";
inline constexpr std::string_view damageDipcik2 = "damageDipcik2";
inline constexpr std::string_view damageGunBody1 = "damageGunBody1";
inline constexpr std::string_view damageGunBody2 = "damageGunBody2";
inline constexpr std::string_view damageMuzzle1 = "damageMuzzle1";
inline constexpr std::string_view damageMuzzle2 = "damageMuzzle2";
inline constexpr std::string_view savedDipcikSpec1 = "savedDipcikSpec1";    // string
inline constexpr std::string_view savedDipcikSpec2 = "savedDipcikSpec2";    // string
inline constexpr std::string_view savedGunBodySpec1 = "savedGunBodySpec1";  // string
inline constexpr std::string_view savedGunBodySpec2 = "savedGunBodySpec2";  // string
inline constexpr std::string_view savedMuzzleSpec1 = "savedMuzzleSpec1";    // string
inline constexpr std::string_view savedMuzzleSpec2 = "savedMuzzleSpec2";    // string
inline constexpr std::string_view weaponDamage = "weaponDamage";            // int: live value
inline constexpr std::string_view realSpeed = "realSpeed";                  // float: live value
inline constexpr std::string_view fireDelay = "fireDelay";                  // float: live value
inline constexpr std::string_view distance = "distance";                    // float: live value
inline constexpr std::string_view DegerleriKontrolEt = "DegerleriKontrolEt";

// The accepted look of each slot, by sprite name (string), written by YES beside the slot's
// other keys. The slot index alone cannot bring the look back: it points into a sprite table
// that every level load resets and every offer of the slot rewrites.
inline constexpr std::string_view savedDipcikSprite = "savedDipcikSprite";
inline constexpr std::string_view savedGunBodySprite = "savedGunBodySprite";
inline constexpr std::string_view savedMuzzleSprite = "savedMuzzleSprite";

}  // namespace game::keys
