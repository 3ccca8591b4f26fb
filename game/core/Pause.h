#pragma once
// Pause: a script step that waits a number of seconds, counted in fixed updates (the seconds
// times the environment's updates per second, truncated toward zero, taken when it is made).
// At 50 updates per second a Pause of 1 second finishes on its 51st tick, one of 0 seconds on
// its first. Flagged delete-when-finished; cancelling does nothing.
#include "engine/lib/Tickable.h"

class Pause : public TeskLib::Tickable {
public:
    explicit Pause(float seconds);

    bool tick() override;
    int getRemainingTicks() const { return mRemaining; }

    // The whole number of fixed updates in a span of seconds: updates per second x seconds in
    // single precision, truncated toward zero (0.7 s at 50 per second is 35). Negative or NaN
    // spans give 0, huge ones the largest int. Shared by every step that counts updates.
    static int updatesIn(float seconds);

private:
    int mRemaining;
};
