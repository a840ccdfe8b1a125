#include "game/props/RandomItemSpawnScript.h"

#include "game/props/DropTable.h"
#include "platform/engine/engine.h"
#include "platform/base/random.h"
#include "platform/core/registration.h"

namespace game {

namespace {
constexpr int kItemRolls = 15;
// Every roll drops something; the sixth gun has one roll, the others two. Only the fire-speed
// power-up comes after 0.1 s.
constexpr drop::Row kItemTable[] = {
    {2, "puFireSpeed", 0.1f}, {4, "puMoveSpeed", 0.6f}, {6, "gun1Up", 0.6f},  {8, "gun2Up", 0.6f},
    {10, "gun3Up", 0.6f},     {12, "gun4Up", 0.6f},     {14, "gun5Up", 0.6f}, {15, "gun6Up", 0.6f},
};
}  // namespace

void RandomItemSpawnScript::onStart() {
    randomItemNumber = platform::random().range(0, kItemRolls);
    drop::schedule(*this, randomItemNumber, kItemTable);
    // A lifetime shorter than the delay loses the drop: the call dies with the entity.
    platform::destroy(entity(), destroyTime);
}

void RandomItemSpawnScript::spawn(const platform::TemplateRef& t) {
    if (t) platform::spawn(*t.tmpl, entity().position(), entity().rotation());
}

void RandomItemSpawnScript::puFireSpeed() { spawn(puFireSpeedItem); }
void RandomItemSpawnScript::puMoveSpeed() { spawn(puMoveSpeedItem); }
void RandomItemSpawnScript::gun1Up() { spawn(gun1); }
void RandomItemSpawnScript::gun2Up() { spawn(gun2); }
void RandomItemSpawnScript::gun3Up() { spawn(gun3); }
void RandomItemSpawnScript::gun4Up() { spawn(gun4); }
void RandomItemSpawnScript::gun5Up() { spawn(gun5); }
void RandomItemSpawnScript::gun6Up() { spawn(gun6); }

AUTOGUN_BEHAVIOUR(RandomItemSpawnScript) {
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
