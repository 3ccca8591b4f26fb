#pragma once
// InputEvent: one mouse or keyboard callback, queued by the input front end and handled at the
// next fixed update. Fields a constructor does not name keep the defaults below; the mouse is
// not owned (the environment's device outlives every queued event).
#include "engine/lib/Vector2.h"

namespace Tesk {
class Mouse;
}

class InputEvent {
public:
    enum Type {
        MOUSE_MOVE = 0,
        MOUSE_DOWN = 1,
        MOUSE_UP = 2,
        MOUSE_ENTER = 3,
        MOUSE_LEAVE = 4,
        WHEEL = 5,
        KEY_UP = 6,
        KEY_DOWN = 7,
    };
    static const int NO_BUTTON = 255;

    InputEvent(int type, Tesk::Mouse* mouse);
    InputEvent(int type, Tesk::Mouse* mouse, const TeskLib::Vector2& position);
    InputEvent(int type, Tesk::Mouse* mouse, const TeskLib::Vector2& position, int button,
               int clickCount);
    InputEvent(int type, unsigned int character, int keyCode, int modifiers);
    InputEvent(int type, Tesk::Mouse* mouse, int wheelDelta);
    virtual ~InputEvent();

    int type;
    TeskLib::Vector2 position;
    int clickCount;
    Tesk::Mouse* mouse;
    int button;
    unsigned int character;
    int keyCode;
    int modifiers;
    int wheelDelta;
};
