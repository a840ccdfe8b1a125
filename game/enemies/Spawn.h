#pragma once
// The survival spawner: tops the walking enemies up to a cap that rises in waves over the first
// 75 s, keeps up to four gunners on the field, and places newcomers at random points of two
// rectangular spawn areas. ("Dalga" is a wave.)
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/behaviour.h"
#include "platform/core/registry.h"

namespace game {

class Spawn : public platform::Behaviour {
public:
    std::vector<platform::TemplateRef> enemy;     // indices 0 to 13 are drawn; each tagged "Enemy"
    std::vector<platform::TemplateRef> enemyCop;  // indices 0 to 2 are drawn; each tagged "EnemyCop"
    platform::TemplateRef spawnEnemyObj;
    platform::TemplateRef spawnFireEnemyObj;
    float nextSpawn = 0.0f;
    int randomEnemy = 0;
    int randomFireEnemy = 0;
    int randomPos = 0;
    int howManyEnemy = 5;
    glm::vec2 pos{0.0f};
    glm::vec2 pos2{0.0f};
    float posXnumber1random = 0.0f;
    float posXnumber2random = 0.0f;
    float posYnumber1random = 0.0f;
    float posYnumber2random = 0.0f;
    float pos2Xnumber1random = 0.0f;
    float pos2Xnumber2random = 0.0f;
    float pos2Ynumber1random = 0.0f;
    float pos2Ynumber2random = 0.0f;
    float posX = 0.0f;
    float posY = 0.0f;
    float pos2X = 0.0f;
    float pos2Y = 0.0f;

    static constexpr int kWalkerTemplates = 14;
    // The most enemies the spawner keeps alive: walkers up to the last wave's cap, gunners while
    // fewer than four are on the field.
    static constexpr int kMostWalkers = 20;
    static constexpr int kMostGunners = 4;
    static constexpr int kGunnerTemplates = 3;

    void onStart() override;
    void onFrame() override;

    void HowManyEnemyPlus();
    void Dalga3();
    void Dalga4();
    void Dalga5();
    void Dalga6();
    void Dalga7();
    void Dalga8();
};

}  // namespace game
