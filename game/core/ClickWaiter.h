#pragma once
// ClickWaiter: a script step that waits for a button press of any button on any of the four
// mice. It registers with the mice on its first tick; once a press has come (or the step is
// cancelled) it unregisters and reports finished. No time-out. Flagged delete-when-finished.
// Main thread only; the environment's mice outlive every script.
#include "engine/core/MouseListener.h"
#include "engine/lib/Tickable.h"

class ClickWaiter : public TeskLib::Tickable, public Tesk::MouseListener {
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

    bool isDone() const { return mDone; }

private:
    void unregister();

    bool mRegistered;
    bool mDone;
};
