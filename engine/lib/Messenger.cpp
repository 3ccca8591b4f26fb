#include "engine/lib/Messenger.h"

#include "engine/lib/MessageListener.h"
#include "engine/lib/TeskAssert.h"

namespace TeskLib {

Messenger::~Messenger() = default;

void Messenger::addListener(MessageListener* listener) {
    mListeners.pushBack(listener);
}

void Messenger::removeListener(MessageListener* listener) {
    mListeners.remove(listener);
}

void Messenger::removeAllRegistrations(MessageListener* listener) {
    mListeners.removeAll(listener);
}

void Messenger::send(const std::string& message, MessageSource* source, void* data) {
    // The text may belong to a listener that this very message makes delete itself.
    const std::string text(message);
    mListeners.forEachReverse(
        [&](MessageListener* listener) { listener->handleMessage(text, source, data); });
}

} // namespace TeskLib
