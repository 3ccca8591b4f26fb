#pragma once
// Receives the keyboard's events. Special keys come with a negative key code and the character
// 0; every other key has the code -1 and is told apart by its Unicode character. Modifier bits:
// alt 1, shift 2, ctrl 4, meta 8, num lock 16, caps lock 32. keyUp precedes keyDown here on
// purpose (the order of the interface's slots); do not mix the two up.

namespace Tesk {

class KeyboardListener {
public:
    enum KeyCode {
        KEY_OTHER = -1,
        KEY_BACKSPACE = -256,
        KEY_TAB = -255,
        KEY_RETURN = -254,
        KEY_SHIFT = -253,
        KEY_CTRL = -252,
        KEY_PAUSE = -251,
        KEY_ESCAPE = -250,
        KEY_END = -249,
        KEY_HOME = -248,
        KEY_LEFT = -247,
        KEY_UP = -246,
        KEY_RIGHT = -245,
        KEY_DOWN = -244,
        KEY_INSERT = -243,
        KEY_DELETE = -242,
        KEY_F1 = -241, // F1 to F12 follow on: F12 is -230
        KEY_F4 = -238,
        KEY_F12 = -230,
    };
    enum Modifier {
        MOD_ALT = 1,
        MOD_SHIFT = 2,
        MOD_CTRL = 4,
        MOD_META = 8,
        MOD_NUMLOCK = 16,
        MOD_CAPSLOCK = 32,
    };

    virtual ~KeyboardListener() = default;
    virtual void keyUp(unsigned int character, int keyCode, int modifiers) = 0;
    virtual void keyDown(unsigned int character, int keyCode, int modifiers) = 0;
};

} // namespace Tesk
