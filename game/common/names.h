/*
 * Gives game code shared constants for the strings it has in common with the content, so that a
 * lookup or a tag test does not retype a literal. Tags and entity names are Name constants, scene
 * names are plain text views, and colours are RGBA vectors. Being inline constexpr, each constant
 * is one object across the program, however many units include the header. The quoted text is what
 * has to match the content; the constant's own spelling is free to differ.
 */
#pragma once
// The game's shared vocabulary: tags, entity names, scene names and named colours. Tags and
// entity names are interned (platform/name.h): lookups and tag tests by them are integer work.
#include <string_view>

#include <glm/glm.hpp>

#include "platform/base/name.h"

namespace game {

namespace tags {
inline constexpr platform::Name Player{"Player"};
inline constexpr platform::Name Enemy{"Enemy"};
inline constexpr platform::Name EnemyCop{"EnemyCop"};
inline constexpr platform::Name Bullet1{"Bullet1"};
// Constant and text differ in case here and in many tags below. Renaming the constant touches only
// code, while changing the quoted text breaks the match with entities that carry the tag.
inline constexpr platform::Name SekenBullet{"sekenBullet"};
inline constexpr platform::Name EnemyCopBullet{"enemyCopBullet"};
inline constexpr platform::Name Wall{"Wall"};
inline constexpr platform::Name DangerZone{"DangerZone"};
inline constexpr platform::Name Trap1{"trap1"};
inline constexpr platform::Name RSide{"RSide"};
inline constexpr platform::Name LSide{"LSide"};
inline constexpr platform::Name Gem{"Gem"};
// The space is part of the tag.
inline constexpr platform::Name RandomItem{"Random Item"};
inline constexpr platform::Name PuMoveSpeed{"puMoveSpeed"};
inline constexpr platform::Name PuFireSpeed{"puFireSpeed"};
inline constexpr platform::Name PuDamageUp{"puDamageUp"};
inline constexpr platform::Name TutGunObj{"tutGunObj"};
inline constexpr platform::Name YellowGun{"yellowGun"};
inline constexpr platform::Name BlueGun{"blueGun"};
inline constexpr platform::Name RedGun{"redGun"};
inline constexpr platform::Name CyanGun{"cyanGun"};
inline constexpr platform::Name SniperGun{"sniperGun"};
inline constexpr platform::Name SekenGun{"sekenGun"};
inline constexpr platform::Name Bush1{"bush1"};
inline constexpr platform::Name CardBox{"cardBox"};
inline constexpr platform::Name WoodBox{"woodBox"};
inline constexpr platform::Name BeachBall{"beachBall"};
inline constexpr platform::Name TeleportLevel{"TeleportLevel"};
inline constexpr platform::Name TeleportMarket{"TeleportMarket"};
inline constexpr platform::Name HS{"HS"};
inline constexpr platform::Name HowMany{"HowMany"};
inline constexpr platform::Name Dipcik{"dipcik"};
inline constexpr platform::Name GunBody{"gunbody"};
inline constexpr platform::Name Muzzle{"muzzle"};
}  // namespace tags

namespace names {
inline constexpr platform::Name Player1{"Player1"};
inline constexpr platform::Name Gun1{"gun1"};
// Spells out the texts of Player1 and Gun1 above, so a change to either has to be made here too.
inline constexpr platform::Name GunDipcikPath{"Player1/gun1/dipcik"};
inline constexpr platform::Name ItemInfo{"ItemInfo"};
inline constexpr platform::Name CanvasPause{"CanvasPause"};
inline constexpr platform::Name MainMenuControl{"MainMenuControl"};
inline constexpr platform::Name PlayerCanIcon{"PlayerCanIcon"};
inline constexpr platform::Name PlayerCanIcon2{"PlayerCanIcon2"};
inline constexpr platform::Name PlayerCanIcon3{"PlayerCanIcon3"};
inline constexpr platform::Name RewardHealAD{"RewardHealAD"};
inline constexpr platform::Name TakeGunIcon{"takeGunIcon"};
}  // namespace names

namespace scenes {
inline constexpr std::string_view MainMenu = "MainMenu";
inline constexpr std::string_view NewMarket = "NewMarket";
inline constexpr std::string_view Level21 = "Level21";
inline constexpr std::string_view Level22 = "Level22";
inline constexpr std::string_view Level23 = "Level23";
inline constexpr std::string_view Level24 = "Level24";
inline constexpr int kMainMenuIndex = 0;
// Survival scenes are drawn from build indexes [21, 24): 21, 22 or 23.
inline constexpr int kSurvivalFirst = 21;
// Exclusive bound: a draw covers 24 - 21 = 3 indexes.
inline constexpr int kSurvivalEnd = 24;
// Compares exact, case-sensitive names and does not consult the index range above, so Level24 is
// accepted too. A survival scene with a new name is recognised only once it is added here.
inline bool isSurvivalScene(std::string_view name) {
    return name == Level21 || name == Level22 || name == Level23 || name == Level24;
}
}  // namespace scenes

namespace colors {
// Components run from 0 to 1, in the order red, green, blue, alpha.
inline constexpr glm::vec4 white{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr glm::vec4 black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr glm::vec4 red{1.0f, 0.0f, 0.0f, 1.0f};
// Byte values 235 and 4 scaled to 0..1, about 0.922 and 0.016.
inline constexpr glm::vec4 yellow{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f};
inline constexpr glm::vec4 blue{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr glm::vec4 magenta{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr glm::vec4 cyan{0.0f, 1.0f, 1.0f, 1.0f};
}  // namespace colors

}  // namespace game
