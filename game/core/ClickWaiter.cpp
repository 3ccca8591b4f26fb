#include "game/core/ClickWaiter.h"

#include "engine/core/Environment.h"
#include "engine/core/Mouse.h"

ClickWaiter::ClickWaiter() : TeskLib::Tickable(true), mRegistered(false), mDone(false) {
}

ClickWaiter::~ClickWaiter() {
    unregister();
}

bool ClickWaiter::tick() {
    if (mDone) {
        return true;
    }
    if (!mRegistered && Tesk::Environment::exists()) {
        for (int i = 0; i < Tesk::Environment::NUM_MICE; ++i) {
            if (Tesk::Mouse* mouse = Tesk::Environment::instance()->getMouse(i)) {
                mouse->addListener(this);
            }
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

void ClickWaiter::unregister() {
    if (mRegistered && Tesk::Environment::exists()) {
        for (int i = 0; i < Tesk::Environment::NUM_MICE; ++i) {
            if (Tesk::Mouse* mouse = Tesk::Environment::instance()->getMouse(i)) {
                mouse->removeListener(this);
            }
        }
    }
    mRegistered = false;
}
