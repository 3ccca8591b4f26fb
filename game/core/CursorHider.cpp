/*
 * Walks the environment's mouse slots and sets visibility and input from the same negated flag, so
 * the two change together.
 */
#include "game/core/CursorHider.h"

#include "engine/core/Environment.h"
#include "engine/core/Mouse.h"

void CursorHider::apply() {
    if (!Tesk::Environment::exists()) {
        return;
    }
    for (int i = 0; i < Tesk::Environment::NUM_MICE; ++i) {
        if (Tesk::Mouse* mouse = Tesk::Environment::instance()->getMouse(i)) {
            mouse->setCursorVisible(!mHide);
            mouse->setEnabled(!mHide);
        }
    }
}
