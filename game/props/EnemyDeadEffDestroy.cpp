#include "game/props/EnemyDeadEffDestroy.h"

#include "game/props/DropTable.h"
#include "platform/engine/engine.h"
#include "platform/base/random.h"
#include "platform/core/registration.h"

namespace game {

namespace {
constexpr int kDeadEffRolls = 55;
// Rolls 17 to 54 drop nothing. Only the fire-speed power-up comes after 0.1 s.
constexpr drop::Row kDeadEffTable[] = {
    {3, "puFireSpeed", 0.1f}, {5, "puMoveSpeed", 0.6f}, {7, "gun1Up", 0.6f}, {9, "gun2Up", 0.6f},
    {11, "gun3Up", 0.6f},     {13, "gun4Up", 0.6f},     {15, "gun5Up", 0.6f}, {17, "gun6Up", 0.6f},
};
}  // namespace

void EnemyDeadEffDestroy::onStart() {
    randomItemNumber = platform::random().range(0, kDeadEffRolls);
    drop::schedule(*this, randomItemNumber, kDeadEffTable);
    // A lifetime shorter than the delay loses the drop: the call dies with the entity.
    platform::destroy(entity(), destroyTime);
}

void EnemyDeadEffDestroy::spawn(const platform::TemplateRef& t) {
    if (t) platform::spawn(*t.tmpl, entity().position(), entity().rotation());
}

void EnemyDeadEffDestroy::puFireSpeed() { spawn(puFireSpeedItem); }
void EnemyDeadEffDestroy::puMoveSpeed() { spawn(puMoveSpeedItem); }
void EnemyDeadEffDestroy::gun1Up() { spawn(gun1); }
void EnemyDeadEffDestroy::gun2Up() { spawn(gun2); }
void EnemyDeadEffDestroy::gun3Up() { spawn(gun3); }
void EnemyDeadEffDestroy::gun4Up() { spawn(gun4); }
void EnemyDeadEffDestroy::gun5Up() { spawn(gun5); }
void EnemyDeadEffDestroy::gun6Up() { spawn(gun6); }

AUTOGUN_BEHAVIOUR(EnemyDeadEffDestroy) {
    AUTOGUN_FIELD(destroyTime);
    AUTOGUN_FIELD(gun1);
    AUTOGUN_FIELD(gun2);
    AUTOGUN_FIELD(gun3);
    AUTOGUN_FIELD(gun4);
    AUTOGUN_FIELD(gun5);
    AUTOGUN_FIELD(gun6);
    AUTOGUN_FIELD(puMoveSpeedItem);
    AUTOGUN_FIELD(puFireSpeedItem);
    AUTOGUN_FIELD(randomItemNumber);
    AUTOGUN_FIELD(buttonYES);
    AUTOGUN_FIELD(buttonNO);
    AUTOGUN_METHOD(puFireSpeed);
    AUTOGUN_METHOD(puMoveSpeed);
    AUTOGUN_METHOD(gun1Up);
    AUTOGUN_METHOD(gun2Up);
    AUTOGUN_METHOD(gun3Up);
    AUTOGUN_METHOD(gun4Up);
    AUTOGUN_METHOD(gun5Up);
    AUTOGUN_METHOD(gun6Up);
}

}  // namespace game
