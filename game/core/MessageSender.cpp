#include "game/core/MessageSender.h"

#include "engine/lib/Messenger.h"

MessageSender::MessageSender(const std::string& message)
    : TeskLib::Tickable(true), mMessage(message), mSent(false) {
}

bool MessageSender::tick() {
    cancel();
    return true;
}

void MessageSender::cancel() {
    if (mSent) {
        return;
    }
    mSent = true;
    TeskLib::Messenger::instance()->send(mMessage);
}
