#pragma once
// InputEventHandler: anything that takes queued input events one at a time (the input front
// end, the screen handlers). Main thread only; the event is only borrowed for the call.
class InputEvent;

class InputEventHandler {
public:
    virtual ~InputEventHandler() = default;
    // True when the event should also get the caller's default handling.
    virtual bool handleEvent(InputEvent& event) = 0;
};
