// The level's side of its heads-up display: the letterbox and button operations the game calls on
// the level (they hand LevelHud the level's scene), the retry hint that reads the balls, and the
// tank's continue button.
#include "game/levels/LevelModel.h"

#include "engine/core/Environment.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/Messenger.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/core/GameServices.h"
#include "game/levels/TankGizmo.h"

#include <cstdlib>

// --- heads-up display ---

void LevelModel::setLetterboxLocked(bool locked) {
    mHud->setLetterboxLocked(mScene, locked);
}

void LevelModel::setLetterboxed(bool shown, bool immediately) {
    mHud->setLetterboxed(mScene, shown, immediately);
}

void LevelModel::updateLetterbox(bool force) {
    mHud->updateLetterbox(force);
}

void LevelModel::setButtonsEnabled(bool enabled) {
    mHud->setButtonsEnabled(mScene, enabled);
}

void LevelModel::createRetryButton() {
    mHud->createRetryButton(mScene);
}

// The tank gizmo is optional, so a level without one lays out the display only.
void LevelModel::layoutHud() {
    mHud->layout(mScene);
    if (TankGizmo* tank = getTankGizmo()) {
        tank->updatePosition();
    }
}

// --- retry hint and continue button ---

bool LevelModel::retryHintWanted(int attached, int sleeping, int detachable, int free, int timeBugs,
                                 int needed) {
    // With 2 detachable balls, 1 free ball, 1 time bug, 2 sleepers and 5 needed, available is 3
    // and reserve is 4. The hint is wanted because 3 < 5 and 5 < 4 + 2. If needed is zero or
    // negative and the counts are not, only attached == 0 can ask for it.
    const int available = detachable + free;
    const int reserve = available + timeBugs;
    return attached == 0 || (needed > 0 && reserve == 0) ||
           (available < needed && needed < reserve + sleeping) || reserve + sleeping < needed;
}

void LevelModel::updateRetryHint() {
    if (mGoalReached) {
        mHud->hideRetryButton();
        return;
    }
    int attached = 0, sleeping = 0, detachable = 0, free = 0;
    for (NolpBall* ball : mBalls) {
        // Attached balls are counted before the suckable test, so a ball that can't be collected
        // still shows that a structure stands.
        const bool enabled = ball->hasEnabledStrand();
        if (enabled) {
            ++attached;
        }
        if (!ball->getType()->suckable) {
            continue;
        }
        // An undiscovered ball counts as sleeping even when it has a strand. A discovered ball
        // that is attached but not detachable adds to attached alone.
        if (!ball->isDiscovered()) {
            ++sleeping;
        } else if (enabled && ball->isDetachable()) {
            ++detachable;
        } else if (!enabled) {
            ++free;
        }
    }
    if (isTowerLevel()) {
        // The random number is drawn first, so each call on a tower level consumes one, whatever
        // the other conditions say.
        if (GameServices::random().next() % 20 == 0 && attached == 0 &&
            TeskLib::Messenger::exists()) {
            TeskLib::Messenger::instance()->send("open_nuke_cover");
        }
        // Tower levels leave here and never reach the retry rule below.
        return;
    }
    if (retryHintWanted(attached, sleeping, detachable, free, getTimeBugCount(),
                        mBallsRequired - mBallsCollected)) {
        highlightRetryButton();
    }
}

void LevelModel::enableContinueButton() {
    // Time runs at normal speed again even when there is no tank scene or button.
    if (GameServices::exists()) {
        GameServices::instance()->setTimeScale(1.0f);
    }
    if (mTankScene == nullptr) {
        return;
    }
    // The cast also gives null when the object found is not a button.
    auto* button = dynamic_cast<Tesk::ButtonGizmo*>(mTankScene->find("continue_button"));
    if (button != nullptr) {
        button->setEnabled(true);
        if (Tesk::Environment::exists()) {
            TeskLib::logLine("---> continue button ENABLED\n");
        }
    }
}

// Counterpart of enableContinueButton: it stops game time, then ends what the cursors are doing,
// so no ball stays held and no whistle goes on.
void LevelModel::disableContinueButton() {
    if (GameServices::exists()) {
        GameServices::instance()->setTimeScale(0.0f);
    }
    if (mTankScene != nullptr) {
        auto* button = dynamic_cast<Tesk::ButtonGizmo*>(mTankScene->find("continue_button"));
        if (button != nullptr) {
            button->setEnabled(false);
        }
    }
    for (int cursor = 0; cursor < NUM_CURSORS; ++cursor) {
        if (mHand->getHeldBall(cursor) != nullptr) {
            // The ball is let go at its own current position.
            releaseBall(cursor, mHand->getHeldBall(cursor)->getPosition(), false);
        }
    }
    stopAllWhistles();
}
