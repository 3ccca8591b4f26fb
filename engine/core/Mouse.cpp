/*
 * Turns incoming mouse events into stored state and listener calls. Apart from wheel, which stores
 * nothing, the entry points update position, held buttons or window flags first, so a listener
 * that queries the mouse finds the new state. They then go through dispatch, which picks the
 * listener lists, and walk, which maps the event kind to one MouseListener call. Connection
 * changes take a separate path, to the environment instead of the listeners.
 */
#include "engine/core/Mouse.h"

#include "engine/core/Environment.h"
#include "engine/core/MouseListener.h"
#include "engine/lib/TeskAssert.h"

#include <algorithm>

using std::find;

namespace Tesk {

Mouse::Mouse(int index) : mPosition(0.0f, 0.0f), mIndex(index) {
}

void Mouse::setEnabled(bool enabled) {
    Controller::setEnabled(enabled);
}

void Mouse::setConnected(bool connected) {
    // Repeating the current state returns early, so the environment is notified once per real
    // change.
    if (connected == isConnected()) {
        return;
    }
    Controller::setConnected(connected);
    if (connected) {
        Environment::notifyMouseConnected(mIndex);
    } else {
        Environment::notifyMouseDisconnected(mIndex);
    }
}

// clang-format off
void Mouse::addListener(MouseListener* listener) {
    TESK_ASSERT(find(mListeners.begin(),mListeners.end(),listener) == mListeners.end());
    mListeners.pushBack(listener);
}

void Mouse::removeListener(MouseListener* listener) {
    TESK_ASSERT(find(mListeners.begin(),mListeners.end(),listener) != mListeners.end());
    mListeners.remove(listener);
}

void Mouse::addLowLevelListener(MouseListener* listener) {
    TESK_ASSERT(find(mLowLevelListeners.begin(),mLowLevelListeners.end(),listener) == mLowLevelListeners.end());
    mLowLevelListeners.pushBack(listener);
}

void Mouse::removeLowLevelListener(MouseListener* listener) {
    TESK_ASSERT(find(mLowLevelListeners.begin(),mLowLevelListeners.end(),listener) != mLowLevelListeners.end());
    mLowLevelListeners.remove(listener);
}

bool Mouse::isButtonDown(int button) const {
    TESK_ASSERT(button==BUTTON_LEFT || button==BUTTON_RIGHT || button==BUTTON_MIDDLE);
    // mButtonHeld has three slots, so a code such as BUTTON_OTHER (255) must not reach the index.
    if (button < 0 || button > 2) {
        return false;
    }
    return mButtonHeld[button];
}
// clang-format on

void Mouse::move(int x, int y) {
    const int w = Environment::getScreenWidth();
    const int h = Environment::getScreenHeight();
    // Positions up to half a screen outside are accepted: with w = 800, x may run from -400 to
    // 1200. Anything further changes no state and reaches no listener.
    if (x < -(w / 2) || x > (3 * w) / 2 || y < -(h / 2) || y > (3 * h) / 2) {
        return;
    }
    mInWindow = true;
    mPosition = TeskLib::Vector2(static_cast<float>(x), static_cast<float>(y));
    dispatch(EVENT_MOVE, 0, 0);
}

void Mouse::buttonDown(int button, int clickCount) {
    // BUTTON_OTHER has no slot but is still dispatched. The held state is recorded even while the
    // mouse is inactive or its buttons are disabled.
    if (button >= 0 && button <= 2) {
        mButtonHeld[button] = true;
    }
    dispatch(EVENT_DOWN, button, clickCount);
}

void Mouse::buttonUp(int button) {
    if (button >= 0 && button <= 2) {
        mButtonHeld[button] = false;
    }
    dispatch(EVENT_UP, button, 0);
}

void Mouse::wheel(int delta) {
    dispatch(EVENT_WHEEL, delta, 0);
}

void Mouse::enter() {
    mCursorVisible = true;
    mInWindow = true;
    dispatch(EVENT_ENTER, 0, 0);
}

void Mouse::leave() {
    // Held buttons stay as they are; a release is recorded only by buttonUp.
    mCursorVisible = false;
    mInWindow = false;
    dispatch(EVENT_LEAVE, 0, 0);
}

// a carries the button or the wheel delta and b the click count; unused ones are 0. The conditions
// are tested once, before the ordinary walk, so a listener that disables the buttons does not cut
// that walk short.
void Mouse::dispatch(EventKind kind, int a, int b) {
    const bool buttonEvent = kind == EVENT_DOWN || kind == EVENT_UP || kind == EVENT_WHEEL;
    if (!mListeners.empty() && isActive() && (!buttonEvent || mButtonsEnabled)) {
        walk(mListeners, kind, a, b);
    }
    if (!mLowLevelListeners.empty()) {
        walk(mLowLevelListeners, kind, a, b);
    }
}

void Mouse::walk(TeskLib::WalkSafeList<MouseListener*>& listeners, EventKind kind, int a, int b) {
    listeners.forEach([&](MouseListener* listener) {
        switch (kind) {
        case EVENT_MOVE:
            listener->mouseMove(this);
            break;
        case EVENT_DOWN:
            listener->mouseButtonDown(this, a, b);
            break;
        case EVENT_UP:
            listener->mouseButtonUp(this, a);
            break;
        case EVENT_WHEEL:
            listener->mouseWheel(this, a);
            break;
        case EVENT_ENTER:
            listener->mouseEnter(this);
            break;
        case EVENT_LEAVE:
            listener->mouseLeave(this);
            break;
        }
    });
}

} // namespace Tesk
