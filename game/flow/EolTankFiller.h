#pragma once
// EolTankFiller: the script step that fills the end-of-level tank of the current level. On the
// game clock from its first tick: the tank balls wait out of sight, the gush starts at 1 s and
// stops emitting at 4 s, the liquid rises by 225 world units between 1.5 s and 4.2 s, the balls
// drop in one by one (at most one per tick) between 1.9 s and 3.5 s, and the step ends at 4.4 s.
//
// Rules of use: made with new and run by a script queue or set, which deletes it (flagged
// delete-when-finished). The tank's liquid "tankNolp" and gush "nolpGush" are looked up in the
// tank scene on every tick (a resize replaces the liquid); a missing part is skipped. Without
// a current level or tank scene the step finishes at once. cancel leaves the balls where they
// are.
#include "engine/lib/Tickable.h"

class EolTankFiller : public TeskLib::Tickable {
public:
    // The liquid rises this far, in world units at any screen size.
    static constexpr float LIQUID_RISE = 225.0f;

    EolTankFiller();

    bool tick() override;
    void cancel() override { mFinished = true; }

    int getNextBall() const { return mNextBall; }
    float getLiquidLevel() const { return mLiquidLevel; }

private:
    float mStartTime;
    int mNextBall;
    bool mGushStarted;
    float mLiquidLevel;
    bool mFinished;
};
