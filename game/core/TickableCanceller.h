#pragma once
// TickableCanceller: a step that cancels another tickable (a movie player), once: when it is
// ticked, cancelled, or, while its owner has registered it with a mouse, on a button press of
// that mouse. It reports finished on its tick. Flagged delete-when-finished.
//
// Rules of use: the target is not owned; it must stay alive until the canceller has fired or
// is deleted (the canceller never touches it afterwards). Main thread only.
#include "engine/core/MouseListener.h"
#include "engine/lib/Tickable.h"

class TickableCanceller : public TeskLib::Tickable, public Tesk::MouseListener {
public:
    explicit TickableCanceller(TeskLib::Tickable* target);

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
    TeskLib::Tickable* mTarget;
    bool mDone;
};
