/*
 * Writes the stored best score into the label once at start, or 0 when none has been saved.
 */
#include "game/menus/HSMAIN.h"

#include "game/common/keys.h"
#include "platform/engine/shortcuts.h"
#include "platform/core/registration.h"
#include "platform/store/settings.h"

namespace game {

void HSMAIN::onStart() {
    if (platform::UIText* t = hsTextMain.get()) t->setText(platform::settings().getInt(keys::SaveHScore, 0));
}

AUTOGUN_BEHAVIOUR(HSMAIN) { AUTOGUN_FIELD(hsTextMain); }

}  // namespace game
