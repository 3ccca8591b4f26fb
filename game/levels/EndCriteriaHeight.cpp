/*
 * Checks a single ball per call, so the cost of a question does not grow with the level.
 */
#include "game/levels/EndCriteriaHeight.h"

#include "game/balls/NolpBall.h"
#include "game/levels/LevelModel.h"

bool EndCriteriaHeight::isMet() {
    LevelModel* level = currentLevel();
    if (level == nullptr || level->getBallCount() <= 0) {
        return false;
    }
    // The modulo also brings the cursor back into range after the ball count has shrunk.
    mCursor = (mCursor + 1) % level->getBallCount();
    NolpBall* ball = level->getBall(mCursor);
    return ball->hasEnabledStrand() && ball->getPosition().y >= mHeight;
}
