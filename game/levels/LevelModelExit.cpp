// The exit: opening and closing, suction into the pipe, the ball tank and the goal check.
#include "game/levels/LevelModel.h"

#include "engine/core/Environment.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/SoundPlayer.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/core/GameServices.h"
#include "game/core/GameState.h"
#include "game/core/LevelExit.h"
#include "game/core/Pipe.h"
#include "game/effects/ParticleRandom.h"
#include "game/effects/SuckEffect.h"
#include "game/levels/CollectedGizmo.h"
#include "game/levels/EndCriteria.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/TankGizmo.h"
#include "physics/RadialForceField.h"
#include "physics/World.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// PIPE and TANK are not in the list, so a ball already taken by the exit cannot be sucked in and
// counted again.
bool suckableState(int state) {
    return state == NolpBall::WALKING || state == NolpBall::CLIMBING ||
           state == NolpBall::FALLING || state == NolpBall::STANDING;
}

// A looks draw / 2^31: [0, 1) (the tank is shown once the level is won).
float unitRandom() {
    return float(double(ParticleRandom::next()) / 2147483648.0);
}

} // namespace

// Once the suction is latched, requests to open or close are both ignored, including those
// updateExit makes.
void LevelModel::setExitOpen(bool open, bool latch) {
    if (mExitSuction->isLatched()) {
        return;
    }
    // Comes before the no-change test below, so a request to close stops the loop sound even when
    // the exit is already shut.
    if (!open && Tesk::Environment::exists()) {
        Tesk::Environment* env = Tesk::Environment::instance();
        Tesk::ResourceManager* resources = env->getResourceManager();
        Tesk::SoundPlayer* player = env->getSoundPlayer();
        Tesk::Sound* loop =
            resources != nullptr ? resources->getSound("SOUND_GLOBAL_SUCK_LOOP") : nullptr;
        if (player != nullptr && loop != nullptr && player->isPlaying(loop)) {
            player->stop(loop);
        }
    }
    // updateExit repeats its request on each run. Without this test the balls would turn to the
    // pipe and the activation sound would start again each time.
    if (open == mExitSuction->isOpen()) {
        return;
    }
    if (open) {
        if (mPipe != nullptr && mPipe->getVertexCount() > 0) {
            const TeskLib::Vector2 mouth = mPipe->getVertices()[0];
            for (NolpBall* ball : mBalls) {
                ball->lookAt(mouth);
            }
        }
        playGlobalSound("SOUND_GLOBAL_PIPE_ACTIVATED");
    }
    mExitSuction->switchTo(open, latch, mPipe);
}

// Works the state out afresh from the balls: one suckable ball in range that is not held and has
// strands is enough to open the exit. Loose balls do not open it.
void LevelModel::updateExit() {
    LevelExit* exit = getExit();
    if (exit == nullptr) {
        return;
    }
    bool open = false;
    for (NolpBall* ball : mBalls) {
        if (!ball->getType()->suckable || !exit->isInRange(ball->getPosition())) {
            continue;
        }
        const bool held = mHand->isHeld(ball);
        if (!held && ball->hasStrands()) {
            open = true;
        } else if (ball->getState() == NolpBall::CLIMBING && exit->accepts(ball->getType()->name) &&
                   !held) {
            TeskLib::Vector2 direction = ball->getClimbDirection();
            const float length = direction.length();
            // A zero direction is left as it is, which gives a zero velocity instead of a division
            // by zero. Otherwise (3, 4) becomes (0.6, 0.8), and a climbspeed of 2 gives (1.2,
            // 1.6).
            if (length != 0.0f) {
                direction = direction * (1.0f / length);
            }
            ball->setLinearVelocity(direction * ball->getType()->climbspeed);
            ball->setState(NolpBall::FALLING);
        }
    }
    setExitOpen(open && !mLevelEnding, false);
}

// All refusals come before the first change, so a false result leaves the ball and the counters as
// they were.
bool LevelModel::suckBall(NolpBall* ball) {
    LevelExit* exit = getExit();
    if (!mExitSuction->isOpen() || exit == nullptr || !exit->accepts(ball->getType()->name) ||
        mHand->isHeld(ball) || !ball->getType()->suckable || !suckableState(ball->getState())) {
        return false;
    }
    float distance = 0.0f;
    // Called for the distance alone; the range answer is dropped because the limit below decides.
    // With a nominal radius of 15 the ball must be closer than 17.
    exit->isInRange(ball->getPosition(), &distance);
    if (!(distance < ball->getNominalRadius() + 2.0f)) {
        return false;
    }
    ball->setOnFire(false);
    // The ball leaves the physics world but stays in mBalls in the PIPE state, which is how
    // moveAllPipeBallsToTank finds it later.
    if (ball->isInWorld()) {
        ball->getWorld()->remove(ball);
    }
    mExitSuction->countPipeHit();
    ball->setState(NolpBall::PIPE);
    // Raised before the texts and goal tests below, so they count this ball too.
    ++mBallsCollected;
    if (CollectedGizmo* counter = mHud->getCollectedGizmo()) {
        counter->ballCollected();
    }

    const TeskLib::Vector2 at = exit->getPosition();
    const float rotation = float(ParticleRandom::next() % 20 - 10);
    const std::string name = LevelFactory::exists() && LevelFactory::instance()->isRegistered(this)
                                 ? getLevelName()
                                 : std::string();
    const int ocdGoal =
        GameServices::exists() ? GameServices::instance()->getOcdBallsGoal(name) : -1;
    Tesk::ResourceManager* resources =
        Tesk::Environment::exists() ? Tesk::Environment::instance()->getResourceManager() : nullptr;
    // Tested for equality, so the special text and sound come only with the ball that reaches the
    // goal: with a goal of 20, ball 21 shows the plain count again. Without game services the goal
    // is -1 and never matches.
    if (ocdGoal >= 0 && ocdGoal == mBallsCollected) {
        Tesk::UString text;
        if (resources != nullptr && resources->hasString("OCD_TEXT_EFFECT")) {
            text = resources->getString("OCD_TEXT_EFFECT");
        }
        addTextEffect("FONT_INGAME36", text, "ball_counter_ocd", at.x, at.y, 0.0f, rotation);
        playGlobalSound("SOUND_GLOBAL_OCD_ACHEIVED");
    } else {
        addTextEffect("FONT_INGAME36", Tesk::UString::format("%0d", mBallsCollected),
                      "ball_counter", at.x, at.y, 0.0f, rotation);
    }

    ball->enterPipe(mPipe);
    // Strictly more than required: with 10 required, the sound starts at the 11th ball.
    if (mBallsCollected > mBallsRequired) {
        ball->playSound(BallSoundEvents::ATTACHCLOSER, false, 1.0f);
    }
    splat(ball, 6);
    char id[64];
    // The hit was counted above, so the sound number includes this ball; a count of 3 asks for
    // SOUND_GLOBAL_PIPEHIT3.
    std::snprintf(id, sizeof(id), "SOUND_GLOBAL_PIPEHIT%d", mExitSuction->getPipeHits());
    playGlobalSound(id);
    if (TankGizmo* tank = getTankGizmo()) {
        tank->show();
    }
    return true;
}

void LevelModel::moveBallToTank(NolpBall* ball) {
    TESK_ASSERT(ball != nullptr);
    if (ball == nullptr) {
        return;
    }
    removeBall(ball);
    ball->setState(NolpBall::TANK);
    // The height depends on the size: a nominal radius of 10 puts the centre at 71 - 10 - 2 = 59.
    ball->setPosition(0.0f, 71.0f - ball->getNominalRadius() - 2.0f);
    // The ball has already left the level by now; when placing fails it does not join mTankBalls
    // either.
    if (!placeBall(mTankScene, ball, "move a ball to the tank")) {
        return;
    }
    mTankBalls.push_back(ball);
    const float u = unitRandom();
    const float v = unitRandom();
    // Sideways speed lies between -2 and 2 and spin between -5 and 5, centred on zero: draws of
    // 0.75 give 1 and 2.5. The downward speed is the same for each ball.
    ball->setLinearVelocity(4.0f * u - 2.0f, -10.0f);
    ball->setAngularVelocity(10.0f * v - 5.0f);
    fitTankBalls(false);
}

void LevelModel::moveAllPipeBallsToTank() {
    // Walks backwards because moveBallToTank takes the ball out of mBalls. The size is tested
    // again in case the list shrank by more than one.
    for (int i = int(mBalls.size()) - 1; i >= 0; --i) {
        if (i < int(mBalls.size()) && mBalls[i]->getState() == NolpBall::PIPE) {
            moveBallToTank(mBalls[i]);
        }
    }
    // Forced, since the fits made for the single balls are skipped while the level is ending.
    fitTankBalls(true);
}

void LevelModel::fitTankBalls(bool force) {
    if (mLevelEnding && !force) {
        return;
    }
    TankGizmo* tank = getTankGizmo();
    const float capacity = tank != nullptr ? tank->getCapacity() : TankGizmo::CAPACITY;
    float area = 0.0f;
    for (NolpBall* ball : mTankBalls) {
        const float r = ball->getNominalRadius();
        area += float(M_PI) * r * r;
    }
    const float limit = 0.7f * capacity;
    // Area grows with the square of the scale, hence the root. With a capacity of 10000 the limit
    // is 7000; balls covering 28000 get 0.75 * sqrt(0.25) = 0.375.
    const float scale = area <= limit ? 0.75f : 0.75f * std::sqrt(limit / area);
    for (NolpBall* ball : mTankBalls) {
        ball->setScaleFactor(scale);
        ball->updateGeometryScale();
    }
}

void LevelModel::checkGoal() {
    if (!GameServices::exists() || GameServices::instance()->getState() != GameState::LEVEL ||
        mGoalReached) {
        return;
    }
    GameServices* game = GameServices::instance();
    // A level that requires no balls is never won by count; its end criteria can still finish it.
    if (getExit() != nullptr && mBallsRequired > 0 && mBallsCollected >= mBallsRequired) {
        game->buildEolTank();
        mGoalReached = true;
        if (mHud->hideRetryButton()) {
            mHud->hideMenuButton();
        }
    }
    const std::string name = LevelFactory::exists() && LevelFactory::instance()->isRegistered(this)
                                 ? getLevelName()
                                 : std::string();
    // This loop also runs in the call that has just set mGoalReached; later calls return before
    // reaching it.
    for (size_t i = 0; i < mEndCriteria.size(); ++i) {
        EndCriteria* criteria = mEndCriteria[i];
        if (criteria->isMet()) {
            game->finishLevelByCriteria(criteria, name, false);
        }
    }
}

// One ball of the pair in range of an open exit is enough for a veto. Pairs in a world other than
// the main scene's are never vetoed.
bool LevelModel::exitVetoesBallContact(PhysTesk::World* world, NolpBall* a, NolpBall* b) {
    LevelExit* exit = getExit();
    if (!mExitSuction->isOpen() || exit == nullptr || a == nullptr || b == nullptr) {
        return false;
    }
    if (mScene == nullptr || world != mScene->getWorld()) {
        return false;
    }
    return exit->isInRange(a->getPosition()) || exit->isInRange(b->getPosition());
}

// The flag makes updateExit ask for a closed exit and stops unforced tank fitting. The zoom, pipe
// and cursor resets run for false as well as true.
void LevelModel::setLevelEnding(bool on) {
    mLevelEnding = on;
    mZoomControl = false;
    if (mPipe != nullptr) {
        mPipe->setOpen(false);
    }
    mHand->letGoAtCursors();
}
