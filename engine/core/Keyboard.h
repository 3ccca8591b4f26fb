#pragma once
// The keyboard: the environment feeds it translated key events and it hands them to its
// listeners in registration order while it is active. A listener may add or remove listeners
// from inside a callback: the current dispatch covers only those registered when it began and
// never calls one that has been removed in the meantime. Main thread only.
#include "engine/core/Controller.h"
#include "engine/lib/WalkSafeList.h"

namespace Tesk {

class KeyboardListener;

class Keyboard : public Controller {
public:
    Keyboard() = default;

    void addListener(KeyboardListener* listener);
    void removeListener(KeyboardListener* listener);

    void keyDown(unsigned int character, int keyCode, int modifiers);
    void keyUp(unsigned int character, int keyCode, int modifiers);

private:
    using Callback = void (KeyboardListener::*)(unsigned int, int, int);

    void dispatch(Callback callback, unsigned int character, int keyCode, int modifiers);

    TeskLib::WalkSafeList<KeyboardListener*> mListeners;
};

} // namespace Tesk
