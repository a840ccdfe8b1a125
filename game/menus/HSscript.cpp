/*
 * Keeps the stored best score and its label level with the run score. Both numbers live in the
 * settings store, which onFrame reads afresh each time.
 */
#include "game/menus/HSscript.h"

#include "game/common/keys.h"
#include "platform/engine/shortcuts.h"
#include "platform/core/registration.h"
#include "platform/store/settings.h"

namespace game {

void HSscript::onStart() {
    if (platform::UIText* t = hsText.get()) t->setText(platform::settings().getInt(keys::SaveHScore, 0));
}

void HSscript::onFrame() {
    auto& store = platform::settings();
    gemCount = store.getInt(keys::hs, 0);
    // Strictly greater: with 40 stored, 40 writes nothing, while 41 is saved and shown.
    if (gemCount > store.getInt(keys::SaveHScore, 0)) {
        store.setInt(keys::SaveHScore, gemCount);
        if (platform::UIText* t = hsText.get()) t->setText(gemCount);
    }
}

AUTOGUN_BEHAVIOUR(HSscript) {
    AUTOGUN_FIELD(hsScore);
    AUTOGUN_FIELD(hsText);
    AUTOGUN_FIELD(gemCount);
    AUTOGUN_FIELD(gemCountText);
}

}  // namespace game
