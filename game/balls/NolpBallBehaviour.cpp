/*
 * Advances a ball by one step of game time and carries out the changes of state that its
 * surroundings force on it. tick() lets the physics body step first, then works through fire,
 * climbing, size, look, motor, popping, discovery and death, calling setState() when the ball must
 * fall or die. Most of this is steered by mState, which later blocks read afresh because an
 * earlier one may have changed it. Deadlines such as mFireStart, mPopTime and mDeathTime are
 * stored in game time and compared with the clock on later ticks. Particle effects are kept in
 * mEffects and need mLevelScene, so they can start only between addedToLevel() and
 * removedFromLevel().
 */
#include "game/balls/NolpBall.h"

#include "engine/core/Environment.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/SoundPlayer.h"
#include "engine/core/UString.h"
#include "engine/lib/Function.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallMotor.h"
#include "game/balls/BallSoundEvents.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpStrand.h"
#include "game/core/GameServices.h"
#include "game/core/LevelServices.h"
#include "game/core/MessageSender.h"
#include "game/core/MusicFader.h"
#include "game/core/Pause.h"
#include "game/core/Pipe.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/ParticleRandom.h"
#include "game/effects/SimpleParticleEffect.h"
#include "physics/World.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// The per-tick behaviour of a ball: walking, climbing, fire, pop, sleep and wake, and the
// particle effects bound to its state.

namespace {

const float PI = 3.14159265358979f;

float gameTime() {
    return GameServices::instance()->getGameTime();
}

float timeScale() {
    return GameServices::instance()->getTimeScale();
}

// Null when there are no game services or no level model, so callers test the result before using
// it.
LevelServices* currentLevel() {
    return GameServices::exists() ? GameServices::instance()->getCurrentLevelModel() : nullptr;
}

float ballSpeedFactor() {
    LevelServices* level = currentLevel();
    return level != nullptr ? level->getBallSpeedFactor() : 1.0f;
}

// Plays a sound by id, once at full volume; nothing without an environment or resources.
void playById(const std::string& id) {
    if (id.empty() || !Tesk::Environment::exists() ||
        Tesk::Environment::instance()->getResourceManager() == nullptr) {
        return;
    }
    Tesk::Environment::playSound(id, false, 1.0f);
}

// The unit vector of v; zero for a zero (or not finite) vector.
TeskLib::Vector2 unit(const TeskLib::Vector2& v) {
    float length = v.length();
    // Written as a negation so that a NaN length also ends here; an infinite one is caught by
    // isfinite.
    if (!(length > 0.0f) || !std::isfinite(length)) {
        return TeskLib::Vector2();
    }
    return v * (1.0f / length);
}

} // namespace

// The blocks depend on their order: contact is read after Body::tick(), the size curve runs before
// updatePop() so that a pop has the last word on mScaleFactor, and the checks for falling and
// death come after the state handlers.
bool NolpBall::tick() {
    // A wall turn seen inside the last collision pass: the motor may change now.
    if (mTurnPending) {
        mTurnPending = false;
        if (mState == WALKING && mMotor != nullptr) {
            mMotor->setVelocity(-mMotor->getVelocity());
        }
    }
    // Caps the speed in the tank at 10 and keeps the direction, before the body steps: (12, 16)
    // has speed 20 and is scaled by 0.5 to (6, 8).
    if (mState == TANK) {
        TeskLib::Vector2 v = getLinearVelocity();
        float speed = v.length();
        if (speed > 10.0f) {
            setLinearVelocity(v * (10.0f / speed));
        }
    }
    Body::tick();
    // The body is enabled again on each tick of a drag, so a body that was disabled meanwhile does
    // not stay that way in the player's hand.
    if (mState == DRAGGING && getOdeId() != nullptr) {
        setDisabled(false);
    }
    ++mTickCount;
    const float now = gameTime();

    if (mOnFire) {
        // An ignition time of exactly 0 never fires (kept as the game has it).
        if (mStrandIgnitionTime > 0.0f && now >= mStrandIgnitionTime) {
            // The value -1 marks the strands as lit, so this happens once per ignition;
            // setOnFire(true) sets a new time.
            mStrandIgnitionTime = -1.0f;
            // The loop runs over a copy, so it does not depend on mStrands staying unchanged while
            // ignite() runs.
            std::vector<NolpStrand*> strands(mStrands);
            for (NolpStrand* strand : strands) {
                if (strand->isEnabled()) {
                    strand->ignite(true, this);
                }
            }
        }
        if (now > mFireStart + mType->burntime) {
            setState(DYING);
        }
    }
    // The attach delay keeps canShowGhost() false for a while after the ball drops off a burning
    // strand.
    if (mState == CLIMBING && mClimbedStrand != nullptr && mClimbedStrand->isBurningOrBurnt()) {
        setAttachDelay(0.5f);
        setState(FALLING);
    }
    updateEyeOpenness();

    // Taken once and used by both falling checks below. Without an ODE body there are no contacts
    // to ask for, so a static body counts as touching.
    const bool touching = getOdeId() != nullptr ? isInContact() : Body::isStatic();
    switch (mState) {
    case CLIMBING:
        climbStep();
        break;
    case PIPE:
        travelPipe(timeScale());
        break;
    case WALKING:
        if (!touching) {
            setState(FALLING);
        }
        break;
    default:
        break;
    }

    // Past the curve's defined range the end value is stored and the curve dropped, so the ball
    // keeps that size without further evaluation.
    if (mSizeCurve != nullptr) {
        float t = now - mSizeCurveStart;
        if (mSizeCurve->isDefined(t)) {
            mScaleFactor = mSizeCurve->evaluate(t);
        } else {
            mScaleFactor = mSizeCurve->getEndValue();
            mSizeCurve = nullptr;
        }
    }
    if (mTickCount % 2 == 0) {
        updateLook();
    }
    updateBlink();
    if (mTickCount % 6 == 0) {
        updateWalkMotor();
    }
    if (mState == WALKING) {
        checkDirection();
    }
    if (mLevelScene != nullptr && mPopping) {
        updatePop();
    }
    // Discovery spreads along strands with a chance of 1 in 30 per tick, so it runs through a
    // structure ball by ball rather than all at once.
    if (mDiscovered && GameServices::random().next() % 30 == 0 && hasEnabledStrand()) {
        for (auto it = mStrands.rbegin(); it != mStrands.rend(); ++it) {
            NolpBall* other = (*it)->getOtherBall(this);
            if (other != nullptr && !other->mDiscovered) {
                other->setDiscovered(true);
            }
        }
    }
    if ((mState == WALKING || mState == STANDING) && !mType->isStatic && !touching &&
        !hasEnabledStrand()) {
        setState(FALLING);
    }
    // pop(true) sets this deadline on the balls held inside; it takes effect here once they tick
    // by themselves.
    if (now > mDeathTime) {
        setState(DYING);
    }
    // The direction is reduced to unit length, so the force depends on the type's thrust alone:
    // direction (3, 4) with thrust 10 gives the force (6, 8).
    if (mType->thrust != 0.0f && hasEnabledStrand()) {
        TeskLib::Vector2 direction = unit(mThrustDirection);
        if (direction.x != 0.0f || direction.y != 0.0f) {
            addForce(direction * mType->thrust);
        }
    }
    return false;
}

// Moves the ball by placing it on the line between the strand's two balls. mClimbProgress is the
// fraction of the way from the start ball, so the ball follows the strand when its ends move or it
// stretches. At 1 the ball takes the next strand or falls.
void NolpBall::climbStep() {
    const float s = ballSpeedFactor() * timeScale();
    NolpBall* start = getClimbStartBall();
    NolpBall* end = getClimbEndBall();
    if (start == nullptr || end == nullptr) {
        return;
    }
    // An undiscovered ball stays where it is on the strand. It can wake only when both end balls
    // are discovered, and starts moving on the tick after that.
    if (!mDiscovered) {
        if (GameServices::random().next() % 30 == 0 && mState == CLIMBING && start->mDiscovered &&
            end->mDiscovered) {
            setDiscovered(true);
        }
        return;
    }
    float speed = start->isDetaching() || end->isDetaching() ? 2.0f * s : s;
    // Turns the ball back when the ball ahead is detaching and the one behind offers another way
    // on. Progress is measured from the start ball, so it is mirrored along with the ends: 0.3
    // from one end is 0.7 from the other, the same point.
    if (end->isDetaching() && !start->hasAtMostOneWalkableStrand()) {
        mClimbFromSecond = !mClimbFromSecond;
        mClimbProgress = 1.0f - mClimbProgress;
        std::swap(start, end);
    }
    // A ball under the cursor stops so that it can be picked up; with an open pipe only flingable
    // balls still stop.
    if (GameServices::instance()->isBallHovered(this)) {
        LevelServices* level = currentLevel();
        Pipe* pipe = level != nullptr ? level->getPipe() : nullptr;
        if (pipe == nullptr || !pipe->isOpen() || mType->isFlingable()) {
            speed = 0.0f;
        }
    }
    const TeskLib::Vector2 from = start->getPosition();
    const TeskLib::Vector2 e = end->getPosition() - from;
    const float length = e.length();
    // Both ends on one point (a strand of length 0): the ball is there at once.
    mClimbProgress = length > 0.0f && std::isfinite(length)
                         ? std::min(1.0f, (length * mClimbProgress + speed * mClimbSpeed) / length)
                         : 1.0f;
    // The position is set directly below; the velocity also tells updateWalkMotor() which way the
    // strand runs when it turns the body.
    setLinearVelocity(unit(e) * mType->climbspeed);
    setPosition(from + e * mClimbProgress);
    if (mClimbProgress < 1.0f) {
        return;
    }
    if (end->isOnFire()) {
        setOnFire(true);
    }
    // setOnFire() refuses a ball that already burns, so arriving here does not restart the end
    // ball's burn time.
    if (mOnFire) {
        end->setOnFire(true);
    }
    NolpStrand* next = chooseNextStrand();
    if (next != nullptr) {
        // The second argument is true when the ball just reached is the new strand's second ball,
        // so the climb starts from the right end.
        startClimbing(next, next->getBall2() == end);
    } else {
        setAttachDelay(0.5f);
        setState(FALLING);
    }
    mClimbProgress = 0.0f;
}

// Runs on every sixth tick, so a new state can keep the old motor settings for a few ticks.
void NolpBall::updateWalkMotor() {
    if (mMotor == nullptr) {
        return;
    }
    // The force is cleared first, so states without a case below, such as FALLING, leave the motor
    // without power.
    mMotor->setMaxForce(0.0f);
    switch (mState) {
    case WALKING: {
        // Only the forward direction takes the whistle's speed factor (kept as the game has it).
        float d = mMotor->getVelocity() < 0.0f
                      ? -1.0f
                      : static_cast<float>(static_cast<int>(ballSpeedFactor()));
        // The sign of the current motor velocity serves as the walking direction, so a turn made
        // by tick() or checkDirection() outlasts this refresh. An undiscovered ball gets a target
        // of 0 with the full walking force, which holds it in place.
        mMotor->setVelocity((mDiscovered ? d : 0.0f) * mWalkSpeed * mWalkSpeedFactor);
        mMotor->setMaxForce(mType->walkforce);
        break;
    }
    case CLIMBING: {
        mMotor->setVelocity(0.0f);
        mMotor->setMaxForce(10.0f);
        if (getAngularVelocity() < 0.001f) {
            TeskLib::Vector2 v = getLinearVelocity();
            // Finds the angle that lays the body's y axis along the line of travel, on its upward
            // side, whichever way the ball climbs. For (1, 1) it is 45 + 90 + 180 = 315 degrees,
            // wrapped to -45. The ball then turns 5% of the remaining difference per call, so it
            // eases round instead of snapping.
            float target = v.x != 0.0f ? std::atan(v.y / v.x) + PI / 2.0f : PI;
            if (v.x * v.y >= 0.0f) {
                target += PI;
            }
            if (target > PI) {
                target -= 2.0f * PI;
            } else if (target < -PI) {
                target += 2.0f * PI;
            }
            setAngularVelocity(0.0f);
            float rotation = getRotation();
            setRotation(rotation + (target - rotation) * 0.05f);
        }
        break;
    }
    case DRAGGING:
        // Without hingedrag the force stays 0 and the dragged ball can swing freely; with it the
        // motor resists rotation.
        if (mType->hingedrag) {
            mMotor->setVelocity(0.0f);
            mMotor->setMaxForce(1000.0f);
        }
        break;
    case ATTACHED:
    case DETACHING:
    case STANDING:
    case STUCK:
    case STUCK_ATTACHED:
    case STUCK_DETACHING:
        // A target of 0 with a large force makes the motor a brake that keeps the ball from
        // turning.
        if (getOdeId() != nullptr && !isFixed()) {
            mMotor->setVelocity(0.0f);
            mMotor->setMaxForce(10000.0f);
        }
        break;
    default:
        break;
    }
}

// Turns back a walker that is getting nowhere. With a chance of 1 in 300 per tick it compares the
// present place with the one at the last check: having moved less than 20, or being farther from
// the nearest ball than the old place is, reverses the motor. Without a level both distances stay
// 0 and only the movement counts.
void NolpBall::checkDirection() {
    if (GameServices::random().next() % 300 != 0) {
        return;
    }
    const TeskLib::Vector2 position = getPosition();
    float before = 0.0f;
    float after = 0.0f;
    LevelServices* level = currentLevel();
    if (level != nullptr) {
        NolpBall* nearest = nullptr;
        if (level->findClosestBalls(mLastStuckCheckPosition, &nearest, 1, true, false, -1.0f,
                                    this) > 0 &&
            nearest != nullptr) {
            before = (nearest->getPosition() - mLastStuckCheckPosition).length();
        }
        nearest = nullptr;
        if (level->findClosestBalls(position, &nearest, 1, true, false, -1.0f, this) > 0 &&
            nearest != nullptr) {
            after = (nearest->getPosition() - position).length();
        }
    }
    if (((position - mLastStuckCheckPosition).length() < 20.0f || after > before) &&
        mMotor != nullptr) {
        mMotor->setVelocity(-mMotor->getVelocity());
    }
    mLastStuckCheckPosition = position;
}

void NolpBall::collided(PhysTesk::Body* other, const TeskLib::Vector2&,
                        const TeskLib::Vector2& normal) {
    touched(other);
    mContactNormal = normal;
    // Inside the collision pass: only record the turn; the next tick reverses the motor.
    if (mState != WALKING || mMotor == nullptr || mTurnPending) {
        // The turn is a flag and not a count, so touching several walls in one pass still gives a
        // single turn.
        return;
    }
    float length = normal.length();
    if (!(length > 0.0f)) {
        return;
    }
    // The angle of the contact normal above or below the horizontal: (0.9, 0.3) gives about 18
    // degrees and counts as a wall, (0, 1) gives 90 and is floor. The clamp keeps rounding from
    // pushing asin() out of its domain.
    float slope =
        std::fabs(std::asin(std::max(-1.0f, std::min(1.0f, normal.y / length)))) * 180.0f / PI;
    // The sign test lets a wall turn the ball only for one direction of the motor, so the ball is
    // not turned again by the same wall while it walks away.
    if (slope < 30.0f && mMotor->getVelocity() * normal.x > 0.0f) {
        mTurnPending = true;
    }
}

// --- level ---

void NolpBall::addedToLevel(LevelServices* level) {
    // The scene must be set before the effects are started, because switchParticles() and
    // startParticle() do nothing without it. Coming from NO_STATE starts the effects of the
    // present state.
    mLevelScene = level != nullptr ? level->getScene() : nullptr;
    switchParticles(NO_STATE, mState);
    if (!mDiscovered && mLevelScene != nullptr) {
        for (int i = 0; i < mType->getParticleCount(); ++i) {
            if (mType->isParticleSleeping(i)) {
                startParticle(i);
            }
        }
    }
    if (isInWorld() && getOdeId() != nullptr) {
        setAutoDisable(mType->autodisable);
    }
}

// Releases the effects; with no scene, later state changes start none until the ball is added
// again.
void NolpBall::removedFromLevel() {
    stopAllEffects();
    mLevelScene = nullptr;
}

// Only the change to discovered has visible results: the text, one of four sounds and the end of
// the sleeping particles. Going back just clears the flag.
void NolpBall::setDiscovered(bool on) {
    if (on == mDiscovered) {
        return;
    }
    mDiscovered = on;
    if (!on) {
        return;
    }
    LevelServices* level = currentLevel();
    if (level != nullptr) {
        TeskLib::Vector2 p = getPosition();
        level->addTextEffect("FONT_INGAME36", Tesk::UString("!"), "discovery", p.x, p.y, -1.0f,
                             static_cast<float>(ParticleRandom::next() % 20 - 10));
    }
    static const char* const sounds[] = {"SOUND_GLOBAL_DISCOVERY1", "SOUND_GLOBAL_DISCOVERY2",
                                         "SOUND_GLOBAL_DISCOVERY3", "SOUND_GLOBAL_DISCOVERY4"};
    playById(sounds[ParticleRandom::next() % 4]);
    for (int i = 0; i < mType->getParticleCount(); ++i) {
        if (mType->isParticleSleeping(i)) {
            stopParticle(i);
        }
    }
}

// --- fire ---

bool NolpBall::canBurn() const {
    // Tests the same conditions as setOnFire() except whether the ball already burns, so it can be
    // true for a burning ball.
    return mType->burntime > 0.0f && !mIgnitionBlocked && mState != CLIMBING &&
           mState != DRAGGING && !isDetaching();
}

// Returns true only if the fire was really lit or put out. The refusals hold for both directions,
// so a climbing or dragged ball cannot be extinguished either.
bool NolpBall::setOnFire(bool on) {
    if (mState == CLIMBING || mState == DRAGGING || isDetaching() || mType->burntime <= 0.0f ||
        mIgnitionBlocked || on == mOnFire) {
        return false;
    }
    mOnFire = on;
    if (on) {
        // Both deadlines count from here. Lit at 12 with an ignite delay of 0.5 and a burn time of
        // 3, the ball lights its strands at 12.5 and dies after 15. Putting it out leaves the
        // times as they are, since tick() reads them only while mOnFire is set.
        mFireStart = gameTime();
        mStrandIgnitionTime = mFireStart + mType->strandIgniteDelay;
    }
    playSound(on ? BallSoundEvents::IGNITE : BallSoundEvents::EXTINGUISH, false, 1.0f);
    for (int i = 0; i < mType->getParticleCount(); ++i) {
        if (mType->isParticleOnFire(i)) {
            if (on) {
                startParticle(i);
            } else {
                stopParticle(i);
            }
        }
    }
    return true;
}

bool NolpBall::isSpreadingFire() const {
    return mOnFire && gameTime() - mFireStart > 0.1f;
}

bool NolpBall::isDetonating() const {
    return mState == DYING && mOnFire && mType->detonateforce > 0.0f;
}

// --- pop ---

bool NolpBall::pop(bool killed) {
    // The music cue comes before the checks below: a beauty holds no balls, so it never pops,
    // yet touching a ball buster is what changes the music.
    LevelServices* level = currentLevel();
    if (!killed && mType->name == "Beauty") {
        startAlternateMusic(level);
    }
    // Only a ball that holds others can pop, and a pop under way is not restarted. From here on
    // pop() only prepares; updatePop() releases the balls once mPopTime is reached.
    if (mContained.empty() || mPopping) {
        return false;
    }
    const float now = gameTime();
    // Picks a moment within the type's delay range: with delays 0.2 and 0.6 a draw of 0.5 gives
    // now + 0.4.
    mPopTime = now + mType->popdelay[0] +
               GameServices::random().unit() * (mType->popdelay[1] - mType->popdelay[0]);
    if (mState != TANK) {
        mPopPlaysDeathSound = killed;
        mPopPlaysPopSound = !killed;
    }
    mPopping = true;
    mPopStarted = false;
    // This effect goes to the scene and is not listed in mEffects, so stopAllEffects() leaves it
    // to play out after the ball has gone.
    if (!mType->popparticles.empty() && mLevelScene != nullptr &&
        EffectsFactory::instance()->hasTemplate(mType->popparticles)) {
        Effect* made = EffectsFactory::instance()->createEffect(mType->popparticles,
                                                                mType->popparticles, 0.0f);
        if (made != nullptr) {
            made->setPosition(getPosition());
            made->setUseCamera(true);
            if (SimpleParticleEffect* simple = dynamic_cast<SimpleParticleEffect*>(made)) {
                simple->setInitialCount(40);
            }
            mLevelScene->addObject(made);
        }
    }
    // The balls inside die too, each at its own moment: killed at 10 with a pop duration of 1,
    // they get times from 11.1 up to about 11.6.
    if (killed) {
        for (NolpBall* ball : mContained) {
            ball->mDeathTime =
                now + mType->popduration + 0.1f + GameServices::random().unit() * 0.5f;
        }
    }
    if (mType->name == "UndeletePill") {
        if (level != nullptr) {
            level->setButtonsEnabled(false);
        }
        GameServices::instance()->enqueue(new Pause(1.5f));
        GameServices::instance()->enqueue(new MessageSender("undeleteconfirm"));
    }
    return true;
}

void NolpBall::startAlternateMusic(LevelServices* level) {
    // Only inside that level (or with no level at all, as in a cut-scene or gallery), and only
    // once: while the alternate already plays (an earlier pop, or the same beauty touching the
    // buster again every step) the music must not fade again nor a second loop start.
    if ((level != nullptr && level->getLevelName() != "GeneticSortingMachine") ||
        !Tesk::Environment::exists()) {
        return;
    }
    Tesk::ResourceManager* resources = Tesk::Environment::instance()->getResourceManager();
    Tesk::SoundPlayer* player = Tesk::Environment::instance()->getSoundPlayer();
    if (resources == nullptr || player == nullptr) {
        return;
    }
    Tesk::Sound* alternate = resources->getSound("SOUND_LEVEL_GENETICSORTINGMACHINE_ALTERNATE");
    if (alternate == nullptr || player->isPlaying(alternate)) {
        return;
    }
    MusicFader fadeOut(false, false, 3.0f);
    fadeOut.cancel();
    player->fadeIn(alternate, true, 3.0f);
}

// Called on each tick while mPopping is set. Lets the contained balls out evenly over the pop
// duration while the container shrinks.
void NolpBall::updatePop() {
    const float now = gameTime();
    if (now < mPopTime) {
        return;
    }
    if (!mPopStarted) {
        mPopStarted = true;
        if (mPopPlaysDeathSound) {
            playSound(BallSoundEvents::DEATH, false, 1.0f);
        } else if (mPopPlaysPopSound) {
            playById(mType->popsound);
        }
    }
    // A pop duration of 0 or below releases everything at once.
    float f = mType->popduration > 0.0f ? 1.0f - (now - mPopTime) / mType->popduration : 0.0f;
    f = std::max(0.0f, f);
    const int total = mType->getContainedCount();
    // The fraction f falls from 1 to 0 and sets how many balls may remain. With 10 balls and a
    // duration of 2, f is 0.75 after 0.5, floor(7.5) is 7, and three have been released. The loop
    // catches up when a long tick skips several steps.
    while (!mContained.empty() &&
           static_cast<int>(mContained.size()) > static_cast<int>(std::floor(total * f))) {
        releaseContainedBall();
    }
    // The physical shape must follow the new scale, hence the second call. When the last ball has
    // gone, releaseContainedBall() has already set DYING.
    if (!mContained.empty()) {
        mScaleFactor = f;
        updateGeometryScale();
    }
}

// Needs a non-empty mContained. The ball leaves the list before it is handed on, so the container
// no longer refers to it when the level takes it or it is deleted.
void NolpBall::releaseContainedBall() {
    NolpBall* ball = mContained.front();
    mContained.erase(mContained.begin());
    // Scatters the balls over the container: a 40 by 20 shape gives radius 20 and offsets from -20
    // to 20. The divisor 2 * radius + 1 is at least 1, so a tiny shape is no problem.
    const int radius = static_cast<int>(std::max(mType->shapeWidth, mType->shapeHeight) * 0.5f);
    const float r = static_cast<float>(-radius + GameServices::random().next() % (2 * radius + 1));
    const float a = GameServices::random().unit() * 2.0f * PI;
    ball->setPosition(getPosition() + TeskLib::Vector2(r * std::cos(a), r * std::sin(a)));
    ball->setLinearVelocity(getLinearVelocity());
    ball->setState(FALLING);
    LevelServices* level = currentLevel();
    if (level != nullptr) {
        level->addBall(ball);
    } else {
        // Nobody to take it: it goes with the pop.
        delete ball;
    }
    if (mContained.empty()) {
        setState(DYING);
    }
}

// --- queries ---

bool NolpBall::isReadyToAutoAttach() const {
    // The short wait keeps a ball that has just started to fall from attaching again at once.
    return mType->autoattach && mState == FALLING && gameTime() - mFallingSince > 0.3f;
}

bool NolpBall::canFling() {
    if (!mType->isFlingable() || mState == PIPE || mState == TANK) {
        return false;
    }
    // Walkers and climbers always have something to push off from; in other states the ball must
    // be in contact with something.
    return mState == WALKING || mState == CLIMBING || (getOdeId() != nullptr && isInContact());
}

bool NolpBall::canShowGhost() const {
    return mType->climber && !mType->stacking && mClimbSpeed != 0.0f &&
           (mState == WALKING || mState == FALLING || mState == DRAGGING || mState == STANDING) &&
           gameTime() >= mAttachDelayEnd;
}

// The filters run in order: dragged or undiscovered balls are out, then loose falling ones that
// can be dragged, unless they burn or are stacking balls in contact. The type then decides by
// whether the ball has an enabled strand. Stacking balls must also be nearly at rest and touching.
bool NolpBall::countsForAutoBounds() {
    if (mState == DRAGGING || !mDiscovered) {
        return false;
    }
    const bool touching = getOdeId() != nullptr && isInContact();
    if (mType->draggable && mState == FALLING && !mOnFire && !(mType->stacking && touching)) {
        return false;
    }
    if (!(hasEnabledStrand() ? mType->autobounds : mType->autoboundsunattached)) {
        return false;
    }
    if (!mType->stacking) {
        return true;
    }
    return getLinearVelocity().length() <= 0.1f && touching;
}

void NolpBall::setThrustDirection(const TeskLib::Vector2& direction) {
    mThrustDirection = direction;
    const float length = direction.length();
    // A zero direction keeps the rotation: there is no angle to turn to.
    if (!(length > 0.0f) || !std::isfinite(length)) {
        return;
    }
    const float c = std::max(-1.0f, std::min(1.0f, direction.x / length));
    // Turns the body so that its own down axis lies along the force that tick() adds, which runs
    // against the direction when thrust is negative. With positive thrust, direction (1, 0) gives
    // a = -90 degrees and a rotation of 90; (0, 1) gives a = 0 and a rotation of -180.
    const float a = std::acos(c) + (mType->thrust > 0.0f ? -PI / 2.0f : PI / 2.0f);
    setRotation(direction.y > 0.0f ? -(PI - a) : -a);
}

bool NolpBall::containsPoint(const TeskLib::Vector2& point, float margin) {
    const TeskLib::Vector2 d = point - getPosition();
    // Stacking balls are tested as boxes: the offset is turned back by the ball's rotation and
    // compared with half the sides. For a 40 by 20 box turned by 90 degrees, a point 15 above the
    // centre becomes x = 15, which is inside. The margin widens only the round test below.
    if (mType->stacking) {
        const float angle = -getRotation();
        const float x = d.x * std::cos(angle) - d.y * std::sin(angle);
        const float y = d.x * std::sin(angle) + d.y * std::cos(angle);
        return std::fabs(x) <= mType->shapeWidth * 0.5f &&
               std::fabs(y) <= mType->shapeHeight * 0.5f;
    }
    return d.length() < std::max(mType->shapeWidth, mType->shapeHeight) * 0.5f + margin;
}

void NolpBall::updateGeometryScale() {
    if (getGeomCount() < 1) {
        return;
    }
    // draw() scales the picture by these same three factors, so a change here must be made there
    // too, or shape and picture part ways.
    const float s = mScaleFactor * mSizeVariance * mType->getStateScale(mState);
    // A geometry may not shrink to nothing (ODE refuses sizes of 0): keep a sliver.
    const float scale = std::max(s, 0.001f);
    // The ball's one geometry sits at the body's centre, so it is never wrapped in a transform.
    dGeomID geom = getGeom(0);
    if (dGeomGetClass(geom) == dSphereClass) {
        dGeomSphereSetRadius(geom, scale * std::max(mType->shapeWidth, mType->shapeHeight) * 0.5f);
    } else if (dGeomGetClass(geom) == dBoxClass) {
        const float w = mType->shapeWidth * scale;
        const float h = mType->shapeHeight * scale;
        dGeomBoxSetLengths(geom, w, h, std::max(w, h));
    }
}

// --- particle effects ---

void NolpBall::startParticle(int i) {
    if (mLevelScene == nullptr) {
        return;
    }
    const std::string id = mType->getParticleId(i);
    // The ball keeps the effect to stop it later: only emitters qualify.
    SimpleParticleEffect* effect =
        EffectsFactory::instance()->createEmitter(id, id, mType->getParticleDepthOffset(i));
    if (effect == nullptr) {
        return;
    }
    // The second argument is true only for ids that begin with "thruster"; an id shorter than that
    // never matches.
    effect->setParent(this, id.compare(0, 8, "thruster") == 0);
    // Kept by the ball: a burst-only effect finishes at once and the scene takes it out, but the
    // ball still lists it (see getEffects).
    effect->setDeleteWhenFinished(false);
    mEffects.push_back(effect);
    mLevelScene->addObject(effect);
}

// Stops the first effect with this id and does nothing if none is listed. It is taken off the list
// before the release, which may delete it.
void NolpBall::stopParticle(int i) {
    const std::string id = mType->getParticleId(i);
    for (auto it = mEffects.begin(); it != mEffects.end(); ++it) {
        SimpleParticleEffect* effect = *it;
        if (effect->getId() == id) {
            mEffects.erase(it);
            releaseEffect(effect);
            return;
        }
    }
}

// Effects that apply to both states are left alone, so they run on across the change without a
// restart.
void NolpBall::switchParticles(int from, int to) {
    if (mLevelScene == nullptr) {
        return;
    }
    for (int i = 0; i < mType->getParticleCount(); ++i) {
        const bool before = mType->particleAppliesToState(i, from);
        const bool after = mType->particleAppliesToState(i, to);
        if (after && !before) {
            startParticle(i);
        } else if (before && !after) {
            stopParticle(i);
        }
    }
}

void NolpBall::stopAllEffects() {
    std::vector<SimpleParticleEffect*> effects;
    // Emptying mEffects first means the list never holds an effect that has already been released.
    effects.swap(mEffects);
    for (SimpleParticleEffect* effect : effects) {
        releaseEffect(effect);
    }
}

void NolpBall::releaseEffect(SimpleParticleEffect* effect) {
    // Outside a scene the ball is the effect's only owner and deletes it. This includes a burst
    // that has finished and been taken out.
    if (effect->getScene() == nullptr) {
        delete effect;
        return;
    }
    // The particles fade where they are; the scene deletes the effect once they are gone.
    effect->setEmitting(false);
    effect->setParent(nullptr, false);
    // With the parent gone, the effect needs the ball's last position as its own. The next line
    // undoes what startParticle() set and passes ownership to the scene.
    effect->setPosition(getPosition());
    effect->setDeleteWhenFinished(true);
}
