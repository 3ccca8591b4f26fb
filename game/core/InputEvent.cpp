/*
 * Builds input events through delegating constructors: the two-argument one gives every field a
 * neutral default, and the others run it first, directly or through one another, then overwrite
 * only the fields they were given.
 */
#include "game/core/InputEvent.h"

InputEvent::InputEvent(int type_, Tesk::Mouse* mouse_)
    : type(type_), position(0.0f, 0.0f), clickCount(-1), mouse(mouse_), button(NO_BUTTON),
      character(0), keyCode(-1), modifiers(0), wheelDelta(0) {
}

InputEvent::InputEvent(int type_, Tesk::Mouse* mouse_, const TeskLib::Vector2& position_)
    : InputEvent(type_, mouse_) {
    position = position_;
}

InputEvent::InputEvent(int type_, Tesk::Mouse* mouse_, const TeskLib::Vector2& position_,
                       int button_, int clickCount_)
    : InputEvent(type_, mouse_, position_) {
    button = button_;
    clickCount = clickCount_;
}

// Key events carry a null mouse, so a handler must look at the type before it follows that
// pointer.
InputEvent::InputEvent(int type_, unsigned int character_, int keyCode_, int modifiers_)
    : InputEvent(type_, nullptr) {
    character = character_;
    keyCode = keyCode_;
    modifiers = modifiers_;
}

InputEvent::InputEvent(int type_, Tesk::Mouse* mouse_, int wheelDelta_)
    : InputEvent(type_, mouse_) {
    wheelDelta = wheelDelta_;
}

InputEvent::~InputEvent() = default;
