#include "game/core/MessageSender.h"

#include "engine/lib/Messenger.h"

MessageSender::MessageSender(const std::string& message) : mMessage(message) {
}

void MessageSender::apply() {
    // A script cancelled at shutdown may outlive the messenger.
    if (TeskLib::Messenger::exists()) {
        TeskLib::Messenger::instance()->send(mMessage);
    }
}
