/*
 * Passes key events to the registered listeners. keyDown and keyUp differ only in the member
 * function pointer they give dispatch, which holds the activity check and the list walk for both.
 */
#include "engine/core/Keyboard.h"

#include "engine/core/KeyboardListener.h"
#include "engine/lib/TeskAssert.h"

#include <algorithm>

using std::find;

namespace Tesk {

// The listener must not be registered yet.
void Keyboard::addListener(KeyboardListener* listener) {
    // clang-format off
    TESK_ASSERT(find(mListeners.begin(),mListeners.end(),listener) == mListeners.end());
    // clang-format on
    mListeners.pushBack(listener);
}

// The listener must be registered at the time of the call.
void Keyboard::removeListener(KeyboardListener* listener) {
    // clang-format off
    TESK_ASSERT(find(mListeners.begin(),mListeners.end(),listener) != mListeners.end());
    // clang-format on
    mListeners.remove(listener);
}

void Keyboard::keyDown(unsigned int character, int keyCode, int modifiers) {
    dispatch(&KeyboardListener::keyDown, character, keyCode, modifiers);
}

void Keyboard::keyUp(unsigned int character, int keyCode, int modifiers) {
    dispatch(&KeyboardListener::keyUp, character, keyCode, modifiers);
}

void Keyboard::dispatch(Callback callback, unsigned int character, int keyCode, int modifiers) {
    // Events arriving while the keyboard is inactive are dropped, not kept for later.
    if (mListeners.empty() || !isActive()) {
        return;
    }
    mListeners.forEach(
        [&](KeyboardListener* listener) { (listener->*callback)(character, keyCode, modifiers); });
}

} // namespace Tesk
