// The level's per-update rules, in their fixed order, and the first-tick work.
#include "engine/lib/LogLine.h"
#include "game/core/ScreenSize.h"
#include "game/levels/LevelModel.h"

#include "engine/core/Environment.h"
#include "engine/core/Mouse.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/SoundPlayer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/core/GameServices.h"
#include "game/core/GameState.h"
#include "game/core/LevelExit.h"
#include "game/effects/Fire.h"
#include "game/effects/SimpleParticleEffect.h"
#include "game/levels/EndCriteria.h"
#include "game/levels/ExitPointer.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/TankGizmo.h"
#include "game/levels/TextEffect.h"
#include "physics/World.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

bool inLevelState() {
    return GameServices::exists() && GameServices::instance()->getState() == GameState::LEVEL;
}

// Without game services the level runs at normal speed. A scale of 0 keeps the tank scene from
// being stepped in tick(), while the main scene is still ticked with it.
float timeScale() {
    return GameServices::exists() ? GameServices::instance()->getTimeScale() : 1.0f;
}

float realTime() {
    return GameServices::exists() ? GameServices::instance()->getRealTime() : 0.0f;
}

} // namespace

// Names are recorded only while a log is attached. Each call in tick() comes before the work it
// names, so the last entry tells which step was reached.
void LevelModel::tickStep(const char* name) {
    if (mTickLog != nullptr) {
        mTickLog->push_back(name);
    }
}

void LevelModel::playGlobalSound(const char* id) {
    if (!Tesk::Environment::exists()) {
        return;
    }
    Tesk::Environment* env = Tesk::Environment::instance();
    Tesk::ResourceManager* resources = env->getResourceManager();
    Tesk::SoundPlayer* player = env->getSoundPlayer();
    // A sound missing from the game data is silence, never a null handed to the player.
    Tesk::Sound* sound = resources != nullptr ? resources->getSound(id) : nullptr;
    if (player != nullptr && sound != nullptr) {
        player->play(sound, false, 1.0f);
    }
}

// The cast is unchecked, so mTankGizmo may hold nothing but a TankGizmo or null. ensureTankScene()
// stores the real one.
TankGizmo* LevelModel::getTankGizmo() const {
    return static_cast<TankGizmo*>(mTankGizmo);
}

// Closes 2% of the gap per call when speeding up and 16% when slowing down, then snaps once within
// 0.1. From 1 towards 3 the first step gives 1.04; from 3 towards 1 it gives 2.68.
float LevelModel::easeBallSpeed(float speed, float target) {
    if (speed == target) {
        return speed;
    }
    const float diff = target - speed;
    if (std::fabs(diff) < 0.1f) {
        return target;
    }
    return speed + diff * (diff > 0.0f ? 0.02f : 0.16f);
}

// Covers a tenth of the remaining gap per call: from 1 towards 2 it yields 1.1, then 1.19. The
// snap at the end stops it from creeping towards the target without reaching it.
float LevelModel::easeZoom(float current, float target) {
    if (std::fabs(current - target) > 0.0001f) {
        return current + (target - current) * 0.1f;
    }
    return target;
}

// Does its work on the first tick that gets past the stopped check; from then on the existing
// scene makes it return at once. The end criteria are initialised last, when the tank scene and
// its gizmo are already in place.
void LevelModel::ensureTankScene() {
    if (mTankScene != nullptr) {
        return;
    }
    startRetryTimer();
    auto* gizmo = new TankGizmo();
    mTankGizmo = gizmo;
    mTankScene = new Tesk::Scene("_tankScene", true);
    mTankScene->setListener(this);
    mTankScene->addObject(gizmo);
    if (mTankScene->getWorld() != nullptr) {
        mTankScene->getWorld()->addCollisionListener(this);
    }
    const float width = ScreenSize::current().width;
    if (mTankScene->getCamera() != nullptr) {
        // The camera's x follows the screen width: a width of 800 puts it at -400 + 39 = -361.
        mTankScene->getCamera()->setPosition(-0.5f * width + 39.0f, 0.0f);
    }
    for (EndCriteria* criteria : mEndCriteria) {
        criteria->init();
    }
}

// Runs one update in a fixed order. The ball rules come first and work on positions left by the
// previous physics step; tickBalls() also fills the loose list and the bounds box that later steps
// read. Physics follows once strands, exit and earthquake are settled, and the easing of speed,
// whistle effects and zoom comes after it.
void LevelModel::tick() {
    tickStep("stopped");
    if (mStopped) {
        return;
    }
    tickStep("tank scene");
    ensureTankScene();

    tickStep("cursors");
    for (int cursor = 0; cursor < NUM_CURSORS; ++cursor) {
        // A cursor that holds a ball cannot go on whistling, so picking one up ends its whistle
        // here. Dragging continues even when picking is disabled; only hovering depends on that
        // flag.
        if (mHand->getHeldBall(cursor) != nullptr) {
            mHand->updateDrag(cursor);
            if (mWhistling[cursor]) {
                stopWhistle(cursor);
            }
        } else if (mPickingEnabled) {
            mHand->updateHover(cursor, nullptr);
        }
    }

    tickStep("reset bounds");
    // Starts below every possible height, so the first counted ball replaces it. It keeps this
    // value for the tick when no ball counts.
    mTopBallY = -FLT_MAX;
    // min x, min y, max x, max y
    float box[4] = {1e16f, 1e16f, -1e16f, -1e16f};
    // The list's buffer is kept from tick to tick.
    std::vector<NolpBall*> loose;
    loose.swap(mLooseBallBuffer);
    loose.clear();
    // Must be cleared before tickBalls(), which sets it when a ball is no longer in its slot.
    // seekLooseBalls() then knows whether its list can be stale.
    mBallsLeftThisTick = false;

    tickStep("balls");
    tickBalls(&loose, box);

    tickStep("loose balls");
    seekLooseBalls(loose, mBallsLeftThisTick);
    // Emptied before it goes back to the member, so no ball pointers are kept between ticks, when
    // those balls may be deleted.
    loose.clear();
    mLooseBallBuffer.swap(loose);

    tickStep("tank balls");
    tickTankBalls();

    tickStep("earthquake detection");
    detectEarthquake();

    tickStep("break strands");
    breakStrands();

    tickStep("fling launch");
    for (int cursor = 0; cursor < NUM_CURSORS; ++cursor) {
        mHand->updateFlingLaunch(cursor);
    }

    tickStep("exit");
    updateExit();

    tickStep("goal");
    // Checked on about one tick in ten. The roll stands first in the condition, so it uses up a
    // random number even outside the level state.
    if (GameServices::random().next() % 10 == 0 && inLevelState()) {
        checkGoal();
    }

    tickStep("retry hint");
    if (GameServices::random().next() % 50 == 0 && inLevelState()) {
        updateRetryHint();
    }

    tickStep("extents");
    mWakeIndex += 1;
    // With no counted ball the box is still inverted (1e16 against -1e16), the test fails and the
    // extents stay as they were.
    if (box[0] <= box[2] && mScene != nullptr) {
        mScene->expandExtents(box[0] - EXTENTS_MARGIN_X, box[2] + EXTENTS_MARGIN_X,
                              box[1] - EXTENTS_MARGIN_Y, box[3] + EXTENTS_MARGIN_Y);
    }

    tickStep("exit distances");
    if (GameServices::random().next() % 20 == 0) {
        updateExitDistances();
    }

    tickStep("exit pointer");
    // The pointer shows only when there is an exit and the camera cannot see it. Without an exit
    // or a camera it is hidden.
    if (mExitPointer != nullptr) {
        Tesk::Camera* camera = mScene != nullptr ? mScene->getCamera() : nullptr;
        bool offScreen = false;
        if (getExit() != nullptr && camera != nullptr) {
            offScreen = !camera->isOnScreen(getExit()->getPosition(), 0.0f, 0.0f);
        }
        mExitPointer->setVisible(offScreen);
    }

    tickStep("earthquake");
    updateEarthquake();

    tickStep("strand touch marks");
    clearStrandTouchMarks();

    tickStep("physics");
    const float scale = timeScale();
    // The sweep bodies exist only around this one step: they go in just before it, so that the
    // step can test them against geometry, and the call with false afterwards removes them and
    // acts on hits.
    setSweepGeometry(true);
    if (mScene != nullptr) {
        mScene->tick(true, scale);
    }
    setSweepGeometry(false);

    tickStep("tank physics");
    if (scale != 0.0f && mTankScene != nullptr) {
        mTankScene->tick(true, scale);
        if (mTankScene->getWorld() != nullptr) {
            mTankScene->getWorld()->tick(true, scale);
        }
    }

    tickStep("retry timer");
    // A retry time of zero or less turns the reminder off. The wait is measured in real time from
    // mStartTime: with a start of 100 and a retry time of 30 it triggers once the clock is past
    // 130.
    if (mRetryTime > 0.0f && realTime() - mStartTime > mRetryTime) {
        highlightRetryButton();
    }

    tickStep("tower stat");
    if (GameServices::exists() && isTowerLevel()) {
        GameServices::instance()->submitTowerStat(false);
    }

    tickStep("ball speed");
    mBallSpeed = easeBallSpeed(mBallSpeed, mBallSpeedTarget);

    tickStep("whistles");
    for (int cursor = 0; cursor < NUM_CURSORS; ++cursor) {
        if (!mWhistling[cursor]) {
            continue;
        }
        char id[32];
        // The id must be spelled exactly as whistleEffectId() builds it in startWhistle(), or the
        // particles would not be found and would stop following the mouse.
        std::snprintf(id, sizeof(id), "whistle_particles_%d", cursor);
        auto* effect =
            mScene != nullptr ? dynamic_cast<SimpleParticleEffect*>(mScene->find(id)) : nullptr;
        Tesk::Mouse* mouse =
            Tesk::Environment::exists() ? Tesk::Environment::instance()->getMouse(cursor) : nullptr;
        if (effect != nullptr && mouse != nullptr && mScene->getCamera() != nullptr) {
            const TeskLib::Vector2 world =
                mScene->getCamera()->screenToWorld(mouse->getPosition(), 0.0f);
            effect->setPosition(world.x, world.y);
        }
        // For a cursor already whistling, startWhistle() skips the effect and the sound and only
        // renews the strand distances around the ball now nearest the mouse, so the pull follows a
        // moving cursor, about once in 50 ticks.
        if (GameServices::random().next() % 50 == 0) {
            startWhistle(cursor);
        }
    }

    tickStep("zoom");
    if (mZoomControl && mScene != nullptr && mScene->getCamera() != nullptr) {
        Tesk::Camera* camera = mScene->getCamera();
        // Easing works on the zoom as a factor of the base zoom, hence the division and the guard
        // against zero. With base 2, scale 2 and a target of 1.2, the factor goes from 1 to 1.02.
        if (camera->getBaseZoom() != 0.0f) {
            const float current = camera->getScale() / camera->getBaseZoom();
            camera->setZoom(easeZoom(current, mHand->getDragZoom() * mViewZoom));
        }
    }

    tickStep("text effects");
    tickTextEffects();
}

// Visits the balls from the back of the list, so that removing the current one does not shift
// those still to come. After any rule that can change mBalls, stillHere() must run before the ball
// is used again or the loop moves on.
void LevelModel::tickBalls(std::vector<NolpBall*>* loose, float box[4]) {
    for (int i = int(mBalls.size()) - 1; i >= 0; --i) {
        NolpBall* ball = mBalls[i];
        // A rule may take this ball (or another) out of mBalls: find it again, or drop the rest
        // of its visit when it has left.
        auto stillHere = [this, ball, &i]() {
            if (i < int(mBalls.size()) && mBalls[i] == ball) {
                return true;
            }
            // Set even when the ball has only changed slot, because that too means something was
            // taken out of the list.
            mBallsLeftThisTick = true;
            // Compares pointers only, so it is valid even for a ball that has been deleted.
            auto it = std::find(mBalls.begin(), mBalls.end(), ball);
            if (it == mBalls.end()) {
                // The next visit is the ball before this slot (clamped to the list).
                i = std::min(i, int(mBalls.size()));
                return false;
            }
            // If the ball was in slot 5 and a rule removed slot 2, it is found in slot 4 and the
            // next visit is slot 3; without this, slot 4 would be visited again.
            i = int(it - mBalls.begin());
            return true;
        };

        if (ball->isInWorld() && (GameServices::random().next() & 1) == 0 &&
            ball->getState() == NolpBall::FALLING && ball->isReadyToAutoAttach()) {
            autoAttachBall(ball);
            if (!stillHere()) {
                continue;
            }
        }
        if (!mGoalReached && GameServices::random().next() % 20 == 0) {
            fleeTimeBugsNear(ball->getPosition(), 100.0f);
        }
        const TeskLib::Vector2 position = ball->getPosition();
        // Written so that a NaN coordinate is out of reach too.
        const bool outOfReach =
            !(std::fabs(position.x) <= BALL_REACH && std::fabs(position.y) <= BALL_REACH);
        if (outOfReach) {
            TeskLib::logLine(
                "WARNING: tickBalls: a %s ball flew out of the world at (%g, %g); it is lost\n",
                ball->getType()->name.c_str(), double(position.x), double(position.y));
        }
        if (outOfReach || ball->getState() == NolpBall::DYING) {
            killBall(ball);
            // The answer does not matter here, but the call does: it corrects the index and raises
            // the flag for seekLooseBalls().
            stillHere();
            continue;
        }
        // Comes after the kill test, so a lost or dying ball does not stretch the scene's extents.
        if (ball->countsForAutoBounds()) {
            mTopBallY = std::max(mTopBallY, position.y);
            box[0] = std::min(box[0], position.x);
            box[1] = std::min(box[1], position.y);
            box[2] = std::max(box[2], position.x);
            box[3] = std::max(box[3], position.y);
        }
        const int state = ball->getState();
        if (ball->canBurn() && !ball->isOnFire() && state != NolpBall::DRAGGING &&
            state != NolpBall::DETACHED) {
            for (Fire* fire : mFires) {
                if (fire->contains(position)) {
                    ball->setOnFire(true);
                    break;
                }
            }
        }
        if (!ball->isStatic() && ball->getHostBody() == nullptr && !ball->hasStrands()) {
            bool isLoose = state == NolpBall::WALKING || state == NolpBall::STANDING;
            // A falling ball is loose only while slower than 30 and outside the exit's range, so a
            // ball within the exit's reach is not steered back to a strand.
            if (state == NolpBall::FALLING && ball->getLinearVelocity().length() < 30.0f) {
                isLoose = getExit() == nullptr || !getExit()->isInRange(position);
            }
            if (isLoose) {
                loose->push_back(ball);
            }
        }
        suckBall(ball);
        if (ball->isAtPipeEnd()) {
            moveBallToTank(ball);
            stillHere();
            continue;
        }
        if (!ball->isInWorld()) {
            ball->tick();
            if (!stillHere()) {
                continue;
            }
        }
        // The rules above may have emptied the list, and the wake test below indexes it.
        if (mBalls.empty()) {
            continue;
        }
        // tick() advances this index once per update, so all balls of one pass normally test the
        // same candidate. Waking thus costs one comparison per ball: with 100 balls, 100 tests a
        // tick instead of 10000.
        if (mWakeIndex >= int(mBalls.size()) || mWakeIndex < 0) {
            mWakeIndex = 0;
        }
        NolpBall* candidate = mBalls[mWakeIndex];
        if (!candidate->isDiscovered() && ball->isDiscovered()) {
            const float d = (candidate->getPosition() - ball->getPosition()).length();
            // A ball with an enabled strand wakes sleepers within 100 units. Otherwise the gap
            // between the two rims must be under wakedist: radii of 15 and 15 with a wakedist of
            // 20 wake below 50.
            if ((ball->hasEnabledStrand() && d < 100.0f) || d < candidate->getNominalRadius() +
                                                                    ball->getNominalRadius() +
                                                                    ball->getType()->wakedist) {
                wakeBall(candidate);
            }
        }
    }
}

// The list was filled while walking mBalls backwards, so it is read backwards to go front to back.
// When balls have left, membership is tested before the pointer is used, since the ball may be
// gone; otherwise that search is skipped.
void LevelModel::seekLooseBalls(const std::vector<NolpBall*>& loose, bool ballsLeft) {
    for (auto it = loose.rbegin(); it != loose.rend(); ++it) {
        NolpBall* ball = *it;
        // A ball sucked, sent to the tank, killed or made a strand after it was listed is no
        // longer the level's to move.
        if (ballsLeft && std::find(mBalls.begin(), mBalls.end(), ball) == mBalls.end()) {
            continue;
        }
        if (ball->getState() == NolpBall::PIPE || ball->getState() == NolpBall::DYING) {
            continue;
        }
        if (ball->hasEnabledStrand()) {
            continue;
        }
        const float speed = ball->getLinearVelocity().length();
        // An undiscovered ball that is nearly at rest stays asleep where it is.
        if (!ball->isDiscovered() && speed <= 1.0f) {
            continue;
        }
        if (ball->getState() == NolpBall::FALLING) {
            // A falling ball seeks at its own speed, held between 4 and 30: 2 becomes 4, 12 stays
            // 12 and 50 becomes 30.
            seekStrand(ball, false, std::min(std::max(speed, 4.0f), 30.0f), 0.0f, 1.0f);
        } else {
            seekStrand(ball, false, 4.0f, 100.0f, 1.0f);
        }
    }
}

void LevelModel::breakStrands() {
    for (int i = int(mStrands.size()) - 1; i >= 0; --i) {
        // The size is read afresh because handling the previous strand may have shortened the list
        // past this index; the loop then counts down until the index is valid again.
        if (i >= int(mStrands.size())) {
            continue;
        }
        NolpStrand* strand = mStrands[i];
        if (!strand->isBroken()) {
            continue;
        }
        NolpBall* a = strand->getBall1();
        NolpBall* b = strand->getBall2();
        // The splat needs both ends and a definition; it appears midway between the balls with
        // their average velocity. The sound and the removal happen either way.
        if (a != nullptr && b != nullptr && strand->getDefinition() != nullptr) {
            splatAt(strand->getDefinition()->name, (a->getPosition() + b->getPosition()) * 0.5f,
                    (a->getLinearVelocity() + b->getLinearVelocity()) * 0.5f, 6);
        }
        playGlobalSound("SOUND_GLOBAL_STRAND_BREAK");
        removeStrand(strand, true, true);
    }
}
