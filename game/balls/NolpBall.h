#pragma once
// NolpBall: a living ball of the game, a physics body with one circle or box shape, a walk motor,
// the strands that end at it, its parts and a state machine of fourteen states that decides how
// it collides, how heavy it is and how it moves.
//
// Rules of use:
// - Made only by BallFactory::createBall (or directly in tests) from a loaded type, which must
//   outlive the ball. Needs GameServices installed (game time) while it is built and changes state.
// - The state changes only through setState; DYING is final.
// - Strands are not owned: the level owns them and takes them down (NolpStrand::destroy: out of
//   the world, off their balls, deleted) before the balls they join (NolpBall::destroy).
// - The hooks that run inside the collision pass (collided, touched, canStick*, yieldsTo) only
//   read or record: state changes caused by contacts are applied after the pass by the level.
// - Deep copies follow the body's protocol: clone, then remap through the same map. A motor in a
//   world is cloned by the world's copy; a ball outside any world clones its own motor.
#include "engine/lib/Vector2.h"
#include "game/balls/BallSoundEvents.h"
#include "physics/Body.h"

#include <algorithm>
#include <vector>

namespace Tesk {
class Camera;
class Graphics;
class Image;
class Scene;
class Sound;
} // namespace Tesk
namespace TeskLib {
class Function;
}
class BallTemplate;
class BallMotor;
class BallPart;
class LevelServices;
class NolpStrand;
class Pipe;
class SimpleParticleEffect;

class NolpBall : public PhysTesk::Body {
public:
    enum State {
        WALKING = 0,
        CLIMBING = 1,
        FALLING = 2,
        DRAGGING = 3,
        ATTACHED = 4,
        DETACHING = 5,
        DETACHED = 6,
        STANDING = 7,
        STUCK = 8,
        STUCK_ATTACHED = 9,
        STUCK_DETACHING = 10,
        PIPE = 11,
        TANK = 12,
        DYING = 13,
        NO_STATE = 999
    };
    static constexpr int NUM_SOUND_EVENTS = BallSoundEvents::NUM_EVENTS;
    static constexpr int MAX_SOUNDS_PER_EVENT = BallSoundEvents::MAX_SOUNDS_PER_EVENT;
    static constexpr float NEVER = 3.4028235e38f;
    // Pipe travel per tick at time scale 1.
    static constexpr float PIPE_SPEED = 12.0f;

    NolpBall(const char* name, const BallTemplate* type);
    NolpBall& operator=(const NolpBall&) = delete;
    ~NolpBall() override;
    // How the level takes a ball down, after its strands (NolpStrand::destroy): out of its
    // world (the motor leaves with it), then deleted. A ball still holding strands would leave
    // them pointing at nothing: a programming error.
    static void destroy(NolpBall* ball);

    // --- body overrides ---
    float getFriction() override;
    float getStickiness() override;
    void addForce(float fx, float fy) override;
    void addForce(const TeskLib::Vector2& force) override;
    bool canStick() override;
    bool canStickTo(PhysTesk::Body* host) override;
    bool isSticky() override;
    void addedToWorld(PhysTesk::World* world) override;
    void removedFromWorld() override;
    bool isStatic() override;
    void setIsStatic(bool) override {}
    void touched(PhysTesk::Body* other) override;
    void collided(PhysTesk::Body* other, const TeskLib::Vector2& position,
                  const TeskLib::Vector2& normal) override;
    bool collidesWithConnected() override { return true; }
    bool yieldsTo(PhysTesk::Body* other) override;
    bool ignoresRadialForceFields() override;
    bool isGeometry() override { return false; }
    float getMass() override;
    float getKineticEnergy() override;
    NolpBall* clone(TeskLib::CloneMap* map) override;
    void remap(const TeskLib::CloneMap& map) override;

    // --- behaviour per tick ---
    bool tick() override;
    void addedToLevel(LevelServices* level);
    void removedFromLevel();
    void setDiscovered(bool on);
    // Returns whether anything changed.
    bool setOnFire(bool on);
    bool canBurn() const;
    bool isSpreadingFire() const;
    bool isDetonating() const;
    // Returns whether the ball started popping.
    bool pop(bool killed);
    bool isPopping() const { return mPopping; }
    bool isReadyToAutoAttach() const;
    bool canFling();
    bool canShowGhost() const;
    bool countsForAutoBounds();
    void setThrustDirection(const TeskLib::Vector2& direction);
    bool containsPoint(const TeskLib::Vector2& point, float margin);
    void updateGeometryScale();
    // The direction check of a walking ball (run by its tick): with a chance of 1 in 300 the
    // walk motor reverses when the ball moved less than 20 units since the last check, or now
    // stands farther from the level's nearest attachable ball than it did then.
    void checkDirection();

    // --- eyes, drawing, sounds ---
    void setEyeMode(int mode);
    void lookAt(const TeskLib::Vector2& point);
    // camera may be null (then the ball's own coordinates are drawn with y negated).
    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera, float dx, float dy);
    // event: a sound event number (BallSoundEvents).
    void playSound(int event, bool throttle, float volume);
    // The steps of the tick that move the eyes: openness every tick, the look of the parts on
    // even ticks, the blink every tick.
    void updateEyeOpenness();
    void updateLook();
    void updateBlink();
    // World position of the nearest active, connected cursor; the origin when there is none
    // (or no camera shows the ball).
    TeskLib::Vector2 findNearestCursor() const;
    // The scene whose camera shows the ball: the level's tank scene in TANK, else the ball's
    // level scene (the current level's scene before the ball is added to one); null without.
    Tesk::Scene* getViewScene() const;
    // Whether the eye-th eye part (0, 1, 2 in drawing order) flashes in the blink colour now.
    bool isEyeFlashing(int eye) const;
    int getPreviousEyeMode() const { return mPreviousEyeMode; }
    float getEyeOpenness() const { return mEyeOpenness; }
    // Sets how far the eyes are open (0 shut, 1 open; above 1 holds them open longer).
    void setEyeOpenness(float openness) { mEyeOpenness = std::max(0.0f, openness); }
    const TeskLib::Vector2& getLookPoint() const { return mLookPoint; }
    // The blink windows (game seconds; -1 before the first blink); i from 0 to 2.
    float getBlinkStart(int i) const { return mBlinkStarts[i]; }
    float getBlinkEnd(int i) const { return mBlinkEnds[i]; }

    // --- strands ---
    virtual bool canBeAttachedTo(bool assumeAttached);
    virtual bool hasStrands() { return !mStrands.empty(); }
    virtual bool hasStrandTo(PhysTesk::Body* body);
    virtual bool hasEnabledStrand();
    virtual bool hasDisabledStrand();
    virtual void addStrand(NolpStrand* strand);
    // The ball lets go of the strand, and the strand of the ball (it keeps no end pointing here).
    virtual void removeStrand(NolpStrand* strand);
    virtual int getStrandCount() { return static_cast<int>(mStrands.size()); }
    virtual NolpStrand* getStrand(int i);
    virtual bool hasAtMostOneWalkableStrand();
    virtual float getDragMassRatio();
    // Sticks to host at point (its own position when null), or with a null host comes off.
    virtual void stickTo(PhysTesk::Body* host, const TeskLib::Vector2* point);

    // --- states ---
    void setState(int state);
    int getState() const { return mState; }
    bool isWalking() const { return mState == WALKING; }
    bool isClimbing() const { return mState == CLIMBING; }
    bool isDetaching() const { return mState == DETACHING || mState == STUCK_DETACHING; }

    // --- climbing, distances, pipe ---
    void startClimbing(NolpStrand* strand, bool fromSecondBall);
    // The strand is going: a ball climbing it stops, without speed, and falls.
    void fallOffStrand(NolpStrand* strand);
    NolpStrand* getClimbedStrand() const { return mClimbedStrand; }
    bool getClimbFromSecond() const { return mClimbFromSecond; }
    float getClimbProgress() const { return mClimbProgress; }
    NolpBall* getClimbStartBall() const;
    NolpBall* getClimbEndBall() const;
    // End ball position - start ball position; zero when not climbing.
    TeskLib::Vector2 getClimbDirection() const;
    bool isClimbingBetween(NolpBall* a, NolpBall* b) const;
    NolpStrand* chooseNextStrand();
    void propagateStrandDistance(int depth);
    float getDistanceToExit() const { return mDistanceToExit; }
    void setDistanceToExit(float distance) { mDistanceToExit = distance; }
    void enterPipe(Pipe* pipe);
    Pipe* getPipe() const { return mPipe; }
    float getPipeProgress() const { return mPipeProgress; }
    bool isAtPipeEnd() const;
    // One tick of travel through the pipe (the ball must be in a world to be moved).
    void travelPipe(float timeScale);

    // --- small operations ---
    const BallTemplate* getType() const { return mType; }
    float getNominalRadius() const;
    bool isInvulnerable() const;
    void setDampingEnabled(bool enabled);
    void pauseWalking() { mWalkSpeedFactor = 0.0f; }
    void resumeWalking() { mWalkSpeedFactor = 1.0f; }
    float getClimbSpeed() const { return mClimbSpeed; }
    float getScaleFactor() const { return mScaleFactor; }
    void setScaleFactor(float scale) { mScaleFactor = scale; }
    float getSizeVariance() const { return mSizeVariance; }
    void setGhostPosition(const TeskLib::Vector2& position) { mGhostPosition = position; }
    void setShowGhost(bool show) { mShowGhost = show; }
    bool getShowGhost() const { return mShowGhost; }
    bool hasSpawnType() const;
    bool isDraggable() const;
    bool isDetachable() const;
    void setFlingVelocity(const TeskLib::Vector2& v) { mFlingVelocity = v; }
    const TeskLib::Vector2& getFlingVelocity() const { return mFlingVelocity; }
    void setHeldForFling(bool held) { mHeldForFling = held; }
    bool isHeldForFling() const { return mHeldForFling; }
    void setDragOffset(const TeskLib::Vector2& offset) { mDragOffset = offset; }
    const TeskLib::Vector2& getDragOffset() const { return mDragOffset; }
    void samplePosition(bool keepPrevious);
    const TeskLib::Vector2& getSampledPosition(bool previous) const;
    BallPart* getBodyPart() const;
    const std::vector<BallPart*>& getParts() const { return mParts; }
    NolpBall* createBallOfSameType() const;
    void setAttachDelay(float seconds);
    float getAttachDelayEnd() const { return mAttachDelayEnd; }
    bool hasShadow();
    void startAttenuation(const TeskLib::Function* curve);
    const TeskLib::Function* getSizeCurve() const { return mSizeCurve; }
    bool isDiscovered() const { return mDiscovered; }
    float getDeathTime() const { return mDeathTime; }
    float getFallingSince() const { return mFallingSince; }
    int getEyeMode() const { return mEyeMode; }
    bool isIgnitionBlocked() const { return mIgnitionBlocked; }
    void blockIgnition() { mIgnitionBlocked = true; }
    bool isOnFire() const { return mOnFire; }
    BallMotor* getMotor() const { return mMotor; }
    const std::vector<NolpBall*>& getContainedBalls() const { return mContained; }
    // The type's sound (BallTemplate::getSound).
    Tesk::Sound* getSound(int event, int index) const;
    float getLastSoundTime() const { return mLastSoundTime; }
    // Game time of the ball's last bump into another walking ball (the level's collision rules
    // read and write it); NEVER_BUMPED until the first.
    static constexpr float NEVER_BUMPED = -3.4028235e38f;
    float getLastBumpTime() const { return mLastBumpTime; }
    void setLastBumpTime(float time) { mLastBumpTime = time; }
    Tesk::Image* getShadowImage() const { return mShadowImage; }
    // The markers the game draws over a ball that can be dragged or detached, and how fast they
    // turn (radians per second); null images when the type names none or they did not load.
    Tesk::Image* getMarkerDragImage() const { return mMarkerDragImage; }
    Tesk::Image* getMarkerDetachImage() const { return mMarkerDetachImage; }
    float getMarkerRotSpeed() const { return mMarkerRotSpeed; }
    Tesk::Scene* getLevelScene() const { return mLevelScene; }
    void setLevelScene(Tesk::Scene* scene) { mLevelScene = scene; }
    // Re-points the motor to its copy (the motor of a ball held by another object, such as a
    // contained ball or a strand's carried ball, is not reached by the world's remap).
    void remapMotor(const TeskLib::CloneMap& map);
    // Called by the walk motor when it is deleted by someone else (a world going away).
    void motorDeleted(BallMotor* motor);
    // The particle effects running for the ball's state, sleep and fire. The ball owns them
    // while it lists them: they run in the level scene, which takes a finished one (a burst)
    // out but never deletes it. A stopped effect is handed to the scene to fade and delete
    // (or deleted at once when it has already left the scene).
    const std::vector<SimpleParticleEffect*>& getEffects() const { return mEffects; }
    int getTickCount() const { return mTickCount; }
    bool hasPendingTurn() const { return mTurnPending; }
    // How many time bugs a kept move of the ball may still release (1 for a new ball).
    int getTimeBugAllowance() const { return mTimeBugAllowance; }
    void setTimeBugAllowance(int allowance) { mTimeBugAllowance = allowance; }

protected:
    NolpBall(const NolpBall& other);

private:
    // The ball's halves of the pair's unhooking, called by a strand's destructor: the ball
    // forgets the strand without being moved (see NolpStrand's rules).
    friend class NolpStrand;
    void forgetStrand(NolpStrand* strand);
    // A ball that climbed the strand falls, where it is and at its speed.
    void forgetClimbedStrand(NolpStrand* strand);

    // Tells the world whether addForce is Body's as things stand (Body::forcesAsBody).
    void declareOwnForces();
    // An eye's lid under the eyeball (the eye's picture in the lid colour), and the lid's rim
    // and lashes over it (NolpBallDraw.cpp); `point` is the eye's screen centre, `scale` its
    // screen scale.
    void drawEyelid(Tesk::Graphics* graphics, const BallPart* part, const TeskLib::Vector2& point,
                    float scale, float rotation);
    void drawLashes(Tesk::Graphics* graphics, const BallPart* part, const TeskLib::Vector2& point,
                    float scale, float openness, float rotation);
    void applyCollisionBits();
    void applyAntigravity();
    void replaceMass(float oldMass, float newMass);
    // The damping a state gives the body.
    float stateDamping(int state) const;
    // Steps of the tick (NolpBallBehaviour.cpp).
    void climbStep();
    void updateWalkMotor();
    void updatePop();
    void releaseContainedBall();
    // The "Beauty" pop's change of music (see pop).
    void startAlternateMusic(LevelServices* level);
    // Particle entries: starts or stops entry i of the type.
    void startParticle(int i);
    void stopParticle(int i);
    // Starts the entries that apply to `to` and not to `from`, stops the reverse; nothing
    // without a level scene.
    void switchParticles(int from, int to);
    void stopAllEffects();
    // Ends the ball's ownership of a listed effect: the scene fades and deletes it, or, when it
    // finished and left the scene, it is deleted now.
    void releaseEffect(SimpleParticleEffect* effect);

    int mState;
    int mTickCount;
    int mEyeMode;
    int mPreviousEyeMode;
    float mGlanceEnd;
    float mBlinkStarts[3];
    float mBlinkEnds[3];
    TeskLib::Vector2 mLookPoint;
    const BallTemplate* mType;
    float mScaleFactor;
    const TeskLib::Function* mSizeCurve;
    float mSizeCurveStart;
    float mEyeOpenness;
    float mSizeVariance;
    bool mShowGhost;
    TeskLib::Vector2 mGhostPosition;
    std::vector<BallPart*> mParts; // owned
    Tesk::Image* mShadowImage;
    Tesk::Image* mMarkerDragImage;
    Tesk::Image* mMarkerDetachImage;
    float mMarkerRotSpeed;
    TeskLib::Vector2 mDragOffset;
    TeskLib::Vector2 mPositionSample;
    TeskLib::Vector2 mPreviousPositionSample;
    float mLastSoundTime;
    float mLastBumpTime = NEVER_BUMPED;
    float mWalkSpeed;
    float mWalkSpeedFactor;
    float mClimbSpeed;
    TeskLib::Vector2 mContactNormal;
    // Not owned; listed among the strand's climbers for as long as it is set (see NolpStrand).
    NolpStrand* mClimbedStrand;
    bool mClimbFromSecond;
    float mClimbProgress;
    TeskLib::Vector2 mLastStuckCheckPosition;
    float mAttachDelayEnd;
    Pipe* mPipe;
    int mPipeSegment;
    float mPipeProgress;
    BallMotor* mMotor; // owned outside a world; a world deletes the joints it holds
    std::vector<NolpStrand*> mStrands;
    float mDistanceToExit;
    bool mDiscovered;
    float mDeathTime;
    bool mHeldForFling;
    TeskLib::Vector2 mFlingVelocity;
    float mFallingSince;
    Tesk::Scene* mLevelScene;
    bool mOnFire;
    float mFireStart;
    float mStrandIgnitionTime;
    bool mIgnitionBlocked;
    TeskLib::Vector2 mThrustDirection;
    bool mPopping;
    std::vector<NolpBall*> mContained; // owned
    float mPopTime;
    bool mPopPlaysDeathSound;
    bool mPopPlaysPopSound;
    // Behaviour: a wall turn seen inside the collision pass, applied at the next tick; whether
    // the pop's sound has been played; the particle effects the ball owns (see getEffects).
    bool mTurnPending = false;
    bool mPopStarted = false;
    std::vector<SimpleParticleEffect*> mEffects;
    // Time bugs a kept move of this ball may still release; copies take it over.
    int mTimeBugAllowance = 1;
};
