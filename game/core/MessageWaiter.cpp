/*
 * Holds a script at this step until a named message arrives: tick registers the step as a
 * listener, handleMessage marks it done, and the following tick reports that.
 */
#include "game/core/MessageWaiter.h"

#include "engine/lib/Messenger.h"

MessageWaiter::MessageWaiter(const std::string& message)
    : TeskLib::Tickable(true), mMessage(message), mRegistered(false), mDone(false) {
}

MessageWaiter::~MessageWaiter() {
    unregister();
}

bool MessageWaiter::tick() {
    if (mDone) {
        return true;
    }
    if (!mRegistered && TeskLib::Messenger::exists()) {
        TeskLib::Messenger::instance()->addListener(this);
        mRegistered = true;
    }
    return false;
}

void MessageWaiter::cancel() {
    unregister();
    mDone = true;
}

void MessageWaiter::handleMessage(const std::string& message, TeskLib::MessageSource*, void*) {
    if (!mDone && message == mMessage) {
        cancel();
    }
}

void MessageWaiter::unregister() {
    // The messenger may already be gone at shutdown. Clearing the flag either way makes a repeated
    // call, as from the destructor after cancel, harmless.
    if (mRegistered && TeskLib::Messenger::exists()) {
        TeskLib::Messenger::instance()->removeListener(this);
    }
    mRegistered = false;
}
