#pragma once
// What the four breakable props share: the drop decided at level start and dropped when the
// prop breaks. Not a behaviour.
#include "platform/engine/shortcuts.h"
#include "platform/core/entity.h"
#include "platform/base/random.h"
#include "platform/core/registry.h"

namespace game::prop {

// 0: the first drop, 2: the second, 1: nothing. Equal chances.
inline int rollDrop() { return platform::random().range(0, 3); }

inline void spawnHere(const platform::TemplateRef& t, const platform::Entity& at) {
    if (t) platform::spawn(*t.tmpl, at.position(), at.rotation());
}

// Drops once: the roll reads "nothing" afterwards, whatever touches the prop again.
inline void dropStep(int& randomItemNumber, const platform::TemplateRef& randomItem,
                     const platform::TemplateRef& randomItem2, const platform::Entity& at) {
    if (randomItemNumber == 0) spawnHere(randomItem, at);
    else if (randomItemNumber == 2) spawnHere(randomItem2, at);
    else return;
    randomItemNumber = 1;
}

}  // namespace game::prop
