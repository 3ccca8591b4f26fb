/*
 * Builds a ball from its type and runs it as a physics body whose behaviour follows one state
 * number. setState is the hub: a change of state also switches effects, damping, collision bits,
 * antigravity, animations and, around dragging, the mass. Ball and strand point at each other, so
 * adding, removing, climbing and deleting have to keep both sides in step. Forces on a climbing
 * ball go on to the balls at the ends of its strand. Copying takes two steps: clone makes a copy
 * that still names the source's neighbours, and remap then turns those pointers to their copies.
 */
#include "game/balls/NolpBall.h"

#include "engine/core/Environment.h"
#include "engine/core/ResourceManager.h"
#include "engine/lib/TeskAssert.h"
#include "engine/scene/Scene.h"
#include "game/balls/AnimTemplate.h"
#include "game/balls/Animation.h"
#include "game/balls/BallFactory.h"
#include "game/balls/BallMotor.h"
#include "game/balls/BallPart.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpStrand.h"
#include "game/balls/RendererFactory.h"
#include "game/core/GameServices.h"
#include "game/core/LevelExit.h"
#include "game/core/LevelServices.h"
#include "game/core/MaterialFactory.h"
#include "game/core/Pipe.h"
#include "game/effects/SimpleParticleEffect.h"
#include "physics/World.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

float gameTime() {
    return GameServices::instance()->getGameTime();
}

// Null stands for no image, either because the type names none or because there is no environment
// to load it from; hasShadow tests for exactly this.
Tesk::Image* imageOrNull(const std::string& id) {
    if (id.empty() || !Tesk::Environment::exists()) {
        return nullptr;
    }
    return Tesk::Environment::getImage(id);
}

} // namespace

// Contained balls are made here through the factory, which runs this constructor again for each of
// them, so a type's whole nest exists once its outer ball does. They go into mContained, not into
// a world, and the destructor deletes them.
NolpBall::NolpBall(const char* name, const BallTemplate* type)
    : Body(name, 1), mState(NO_STATE), mTickCount(0), mEyeMode(1), mPreviousEyeMode(1),
      mGlanceEnd(-1.0f), mType(type), mScaleFactor(1.0f), mSizeCurve(nullptr),
      mSizeCurveStart(0.0f), mEyeOpenness(0.0f), mSizeVariance(1.0f), mShowGhost(false),
      mShadowImage(nullptr), mMarkerDragImage(nullptr), mMarkerDetachImage(nullptr),
      mMarkerRotSpeed(0.0f), mLastSoundTime(0.0f), mWalkSpeed(0.0f), mWalkSpeedFactor(1.0f),
      mClimbSpeed(0.0f), mClimbedStrand(nullptr), mClimbFromSecond(false), mClimbProgress(0.0f),
      mAttachDelayEnd(0.0f), mPipe(nullptr), mPipeSegment(0), mPipeProgress(0.0f), mMotor(nullptr),
      mDistanceToExit(-1.0f), mDiscovered(true), mDeathTime(NEVER), mHeldForFling(false),
      mFallingSince(NEVER), mLevelScene(nullptr), mOnFire(false), mFireStart(0.0f),
      mStrandIgnitionTime(-1.0f), mIgnitionBlocked(false), mPopping(false), mPopTime(NEVER),
      mPopPlaysDeathSound(false), mPopPlaysPopSound(false) {
    TESK_ASSERT(type != nullptr);
    // Its contained balls and a copy of it come from the factory.
    TESK_ASSERT(BallFactory::exists());
    declareOwnForces();
    setRenderer(RendererFactory::instance()->getBallRenderer());
    for (int i = 0; i < 3; ++i) {
        mBlinkStarts[i] = -1.0f;
        mBlinkEnds[i] = -1.0f;
    }
    // The death time is a point in game time, not a countdown: a decay of 5 for a ball made at 12
    // gives 17. Without decay it stays NEVER.
    if (type->decay > 0.0f) {
        mDeathTime = gameTime() + type->decay;
    }
    // The factory bounds how many balls a type contains, at every level (MAX_BALLS_PER_BALL).
    for (size_t i = 0; i < type->containedCounts.size() && i < type->containedTypes.size(); ++i) {
        for (int n = 0; n < type->containedCounts[i]; ++n) {
            NolpBall* inner = BallFactory::instance()->createBall(type->containedTypes[i]);
            if (inner != nullptr) {
                mContained.push_back(inner);
            }
        }
    }
    if (type->shapeVariation > 0.0f) {
        // The factor lies around 1 by at most the variation: with a variation of 0.1, a draw of
        // 0.75 gives 1 + 0.15 - 0.1 = 1.05. It is drawn once and kept, and a copy takes it over
        // instead of drawing anew.
        mSizeVariance = 1.0f + GameServices::random().unit() * 2.0f * type->shapeVariation -
                        type->shapeVariation;
    }
    // The physics layer decides static-ness from its own flag when the body enters a world.
    Body::setIsStatic(type->isStatic);
    float mass = static_cast<float>(type->mass);
    if (type->shapeType == BallTemplate::SHAPE_CIRCLE) {
        addCircleGeom(type->shapeWidth * 0.5f * mSizeVariance, mass, 0, 0, 0);
    } else if (type->shapeType == BallTemplate::SHAPE_RECTANGLE) {
        // The depth comes from the type's plain sizes; only width and height take the variance.
        float depth = static_cast<float>(std::min(type->shapeWidth, type->shapeHeight));
        addRectangleGeom(type->shapeWidth * mSizeVariance, type->shapeHeight * mSizeVariance, depth,
                         mass, 0, 0, 0);
    }
    if (!type->material.empty() && MaterialFactory::exists()) {
        PhysTesk::Material* material = MaterialFactory::instance()->getMaterial(type->material);
        if (material != nullptr) {
            setMaterial(material);
        }
    }
    for (const auto& anim : type->sinAnims) {
        anim->randomizeVariance();
    }
    for (const auto& part : type->parts) {
        mParts.push_back(new BallPart(part.get()));
    }
    if (!type->isStatic) {
        mMotor = new BallMotor(this);
    }
    // The first real state is set only now because setState walks the parts and their animations
    // and sets damping, bits and antigravity. The member starts as NO_STATE, so this call is not
    // dropped as a change to the same state.
    setState(FALLING);
    mMarkerRotSpeed = type->markerRotSpeed;
    // With a walkspeed of 0.1 and a variance of 0.2, a draw of 0.75 gives 0.1 x (0.8 + 0.3) =
    // 0.11. The climbing speed below has a draw of its own, so a fast walker may be a slow
    // climber.
    mWalkSpeed = type->walkspeed * (1.0f - type->speedvariance +
                                    2.0f * type->speedvariance * GameServices::random().unit());
    mClimbSpeed = type->climbspeed * (1.0f - type->speedvariance +
                                      2.0f * type->speedvariance * GameServices::random().unit());
    mShadowImage = imageOrNull(type->shadowImage);
    mMarkerDragImage = imageOrNull(type->markerDragImage);
    mMarkerDetachImage = imageOrNull(type->markerDetachImage);
    setProperty("unwalkable", nullptr);
    setAntigravFactor(type->antigrav);
    applyAntigravity();
    setCanBeStuckTo(false);
    setSoftCFM(type->stacking ? 0.001f : 0.0f);
    setDrag(type->dampening);
}

// Strands, motor, pipe, scene and climbed strand are still the source's here; clone and remap sort
// them out, so this constructor alone does not give a usable ball. Things of the moment start
// fresh: blinks, size curve, ghost, attach delay and the hold for a fling. Contained balls are
// left to clone, and the parts are copied because each ball deletes its own.
NolpBall::NolpBall(const NolpBall& other)
    : Body(other), mState(other.mState), mTickCount(other.mTickCount), mEyeMode(1),
      mPreviousEyeMode(other.mPreviousEyeMode), mGlanceEnd(other.mGlanceEnd),
      mLookPoint(other.mLookPoint), mType(other.mType), mScaleFactor(1.0f), mSizeCurve(nullptr),
      mSizeCurveStart(0.0f), mEyeOpenness(0.0f), mSizeVariance(other.mSizeVariance),
      mShowGhost(false), mGhostPosition(other.mGhostPosition), mShadowImage(other.mShadowImage),
      mMarkerDragImage(other.mMarkerDragImage), mMarkerDetachImage(other.mMarkerDetachImage),
      mMarkerRotSpeed(other.mMarkerRotSpeed), mDragOffset(other.mDragOffset),
      mPositionSample(other.mPositionSample),
      mPreviousPositionSample(other.mPreviousPositionSample), mLastSoundTime(other.mLastSoundTime),
      mLastBumpTime(other.mLastBumpTime), mWalkSpeed(other.mWalkSpeed),
      mWalkSpeedFactor(other.mWalkSpeedFactor), mClimbSpeed(other.mClimbSpeed),
      mContactNormal(other.mContactNormal), mClimbedStrand(other.mClimbedStrand),
      mClimbFromSecond(other.mClimbFromSecond), mClimbProgress(other.mClimbProgress),
      mLastStuckCheckPosition(other.mLastStuckCheckPosition), mAttachDelayEnd(0.0f),
      mPipe(other.mPipe), mPipeSegment(other.mPipeSegment), mPipeProgress(other.mPipeProgress),
      mMotor(other.mMotor), mStrands(other.mStrands), mDistanceToExit(other.mDistanceToExit),
      mDiscovered(other.mDiscovered), mDeathTime(other.mDeathTime), mHeldForFling(false),
      mFlingVelocity(other.mFlingVelocity), mFallingSince(other.mFallingSince),
      mLevelScene(other.mLevelScene), mOnFire(other.mOnFire), mFireStart(other.mFireStart),
      mStrandIgnitionTime(other.mStrandIgnitionTime), mIgnitionBlocked(other.mIgnitionBlocked),
      mThrustDirection(other.mThrustDirection), mPopping(other.mPopping), mPopTime(other.mPopTime),
      mPopPlaysDeathSound(other.mPopPlaysDeathSound), mPopPlaysPopSound(other.mPopPlaysPopSound),
      mTimeBugAllowance(other.mTimeBugAllowance) {
    for (int i = 0; i < 3; ++i) {
        mBlinkStarts[i] = -1.0f;
        mBlinkEnds[i] = -1.0f;
    }
    for (BallPart* part : other.mParts) {
        mParts.push_back(new BallPart(*part));
    }
    // Through the setter, as a new mode would be set: a glance draws its own pupil direction.
    setEyeMode(other.mEyeMode);
    // Remapped to the copies of the scene's effects (see remap).
    mEffects = other.mEffects;
    mPopStarted = other.mPopStarted;
    // The copy's damping is reset, but to what its state gives (as setState does): resetting it
    // to the type's damping in every state would make a copy of a climbing or walking ball drift
    // away from its source.
    setDrag(stateDamping(mState));
}

NolpBall::~NolpBall() {
    // The level takes strands down before their balls; a ball deleted first (with its world,
    // say) leaves no strand pointing at it.
    if (mClimbedStrand != nullptr) {
        mClimbedStrand->eraseClimber(this);
        mClimbedStrand = nullptr;
    }
    // The list is emptied before the strands hear of it, so a strand that calls back finds nothing
    // to erase and cannot disturb this loop.
    std::vector<NolpStrand*> strands;
    strands.swap(mStrands);
    for (NolpStrand* strand : strands) {
        strand->forgetBall(this);
    }
    // A motor still in a world belongs to that world's joint list until the ball leaves it.
    TESK_ASSERT(mMotor == nullptr || !isInWorld());
    // The member is cleared before the delete, so a call to motorDeleted during it matches
    // nothing.
    BallMotor* motor = mMotor;
    mMotor = nullptr;
    delete motor;
    for (BallPart* part : mParts) {
        delete part;
    }
    for (NolpBall* ball : mContained) {
        delete ball;
    }
    // The listed effects are the ball's; one may still run in the level scene.
    for (SimpleParticleEffect* effect : mEffects) {
        Tesk::Scene::removeAndDelete(effect);
    }
}

// Strands must be gone before this call. The ball leaves its world first, which takes the motor
// out of the world's joints; the destructor relies on that when it deletes the motor.
void NolpBall::destroy(NolpBall* ball) {
    TESK_ASSERT(ball->mStrands.empty());
    if (ball->isInWorld()) {
        ball->getWorld()->remove(ball);
    }
    delete ball;
}

// With a map, the copy keeps pointers to the source's strands, motor and effects until remap
// replaces them, and must not be deleted or ticked before that. Without a map no remap follows, so
// whatever would point back to the source is dropped here.
NolpBall* NolpBall::clone(TeskLib::CloneMap* map) {
    NolpBall* copy = new NolpBall(*this);
    // The copy keeps the source's motor until remap, which finds the motor's copy in the map:
    // in a world the world's copy clones the motor; outside one the ball clones it here.
    if (mMotor != nullptr && !isInWorld()) {
        if (map != nullptr) {
            mMotor->clone(map);
        } else {
            copy->mMotor = nullptr;
        }
    }
    // The copy lists the copies of the effects its scene's copy makes. Without remapping it
    // would share (and one day delete) the source's; a finished effect out of the scene has no
    // copy and nothing left to show.
    copy->mEffects.clear();
    if (map != nullptr) {
        for (SimpleParticleEffect* effect : mEffects) {
            if (effect->getScene() != nullptr) {
                copy->mEffects.push_back(effect);
            }
        }
    }
    copy->mContained.clear();
    for (NolpBall* ball : mContained) {
        copy->mContained.push_back(ball->clone(map));
    }
    if (map == nullptr) {
        // Without a map nothing remaps the copy to strands of its own, and the source's do not
        // know it: it starts off every strand.
        copy->mClimbedStrand = nullptr;
        copy->mStrands.clear();
    }
    return recordCopy(map, copy);
}

// The climbed strand comes first, since declareOwnForces asks whether there is one. The fall after
// a lost climb comes last, because setState also switches effects and must find this copy's own,
// not the source's.
void NolpBall::remap(const TeskLib::CloneMap& map) {
    Body::remap(map);
    bool climbLost = false;
    if (mClimbedStrand != nullptr) {
        // The strand's copy starts without climbers: this copy enters itself. A copy made
        // without the strand's (a programming error, asserted by remapped) climbs nothing: it
        // falls, once the rest is remapped.
        mClimbedStrand = remapped(map, mClimbedStrand);
        if (mClimbedStrand != nullptr) {
            mClimbedStrand->addClimber(this);
        } else {
            climbLost = mState == CLIMBING;
        }
    }
    declareOwnForces();
    remapMotor(map);
    for (NolpStrand*& strand : mStrands) {
        strand = remapped(map, strand);
    }
    mLevelScene = remapped(map, mLevelScene);
    for (SimpleParticleEffect*& effect : mEffects) {
        effect = remapped(map, effect);
    }
    mPipe = remapped(map, mPipe);
    for (NolpBall* ball : mContained) {
        ball->remap(map);
    }
    if (climbLost) {
        setState(FALLING);
    }
}

// Only the current motor counts: word of another one's end leaves the pointer alone.
void NolpBall::motorDeleted(BallMotor* motor) {
    if (mMotor == motor) {
        mMotor = nullptr;
    }
}

void NolpBall::remapMotor(const TeskLib::CloneMap& map) {
    if (mMotor == nullptr) {
        return;
    }
    mMotor = remapped<BallMotor>(map, mMotor);
    // A motor copied by a world copy was remapped with the world's joints; one copied by the
    // ball itself (outside any world) still names the source ball.
    if (mMotor->getBody0() != this) {
        mMotor->remap(map);
    }
}

// --- body overrides ---

float NolpBall::getFriction() {
    return mState == DRAGGING ? 0.0f : Body::getFriction();
}

float NolpBall::getStickiness() {
    return isSticky() ? 999999.0f : 0.0f;
}

bool NolpBall::isSticky() {
    return hasEnabledStrand() ? mType->stickyattached : mType->stickyunattached;
}

// STUCK, STUCK_ATTACHED and STUCK_DETACHING take the default branch too, so they follow the type's
// flag for unattached balls.
bool NolpBall::canStick() {
    switch (mState) {
    case DRAGGING:
    case DETACHED:
        return false;
    case ATTACHED:
    case DETACHING:
        return true;
    default:
        return mType->stickyunattached;
    }
}

// One host at a time: a ball that already has one refuses any other, even if its state would allow
// sticking. The host's properties come next, and the ball's own state decides last.
bool NolpBall::canStickTo(PhysTesk::Body* host) {
    if (getHostBody() != nullptr) {
        return false;
    }
    if (host != nullptr && host->hasProperty("mostlydeadly") && !mType->invulnerable) {
        return false;
    }
    if (host != nullptr && host->hasProperty("detaching")) {
        return false;
    }
    return canStick();
}

void NolpBall::declareOwnForces() {
    // addForce below is Body's unless the ball climbs a strand.
    declareForcesAsBody(mState != CLIMBING || mClimbedStrand == nullptr);
}

void NolpBall::addForce(float fx, float fy) {
    // A climbing ball hands its force to the strand's ends, shared by its progress: at 0.25 the
    // start ball takes 75% and the end ball 25%. The shares add up to the whole force, unless an
    // end is missing, whose share is then lost. declareOwnForces has to use the same condition as
    // this test, so change both together.
    if (mState != CLIMBING || mClimbedStrand == nullptr) {
        Body::addForce(fx, fy);
        return;
    }
    NolpBall* from = getClimbStartBall();
    NolpBall* to = getClimbEndBall();
    if (from != nullptr) {
        from->addForce(fx * (1.0f - mClimbProgress), fy * (1.0f - mClimbProgress));
    }
    if (to != nullptr) {
        to->addForce(fx * mClimbProgress, fy * mClimbProgress);
    }
}

void NolpBall::addForce(const TeskLib::Vector2& force) {
    addForce(force.x, force.y);
}

// The body enters first, so that the motor joins a body the world already has. A static ball has
// no motor and adds no joint.
void NolpBall::addedToWorld(PhysTesk::World* world) {
    Body::addedToWorld(world);
    if (mMotor != nullptr) {
        world->addJoint(mMotor, nullptr);
    }
}

void NolpBall::removedFromWorld() {
    // The body's own removal deletes every joint still attached: the motor leaves first.
    if (mMotor != nullptr && getWorld() != nullptr) {
        getWorld()->removeJoint(mMotor);
    }
    Body::removedFromWorld();
}

bool NolpBall::isStatic() {
    return mType->isStatic;
}

void NolpBall::touched(PhysTesk::Body* other) {
    if (other != nullptr && other->isContactsEnabled()) {
        mIgnitionBlocked = false;
    }
}

// A stacking ball yields only while dragged, and then only to geometry. For other balls
// ignoresRadialForceFields serves as the test for a stacking partner: they also yield to such a
// ball while it is the one being dragged.
bool NolpBall::yieldsTo(PhysTesk::Body* other) {
    bool yielding = mState == DRAGGING;
    if (mType->stacking) {
        return yielding && other->isGeometry();
    }
    if (other->ignoresRadialForceFields()) {
        NolpBall* ball = dynamic_cast<NolpBall*>(other);
        return yielding || (ball != nullptr && ball->mState == DRAGGING);
    }
    return yielding;
}

bool NolpBall::ignoresRadialForceFields() {
    return mType->stacking;
}

// The answer follows the state at once, but setState gives the body a new mass only on entering or
// leaving DRAGGING. towermass is therefore what callers of this method see for a climber, not a
// mass put into the body by that change.
float NolpBall::getMass() {
    switch (mState) {
    case CLIMBING:
        return static_cast<float>(mType->towermass);
    case DRAGGING:
        return static_cast<float>(mType->dragmass);
    default:
        return static_cast<float>(mType->mass);
    }
}

// Counts only for a ball held by an enabled strand and not stuck to a host; a loose or stuck ball
// reports 0 however fast it moves.
float NolpBall::getKineticEnergy() {
    return hasEnabledStrand() && getHostBody() == nullptr ? Body::getKineticEnergy() : 0.0f;
}

float NolpBall::getDragMassRatio() {
    // A type without mass (only static types) has no meaningful ratio: 1.
    return mType->mass > 0 ? static_cast<float>(mType->dragmass) / mType->mass : 1.0f;
}

// --- states ---

void NolpBall::setState(int state) {
    // DYING is final: no later call leads out of it, and callers such as fallOffStrand have to let
    // go of their strand without help from here. Setting the current state again does nothing, so
    // timers and spin do not restart.
    if (mState == DYING || mState == state) {
        return;
    }
    int old = mState;
    if (old == FALLING) {
        mIgnitionBlocked = false;
    }
    // The effects switch before the state does (their entries are read by state number).
    switchParticles(old, state);
    // Leaving the climb takes the ball off the strand's list and clears the pointer together.
    // Callers that use the strand afterwards need a pointer of their own.
    if (old == CLIMBING && mClimbedStrand != nullptr) {
        mClimbedStrand->eraseClimber(this);
        mClimbedStrand = nullptr;
    }
    // The time restarts with each new fall and is NEVER in other states, so it also tells whether
    // the ball is falling.
    mFallingSince = state == FALLING ? gameTime() : NEVER;
    mState = state;
    // This must follow both mState and mClimbedStrand, as it reads the two. On entering CLIMBING
    // the strand is not set yet, which is why startClimbing declares the forces again.
    declareOwnForces();
    // The mass changes only when the ball crosses into or out of DRAGGING. getMass already answers
    // for the new state here, while the mass record still holds the old value.
    if ((old == DRAGGING) != (state == DRAGGING) && !mType->isStatic) {
        replaceMass(static_cast<float>(getMassRecord().mass), getMass());
    }
    setYield(state == DRAGGING);
    setDrag(stateDamping(state));
    // Through setEyeMode, so that a type whose eyes always follow the cursor keeps them there.
    if (state == DRAGGING) {
        setEyeMode(2);
    } else if (state == ATTACHED) {
        setEyeMode(3);
    } else if (state == FALLING) {
        setEyeMode(1);
    }
    applyCollisionBits();
    applyAntigravity();
    if (state == PIPE) {
        // Dividing by the larger side cancels the ball's size: a side of 44 gives factors of 0.5
        // and about 0.27, a side of 22 gives 1 and about 0.55. A type without size would divide by
        // zero and is left unstretched. Entering TANK clears the stretch.
        float d = static_cast<float>(std::max(mType->shapeWidth, mType->shapeHeight));
        if (d > 0.0f) {
            for (BallPart* part : mParts) {
                part->setStretch(1.0f, 22.0f / d, 12.0f / d);
            }
        }
    } else if (state == TANK) {
        for (BallPart* part : mParts) {
            part->clearStretch();
        }
    }
    if (mOnFire && (state == ATTACHED || state == STUCK_ATTACHED)) {
        mStrandIgnitionTime = gameTime();
    }
    if (state == DRAGGING) {
        // getMass gives the drag mass here, so a dragmass of 3 spins at 60 one way or the other,
        // by a random draw.
        float spin = getMass() * 20.0f;
        setAngularVelocity(GameServices::random().next() % 2 == 1 ? spin : -spin);
    }
    // Each animation is switched on or off by its own template, so one that applies to both the
    // old and the new state stays active.
    for (BallPart* part : mParts) {
        for (Animation* animation : part->getAnimations()) {
            animation->setActive(animation->getTemplate()->appliesToState(state));
        }
    }
}

float NolpBall::stateDamping(int state) const {
    return state == FALLING || state == ATTACHED || state == DETACHING ? mType->dampening : 0.0f;
}

void NolpBall::replaceMass(float oldMass, float newMass) {
    // Written as negated comparisons so that NaN is refused along with zero and negative masses.
    // The old mass matters because the scaling divides by it.
    if (!(oldMass > 0.0f) || !(newMass > 0.0f)) {
        return;
    }
    // dMassAdjust scales the inertia by the same ratio as the mass.
    dMass mass = getMassRecord();
    dMassAdjust(&mass, newMass);
    Body::replaceMass(mass);
}

// In the categories set here 1 is falling, 2 walking or standing, 4 climbing, 8 attached or stuck,
// 16 dragged or detached and 1024 tank. The collide masks are sums of such bits: 227 is 224 + 2 +
// 1, where 224 holds the level geometry categories an explosion also meets. A new state needs its
// case here, or it collides with nothing.
void NolpBall::applyCollisionBits() {
    unsigned long category = 0;
    unsigned long collide = 0;
    const BallTemplate& t = *mType;
    switch (mState) {
    case WALKING:
    case STANDING:
        category = 2;
        // 482 is 256 + 224 + 2. The two optional bits add attached balls (8) and, for stacking
        // types, dragged or detached ones (16).
        collide = 482 | (t.collidewithattached ? 8 : 0) | (t.stacking ? 16 : 0);
        break;
    case CLIMBING:
        category = 4;
        break;
    case FALLING:
        category = 1;
        collide = 227 | (t.collidewithattached ? 8 : 0) | (t.stacking ? 16 : 0);
        break;
    case DRAGGING:
    case DETACHED:
        category = 16;
        // 2299 is 2288 + 8 + 2 + 1: a dragged ball of a stacking type also meets attached, walking
        // and falling balls. Both masks include 16, the category of dragged balls themselves.
        collide = t.stacking ? 2299 : 2288;
        break;
    case ATTACHED:
        category = 8;
        collide = t.collideattached ? 232 : 224;
        break;
    case DETACHING:
        category = 8;
        collide = 224;
        break;
    case STUCK:
    case STUCK_ATTACHED:
    case STUCK_DETACHING:
        category = 8;
        collide = 192;
        break;
    case TANK:
        category = 1024;
        collide = 1056;
        break;
    default: // PIPE, DYING
        break;
    }
    // Applied after the switch so that it wins over the state: a static ball has no bits of its
    // own whatever happens to it.
    if (t.isStatic) {
        category = 0;
        collide = 0;
    }
    setCategoryBits(category);
    setCollideBits(collide);
}

void NolpBall::applyAntigravity() {
    bool attached =
        mState == ATTACHED || mState == DETACHING || mState == STUCK_DETACHING || mState == TANK;
    if (mState == NO_STATE) {
        attached = hasEnabledStrand();
    }
    setAntigravActive(attached ? mType->isantigravattached : mType->isantigravunattached);
}

// --- strands ---

bool NolpBall::canBeAttachedTo(bool assumeAttached) {
    // An undiscovered ball refuses before anything else is asked, even a static one. After that a
    // static ball accepts, then one with an enabled strand unless its type is grumpy, and last a
    // ball stuck to a host if its type allows that. assumeAttached lets a caller ask as if a
    // strand were already there.
    if (!mDiscovered) {
        return false;
    }
    if (mType->isStatic) {
        return true;
    }
    if ((assumeAttached || hasEnabledStrand()) && !mType->grumpy) {
        return true;
    }
    return isInWorld() && mType->stuckattachment && getHostBody() != nullptr;
}

bool NolpBall::hasStrandTo(PhysTesk::Body* body) {
    for (NolpStrand* strand : mStrands) {
        // A disabled strand does not count, so two balls joined only by one are reported as not
        // joined.
        if (strand->isEnabled() && (strand->getBody0() == body || strand->getBody1() == body)) {
            return true;
        }
    }
    return false;
}

bool NolpBall::hasEnabledStrand() {
    for (NolpStrand* strand : mStrands) {
        if (strand->isEnabled()) {
            return true;
        }
    }
    return false;
}

bool NolpBall::hasDisabledStrand() {
    for (NolpStrand* strand : mStrands) {
        if (!strand->isEnabled()) {
            return true;
        }
    }
    return false;
}

void NolpBall::addStrand(NolpStrand* strand) {
    mStrands.push_back(strand);
    // Only a stuck ball changes state by itself here; for any other state the caller has to set
    // what follows.
    if (mState == STUCK) {
        setState(STUCK_ATTACHED);
    }
}

void NolpBall::removeStrand(NolpStrand* strand) {
    // An unknown strand, or one removed before, ends the call without touching the state.
    auto it = std::find(mStrands.begin(), mStrands.end(), strand);
    if (it == mStrands.end()) {
        return;
    }
    mStrands.erase(it);
    // The strand forgets this end too: deleted after the ball (with their world, say), it would
    // otherwise tell a freed ball that it goes.
    strand->forgetBall(this);
    // Losing the last strand frees the ball: it becomes STUCK if it has a host and falls
    // otherwise. Dragged, detaching and detached balls are exempt, since their strands go as part
    // of being pulled off and a fall would break that off.
    if (mStrands.empty() && mState != DRAGGING && mState != DETACHING && mState != DETACHED) {
        setState(getHostBody() != nullptr ? STUCK : FALLING);
    }
}

// Unlike removeStrand this does not call the strand back and does not make the ball fall for want
// of strands. Only a climb on this very strand ends.
void NolpBall::forgetStrand(NolpStrand* strand) {
    auto it = std::find(mStrands.begin(), mStrands.end(), strand);
    if (it != mStrands.end()) {
        mStrands.erase(it);
    }
    forgetClimbedStrand(strand);
}

NolpStrand* NolpBall::getStrand(int i) {
    TESK_ASSERT(i >= 0 && i < getStrandCount());
    return i >= 0 && i < getStrandCount() ? mStrands[i] : nullptr;
}

bool NolpBall::hasAtMostOneWalkableStrand() {
    int count = 0;
    for (NolpStrand* strand : mStrands) {
        if (strand->isWalkable()) {
            ++count;
        }
    }
    return count <= 1;
}

void NolpBall::stickTo(PhysTesk::Body* host, const TeskLib::Vector2* point) {
    if (host != nullptr) {
        // Sticking keeps whether the ball was attached: ATTACHED becomes STUCK_ATTACHED, and a
        // later call with a null host brings ATTACHED back. States with no stuck partner become
        // STUCK and come back as FALLING.
        setState(mState == ATTACHED    ? STUCK_ATTACHED
                 : mState == DETACHING ? STUCK_DETACHING
                                       : STUCK);
    } else {
        setState(mState == STUCK_ATTACHED    ? ATTACHED
                 : mState == STUCK_DETACHING ? DETACHING
                                             : FALLING);
    }
    setHostBody(host, point, 0.0f);
}

// --- climbing, distances, pipe ---

NolpBall* NolpBall::getClimbStartBall() const {
    if (mClimbedStrand == nullptr) {
        return nullptr;
    }
    return mClimbFromSecond ? mClimbedStrand->getBall2() : mClimbedStrand->getBall1();
}

NolpBall* NolpBall::getClimbEndBall() const {
    if (mClimbedStrand == nullptr) {
        return nullptr;
    }
    return mClimbFromSecond ? mClimbedStrand->getBall1() : mClimbedStrand->getBall2();
}

void NolpBall::startClimbing(NolpStrand* strand, bool fromSecondBall) {
    TESK_ASSERT(strand != nullptr);
    // For a ball already climbing this call does nothing and the old strand stays set, so the
    // lines below take the ball off it before the new one is entered.
    setState(CLIMBING);
    if (mClimbedStrand != nullptr) {
        mClimbedStrand->eraseClimber(this);
    }
    mClimbFromSecond = fromSecondBall;
    strand->addClimber(this);
    mClimbedStrand = strand;
    declareOwnForces();
    NolpBall* start = getClimbStartBall();
    NolpBall* end = getClimbEndBall();
    TeskLib::Vector2 p = getPosition();
    float a = start != nullptr ? (p - start->getPosition()).length() : 0.0f;
    float b = end != nullptr ? (end->getPosition() - p).length() : 0.0f;
    // A ball exactly on both ends (a strand of length 0) starts at the start.
    float sum = a + b;
    // Progress is the share of the way from the start: 30 from the start and 90 from the end give
    // 30 / 120 = 0.25. Because both distances are summed, a ball beside the strand still gets a
    // value from 0 to 1, as the force shares in addForce need.
    mClimbProgress = sum > 0.0f && std::isfinite(sum) ? a / sum : 0.0f;
}

void NolpBall::fallOffStrand(NolpStrand* strand) {
    if (strand == nullptr || mClimbedStrand != strand) {
        return;
    }
    setLinearVelocity(0.0f, 0.0f);
    // Normally setState already lets go of the strand and the last call finds nothing to do. It is
    // needed for a dying ball, whose state change is refused.
    setState(FALLING);
    // A dying ball keeps its state: it only lets go.
    forgetClimbedStrand(strand);
}

void NolpBall::forgetClimbedStrand(NolpStrand* strand) {
    if (strand == nullptr || mClimbedStrand != strand) {
        return;
    }
    // The pointer is cleared before setState, which would otherwise erase the climber a second
    // time.
    strand->eraseClimber(this);
    mClimbedStrand = nullptr;
    // No strand, no climb: the ball falls where it is (a dying ball keeps its state).
    if (mState == CLIMBING) {
        setState(FALLING);
    }
}

TeskLib::Vector2 NolpBall::getClimbDirection() const {
    NolpBall* start = getClimbStartBall();
    NolpBall* end = getClimbEndBall();
    if (start == nullptr || end == nullptr) {
        return TeskLib::Vector2();
    }
    // Not normalised: its length is the present distance between the two ends.
    return end->getPosition() - start->getPosition();
}

bool NolpBall::isClimbingBetween(NolpBall* a, NolpBall* b) const {
    if (mState != CLIMBING || mClimbedStrand == nullptr) {
        return false;
    }
    NolpBall* s = getClimbStartBall();
    NolpBall* e = getClimbEndBall();
    return (s == a && e == b) || (s == b && e == a);
}

// Picks the strand to climb on from the ball at the end of the current one. Usable strands are
// sorted into three lists, and a random one is taken from the first list that is not empty; null
// means there is no way on.
NolpStrand* NolpBall::chooseNextStrand() {
    NolpBall* end = getClimbEndBall();
    if (end == nullptr) {
        return nullptr;
    }
    bool exitCalls = false;
    if (GameServices::exists() && GameServices::instance()->getCurrentLevelModel() != nullptr) {
        LevelExit* exit = GameServices::instance()->getCurrentLevelModel()->getExit();
        // An exit with a filter that accepts this type lifts the limit of two climbers on strands
        // leading closer to it.
        exitCalls = exit != nullptr && exit->hasFilter() && exit->accepts(mType->name);
    }
    std::vector<NolpStrand*> closer;
    std::vector<NolpStrand*> normal;
    std::vector<NolpStrand*> lastResort;
    for (int i = 0; i < end->getStrandCount(); ++i) {
        NolpStrand* t = end->getStrand(i);
        NolpBall* other = t->getOtherBall(end);
        if (t->isBurningOrBurnt() || (other != nullptr && other->isOnFire()) || !t->isEnabled() ||
            !t->isWalkable() || other == nullptr) {
            continue;
        }
        if (other->isDetaching()) {
            lastResort.push_back(t);
        } else if (other->mDistanceToExit < end->mDistanceToExit && t != mClimbedStrand &&
                   (exitCalls || t->getClimberCount() < 2)) {
            closer.push_back(t);
        } else {
            // A closer strand that is already crowded lands here, and so does the strand just
            // climbed, so a ball at a dead end can turn back.
            normal.push_back(t);
        }
    }
    for (std::vector<NolpStrand*>* list : {&closer, &normal, &lastResort}) {
        if (!list->empty()) {
            return (*list)[size_t(GameServices::random().next()) % list->size()];
        }
    }
    return nullptr;
}

// Distances run along strands and below 0 means unknown. The ball first takes the best offer of
// its neighbours, then offers its own value back: a neighbour at 100 over a strand of 50 gives
// 150, which replaces 180 but not 120. Values only shrink here, so after a strand is lost they
// must be reset elsewhere before this is run.
void NolpBall::propagateStrandDistance(int depth) {
    for (NolpStrand* strand : mStrands) {
        NolpBall* other = strand->getOtherBall(this);
        if (other == nullptr || !(other->mDistanceToExit >= 0.0f)) {
            continue;
        }
        float d = other->mDistanceToExit + strand->getLength();
        if (mDistanceToExit < 0.0f || mDistanceToExit > d) {
            mDistanceToExit = d;
        }
    }
    // No neighbour knew a distance either, so there is nothing to pass on and the recursion stops.
    if (mDistanceToExit < 0.0f) {
        return;
    }
    for (NolpStrand* strand : mStrands) {
        NolpBall* other = strand->getOtherBall(this);
        if (other == nullptr) {
            continue;
        }
        float d = mDistanceToExit + strand->getLength();
        if (other->mDistanceToExit < 0.0f || other->mDistanceToExit > d) {
            other->mDistanceToExit = d;
        }
    }
    // depth bounds the recursion, as visited balls are not marked. At 0 only the direct neighbours
    // are updated; each further level goes one strand on, and the work grows quickly with it.
    if (depth >= 1) {
        // Copied: a neighbour's propagation never changes this ball's list, but stay safe.
        std::vector<NolpStrand*> strands(mStrands);
        for (NolpStrand* strand : strands) {
            NolpBall* other = strand->getOtherBall(this);
            if (other != nullptr) {
                other->propagateStrandDistance(depth - 1);
            }
        }
    }
}

// Only resets the journey; the caller sets the PIPE state, without which isAtPipeEnd stays false.
void NolpBall::enterPipe(Pipe* pipe) {
    mPipe = pipe;
    mPipeSegment = 0;
    mPipeProgress = 0.0f;
}

bool NolpBall::isAtPipeEnd() const {
    if (mState != PIPE || mPipe == nullptr) {
        return false;
    }
    // A pipe of fewer than two vertices has no segment: the ball is at its end at once.
    return mPipeSegment >= mPipe->getVertexCount() - 2 && mPipeProgress >= 1.0f;
}

void NolpBall::travelPipe(float timeScale) {
    if (mPipe == nullptr) {
        return;
    }
    const std::vector<TeskLib::Vector2>& v = mPipe->getVertices();
    // No such segment: full progress lets isAtPipeEnd report the end instead of leaving the ball
    // waiting.
    if (v.size() < 2 || mPipeSegment < 0 || mPipeSegment + 1 >= static_cast<int>(v.size())) {
        mPipeProgress = 1.0f;
        return;
    }
    TeskLib::Vector2 a = v[mPipeSegment];
    TeskLib::Vector2 b = v[mPipeSegment + 1];
    float length = (b - a).length();
    // A segment of length 0 is passed at once.
    mPipeProgress = length > 0.0f
                        ? std::min(1.0f, (PIPE_SPEED * timeScale + length * mPipeProgress) / length)
                        : 1.0f;
    TeskLib::Vector2 before = getPosition();
    TeskLib::Vector2 now = a + (b - a) * mPipeProgress;
    setPosition(now);
    // The velocity is simply the distance moved in this call, not divided by the time scale.
    setLinearVelocity(now - before);
    // The last segment keeps its progress of 1, which isAtPipeEnd waits for.
    if (mPipeProgress >= 1.0f && mPipeSegment < static_cast<int>(v.size()) - 2) {
        ++mPipeSegment;
        mPipeProgress = 0.0f;
    }
}

// --- small operations ---

float NolpBall::getNominalRadius() const {
    // Half the larger side of the type, without this ball's own variance: 30 by 50 gives 25 for
    // each ball of the type.
    return std::max(mType->shapeWidth, mType->shapeHeight) * 0.5f;
}

bool NolpBall::isInvulnerable() const {
    return mType->invulnerable;
}

void NolpBall::setDampingEnabled(bool enabled) {
    setDrag(enabled ? mType->dampening : 0.0f);
}

bool NolpBall::hasSpawnType() const {
    return !mType->spawn.empty();
}

bool NolpBall::isDraggable() const {
    return mType->draggable && mState != PIPE && !mOnFire;
}

bool NolpBall::isDetachable() const {
    return mType->detachable && !isDetaching();
}

void NolpBall::samplePosition(bool keepPrevious) {
    // With false only the newest sample is replaced and the previous one stays, so the span
    // between the two grows.
    if (keepPrevious) {
        mPreviousPositionSample = mPositionSample;
    }
    mPositionSample = getPosition();
}

const TeskLib::Vector2& NolpBall::getSampledPosition(bool previous) const {
    return previous ? mPreviousPositionSample : mPositionSample;
}

BallPart* NolpBall::getBodyPart() const {
    for (BallPart* part : mParts) {
        if (part->getTemplate() != nullptr && part->getTemplate()->name == "body") {
            return part;
        }
    }
    return nullptr;
}

NolpBall* NolpBall::createBallOfSameType() const {
    return BallFactory::instance()->createBall(mType->name);
}

void NolpBall::setAttachDelay(float seconds) {
    // Kept as an end time: a delay of 0.5 set at 12 ends at 12.5, and a second call replaces the
    // first instead of adding to it.
    mAttachDelayEnd = gameTime() + seconds;
}

bool NolpBall::hasShadow() {
    return mShadowImage != nullptr && isInWorld();
}

// The curve is borrowed: the ball never deletes it, so it must outlive its use here. Its time
// counts from this call, and a copy of the ball starts without it.
void NolpBall::startAttenuation(const TeskLib::Function* curve) {
    mSizeCurve = curve;
    mSizeCurveStart = gameTime();
}

Tesk::Sound* NolpBall::getSound(int event, int index) const {
    return mType->getSound(event, index);
}
