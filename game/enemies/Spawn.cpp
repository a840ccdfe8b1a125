/*
 * Fills the field from onFrame by counting tagged entities in the scene and spawning at most one
 * walker and one gunner a frame while a count is below its cap. As the counts come from the scene,
 * nothing has to be reported here when an enemy dies. onStart schedules the wave methods, and all
 * they do is set howManyEnemy, which the next onFrame compares with the walker count. Both halves
 * of onFrame draw into the same nextSpawn, posX, posY and pos, so the first must use its draws
 * before the second begins.
 */
#include "game/enemies/Spawn.h"

#include <string>

#include "game/common/names.h"
#include "platform/content/content.h"
#include "platform/core/scene.h"
#include "platform/engine/shortcuts.h"
#include "platform/base/random.h"
#include "platform/base/time.h"
#include "platform/core/registration.h"

namespace game {

namespace {
// The wave schedule, in scaled seconds from the spawner's start: pauses hold it back.
struct Wave {
    // Passed to invoke as a string, so it must match a method registered at the bottom.
    const char* method;
    float delay;
};
// The walker cap starts at 5, becomes 8 at 15 s and 10 at 25 s, then rises by 2 every 10 s to 20
// at 75 s.
constexpr Wave kWaves[] = {{"HowManyEnemyPlus", 15.0f}, {"Dalga3", 25.0f}, {"Dalga4", 35.0f}, {"Dalga5", 45.0f},
                           {"Dalga6", 55.0f},           {"Dalga7", 65.0f}, {"Dalga8", 75.0f}};
// Spawning goes on while this many or fewer are present, so the field settles at one more.
constexpr size_t kGunnersBeforeStop = Spawn::kMostGunners - 1;

void spawnAt(const platform::TemplateRef& which, glm::vec2 at, glm::quat rotation) {
    if (which) platform::spawn(*which.tmpl, {at.x, at.y, 0.0f}, rotation);
}

// Entries outside a short list (the content check reports it) spawn nothing.
platform::TemplateRef entry(const std::vector<platform::TemplateRef>& list, int i) {
    return i >= 0 && size_t(i) < list.size() ? list[size_t(i)] : platform::TemplateRef{};
}

void checkList(const std::vector<platform::TemplateRef>& list, size_t needed, std::string_view field,
               std::string_view tag, platform::CheckReport& report) {
    if (list.size() < needed)
        report.error(field, "holds " + std::to_string(list.size()) + " templates; indices 0 to " +
                                std::to_string(needed - 1) + " are drawn, so it needs at least " +
                                std::to_string(needed));
    // Entries past the needed count are checked as well, although the draw never reaches them.
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string at = std::string(field) + "[" + std::to_string(i) + "]";
        if (!list[i]) {
            report.error(at, "no template");
            continue;
        }
        const std::string has = report.tagOf(*list[i].tmpl);
        if (has != tag)
            report.error(at, "template \"" + list[i]->name() + "\" is tagged \"" + has + "\", not \"" +
                                 std::string(tag) + "\": the count would never reach the cap");
    }
}

void checkSpawn(const Spawn& s, platform::CheckReport& report) {
    checkList(s.enemy, Spawn::kWalkerTemplates, "enemy", tags::Enemy, report);
    checkList(s.enemyCop, Spawn::kGunnerTemplates, "enemyCop", tags::EnemyCop, report);
}
}  // namespace

void Spawn::onStart() {
    // Overrides a value from content, so each start begins at the first cap.
    howManyEnemy = 5;
    for (const Wave& w : kWaves) invoke(w.method, w.delay);
}

void Spawn::onFrame() {
    platform::Random& roll = platform::random();
    platform::Scene& scene = platform::scene();
    // The game clock, not the level's: only the first 2 s of the application spawn nothing.
    const double clock = platform::gameClock();
    const glm::quat rotation = entity().rotation();

    if (scene.countWithTag(tags::Enemy) < size_t(howManyEnemy)) {
        // The integer range leaves out its upper bound: randomPos is 1 or 2, and nextSpawn comes
        // out as 2 each time.
        randomPos = roll.range(1, 3);
        nextSpawn = float(roll.range(2, 3));
        randomEnemy = roll.range(0, kWalkerTemplates);
        // Both areas are drawn although one is used, and before the clock test, so a frame below
        // the cap takes the same number of random values even when nothing spawns.
        posX = roll.range(posXnumber1random, posXnumber2random);
        posY = roll.range(posYnumber1random, posYnumber2random);
        pos2X = roll.range(pos2Xnumber1random, pos2Xnumber2random);
        pos2Y = roll.range(pos2Ynumber1random, pos2Ynumber2random);
        pos = {posX, posY};
        pos2 = {pos2X, pos2Y};
        if (clock > nextSpawn) {
            spawnEnemyObj = entry(enemy, randomEnemy);
            spawnAt(spawnEnemyObj, randomPos == 1 ? pos : pos2, rotation);
        }
    }

    // The return is possible here because the walkers are already done. With 3 gunners present the
    // test lets one more in; with 4 it stops.
    if (scene.countWithTag(tags::EnemyCop) > kGunnersBeforeStop) return;
    nextSpawn = float(roll.range(2, 3));
    randomFireEnemy = roll.range(0, kGunnerTemplates);
    posX = roll.range(posXnumber1random, posXnumber2random);
    posY = roll.range(posYnumber1random, posYnumber2random);
    pos = {posX, posY};
    if (clock > nextSpawn) {
        spawnFireEnemyObj = entry(enemyCop, randomFireEnemy);
        spawnAt(spawnFireEnemyObj, pos, rotation);  // gunners come in area 1 only
    }
}

// The waves assign fixed caps rather than adding to the last one, so running one twice changes
// nothing.
void Spawn::HowManyEnemyPlus() { howManyEnemy = 8; }
void Spawn::Dalga3() { howManyEnemy = 10; }
void Spawn::Dalga4() { howManyEnemy = 12; }
void Spawn::Dalga5() { howManyEnemy = 14; }
void Spawn::Dalga6() { howManyEnemy = 16; }
void Spawn::Dalga7() { howManyEnemy = 18; }
void Spawn::Dalga8() { howManyEnemy = kMostWalkers; }

AUTOGUN_BEHAVIOUR(Spawn) {
    AUTOGUN_FIELD(enemy);
    AUTOGUN_FIELD(enemyCop);
    AUTOGUN_FIELD(spawnEnemyObj);
    AUTOGUN_FIELD(spawnFireEnemyObj);
    AUTOGUN_FIELD(nextSpawn);
    AUTOGUN_FIELD(randomEnemy);
    AUTOGUN_FIELD(randomFireEnemy);
    AUTOGUN_FIELD(randomPos);
    AUTOGUN_FIELD(howManyEnemy);
    AUTOGUN_FIELD(pos);
    AUTOGUN_FIELD(pos2);
    AUTOGUN_FIELD(posXnumber1random);
    AUTOGUN_FIELD(posXnumber2random);
    AUTOGUN_FIELD(posYnumber1random);
    AUTOGUN_FIELD(posYnumber2random);
    AUTOGUN_FIELD(pos2Xnumber1random);
    AUTOGUN_FIELD(pos2Xnumber2random);
    AUTOGUN_FIELD(pos2Ynumber1random);
    AUTOGUN_FIELD(pos2Ynumber2random);
    AUTOGUN_FIELD(posX);
    AUTOGUN_FIELD(posY);
    AUTOGUN_FIELD(pos2X);
    AUTOGUN_FIELD(pos2Y);
    // kWaves refers to these seven by name; a renamed method needs its entry there changed too.
    AUTOGUN_METHOD(HowManyEnemyPlus);
    AUTOGUN_METHOD(Dalga3);
    AUTOGUN_METHOD(Dalga4);
    AUTOGUN_METHOD(Dalga5);
    AUTOGUN_METHOD(Dalga6);
    AUTOGUN_METHOD(Dalga7);
    AUTOGUN_METHOD(Dalga8);
    AUTOGUN_CHECK(&checkSpawn);
}

}  // namespace game
