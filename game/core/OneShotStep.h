#pragma once
// OneShotStep: base of the script steps whose whole work is one effect. Reaching the step in a
// script (its first tick) or cancelling the script that still holds it applies the effect, once
// either way, and the tick reports finished at once. Cancelling a whole script therefore applies
// its pending one-shot effects in script order, and the game ends up where the script would have
// taken it. Flagged delete-when-finished.
#include "engine/lib/Tickable.h"

class OneShotStep : public TeskLib::Tickable {
public:
    OneShotStep() : TeskLib::Tickable(true) {}

    bool tick() final {
        cancel();
        return true;
    }
    void cancel() final {
        if (mApplied) {
            return;
        }
        mApplied = true;
        apply();
    }

protected:
    // The effect; called at most once.
    virtual void apply() = 0;

private:
    bool mApplied = false;
};
