/*
 * Keeps the objects of one running level and their lifetimes, from binding a scene to taking
 * everything down in a fixed order. A level is built without a scene; setScene binds one once, and
 * the exit, pipe, fires and text effects added later use that scene. Balls and strands go through
 * admitToWorld into the scene's physics world, which may refuse them when it is full. The level is
 * the listener of its scenes, so an object they delete is reported to objectRemoved while the
 * level's own lists still exist. Most setters take over the pointer they are given, and the
 * destructor deletes what is left.
 */
#include "game/levels/LevelModel.h"

#include "engine/core/Environment.h"
#include "engine/core/ResourceManager.h"
#include "engine/lib/Function.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/SmoothTransitionFunction.h"
#include "engine/lib/TeskAssert.h"
#include "engine/lib/Tickable.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/DetachmentStrand.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/core/GameServices.h"
#include "game/core/GameState.h"
#include "game/core/LevelExit.h"
#include "game/core/Pipe.h"
#include "game/effects/AnimationFactory.h"
#include "game/effects/Fire.h"
#include "game/effects/SuckEffect.h"
#include "game/levels/CollectedGizmo.h"
#include "game/levels/EndCriteria.h"
#include "game/levels/ExitPointer.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/TextEffect.h"
#include "physics/RadialForceField.h"
#include "physics/World.h"

#include <algorithm>
#include <cfloat>

// The scene pointers start null and the two times at -1. mTopBallY starts at the lowest finite
// float, so any ordinary height compares as higher. The exit pointer is made here but belongs to
// no scene until setScene adds it.
LevelModel::LevelModel()
    : mTextEffectsEnabled(true), mExitSuction(new ExitSuction()), mHud(new LevelHud()),
      mPipe(nullptr), mExitPointer(nullptr), mBallsRequired(0), mBallsCollected(0),
      mTankScene(nullptr), mTankGizmo(nullptr), mStartTime(-1.0f), mRetryTime(-1.0f),
      mScene(nullptr), mSceneFromCache(false), mOwnsScene(false), mLoopSound(nullptr),
      mHand(new LevelHand(*this)), mPickingEnabled(true), mPanningEnabled(true), mWhistling{},
      mIntroCamera(nullptr), mViewZoom(1.0f), mCameraEndZoom(1.0f), mZoomControl(false),
      mQuakeStart(-1.0f), mEnergy{}, mTextColor(0xFFFFFFFFu), mWakeIndex(0),
      mTimeBugProbability(0.3f), mSnap(0.0f), mTrialPass(false), mTopBallY(-FLT_MAX),
      mStopped(false), mAllowSkip(true), mWhistleSoundInUse{}, mBallSpeedTarget(1.0f),
      mBallSpeed(1.0f), mGoalReached(false), mLevelEnding(false), mStrandGeom(false),
      mVisualDebug(false), mTeardownLog(nullptr) {
    for (uint64_t& color : mCursorColor) {
        color = 0xFFFFFFFFu;
    }
    mExitPointer = new ExitPointer(this);
}

// Records the name of a teardown stage, so that the destructor's order can be read from outside.
// Without an installed log it does nothing.
void LevelModel::step(const char* name) {
    if (mTeardownLog != nullptr) {
        mTeardownLog->push_back(name);
    }
}

// The order matters: whatever refers to other objects goes before them. Strands go before the
// balls they join, and everything standing in the scene goes before the scene itself.
LevelModel::~LevelModel() {
    step("text effects");
    for (auto it = mTextEffects.rbegin(); it != mTextEffects.rend(); ++it) {
        (*it)->cancel();
        delete *it;
    }
    mTextEffects.clear();
    step("end criteria");
    for (EndCriteria* criteria : mEndCriteria) {
        delete criteria;
    }
    mEndCriteria.clear();
    step("intro camera");
    delete mIntroCamera;
    mIntroCamera = nullptr;
    step("exit pointer and pipe");
    Tesk::Scene::removeAndDelete(mExitPointer);
    mExitPointer = nullptr;
    Tesk::Scene::removeAndDelete(mPipe);
    mPipe = nullptr;
    step("strands");
    // Each strand leaves the world and lets go of its balls while those balls still exist; the
    // ball lists are emptied only afterwards.
    for (int i = int(mStrands.size()) - 1; i >= 0; --i) {
        NolpStrand* strand = mStrands[i];
        if (strand->isInWorld()) {
            strand->getWorld()->remove(strand);
        }
        strand->detachBalls();
        // A carried ball belongs to its strand and is deleted here, so it must not also stand in
        // one of the ball lists, which would delete it twice. The strand's pointer is cleared
        // first, so its destructor cannot reach the deleted ball.
        NolpBall* carried = strand->getCarriedBall();
        strand->setCarriedBall(nullptr);
        delete carried;
        delete strand;
    }
    mStrands.clear();
    // The hand drops its slots before the balls are deleted, so it holds none of them past their
    // end.
    mHand->clearSlots();
    step("balls");
    for (auto it = mBalls.rbegin(); it != mBalls.rend(); ++it) {
        NolpBall* ball = *it;
        if (ball->isInWorld()) {
            ball->getWorld()->remove(ball);
        }
        ball->removedFromLevel();
        delete ball;
    }
    mBalls.clear();
    step("tank and dead balls");
    for (auto it = mTankBalls.rbegin(); it != mTankBalls.rend(); ++it) {
        NolpBall* ball = *it;
        if (ball->isInWorld()) {
            ball->getWorld()->remove(ball);
        }
        ball->removedFromLevel();
        delete ball;
    }
    mTankBalls.clear();
    for (NolpBall* ball : mDeadBalls) {
        ball->removedFromLevel();
        delete ball;
    }
    mDeadBalls.clear();
    step("fires");
    for (auto it = mFires.rbegin(); it != mFires.rend(); ++it) {
        Tesk::Scene::removeAndDelete(*it);
    }
    mFires.clear();
    step("quake curve, detachment strands");
    mQuakeCurve.reset();
    // The hand may hold a detachment strand for each cursor; they are removed while the scene is
    // still there.
    for (int cursor = 0; cursor < NUM_CURSORS; ++cursor) {
        mHand->removeDetachmentStrand(cursor);
    }
    step("exit, suck effect and suction field");
    mExitSuction.reset();
    step("listeners and tank");
    // This level stays the listener of both its scenes until they are gone: every object they
    // delete passes objectRemoved first, so no mouse of the game keeps one as its hover object.
    if (mScene != nullptr && mScene->getWorld() != nullptr) {
        mScene->getWorld()->removeCollisionListener(this);
    }
    if (mTankScene != nullptr) {
        if (mTankScene->getWorld() != nullptr) {
            mTankScene->getWorld()->removeCollisionListener(this);
        }
        Tesk::Scene::removeAndDelete(mTankGizmo);
        mTankGizmo = nullptr;
        delete mTankScene;
        mTankScene = nullptr;
    }
    step("collected counter, menu button, camera end");
    // The HUD's destructor takes its counter and buttons out of the scene, so it has to run before
    // the scene is cached or deleted.
    mHud.reset();
    mCameraEnd.reset();
    step("scene");
    // Emptied before the scene goes: its deletion calls objectRemoved for its objects, which then
    // finds nothing to erase.
    mTimeBugs.clear();
    // Three cases: a cached scene goes back to the factory, an owned one is deleted, and a
    // borrowed one only loses its listener, and only if that is still this level, so a listener
    // set since then is kept.
    if (mScene != nullptr && mSceneFromCache) {
        LevelFactory::releaseSceneToCache(mScene);
    } else if (mOwnsScene) {
        delete mScene;
    } else if (mScene != nullptr && mScene->getListener() == this) {
        mScene->setListener(nullptr); // a borrowed scene outlives its level
    }
    mScene = nullptr;
}

// --- bases ---

void LevelModel::objectAdded(Tesk::SceneObject*) {
}

// Called for objects leaving either scene, also during the destructor. It only drops references to
// the object and never deletes it.
void LevelModel::objectRemoved(Tesk::SceneObject* object) {
    if (mReachesInput && GameServices::exists()) {
        GameServices::instance()->forgetObject(object);
    }
    auto it = std::find(mTimeBugs.begin(), mTimeBugs.end(), object);
    if (it != mTimeBugs.end()) {
        mTimeBugs.erase(it);
    }
}

// Returns null whatever the map holds, so no copy of a level can be had through this interface.
TeskLib::Cloneable* LevelModel::clone(TeskLib::CloneMap*) {
    return nullptr;
}

void LevelModel::remap(const TeskLib::CloneMap&) {
}

// --- cursors ---

void LevelModel::setCursorColor(int cursor, uint32_t argb) {
    if (validCursor(cursor)) {
        mCursorColor[cursor] = argb;
    }
}

// White stands for an invalid cursor, and also for cursor 0 while the game shares it, whatever
// colour was stored.
uint32_t LevelModel::getCursorColor(int cursor) const {
    if (!validCursor(cursor)) {
        return 0xFFFFFFFFu;
    }
    if (cursor == 0 && GameServices::exists() && GameServices::instance()->isFirstCursorShared()) {
        return 0xFFFFFFFFu;
    }
    // The array elements are 64 bits wide, but the constructor and setCursorColor store 32-bit
    // values, so the cast loses nothing.
    return static_cast<uint32_t>(mCursorColor[cursor]);
}

bool LevelModel::isWhistling(int cursor) const {
    return validCursor(cursor) && mWhistling[cursor];
}

bool LevelModel::isAnyCursorWhistling() const {
    return std::any_of(std::begin(mWhistling), std::end(mWhistling), [](bool w) { return w; });
}

// --- balls and strands ---

std::string LevelModel::getLevelName() const {
    // The factory is asked which name belongs to this object; the level does not keep the name
    // itself.
    return LevelFactory::instance()->getLevelName(this);
}

// Fills `out` with the nearest eligible balls, nearest first, and returns how many were found; the
// slots beyond that are null. It is an insertion sort bounded to `count` entries. With count 2 and
// distances 5, 3, 4 the kept list goes 5, then 3 5, then 3 4. A null `out` or a count below 1
// returns 0 and writes nothing.
int LevelModel::findClosestBalls(const TeskLib::Vector2& point, NolpBall** out, int count,
                                 bool includeGrumpy, bool assumeAttached, float maxDistance,
                                 const NolpBall* excluded) {
    if (out == nullptr || count <= 0) {
        return 0;
    }
    std::vector<float> distances(static_cast<size_t>(count), 0.0f);
    int found = 0;
    for (int i = 0; i < count; ++i) {
        out[i] = nullptr;
    }
    for (NolpBall* ball : mBalls) {
        if (ball == excluded || (ball->getType()->grumpy && !includeGrumpy)) {
            continue;
        }
        // A falling ball that cannot be attached to still counts when its type has
        // fallingattachment set.
        if (!ball->canBeAttachedTo(assumeAttached) &&
            !(ball->getState() == NolpBall::FALLING && ball->getType()->fallingattachment)) {
            continue;
        }
        const float d = (ball->getPosition() - point).length();
        // Exactly -1 means no limit; any other negative limit excludes every ball. A ball exactly
        // at the limit is kept, and the negated test also drops a distance that is not a number.
        if (maxDistance != -1.0f && !(d <= maxDistance)) {
            continue;
        }
        // Once the list is full, a ball must be strictly nearer than the last entry; a tie leaves
        // the earlier ball in place.
        if (found == count && !(d < distances[count - 1])) {
            continue;
        }
        // Into the last slot, then forward past every farther entry; equal distances keep the
        // earlier ball first.
        int slot = found < count ? found++ : count - 1;
        while (slot > 0 && distances[slot - 1] > d) {
            out[slot] = out[slot - 1];
            distances[slot] = distances[slot - 1];
            --slot;
        }
        out[slot] = ball;
        distances[slot] = d;
    }
    return found;
}

// A ball the world refuses does not join mBalls and is not told that it was added, but the level
// still owns it through the dead list.
void LevelModel::addBall(NolpBall* ball) {
    TESK_ASSERT(ball != nullptr);
    if (ball == nullptr) {
        return;
    }
    if (placeBall(mScene, ball, "add ball")) {
        mBalls.push_back(ball);
        ball->addedToLevel(this);
    }
}

// True means the ball may be listed: there is no world to join, it is already in one, or the world
// took it. On false it has been put among the dead balls, which the destructor deletes, so the
// caller must not delete it.
bool LevelModel::placeBall(Tesk::Scene* scene, NolpBall* ball, const char* operation) {
    PhysTesk::World* world = scene != nullptr ? scene->getWorld() : nullptr;
    if (world == nullptr || ball->isInWorld() || admitToWorld(world, ball, operation)) {
        return true;
    }
    mDeadBalls.push_back(ball);
    return false;
}

// Balls and strands share the one warning flag, so a full world is logged once per level and not
// for each refused body.
bool LevelModel::admitToWorld(PhysTesk::World* world, PhysTesk::Body* body, const char* operation) {
    if (world->add(body)) {
        return true;
    }
    if (!mWorldFullWarned) {
        TeskLib::logLine("WARNING: %s: the level's world holds no more bodies; left out\n",
                         operation);
    }
    mWorldFullWarned = true;
    return false;
}

// Takes a listed ball out of the level without deleting it; from then on the caller has to keep or
// delete it. A ball not in mBalls is left untouched.
void LevelModel::removeBall(NolpBall* ball) {
    auto it = std::find(mBalls.begin(), mBalls.end(), ball);
    if (it == mBalls.end()) {
        return;
    }
    mBalls.erase(it);
    mHand->forgetBall(ball);
    if (ball->isInWorld()) {
        ball->getWorld()->remove(ball);
    }
    ball->removedFromLevel();
}

void LevelModel::addDeadBall(NolpBall* ball) {
    TESK_ASSERT(ball != nullptr);
    if (ball == nullptr) {
        return;
    }
    removeBall(ball);
    // removeBall returns early for a ball outside mBalls, so the hand is told here as well.
    mHand->forgetBall(ball);
    // A ball listed twice would be deleted twice by the destructor.
    if (std::find(mDeadBalls.begin(), mDeadBalls.end(), ball) == mDeadBalls.end()) {
        mDeadBalls.push_back(ball);
    }
}

// Takes over the strand in either case: on false it has already been destroyed and the caller's
// pointer is dead. This differs from a refused ball, which is kept.
bool LevelModel::addStrand(NolpStrand* strand) {
    TESK_ASSERT(strand != nullptr);
    if (strand == nullptr) {
        return false;
    }
    PhysTesk::World* world = mScene != nullptr ? mScene->getWorld() : nullptr;
    if (world != nullptr && !strand->isInWorld() && !admitToWorld(world, strand, "add strand")) {
        NolpStrand::destroy(strand);
        return false;
    }
    mStrands.push_back(strand);
    return true;
}

void LevelModel::tickTankBalls() {
    // Running from the end, a ball that takes itself out of the list during its tick does not make
    // the loop skip another.
    for (int i = int(mTankBalls.size()) - 1; i >= 0; --i) {
        mTankBalls[i]->tick();
    }
}

void LevelModel::setStrandsHighlighted(NolpBall* ball, bool on) {
    if (ball == nullptr) {
        return;
    }
    for (int i = 0; i < ball->getStrandCount(); ++i) {
        ball->getStrand(i)->setHighlighted(on);
    }
}

void LevelModel::resetBallExitDistances() {
    // A real distance is never negative, so -1 cannot be mistaken for one.
    for (NolpBall* ball : mBalls) {
        ball->setDistanceToExit(-1.0f);
    }
}

void LevelModel::clearStrandTouchMarks() {
    for (NolpStrand* strand : mStrands) {
        strand->setTouched(false);
    }
}

// --- scene binding and level objects ---

void LevelModel::setScene(Tesk::Scene* scene, bool withMenuButton) {
    // A level is bound to one scene for its whole life; a second call is refused and changes
    // nothing.
    TESK_ASSERT(mScene == nullptr && scene != nullptr);
    if (scene == nullptr || mScene != nullptr) {
        return;
    }
    // Stored before the exit pointer and the button are added, since createMenuButton is given no
    // scene and what it adds must find one here.
    mScene = scene;
    if (scene->getWorld() != nullptr) {
        scene->getWorld()->addCollisionListener(this);
    }
    scene->setListener(this);
    if (mExitPointer != nullptr && mExitPointer->getScene() == nullptr) {
        scene->addObject(mExitPointer);
    }
    if (withMenuButton) {
        createMenuButton();
    }
}

void LevelModel::setTankScene(Tesk::Scene* scene) {
    // The level owns its tank scene. Setting the same one again must do nothing, or it would be
    // deleted and then kept; null just drops the old one.
    if (scene != mTankScene) {
        delete mTankScene;
        mTankScene = scene;
        if (scene != nullptr) {
            scene->setListener(this);
        }
    }
}

void LevelModel::setExit(LevelExit* exit, bool suckActive) {
    // The exit is replaced before the other tests, so a null exit still clears the old one. Only a
    // changed, non-null exit in a bound level gets its effect, field and counter.
    if (!mExitSuction->replaceExit(exit) || exit == nullptr || mScene == nullptr) {
        return;
    }
    mExitSuction->makeSuckEffect(mScene, suckActive);
    mExitSuction->ensureSuctionField(mScene->getWorld());
    // The counter is built from mBallsRequired as it stands now, so the required number should be
    // set before the exit. An earlier counter is replaced.
    mHud->setCollectedGizmo(mScene, new CollectedGizmo(mBallsRequired));
}

void LevelModel::setPipe(Pipe* pipe) {
    TESK_ASSERT(mScene != nullptr);
    // The old pipe is deleted below, so passing the current one again must stop here.
    if (pipe == mPipe) {
        return;
    }
    Tesk::Scene::removeAndDelete(mPipe);
    mPipe = pipe;
    if (mPipe != nullptr && mScene != nullptr) {
        mScene->addObject(mPipe);
    }
}

void LevelModel::addFire(Fire* fire) {
    TESK_ASSERT(fire != nullptr && mScene != nullptr);
    if (fire == nullptr) {
        return;
    }
    // Listed even without a scene, because this list is what the destructor deletes fires from.
    mFires.push_back(fire);
    if (mScene != nullptr) {
        mScene->addObject(fire);
    }
}

void LevelModel::addEndCriteria(EndCriteria* criteria) {
    TESK_ASSERT(criteria != nullptr);
    if (criteria != nullptr) {
        mEndCriteria.push_back(criteria);
    }
}

void LevelModel::startRetryTimer() {
    // Without game services the timer starts at 0, which still differs from the constructor's -1.
    mStartTime = GameServices::exists() ? GameServices::instance()->getRealTime() : 0.0f;
}

void LevelModel::setPickingEnabled(bool on) {
    mPickingEnabled = on;
    // Cleared on both switches, so nothing hovered before the change stays so after it.
    mHand->clearHovered();
}

// --- camera ---

void LevelModel::setIntroCamera(TeskLib::Tickable* script) {
    // The level owns the script; without this test, setting the same one again would keep a
    // deleted pointer.
    if (script != mIntroCamera) {
        delete mIntroCamera;
        mIntroCamera = script;
    }
}

// Hands the script to the caller, who must delete it; the member is cleared so that the destructor
// does not.
TeskLib::Tickable* LevelModel::takeIntroCamera() {
    TeskLib::Tickable* script = mIntroCamera;
    mIntroCamera = nullptr;
    return script;
}

void LevelModel::setCameraEnd(const TeskLib::Vector2& point, float zoom) {
    // Until the first call mCameraEnd is null, and the zoom beside it is the constructor's 1.
    mCameraEnd.reset(new TeskLib::Vector2(point));
    mCameraEndZoom = zoom;
}

// --- text effects and buttons ---

TextEffect* LevelModel::createTextEffect(const std::string& fontId, const Tesk::UString& text,
                                         const std::string& animation, bool loop, uint32_t color,
                                         float x, float y, float scale, float maxWidth,
                                         float rotation) {
    Tesk::ResourceManager* resources =
        Tesk::Environment::exists() ? Tesk::Environment::instance()->getResourceManager() : nullptr;
    // Both come from data: a missing one is warned about, and an effect without its animation
    // shows nothing.
    Tesk::Font* font = resources != nullptr ? resources->findUsableFont(fontId) : nullptr;
    // Both warnings are skipped when there is no Environment, where a missing font is to be
    // expected.
    if (font == nullptr && Tesk::Environment::exists()) {
        TeskLib::logLine("WARNING: LevelModel::createTextEffect: no font %s\n", fontId.c_str());
    }
    ImageAnimation* player = AnimationFactory::exists()
                                 ? AnimationFactory::instance()->getAnimation(animation)
                                 : nullptr;
    if (player == nullptr && Tesk::Environment::exists()) {
        TeskLib::logLine("WARNING: LevelModel::createTextEffect: no animation %s\n",
                         animation.c_str());
    }
    // The effect belongs to the caller and is not in mTextEffects, so it is not ticked here unless
    // it comes through addTextEffect.
    TextEffect* effect =
        new TextEffect(mScene, font, text, player, loop, x, y, scale, maxWidth, rotation);
    effect->setColor(color);
    return effect;
}

void LevelModel::addTextEffect(const std::string& fontId, const Tesk::UString& text,
                               const std::string& animation, float x, float y, float maxWidth,
                               float rotation) {
    // Plays once at scale 1 in the level's current text colour, and is owned by the list from here
    // on.
    mTextEffects.push_back(createTextEffect(fontId, text, animation, false, mTextColor, x, y, 1.0f,
                                            maxWidth, rotation));
}

void LevelModel::tickTextEffects() {
    // Backwards, so that an erase moves only entries already ticked: if the middle of three
    // finishes, the last moves from index 2 to 1 and the loop goes on at 0.
    for (int i = static_cast<int>(mTextEffects.size()) - 1; i >= 0; --i) {
        TextEffect* effect = mTextEffects[i];
        if (effect->tick()) {
            mTextEffects.erase(mTextEffects.begin() + i);
            // An effect without this flag leaves the list but stays alive, so someone else must
            // hold it.
            if (effect->getDeleteWhenFinished()) {
                delete effect;
            }
        }
    }
}
