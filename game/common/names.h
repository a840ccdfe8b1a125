/*
 * Holds the exact texts and values by which gameplay code recognises things: tags are compared on
 * contacts and counted across a scene, entity and scene names are matched as whole strings, and
 * colours are ready-made RGBA vectors. Everything is an inline constant, so several units can
 * include it and share one definition. A constant's identifier and its text differ in places, such
 * as SekenBullet and "sekenBullet", so code should use the constant and not retype the text.
 */
#pragma once
// The game's shared vocabulary: tags, entity names, scene names and named colours.
#include <string_view>

#include <glm/glm.hpp>

namespace game {

namespace tags {
inline constexpr std::string_view Player = "Player";
// Walking enemies and gunners carry different tags: OpenDoor and EnemyWaves add the two counts,
// while Spawn limits each on its own. An enemy under a third tag would be missed by these counts.
inline constexpr std::string_view Enemy = "Enemy";
inline constexpr std::string_view EnemyCop = "EnemyCop";
// Enemy destroys a Bullet1 on contact but leaves a sekenBullet in place, though both take the same
// amount from its health.
inline constexpr std::string_view Bullet1 = "Bullet1";
inline constexpr std::string_view SekenBullet = "sekenBullet";
inline constexpr std::string_view EnemyCopBullet = "enemyCopBullet";
inline constexpr std::string_view Wall = "Wall";
inline constexpr std::string_view DangerZone = "DangerZone";
inline constexpr std::string_view Trap1 = "trap1";
inline constexpr std::string_view RSide = "RSide";
inline constexpr std::string_view LSide = "LSide";
inline constexpr std::string_view Gem = "Gem";
inline constexpr std::string_view RandomItem = "Random Item";
inline constexpr std::string_view PuMoveSpeed = "puMoveSpeed";
inline constexpr std::string_view PuFireSpeed = "puFireSpeed";
inline constexpr std::string_view PuDamageUp = "puDamageUp";
inline constexpr std::string_view TutGunObj = "tutGunObj";
inline constexpr std::string_view YellowGun = "yellowGun";
inline constexpr std::string_view BlueGun = "blueGun";
inline constexpr std::string_view RedGun = "redGun";
inline constexpr std::string_view CyanGun = "cyanGun";
inline constexpr std::string_view SniperGun = "sniperGun";
inline constexpr std::string_view SekenGun = "sekenGun";
inline constexpr std::string_view Bush1 = "bush1";
inline constexpr std::string_view CardBox = "cardBox";
inline constexpr std::string_view WoodBox = "woodBox";
inline constexpr std::string_view BeachBall = "beachBall";
inline constexpr std::string_view TeleportLevel = "TeleportLevel";
inline constexpr std::string_view TeleportMarket = "TeleportMarket";
inline constexpr std::string_view HS = "HS";
inline constexpr std::string_view HowMany = "HowMany";
inline constexpr std::string_view Dipcik = "dipcik";
inline constexpr std::string_view GunBody = "gunbody";
inline constexpr std::string_view Muzzle = "muzzle";
}  // namespace tags

namespace names {
inline constexpr std::string_view Player1 = "Player1";
inline constexpr std::string_view Gun1 = "gun1";
// Spells out Player1, Gun1 and the text "dipcik" again, joined by slashes, so a rename of one of
// those has to be repeated here.
inline constexpr std::string_view GunDipcikPath = "Player1/gun1/dipcik";
inline constexpr std::string_view ItemInfo = "ItemInfo";
inline constexpr std::string_view CanvasPause = "CanvasPause";
inline constexpr std::string_view MainMenuControl = "MainMenuControl";
inline constexpr std::string_view PlayerCanIcon = "PlayerCanIcon";
inline constexpr std::string_view PlayerCanIcon2 = "PlayerCanIcon2";
inline constexpr std::string_view PlayerCanIcon3 = "PlayerCanIcon3";
inline constexpr std::string_view RewardHealAD = "RewardHealAD";
inline constexpr std::string_view TakeGunIcon = "takeGunIcon";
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
inline constexpr int kSurvivalEnd = 24;
// A whole, case-sensitive match: "level21", "Level2" or an empty name gives false. It tests names,
// not the build indexes above, so a new survival scene needs its name added here.
inline bool isSurvivalScene(std::string_view name) {
    return name == Level21 || name == Level22 || name == Level23 || name == Level24;
}
}  // namespace scenes

namespace colors {
inline constexpr glm::vec4 white{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr glm::vec4 black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr glm::vec4 red{1.0f, 0.0f, 0.0f, 1.0f};
// 235/255 is about 0.922 and 4/255 about 0.016, so this is a little warmer than the pure yellow
// (1, 1, 0).
inline constexpr glm::vec4 yellow{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f};
inline constexpr glm::vec4 blue{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr glm::vec4 magenta{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr glm::vec4 cyan{0.0f, 1.0f, 1.0f, 1.0f};
}  // namespace colors

}  // namespace game
