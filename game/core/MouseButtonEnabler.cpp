/*
 * Passes the stored flag to the mouse; a null mouse is skipped.
 */
#include "game/core/MouseButtonEnabler.h"

#include "engine/core/Mouse.h"

void MouseButtonEnabler::apply() {
    if (mMouse != nullptr) {
        mMouse->setButtonsEnabled(mEnabled);
    }
}
