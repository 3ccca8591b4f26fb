#pragma once
// NolpStrand: the elastic link between two balls, a spring in the physics world's body list. Its
// stiffness follows its length (short strands stiff, long ones soft); it counts how long it has
// been overloaded and then reports itself broken; it grows to its type's minimum length and
// shrinks to its shrink length. It can burn from one ball to the other, setting the far ball
// alight, and it can carry collision geometry of its own (a solid strand).
//
// Rules of use:
// - Made by the level with both balls, which append the strand at once; the level owns it and
//   takes it down with destroy (out of the world, detachBalls, delete) before either ball.
// - Every ball that points at the strand is known to it: its two ends (whose strand lists hold
//   it) and the balls climbing it. detachBalls lets the climbers fall and takes the strand off
//   both ends; the destructor unhooks whoever still points at it, and a ball's destructor
//   unhooks the ball from the strand, so no pointer between the two outlives either, whichever
//   goes first (a world's teardown deletes its bodies in any order). Every public way for one
//   side to let go unhooks both (NolpBall::removeStrand, removeClimber, fallOffStrand); the
//   one-sided halves they are made of are private to the pair.
// - The rest length and the two spring constants change only through setLength.
// - A strand never asks to be removed: the level breaks strands whose isBroken is set.
// - setSolid only records the wish: the geometry is made when the strand is next added to a
//   world and dropped when it leaves one, so the flag may be set at any time, even inside a
//   collision pass, without touching the world.
// - The fire effect is the strand's own: it ticks it and deletes it; copies get their own clone.
//   Drawing it is the strand renderer's job.
#include "physics/Spring.h"

#include <vector>

namespace Tesk {
class Image;
}
class SimpleParticleEffect;
class BallTemplate;
class NolpBall;

class NolpStrand : public PhysTesk::Spring {
public:
    // Overloaded ticks beyond this break the strand.
    static constexpr int MAX_OVERLOAD_TICKS = 50;

    NolpStrand(const BallTemplate* definition, NolpBall* first, NolpBall* second);
    // Rebuilt from saved values: the constant, then setLength(length).
    NolpStrand(const BallTemplate* definition, NolpBall* first, NolpBall* second,
               float springConstant, float length);
    NolpStrand& operator=(const NolpStrand&) = delete;
    ~NolpStrand() override;
    // How the level takes a strand down: out of its world, off its balls (detachBalls), deleted.
    static void destroy(NolpStrand* strand);

    bool tick() override;
    // Forces on a strand do nothing.
    void addForce(float, float) override {}
    void addForce(const TeskLib::Vector2&) override {}
    NolpStrand* clone(TeskLib::CloneMap* map) override;
    void remap(const TeskLib::CloneMap& map) override;
    float applyForce() override;
    // A solid strand gets its box and an ODE body; any other strand only records the world.
    void addedToWorld(PhysTesk::World* world) override;
    // A solid strand gives up its ODE body and its box; every strand is then disabled.
    void removedFromWorld() override;

    virtual void setLength(float length);
    virtual void touchedBy(PhysTesk::Body* body);

    NolpBall* getBall1() const;
    NolpBall* getBall2() const;
    NolpBall* getOtherBall(const NolpBall* ball) const;
    // Lets the climbers fall, then removes the strand from both balls (first ball first) and
    // forgets them.
    void detachBalls();
    // Every ball climbing the strand falls off it, its speed taken away.
    void dropClimbers();
    const BallTemplate* getDefinition() const { return mDefinition; }
    bool isWalkable() const;
    bool canBurn() const;
    void setStrengthRamp(float ramp) { mStrengthRamp = ramp; }
    float getStrengthRamp() const { return mStrengthRamp; }
    // (current length - strandMinLen) / (strandMaxLen2 - strandMinLen), not clamped; 0 when the
    // two lengths are equal.
    float getLengthRatio();
    Tesk::Image* getCurrentImage();
    void setSolid(bool solid) { mSolid = solid; }
    bool isSolid() const { return mSolid; }
    void setCarriedBall(NolpBall* ball) { mCarriedBall = ball; }
    NolpBall* getCarriedBall() const { return mCarriedBall; }
    void setHighlighted(bool on) { mHighlighted = on; }
    bool isHighlighted() const { return mHighlighted; }
    void setKilled(bool killed) { mKilled = killed; }
    bool isKilled() const { return mKilled; }
    float getStress() const { return mStress; }
    int getOverloadTicks() const { return mOverloadTicks; }
    bool isBroken() const { return mBroken; }
    bool isTouched() const { return mTouched; }
    void setTouched(bool touched) { mTouched = touched; }
    int getClimberCount() const { return static_cast<int>(mClimbers.size()); }
    // The ball, if it climbs the strand, falls off it (NolpBall::fallOffStrand).
    void removeClimber(NolpBall* ball);
    bool isBurnt() const { return mBurnt; }
    float getBurnProgress() const { return mBurnProgress; }
    bool isBurningFromSecond() const { return mBurningFromSecond; }
    // Lights the strand from the given ball (on) or puts it out (the fire stops spreading and its
    // particles fade). Nothing happens when the strand already is in that state, when lighting a
    // burnt strand, or when the type's strand cannot burn. A fire effect name the effects table
    // lacks lights nothing (WARNING).
    void ignite(bool on, NolpBall* fromBall);
    // Whether the strand is burning (a fire effect exists).
    bool isBurning() const { return getFireEffect() != nullptr; }
    // Whether balls must keep off it: burning, or burnt (a burnt strand stays so after its fire
    // has faded and its effect is gone).
    bool isBurningOrBurnt() const { return mBurnt || isBurning(); }
    SimpleParticleEffect* getFireEffect() const;
    Tesk::Image* getBurntImage() const { return mBurntImage; }

protected:
    NolpStrand(const NolpStrand& other);

private:
    // The strand's halves of the pair's unhooking, kept by NolpBall (see the rules above).
    friend class NolpBall;
    void addClimber(NolpBall* ball);
    void eraseClimber(const NolpBall* ball);
    // The strand forgets the ball without touching it (it may be in its destructor). A strand
    // that lost an end rests (disabled) until the level takes it down: it has nothing to pull.
    void forgetBall(const NolpBall* ball);

    void init();
    // The fire moves along the strand and reaches the far ball; a put-out fire fades away.
    void burn();
    // A solid strand's box lies between the balls, along the strand.
    void followBalls();
    void dropGeometry();

    const BallTemplate* mDefinition;
    Tesk::Image* mImage;
    Tesk::Image* mInactiveImage;
    Tesk::Image* mBurntImage;
    NolpBall* mCarriedBall; // owned
    bool mHighlighted;
    bool mKilled;
    bool mSolid;
    float mStress;
    int mOverloadTicks;
    bool mBroken;
    bool mTouched;
    // Not owned. A copy starts without climbers: each climbing ball's copy enters itself when
    // it is remapped to the strand's copy.
    std::vector<NolpBall*> mClimbers;
    float mStrengthRamp;
    bool mBurnt;
    float mBurnProgress;
    bool mBurningFromSecond;
    SimpleParticleEffect* mFireEffect; // owned
};
