#pragma once
// ClickWaiter: a script step that waits for a button press of any button on any of the four
// mice, or for Escape on the keyboard, which leaves what waits (a sign's page, MOM's words) the
// way a click does, as it leaves every popup. It registers with the mice and the keyboard on its
// first tick; once a press has come (or the step is cancelled) it unregisters and reports
// finished. No time-out. Flagged delete-when-finished. Main thread only; the environment's mice
// and keyboard outlive every script.
#include "engine/core/KeyboardListener.h"
#include "engine/core/MouseListener.h"
#include "engine/lib/Tickable.h"

namespace Tesk {
class Keyboard;
}

class ClickWaiter : public TeskLib::Tickable,
                    public Tesk::MouseListener,
                    public Tesk::KeyboardListener {
public:
    ClickWaiter();
    ~ClickWaiter() override;

    bool tick() override;
    void cancel() override;

    void mouseMove(Tesk::Mouse*) override {}
    void mouseButtonDown(Tesk::Mouse* mouse, int button, int clickCount) override;
    void mouseButtonUp(Tesk::Mouse*, int) override {}
    void mouseWheel(Tesk::Mouse*, int) override {}
    void mouseEnter(Tesk::Mouse*) override {}
    void mouseLeave(Tesk::Mouse*) override {}

    void keyUp(unsigned int, int, int) override {}
    // Escape alone (no Alt, Shift, Ctrl or Meta held, as the game's own Escape).
    void keyDown(unsigned int character, int keyCode, int modifiers) override;

    bool isDone() const { return mDone; }

private:
    void unregister();

    bool mRegistered;
    bool mDone;
    // The keyboard registered with, the one to leave.
    Tesk::Keyboard* mKeyboard = nullptr;
};
