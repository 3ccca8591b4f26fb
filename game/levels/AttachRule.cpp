/*
 * Reduces a ball and its candidates to two parallel arrays of strand ends, so a caller can walk
 * the strand count and hand each pair to makeStrand.
 */
#include "game/levels/AttachRule.h"

#include "engine/lib/TeskAssert.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"

AttachRule::AttachRule(NolpBall* ball, NolpBall* const* candidates, int count) {
    TESK_ASSERT(count >= 0 && count <= MAX_STRANDS);
    // The count is tested first, so both candidates exist before they are read. Unjoined
    // candidates A and B give the single pair A, B, and the ball is in neither array; if A and B
    // are joined, the pairs are ball, A and ball, B.
    if (count == 2 && !candidates[0]->hasStrandTo(candidates[1])) {
        mBridgesPair = true;
        mFirst[0] = candidates[0];
        mSecond[0] = candidates[1];
        mCount = 1;
        return;
    }
    for (int k = 0; k < count; ++k) {
        mFirst[k] = ball;
        mSecond[k] = candidates[k];
    }
    mCount = count;
}

NolpBall* AttachRule::getFirst(int strand) const {
    TESK_ASSERT(strand >= 0 && strand < mCount);
    return mFirst[strand];
}

NolpBall* AttachRule::getSecond(int strand) const {
    TESK_ASSERT(strand >= 0 && strand < mCount);
    return mSecond[strand];
}

NolpStrand* AttachRule::makeStrand(const BallTemplate* type, NolpBall* a, NolpBall* b, bool enabled,
                                   bool solid, float ramp) {
    NolpStrand* strand = new NolpStrand(type, a, b);
    strand->setEnabled(enabled);
    strand->setSolid(solid);
    strand->setStrengthRamp(ramp);
    return strand;
}
