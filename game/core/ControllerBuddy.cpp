/*
 * Unpacks a queued input event into the arguments of the matching handler operation and passes
 * that operation's answer back to the caller. Wheel, enter and leave have defaults here that let
 * the caller's own handling go on; moves, buttons and keys are left to each subclass.
 */
#include "game/core/ControllerBuddy.h"

#include "game/core/InputEvent.h"

// Ignores messages by default, so a handler overrides this only if it needs them.
void ControllerBuddy::messageReceived(const std::string&, TeskLib::MessageSource*, void*) {
}

bool ControllerBuddy::handleEvent(InputEvent& event) {
    switch (event.type) {
    case InputEvent::MOUSE_MOVE:
        // The position goes by reference, so a handler's change to it stays in the event.
        return onMouseMove(event.mouse, event.position);
    case InputEvent::MOUSE_DOWN:
        return onMouseDown(event.mouse, event.position, event.button, event.clickCount);
    case InputEvent::MOUSE_UP:
        return onMouseUp(event.mouse, event.position, event.button, event.clickCount);
    case InputEvent::MOUSE_ENTER:
        return onMouseEnter(event.mouse);
    case InputEvent::MOUSE_LEAVE:
        return onMouseLeave(event.mouse);
    case InputEvent::WHEEL:
        return onMouseWheel(event.mouse, event.wheelDelta);
    case InputEvent::KEY_UP:
        return onKeyUp(event.character, event.keyCode);
    case InputEvent::KEY_DOWN:
        return onKeyDown(event.character, event.keyCode);
    default:
        return false;
    }
}

bool ControllerBuddy::onMouseWheel(Tesk::Mouse*, int) {
    return true;
}
bool ControllerBuddy::onMouseEnter(Tesk::Mouse*) {
    return true;
}
bool ControllerBuddy::onMouseLeave(Tesk::Mouse*) {
    return true;
}
