#pragma once
// InputDriver: scripted mouse and keyboard input for tests. It plays the platform layer's part
// in the event pass: every call goes into the same device entry points the environment calls
// (Tesk::Mouse::move, buttonDown, buttonUp, wheel, enter, leave; Tesk::Keyboard::keyDown,
// keyUp), so the game's listeners hear exactly what they hear in play, in the same order.
//
// Two ways to build one:
//   InputDriver input(fakeEnv);   // four mice and a keyboard of its own, connected, installed in
//                                 // the fake environment (with an 800 by 600 NullGraphics when
//                                 // it has no graphics) until the driver goes
//   InputDriver input;            // the current environment's own devices (a real
//                                 // LinuxEnvironment under Xvfb); nothing is installed
//
//   input.move(0, 400, 300);      // mouse 0 to (400, 300): enters the window first if outside
//   input.press(0);               // left button down (click count 1)
//   input.release(0);
//   input.key('m', Tesk::KeyboardListener::KEY_OTHER, Tesk::KeyboardListener::MOD_CTRL);
//
// Rules of use: positions are virtual-viewport pixels, rounded to whole pixels as the platform
// reports them; mouse indexes 0 to 3 (another index is a programming error, and ignored). The
// game hears nothing until its listeners are registered on the devices (Zav::loadComplete, or
// the test's own addListener). Main thread only.
#include "engine/core/Keyboard.h"
#include "engine/core/KeyboardListener.h"
#include "engine/core/Mouse.h"

#include <memory>

namespace Tesk {
class Graphics;
}
class FakeEnvironment;

class InputDriver {
public:
    static const int NUM_MICE = 4;

    explicit InputDriver(FakeEnvironment& environment);
    InputDriver();
    ~InputDriver();
    InputDriver(const InputDriver&) = delete;
    InputDriver& operator=(const InputDriver&) = delete;

    // The device, or null when the environment has none at that index.
    Tesk::Mouse* mouse(int index) const;
    Tesk::Keyboard* keyboard() const;

    void move(int mouse, float x, float y);
    void press(int mouse, int button = Tesk::Mouse::BUTTON_LEFT, int clickCount = 1);
    void release(int mouse, int button = Tesk::Mouse::BUTTON_LEFT);
    // Press and release where the mouse is.
    void click(int mouse, int button = Tesk::Mouse::BUTTON_LEFT);
    void wheel(int mouse, int delta);
    void enter(int mouse);
    void leave(int mouse);
    // A key press and its release; keyDown and keyUp alone for held keys.
    void key(unsigned int character, int keyCode = Tesk::KeyboardListener::KEY_OTHER,
             int modifiers = 0);
    void keyDown(unsigned int character, int keyCode = Tesk::KeyboardListener::KEY_OTHER,
                 int modifiers = 0);
    void keyUp(unsigned int character, int keyCode = Tesk::KeyboardListener::KEY_OTHER,
               int modifiers = 0);

private:
    FakeEnvironment* mFake = nullptr;
    std::unique_ptr<Tesk::Mouse> mOwnMice[NUM_MICE];
    std::unique_ptr<Tesk::Keyboard> mOwnKeyboard;
    std::unique_ptr<Tesk::Graphics> mOwnGraphics;
};
