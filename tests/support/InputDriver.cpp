/*
 * Turns scripted input into calls on mouse and keyboard objects. Whether mFake is set decides
 * where those come from: the driver's own devices, installed in the fake environment by the
 * constructor, or the current environment's, looked up again at each call. Input methods go
 * through mouse() or keyboard() and do nothing when that gives null. The destructor uses the fake
 * environment, so that must outlive the driver.
 */
#include "InputDriver.h"

#include "FakeEnvironment.h"
#include "NullGraphics.h"
#include "engine/core/Environment.h"
#include "engine/core/Keyboard.h"
#include "engine/lib/TeskAssert.h"

#include <cmath>

namespace {

bool validIndex(int index) {
    return index >= 0 && index < InputDriver::NUM_MICE;
}

// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int toPixel(float value) {
    return static_cast<int>(std::lround(value));
}

} // namespace

InputDriver::InputDriver(FakeEnvironment& environment) : mFake(&environment) {
    if (environment.getGraphics() == nullptr) {
        // Mice check their moves against the screen size.
        mOwnGraphics = std::make_unique<NullGraphics>();
        environment.setGraphics(mOwnGraphics.get());
    }
    for (int i = 0; i < NUM_MICE; ++i) {
        mOwnMice[i] = std::make_unique<Tesk::Mouse>(i);
        environment.setMouse(i, mOwnMice[i].get());
        mOwnMice[i]->setConnected(true);
    }
    mOwnKeyboard = std::make_unique<Tesk::Keyboard>();
    mOwnKeyboard->setConnected(true);
    environment.setKeyboard(mOwnKeyboard.get());
}

InputDriver::InputDriver() {
}

InputDriver::~InputDriver() {
    // A driver built without a fake environment installed nothing, so there is nothing to take
    // back.
    if (mFake == nullptr) {
        return;
    }
    // Only what is still ours is taken back out of the fake environment.
    for (int i = 0; i < NUM_MICE; ++i) {
        // A test may have put its own device in this slot since; that one stays. Clearing ours
        // here comes before the members are destroyed, so the environment is not left pointing at
        // a freed mouse.
        if (mFake->getMouse(i) == mOwnMice[i].get()) {
            mFake->setMouse(i, nullptr);
        }
    }
    if (mFake->getKeyboard(0) == mOwnKeyboard.get()) {
        mFake->setKeyboard(nullptr);
    }
    if (mOwnGraphics && mFake->getGraphics() == mOwnGraphics.get()) {
        mFake->setGraphics(nullptr);
    }
}

Tesk::Mouse* InputDriver::mouse(int index) const {
    TESK_ASSERT(validIndex(index));
    // Tested again so that a bad index gives null, and the input is ignored, even where the
    // assertion does not stop the program.
    if (!validIndex(index)) {
        return nullptr;
    }
    if (mFake != nullptr) {
        return mOwnMice[index].get();
    }
    return Tesk::Environment::exists() ? Tesk::Environment::instance()->getMouse(index) : nullptr;
}

Tesk::Keyboard* InputDriver::keyboard() const {
    if (mFake != nullptr) {
        return mOwnKeyboard.get();
    }
    // The count is checked first, so keyboard 0 is asked for only when the environment reports
    // having one.
    if (!Tesk::Environment::exists() || Tesk::Environment::instance()->getNumKeyboards() < 1) {
        return nullptr;
    }
    return Tesk::Environment::instance()->getKeyboard(0);
}

void InputDriver::move(int index, float x, float y) {
    if (Tesk::Mouse* m = mouse(index)) {
        // As the platform does: a move from outside the window enters it first.
        if (!m->isInWindow()) {
            m->enter();
        }
        m->move(toPixel(x), toPixel(y));
    }
}

void InputDriver::press(int index, int button, int clickCount) {
    if (Tesk::Mouse* m = mouse(index)) {
        m->buttonDown(button, clickCount);
    }
}

void InputDriver::release(int index, int button) {
    if (Tesk::Mouse* m = mouse(index)) {
        m->buttonUp(button);
    }
}

// Goes through press with its default click count of 1; a double click needs press called with a
// count of 2.
void InputDriver::click(int index, int button) {
    press(index, button);
    release(index, button);
}

void InputDriver::wheel(int index, int delta) {
    if (Tesk::Mouse* m = mouse(index)) {
        m->wheel(delta);
    }
}

void InputDriver::enter(int index) {
    if (Tesk::Mouse* m = mouse(index)) {
        m->enter();
    }
}

void InputDriver::leave(int index) {
    if (Tesk::Mouse* m = mouse(index)) {
        m->leave();
    }
}

void InputDriver::key(unsigned int character, int keyCode, int modifiers) {
    keyDown(character, keyCode, modifiers);
    keyUp(character, keyCode, modifiers);
}

void InputDriver::keyDown(unsigned int character, int keyCode, int modifiers) {
    if (Tesk::Keyboard* k = keyboard()) {
        k->keyDown(character, keyCode, modifiers);
    }
}

void InputDriver::keyUp(unsigned int character, int keyCode, int modifiers) {
    if (Tesk::Keyboard* k = keyboard()) {
        k->keyUp(character, keyCode, modifiers);
    }
}
