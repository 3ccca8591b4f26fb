#include "engine/lib/Messenger.h"

#include "engine/lib/MessageListener.h"
#include "engine/lib/TeskAssert.h"

namespace TeskLib {

Messenger* Messenger::gInstance = nullptr;

void Messenger::init() {
    TESK_ASSERT(gInstance == nullptr);
    gInstance = new Messenger();
}

Messenger* Messenger::instance() {
    TESK_ASSERT(gInstance != nullptr);
    return gInstance;
}

void Messenger::destroy() {
    delete gInstance;
    gInstance = nullptr;
}

Messenger::~Messenger() = default;

void Messenger::addListener(MessageListener* listener) {
    mListeners.push_back(listener);
}

void Messenger::removeAt(std::size_t index) {
    mListeners.erase(mListeners.begin() + static_cast<std::ptrdiff_t>(index));
    for (std::size_t* cursor : mCursors) {
        if (index < *cursor) {
            --*cursor;
        }
    }
}

void Messenger::removeListener(MessageListener* listener) {
    for (std::size_t i = 0; i < mListeners.size(); i++) {
        if (mListeners[i] == listener) {
            removeAt(i);
            return;
        }
    }
}

void Messenger::removeAllRegistrations(MessageListener* listener) {
    for (std::size_t i = mListeners.size(); i-- > 0;) {
        if (mListeners[i] == listener) {
            removeAt(i);
        }
    }
}

void Messenger::send(const std::string& message, MessageSource* source, void* data) {
    // The text may belong to a listener that this very message makes delete itself.
    const std::string text(message);
    std::size_t cursor = mListeners.size();
    mCursors.push_back(&cursor);
    while (cursor > 0) {
        --cursor;
        if (cursor < mListeners.size()) {
            mListeners[cursor]->handleMessage(text, source, data);
        }
    }
    mCursors.pop_back();
}

} // namespace TeskLib
