#pragma once
// ControllerBuddy: the base of the screen handlers (level, island map, world map). The game's
// input controller hands each queued event of its current state to that state's handler first
// and forwards every messenger message to it; handlers never register with the messenger
// themselves.
//
// Rules of use: every handler operation returns true when the controller's default hover and
// click handling should run as well. Positions are virtual-viewport pixels. Main thread only.
#include "engine/lib/Vector2.h"

#include <string>

namespace Tesk {
class Mouse;
}
namespace TeskLib {
class MessageSource;
}
class InputEvent;

class ControllerBuddy {
public:
    ControllerBuddy() = default;
    ControllerBuddy(const ControllerBuddy&) = delete;
    ControllerBuddy& operator=(const ControllerBuddy&) = delete;
    virtual ~ControllerBuddy() = default;

    virtual void messageReceived(const std::string& message, TeskLib::MessageSource* source,
                                 void* data);
    virtual void tick() = 0;
    virtual void reset() {}
    // Dispatches by the event's type to the operations below; an unknown type gives false.
    virtual bool handleEvent(InputEvent& event);
    virtual bool onMouseMove(Tesk::Mouse* mouse, TeskLib::Vector2& position) = 0;
    virtual bool onMouseDown(Tesk::Mouse* mouse, TeskLib::Vector2& position, int button,
                             int clickCount) = 0;
    virtual bool onMouseUp(Tesk::Mouse* mouse, TeskLib::Vector2& position, int button,
                           int clickCount) = 0;
    virtual bool onKeyDown(unsigned int character, int keyCode) = 0;
    virtual bool onKeyUp(unsigned int character, int keyCode) = 0;
    virtual bool onMouseWheel(Tesk::Mouse* mouse, int delta);
    virtual bool onMouseEnter(Tesk::Mouse* mouse);
    virtual bool onMouseLeave(Tesk::Mouse* mouse);
};
