/*
 * Waits as a listener: tick registers with the input devices, a press or Escape calls cancel, and
 * the next tick reports finished. Cancel and the destructor share unregister, which does nothing
 * the second time because mRegistered is already cleared.
 */
#include "game/core/ClickWaiter.h"

#include "engine/core/Environment.h"
#include "engine/core/Keyboard.h"
#include "engine/core/Mouse.h"

ClickWaiter::ClickWaiter() : TeskLib::Tickable(true), mRegistered(false), mDone(false) {
}

ClickWaiter::~ClickWaiter() {
    unregister();
}

bool ClickWaiter::tick() {
    // Tested before registering, so a step cancelled before its first tick never starts listening.
    if (mDone) {
        return true;
    }
    // While no environment exists mRegistered stays false, and the next tick tries again.
    if (!mRegistered && Tesk::Environment::exists()) {
        Tesk::Environment* env = Tesk::Environment::instance();
        for (int i = 0; i < Tesk::Environment::NUM_MICE; ++i) {
            if (Tesk::Mouse* mouse = env->getMouse(i)) {
                mouse->addListener(this);
            }
        }
        mKeyboard = env->getKeyboard(0);
        if (mKeyboard != nullptr) {
            mKeyboard->addListener(this);
        }
        mRegistered = true;
    }
    return false;
}

void ClickWaiter::cancel() {
    unregister();
    mDone = true;
}

void ClickWaiter::mouseButtonDown(Tesk::Mouse*, int, int) {
    cancel();
}

void ClickWaiter::keyDown(unsigned int, int keyCode, int modifiers) {
    const int chord = MOD_ALT | MOD_SHIFT | MOD_CTRL | MOD_META;
    // Only the four chord bits count; other modifier bits do not stop Escape.
    if (keyCode == KEY_ESCAPE && (modifiers & chord) == 0) {
        cancel();
    }
}

void ClickWaiter::unregister() {
    // The environment may already be gone when the destructor runs; then only the fields are
    // reset.
    if (mRegistered && Tesk::Environment::exists()) {
        Tesk::Environment* env = Tesk::Environment::instance();
        for (int i = 0; i < Tesk::Environment::NUM_MICE; ++i) {
            if (Tesk::Mouse* mouse = env->getMouse(i)) {
                mouse->removeListener(this);
            }
        }
        if (mKeyboard != nullptr) {
            mKeyboard->removeListener(this);
        }
    }
    mKeyboard = nullptr;
    mRegistered = false;
}
