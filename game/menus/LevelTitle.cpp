/*
 * Writes two lines of text at start, holds them for showSeconds, fades them out and then switches
 * off its own entity.
 */
#include "game/menus/LevelTitle.h"

#include <algorithm>

#include "platform/core/registration.h"
#include "platform/base/time.h"

namespace game {

namespace {
constexpr float kFadeSeconds = 0.6f;
}

void LevelTitle::onStart() {
    shown = 0.0f;
    if (title) title->setText(levelText);
    if (subtitle) subtitle->setText(nameText);
}

void LevelTitle::onFrame() {
    shown += platform::deltaTime();
    // Clamped to 1 until showSeconds has passed. With 2.5 seconds, a shown of 2.8 gives 1 - 0.3 /
    // 0.6 = 0.5.
    const float alpha = std::clamp(1.0f - (shown - showSeconds) / kFadeSeconds, 0.0f, 1.0f);
    if (title) title->color.a = alpha;
    if (subtitle) subtitle->color.a = alpha * 0.85f;
    if (shown >= showSeconds + kFadeSeconds) entity().setActive(false);
}

AUTOGUN_BEHAVIOUR(LevelTitle) {
    AUTOGUN_FIELD(levelText);
    AUTOGUN_FIELD(nameText);
    AUTOGUN_FIELD(title);
    AUTOGUN_FIELD(subtitle);
    AUTOGUN_FIELD(showSeconds);
    AUTOGUN_FIELD(shown);
}

}  // namespace game
