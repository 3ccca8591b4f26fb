#include "game/levels/EndCriteriaHeight.h"

#include "game/balls/NolpBall.h"
#include "game/core/GameServices.h"
#include "game/levels/LevelModel.h"

namespace {

LevelModel* currentLevel() {
    if (!GameServices::exists()) {
        return nullptr;
    }
    return dynamic_cast<LevelModel*>(GameServices::instance()->getCurrentLevelModel());
}

} // namespace

bool EndCriteriaHeight::isMet() {
    LevelModel* level = currentLevel();
    if (level == nullptr || level->getBallCount() <= 0) {
        return false;
    }
    mCursor = (mCursor + 1) % level->getBallCount();
    NolpBall* ball = level->getBall(mCursor);
    return ball->hasEnabledStrand() && ball->getPosition().y >= mHeight;
}

