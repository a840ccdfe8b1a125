/*
 * Keeps a lock icon in step with a button and shows a timed hint in a label that others may use
 * too. ShowHint starts the countdown in shownFor, and onFrame runs it down.
 */
#include "game/menus/LockHint.h"

#include "platform/engine/engine.h"
#include "platform/core/registration.h"

namespace game {

void LockHint::onStart() {
    shownFor = 0.0f;
    // Hides the label only while it carries this hint's text.
    if (platform::UIText* l = hintLabel.get(); l && l->text() == hint) l->entity().setActive(false);
}

void LockHint::onFrame() {
    if (platform::Entity* lock = lockIcon.get())
        if (platform::UIButton* b = button.get()) lock->setActive(!b->interactable);
    // No hint of this button is running, so the label is left alone.
    if (shownFor <= 0.0f) return;
    shownFor -= platform::engine().time().unscaledDelta;
    if (shownFor > 0.0f) return;
    // The label is shared: another button's hint shown since then stays.
    if (platform::UIText* l = hintLabel.get(); l && l->text() == hint) l->entity().setActive(false);
}

void LockHint::ShowHint() {
    platform::UIText* l = hintLabel.get();
    if (!l) return;
    l->setText(hint);
    l->entity().setActive(true);
    // Pressing again restarts the full time instead of adding to it.
    shownFor = showSeconds;
}

AUTOGUN_BEHAVIOUR(LockHint) {
    AUTOGUN_FIELD(button);
    AUTOGUN_FIELD(lockIcon);
    AUTOGUN_FIELD(hintLabel);
    AUTOGUN_FIELD(hint);
    AUTOGUN_FIELD(showSeconds);
    AUTOGUN_FIELD(shownFor);
    AUTOGUN_METHOD(ShowHint);
}

}  // namespace game
