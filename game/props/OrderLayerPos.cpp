/*
 * Turns an entity's height into its sprite's sort order at intervals, through the renderer looked
 * up at creation.
 */
#include "game/props/OrderLayerPos.h"

#include "platform/core/registration.h"
#include "platform/base/time.h"

namespace game {

void OrderLayerPos::onCreate() { myRenderer = entity().get<platform::SpriteRenderer>(); }

void OrderLayerPos::onPhysicsStep() {
    timer -= platform::deltaTime();
    if (timer > 0.0f) return;
    timer = timerMax;
    // Single precision, truncated toward zero.
    const float order = float(sortingOrderBase) - entity().position().y - float(offset);
    // With base 5000, height 2.5 and offset 0, order is 4997.5 and 4997 is stored, so heights
    // under one unit apart can tie.
    if (platform::SpriteRenderer* r = myRenderer.get()) r->sortingOrder = int(order);
    if (runOnlyOnce) entity().removeBehaviour(this);
}

AUTOGUN_BEHAVIOUR(OrderLayerPos) {
    AUTOGUN_FIELD(sortingOrderBase);
    AUTOGUN_FIELD(offset);
    AUTOGUN_FIELD(runOnlyOnce);
    AUTOGUN_FIELD(timer);
    AUTOGUN_FIELD(timerMax);
    AUTOGUN_FIELD(myRenderer);
}

}  // namespace game
