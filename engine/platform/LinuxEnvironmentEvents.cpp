// LinuxEnvironment: SDL events turned into window, keyboard and mouse actions, and the mice of
// the multi-mouse kit.
#include "engine/lib/LogLine.h"
#include "engine/platform/LinuxEnvironment.h"

#include "engine/core/Keyboard.h"
#include "engine/core/KeyboardListener.h"
#include "engine/core/Mouse.h"
#include "engine/platform/LinuxGraphics.h"
#include "engine/platform/LinuxManyMouse.h"
#include "engine/platform/LinuxSoundPlayer.h"

#include <SDL.h>

#include <algorithm>

namespace Tesk {

// Routes what the main loop takes from SDL's queue: focus changes and quit requests are settled
// here, while key and pointer events pass through translating helpers to mKeyboard and mMice. A
// second source, the kit's own queue, is emptied by pollManyMouse after SDL's in the same pass of
// the loop. Both sources drive the same mMice, so mManyMouse picks one of them: while it is set,
// SDL's pointer events are dropped and SDL's focus changes no longer make mouse 0 enter or leave.
void LinuxEnvironment::handleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_ACTIVEEVENT: {
        const bool gain = event.active.gain != 0;
        const Uint8 state = event.active.state;
        if (state & SDL_APPACTIVE) {
            // Acts only on a real change of mWindowActive. pauseTime and resumeTime count, so a
            // repeated loss would add a pause that one regain cannot undo and the game would stay
            // stopped; a repeated gain would resume without a pause.
            if (gain && !mWindowActive) {
                mSoundPlayer->resume();
                resumeTime();
                mWindowActive = true;
            } else if (!gain && mWindowActive) {
                pauseTime();
                mSoundPlayer->pause();
                mWindowActive = false;
            }
        }
        if (state & SDL_APPINPUTFOCUS) {
            mInputFocus = gain;
        }
        if (state & SDL_APPMOUSEFOCUS) {
            if (gain && !mMouseFocus && !mManyMouse) {
                mMice[0]->enter();
            } else if (!gain && mMouseFocus && !mManyMouse) {
                mMice[0]->leave();
            }
            // Recorded in multi-mouse mode too, although no mouse is told of it there.
            mMouseFocus = gain;
        }
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        handleKeyEvent(event);
        break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (!mManyMouse) {
            handleMouseEvent(event);
        }
        break;
    case SDL_QUIT:
        TeskLib::logLine("Quit requested.\n");
        // The loop tests this flag only at the top of a pass, so the remaining events and the rest
        // of the current pass are still handled.
        mQuitting.store(true);
        break;
    default:
        break;
    }
}

namespace {

// Left and right variants of Shift and Ctrl fold into one code. KEY_OTHER covers whatever has no
// code of its own, and it makes handleKeyEvent pass the typed character.
int engineKeyCode(SDLKey key) {
    switch (key) {
    case SDLK_BACKSPACE:
        return KeyboardListener::KEY_BACKSPACE;
    case SDLK_TAB:
        return KeyboardListener::KEY_TAB;
    case SDLK_RETURN:
        return KeyboardListener::KEY_RETURN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return KeyboardListener::KEY_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return KeyboardListener::KEY_CTRL;
    case SDLK_PAUSE:
        return KeyboardListener::KEY_PAUSE;
    case SDLK_ESCAPE:
        return KeyboardListener::KEY_ESCAPE;
    case SDLK_END:
        return KeyboardListener::KEY_END;
    case SDLK_HOME:
        return KeyboardListener::KEY_HOME;
    case SDLK_LEFT:
        return KeyboardListener::KEY_LEFT;
    case SDLK_UP:
        return KeyboardListener::KEY_UP;
    case SDLK_RIGHT:
        return KeyboardListener::KEY_RIGHT;
    case SDLK_DOWN:
        return KeyboardListener::KEY_DOWN;
    case SDLK_INSERT:
        return KeyboardListener::KEY_INSERT;
    case SDLK_DELETE:
        return KeyboardListener::KEY_DELETE;
    default:
        if (key >= SDLK_F1 && key <= SDLK_F12) {
            // Relies on F1 to F12 being consecutive in both numberings: SDLK_F5 is 4 past SDLK_F1
            // and gives KEY_F1 + 4.
            return KeyboardListener::KEY_F1 + (key - SDLK_F1);
        }
        return KeyboardListener::KEY_OTHER;
    }
}

// The KMOD masks for Alt, Shift, Ctrl and Meta each join a left and a right bit, so either key
// sets the single engine bit.
int engineModifiers(SDLMod mod) {
    int bits = 0;
    if (mod & KMOD_ALT) {
        bits |= KeyboardListener::MOD_ALT;
    }
    if (mod & KMOD_SHIFT) {
        bits |= KeyboardListener::MOD_SHIFT;
    }
    if (mod & KMOD_CTRL) {
        bits |= KeyboardListener::MOD_CTRL;
    }
    if (mod & KMOD_META) {
        bits |= KeyboardListener::MOD_META;
    }
    if (mod & KMOD_NUM) {
        bits |= KeyboardListener::MOD_NUMLOCK;
    }
    if (mod & KMOD_CAPS) {
        bits |= KeyboardListener::MOD_CAPSLOCK;
    }
    return bits;
}

} // namespace

void LinuxEnvironment::handleKeyEvent(const SDL_Event& event) {
    const int keyCode = engineKeyCode(event.key.keysym.sym);
    // Keys with a code of their own send character 0, so Return or Backspace does not also arrive
    // as a control character.
    const unsigned int character =
        keyCode == KeyboardListener::KEY_OTHER ? event.key.keysym.unicode : 0u;
    const int modifiers = engineModifiers(event.key.keysym.mod);
    if (event.type == SDL_KEYDOWN) {
        // The lock keys are left out of the mask, so Alt+Return still works with Num Lock on. The
        // comparison is for equality: Alt+Shift+Return is no shortcut.
        const int chordMask = KeyboardListener::MOD_ALT | KeyboardListener::MOD_SHIFT |
                              KeyboardListener::MOD_CTRL | KeyboardListener::MOD_META;
        if ((modifiers & chordMask) == KeyboardListener::MOD_ALT) {
            if (keyCode == KeyboardListener::KEY_RETURN) {
                toggleFullScreen();
            } else if (keyCode == KeyboardListener::KEY_F4) {
                quit();
            } else if (character == 'm' || character == 'M') {
                setMute(!isMuted());
            } else if (character == 'd' || character == 'D') {
                mFreeCamera = !mFreeCamera;
            }
        }
        // Shortcut keys are forwarded as well, so the keyboard gets a press to match the release
        // that follows.
        mKeyboard->keyDown(character, keyCode, modifiers);
    } else {
        mKeyboard->keyUp(character, keyCode, modifiers);
    }
}

void LinuxEnvironment::handleMouseEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_MOUSEMOTION:
        handleMouseMotion(event);
        break;
    case SDL_MOUSEBUTTONDOWN:
        handleMouseButtonDown(event);
        break;
    case SDL_MOUSEBUTTONUP:
        handleMouseButtonUp(event);
        break;
    default:
        break;
    }
}

void LinuxEnvironment::handleMouseMotion(const SDL_Event& event) {
    Mouse* mouse = mMice[0].get();
    // Motion shows that the pointer is inside even if no focus event announced it; the mouse must
    // enter before it moves.
    if (!mouse->isInWindow()) {
        mouse->enter();
    }
    const int surfaceWidth = mGraphics->getSurfaceWidth();
    const int surfaceHeight = mGraphics->getSurfaceHeight();
    // Both sizes are divisors below.
    if (surfaceWidth <= 0 || surfaceHeight <= 0) {
        return;
    }
    // Scales from surface pixels to the game's own size. The multiplication comes first because
    // the division is integral: with width 800 on a 1600 pixel surface, x = 401 gives 320800 /
    // 1600 = 200, while 401 / 1600 would already be 0.
    const int x = mGraphics->getWidth() * event.motion.x / surfaceWidth;
    const int y = mGraphics->getHeight() * event.motion.y / surfaceHeight;
    mouse->move(x, y);
}

void LinuxEnvironment::handleMouseButtonDown(const SDL_Event& event) {
    Mouse* mouse = mMice[0].get();
    switch (event.button.button) {
    case SDL_BUTTON_LEFT:
        mouse->buttonDown(Mouse::BUTTON_LEFT, 1);
        break;
    case SDL_BUTTON_MIDDLE:
        mouse->buttonDown(Mouse::BUTTON_MIDDLE, 1);
        break;
    case SDL_BUTTON_RIGHT:
        mouse->buttonDown(Mouse::BUTTON_RIGHT, 1);
        break;
    // SDL reports a wheel step as a button press, so each press becomes one step, up positive and
    // down negative.
    case SDL_BUTTON_WHEELUP:
        mouse->wheel(1);
        break;
    case SDL_BUTTON_WHEELDOWN:
        mouse->wheel(-1);
        break;
    default:
        mouse->buttonDown(Mouse::BUTTON_OTHER, 1);
        break;
    }
}

void LinuxEnvironment::handleMouseButtonUp(const SDL_Event& event) {
    Mouse* mouse = mMice[0].get();
    switch (event.button.button) {
    case SDL_BUTTON_LEFT:
        mouse->buttonUp(Mouse::BUTTON_LEFT);
        break;
    case SDL_BUTTON_MIDDLE:
        mouse->buttonUp(Mouse::BUTTON_MIDDLE);
        break;
    case SDL_BUTTON_RIGHT:
        mouse->buttonUp(Mouse::BUTTON_RIGHT);
        break;
    // The step was already counted at the press; without these cases the default would release a
    // BUTTON_OTHER that was not pressed.
    case SDL_BUTTON_WHEELUP:
    case SDL_BUTTON_WHEELDOWN:
        break;
    default:
        mouse->buttonUp(Mouse::BUTTON_OTHER);
        break;
    }
}

void LinuxEnvironment::pollManyMouse() {
    if (mManyMouseKit == nullptr) {
        return;
    }
    const int width = mGraphics->getWidth();
    const int height = mGraphics->getHeight();
    ManyMouseEvent event;
    while (mManyMouseKit->pollEvent(event)) {
        // Only devices 0 to 3 are looked up in mMice. Events of others, and of mice not connected,
        // are still taken off the queue and discarded.
        if (event.device > 3) {
            continue;
        }
        Mouse* mouse = mMice[event.device].get();
        if (!mouse->isConnected()) {
            continue;
        }
        switch (event.type) {
        case ManyMouseEvent::BUTTON: {
            int button = Mouse::BUTTON_OTHER;
            // The kit numbers right as 1 and middle as 2, the reverse of SDL's order.
            if (event.item == 0) {
                button = Mouse::BUTTON_LEFT;
            } else if (event.item == 1) {
                button = Mouse::BUTTON_RIGHT;
            } else if (event.item == 2) {
                button = Mouse::BUTTON_MIDDLE;
            }
            if (event.value == 0) {
                mouse->buttonUp(button);
            } else if (event.value == 1) {
                mouse->buttonDown(button, 1);
            }
            break;
        }
        case ManyMouseEvent::RELATIVE_MOTION:
        case ManyMouseEvent::ABSOLUTE_MOTION: {
            // An event carries one axis, item 0 for x and item 1 for y, so the other coordinate
            // keeps its old value.
            const int oldX = static_cast<int>(mouse->getPosition().x);
            const int oldY = static_cast<int>(mouse->getPosition().y);
            int x = oldX;
            int y = oldY;
            if (event.type == ManyMouseEvent::RELATIVE_MOTION) {
                // Saturating: a device may report any value.
                const long long dx = event.item == 0 ? event.value : 0;
                const long long dy = event.item == 1 ? event.value : 0;
                // The sum is made in long long, where it cannot overflow, then clamped with both
                // ends included: at width 800, 790 + 25 = 815 becomes 800.
                x = static_cast<int>(std::max(0LL, std::min<long long>(width, oldX + dx)));
                y = static_cast<int>(std::max(0LL, std::min<long long>(height, oldY + dy)));
            } else {
                // Also keeps the division below from having a zero divisor. The break leaves the
                // switch, so the mouse stays put and polling goes on.
                if (event.maxValue <= event.minValue) {
                    break; // a device without a usable range
                }
                // Position within the device's range: with 0 to 4000, a value of 1000 gives t =
                // 0.25, or x = 200 at width 800. The operands are doubles before subtracting, so
                // extreme ranges cannot overflow. Unlike relative motion, the result is not held
                // to the window: a value of -400 gives x = -80.
                const double t = (static_cast<double>(event.value) - event.minValue) /
                                 (static_cast<double>(event.maxValue) - event.minValue);
                const double limit = 1.0e6; // keeps the conversion to int defined
                if (event.item == 0) {
                    x = static_cast<int>(std::max(-limit, std::min(limit, width * t)));
                } else if (event.item == 1) {
                    y = static_cast<int>(std::max(-limit, std::min(limit, height * t)));
                }
            }
            // Skips events that change nothing, such as a push against the edge or an item other
            // than 0 and 1.
            if (x != oldX || y != oldY) {
                mouse->move(x, y);
            }
            break;
        }
        case ManyMouseEvent::SCROLL:
            if (event.item == 0) {
                // The value is passed whole, so one event may carry several steps.
                mouse->wheel(event.value);
            }
            break;
        default:
            break;
        }
    }
}

} // namespace Tesk
