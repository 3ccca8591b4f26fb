#pragma once
// Spring: an elastic link between two bodies. It is itself a body in the world's body table, so
// the world ticks it with the others, and each tick applies the spring force to both ends
// through their virtual addForce: a stretched spring pulls its ends together, a compressed one
// pushes them apart, limited by the maximum force, with damping along the relative velocity
// capped at 0.15 times the spring force.
//
// A spring without geometry has no mass and no ODE body: in a world it only records the world.
// A spring that gives itself geometry (a box in its one slot) takes part as a dynamic body.
// A spring without a second body must override applyForce and getLength. The spring keeps
// pointers to its two bodies: remove it before deleting either of them (the world keeps a
// finished body alive while a spring in it still names it).
#include "physics/Body.h"

namespace PhysTesk {

class Spring : public Body {
public:
    Spring(const char* name, Body* body0, Body* body1, float damping, float restLength,
           float stretchConstant, float compressConstant, float maxForce);
    ~Spring() override = default;

    bool tick() override;
    bool isSpring() override { return true; }
    Spring* clone(TeskLib::CloneMap* map) override;
    // The body's remap, then each end becomes its copy, which must be in the map.
    void remap(const TeskLib::CloneMap& map) override;
    void addedToWorld(World* world) override;
    void removedFromWorld() override;

    // Applies the spring and damping forces; returns the spring force before damping (0 while
    // disabled).
    virtual float applyForce();
    virtual float getLength();
    virtual void setRestLength(float restLength) { mRestLength = restLength; }
    virtual float getRestLength() { return mRestLength; }
    virtual void setStretchConstant(float k) { mStretchConstant = k; }
    virtual float getStretchConstant() { return mStretchConstant; }
    virtual void setCompressConstant(float k) { mCompressConstant = k; }
    virtual float getCompressConstant() { return mCompressConstant; }
    virtual void setEnabled(bool enabled) { mEnabled = enabled; }
    virtual bool isEnabled() { return mEnabled; }
    // Gives the spring a bare ODE body in that world.
    virtual void createOdeBody(dWorldID world);

    Body* getBody0() const { return mBody0; }
    Body* getBody1() const { return mBody1; }
    float getDamping() const { return mDamping; }
    float getMaxForce() const { return mMaxForce; }

protected:
    Spring(const Spring& other);

    Body* mBody0;
    Body* mBody1;
    float mDamping;
    float mMaxForce;
    float mRestLength;
    float mStretchConstant;
    float mCompressConstant;
    bool mEnabled;
};

} // namespace PhysTesk
