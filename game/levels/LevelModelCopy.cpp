// LevelModel's undo side: the copy constructor (an undo point), the notice a restored copy gets
// when it replaces the level, and the level's time bugs.
#include "engine/core/Environment.h"
#include "engine/lib/CloneMap.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/SmoothTransitionFunction.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/ButtonGroup.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/DetachmentStrand.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/core/LevelExit.h"
#include "game/core/Pipe.h"
#include "game/effects/Fire.h"
#include "game/effects/SuckEffect.h"
#include "game/levels/EndCriteria.h"
#include "game/levels/ExitPointer.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "game/levels/TimeBug.h"
#include "physics/RadialForceField.h"
#include "physics/World.h"

#include <algorithm>
#include <cfloat>

namespace {

template <class T> T* copyOf(const TeskLib::CloneMap& map, T* source) {
    return TeskLib::Cloneable::remapped(map, source);
}

// A ball outside any world (in the pipe, dead) is copied on its own.
NolpBall* cloneLoose(NolpBall* ball, TeskLib::CloneMap* map) {
    if (map->find(ball) != map->end()) {
        return copyOf(*map, ball);
    }
    NolpBall* copy = ball->clone(map);
    // NolpBall::remap re-points the motor too: a second remapMotor would look up the copy.
    copy->remap(*map);
    return copy;
}

} // namespace

LevelModel::LevelModel(const LevelModel& source)
    : PhysTesk::CollisionListener(), Tesk::SceneListener(), TeskLib::Cloneable(), LevelServices(),
      mTextEffectsEnabled(source.mTextEffectsEnabled), mPipe(nullptr), mExitPointer(nullptr),
      mBallsRequired(source.mBallsRequired), mBallsCollected(source.mBallsCollected),
      mTankScene(nullptr), mTankGizmo(nullptr), mStartTime(source.mStartTime),
      mRetryTime(source.mRetryTime), mScene(nullptr), mSceneFromCache(false), mOwnsScene(false),
      mMusicId(source.mMusicId), mLoopSound(source.mLoopSound),
      mPickingEnabled(source.mPickingEnabled),
      mPanningEnabled(source.mPanningEnabled), mWhistling{}, mIntroCamera(nullptr),
      mCameraStart(source.mCameraStart), mViewZoom(source.mViewZoom),
      mCameraEndZoom(source.mCameraEndZoom), mZoomControl(source.mZoomControl),
      mQuakeStart(-1.0f), mEnergy{}, mTextColor(source.mTextColor), mWakeIndex(0),
      mTimeBugProbability(source.mTimeBugProbability), mSnap(source.mSnap), mTrialPass(false),
      mTopBallY(-FLT_MAX), mStopped(source.mStopped),
      mAllowSkip(source.mAllowSkip), mWhistleSoundInUse{}, mBallSpeedTarget(1.0f), mBallSpeed(1.0f),
      mGoalReached(source.mGoalReached), mLevelEnding(source.mLevelEnding),
      mStrandGeom(source.mStrandGeom), mVisualDebug(source.mVisualDebug), mTeardownLog(nullptr) {
    for (int i = 0; i < 3; ++i) {
        mEnergy[i] = source.mEnergy[i];
    }
    for (int cursor = 0; cursor < NUM_CURSORS; ++cursor) {
        mCursorColor[cursor] = source.mCursorColor[cursor];
    }
    if (source.mCameraEnd != nullptr) {
        mCameraEnd.reset(new TeskLib::Vector2(*source.mCameraEnd));
    }

    TeskLib::CloneMap map;
    map[const_cast<LevelModel*>(&source)] = this;
    if (source.mScene != nullptr) {
        mScene = LevelFactory::cloneSceneInCache(source.mScene, source.mSceneFromCache, &map);
        mSceneFromCache = source.mSceneFromCache;
        mOwnsScene = !mSceneFromCache;
        if (mScene->getWorld() != nullptr) {
            mScene->getWorld()->addCollisionListener(this);
        }
        mScene->setListener(this);
    }
    // The suck effect and the suction field are in the scene copy's map from here on.
    mExitSuction.reset(new ExitSuction(*source.mExitSuction, map));
    mPipe = copyOf(map, source.mPipe);
    if (source.mTankScene != nullptr) {
        mTankScene = source.mTankScene->clone(&map);
        mTankScene->remap(map);
        mTankScene->setListener(this);
        if (mTankScene->getWorld() != nullptr) {
            mTankScene->getWorld()->addCollisionListener(this);
        }
        mTankGizmo = copyOf(map, source.mTankGizmo);
    }
    for (NolpBall* ball : source.mDeadBalls) {
        mDeadBalls.push_back(cloneLoose(ball, &map));
    }
    // A ball the scene copy did not reach (in the pipe, outside any world) is copied on its own.
    for (NolpBall* ball : source.mBalls) {
        mBalls.push_back(cloneLoose(ball, &map));
    }
    for (NolpBall* ball : source.mTankBalls) {
        mTankBalls.push_back(cloneLoose(ball, &map));
    }
    // The copy's hand holds nothing: its held balls are let go and its pull strands removed.
    mHand.reset(new LevelHand(*source.mHand, map, *this));
    for (NolpStrand* strand : source.mStrands) {
        mStrands.push_back(copyOf(map, strand));
    }
    mExitPointer = copyOf(map, source.mExitPointer);
    for (Tesk::SceneObject* bug : source.mTimeBugs) {
        mTimeBugs.push_back(copyOf(map, bug));
    }
    // Preview (disabled) strands do not survive the copy.
    for (int i = int(mStrands.size()) - 1; i >= 0; --i) {
        if (!mStrands[i]->isEnabled()) {
            removeStrand(mStrands[i], false, false);
        }
    }
    // The counter and the buttons go into the scene copy, the menu button found in the map.
    mHud.reset(new LevelHud(*source.mHud, &map, mScene));
    for (Fire* fire : source.mFires) {
        mFires.push_back(copyOf(map, fire));
    }
    updateExitDistances();
    for (EndCriteria* criteria : source.mEndCriteria) {
        mEndCriteria.push_back(criteria->clone());
    }
    // A copy whistles with no cursor: its whistle sounds are free, and a sweep body copied out of
    // a step in progress is not kept.
    for (int cursor = 0; cursor < NUM_CURSORS; ++cursor) {
        mWhistleSound[cursor] = source.mWhistleSound[cursor];
    }
    setSweepGeometry(false);
}

// --- time bugs and the undo notice ---

TimeBug* LevelModel::addTimeBug(const TeskLib::Vector2& point) {
    if (mScene == nullptr || !canAddTimeBug()) {
        return nullptr;
    }
    TimeBug* bug = TimeBug::create(1.0f);
    if (bug == nullptr) {
        return nullptr;
    }
    mScene->addObject(bug);
    mTimeBugs.push_back(bug);
    bug->setPosition(point);
    return bug;
}

TimeBug* LevelModel::getTimeBug(int index) const {
    if (index < 0 || index >= getTimeBugCount()) {
        return nullptr;
    }
    return dynamic_cast<TimeBug*>(mTimeBugs[size_t(index)]);
}

void LevelModel::fleeTimeBugsNear(const TeskLib::Vector2& point, float distance) {
    for (Tesk::SceneObject* object : mTimeBugs) {
        TimeBug* bug = dynamic_cast<TimeBug*>(object);
        if (bug != nullptr && (bug->getTarget() - point).length() < distance) {
            bug->flee();
        }
    }
}

void LevelModel::notifyUndo(LevelModel* previous, TimeBug* clickedBug, float baseZoom) {
    size_t placed = 0;
    if (previous != nullptr) {
        for (Tesk::SceneObject* theirs : previous->mTimeBugs) {
            if (theirs == clickedBug) {
                continue;
            }
            if (placed < mTimeBugs.size()) {
                mTimeBugs[placed]->setPosition(theirs->getPosition());
            }
            ++placed;
        }
    }
    // Removing a bug from the scene also takes it off the list (objectRemoved): walk a copy.
    const std::vector<Tesk::SceneObject*> extra(
        mTimeBugs.begin() + std::min(placed, mTimeBugs.size()), mTimeBugs.end());
    for (Tesk::SceneObject* bug : extra) {
        if (bug->getScene() != nullptr) {
            bug->getScene()->removeObject(bug);
        }
        auto it = std::find(mTimeBugs.begin(), mTimeBugs.end(), bug);
        if (it != mTimeBugs.end()) {
            mTimeBugs.erase(it);
        }
        delete bug;
    }
    SuckEffect* mine = mExitSuction->getSuckEffect();
    SuckEffect* theirs = previous != nullptr ? previous->mExitSuction->getSuckEffect() : nullptr;
    if (mine != nullptr && !mine->isActive() && theirs != nullptr && theirs->isActive()) {
        mine->stopSuckSound();
    }
    TeskLib::logLine("notify undo: prevState=%p clickedBug=%p basezoom=%0.3f\n",
                     static_cast<void*>(previous), static_cast<void*>(clickedBug), baseZoom);
    if (mScene != nullptr && mScene->getCamera() != nullptr) {
        mScene->getCamera()->setBaseZoom(baseZoom);
    }
    stopAllWhistles();
}
