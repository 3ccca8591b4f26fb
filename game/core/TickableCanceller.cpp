/*
 * Funnels tick, cancel and mouse press into one cancel() that a flag lets through once.
 */
#include "game/core/TickableCanceller.h"

TickableCanceller::TickableCanceller(TeskLib::Tickable* target)
    : TeskLib::Tickable(true), mTarget(target), mDone(false) {
}

bool TickableCanceller::tick() {
    if (!mDone) {
        cancel();
    }
    return true;
}

void TickableCanceller::cancel() {
    if (mDone) {
        return;
    }
    // Set before the call, so a target that calls back here returns at once.
    mDone = true;
    if (mTarget != nullptr) {
        mTarget->cancel();
    }
}

void TickableCanceller::mouseButtonDown(Tesk::Mouse*, int, int) {
    cancel();
}
