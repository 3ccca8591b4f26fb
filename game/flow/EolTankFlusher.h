#pragma once
// EolTankFlusher: the script step that empties the end-of-level tank. On its first tick it
// opens the tank's floor (the body "bigTankBottom" leaves the world and is deleted, the slanted
// plates "bigTankBottom1" and "bigTankBottom2" get their contacts and the "deadly" tag without
// a value) and switches the suction "flushForce" on; then the liquid sinks by 225 x the game
// model's display scale per 2 s of game clock, and after 2 s the liquid is hidden and the step
// ends.
//
// Rules of use: made with new and run by a script, which deletes it (delete-when-finished).
// Parts are looked up in the tank scene when used; a missing part is skipped. Without a current
// level or tank scene the step finishes at once. cancel leaves the tank half drained.
#include "engine/lib/Tickable.h"

class EolTankFlusher : public TeskLib::Tickable {
public:
    EolTankFlusher();

    bool tick() override;
    void cancel() override { mFinished = true; }

    float getLiquidLevel() const { return mLiquidLevel; }

private:
    float mStartTime;
    float mLiquidLevel;
    bool mFinished;
};
