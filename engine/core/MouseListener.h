#pragma once
// Receives a mouse's events. The new position of a move is read from the mouse itself.
// Buttons: 0 left, 1 middle, 2 right, 255 any other. Wheel delta: +1 away from the user,
// -1 towards (directly read devices report their own step values).

namespace Tesk {

class Mouse;

class MouseListener {
public:
    virtual ~MouseListener() = default;
    virtual void mouseMove(Mouse* mouse) = 0;
    virtual void mouseButtonDown(Mouse* mouse, int button, int clickCount) = 0;
    virtual void mouseButtonUp(Mouse* mouse, int button) = 0;
    virtual void mouseWheel(Mouse* mouse, int delta) = 0;
    virtual void mouseEnter(Mouse* mouse) = 0;
    virtual void mouseLeave(Mouse* mouse) = 0;
};

} // namespace Tesk
