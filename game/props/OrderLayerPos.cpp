#include "game/props/OrderLayerPos.h"

#include "platform/registry.h"
#include "platform/time.h"

namespace game {

void OrderLayerPos::onCreate() { myRenderer = entity().get<platform::SpriteRenderer>(); }

void OrderLayerPos::onPhysicsStep() {
    timer -= platform::deltaTime();
    if (timer > 0.0f) return;
    timer = timerMax;
    // Single precision, truncated toward zero.
    const float order = float(sortingOrderBase) - entity().position().y - float(offset);
    if (platform::SpriteRenderer* r = myRenderer.get()) r->sortingOrder = int(order);
    if (runOnlyOnce) entity().removeBehaviour(this);
}

AUTOGUN_BEHAVIOUR(OrderLayerPos) {
    c.field("sortingOrderBase", &OrderLayerPos::sortingOrderBase);
    c.field("offset", &OrderLayerPos::offset);
    c.field("runOnlyOnce", &OrderLayerPos::runOnlyOnce);
    c.field("timer", &OrderLayerPos::timer);
    c.field("timerMax", &OrderLayerPos::timerMax);
    c.field("myRenderer", &OrderLayerPos::myRenderer);
}

}  // namespace game
