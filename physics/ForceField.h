#pragma once
// ForceField: pushes the bodies of its world at the start of every step (World::tick applies
// each field to each body). GRAVITY fields scale their force by the body's mass / 40; FORCE
// fields apply it as it is. A disabled field applies nothing, but the world still tracks bodies
// entering and leaving it and tells the listener. A field is in at most one world; the world
// deletes the fields it still holds when it is destroyed. Fields whose owner rebuilds them
// (setCloneable(false)) are left out of world copies and must then have no id.
#include "engine/lib/Boundary.h"
#include "engine/lib/Cloneable.h"
#include "engine/lib/Vector2.h"

namespace PhysTesk {

class Body;
class ForceFieldListener;
class World;

class ForceField : public TeskLib::Cloneable {
public:
    enum Type { GRAVITY = 0, FORCE = 1 };

    explicit ForceField(int type, float dampening = 0.0f);
    ForceField& operator=(const ForceField&) = delete;
    ~ForceField() override = default;

    // A copy of the same kind and values, without listener or world, cloneable.
    ForceField* clone(TeskLib::CloneMap* map) override = 0;
    void remap(const TeskLib::CloneMap&) override {}
    // The region the field acts in, or null for everywhere or a circle.
    virtual const TeskLib::Boundary* getBoundary() = 0;
    virtual bool contains(const TeskLib::Vector2& point) = 0;
    virtual void apply(Body* body) = 0;

    // Entering a second world is a programming error.
    void setWorld(World* world);
    World* getWorld() const { return mWorld; }
    // The field's world is told: its step's settled turn, and what it keeps of a radial field's
    // insides, depend on who listens.
    void setListener(ForceFieldListener* listener);
    ForceFieldListener* getListener() const { return mListener; }
    void notifyBodyEntered(Body* body);
    void notifyBodyLeft(Body* body);

    // The field's world is told: its step's settled turn skips a radial field that is off.
    void setEnabled(bool enabled);
    bool isEnabled() const { return mEnabled; }
    // Whether the field honours the antigravity of bodies.
    void setAntigrav(bool antigrav) { mAntigrav = antigrav; }
    bool getAntigrav() const { return mAntigrav; }
    // Only bodies that answer Body::isGeometry are pushed.
    void setGeomOnly(bool geomOnly) {
        mGeomOnly = geomOnly;
        refreshUndampedPush();
    }
    bool isGeomOnly() const { return mGeomOnly; }
    // Linear dampening: a force of -dampening times the body's velocity, for bodies the field
    // acts on.
    void setDampening(float dampening) {
        mDampening = dampening;
        refreshUndampedPush();
    }
    float getDampening() const { return mDampening; }
    int getType() const { return mType; }
    void setCloneable(bool cloneable) { mCloneable = cloneable; }
    bool isCloneable() const { return mCloneable; }

protected:
    ForceField(const ForceField& other);
    // Every change of mEnabled, mGeomOnly, mDampening or mNoTurnDampening ends here.
    void refreshUndampedPush() {
        mUndampedPush = mEnabled && !mGeomOnly && mDampening == 0.0f && mNoTurnDampening;
    }

    bool mEnabled;
    bool mAntigrav;
    bool mGeomOnly;
    int mType;
    ForceFieldListener* mListener;
    World* mWorld;
    bool mCloneable;
    float mDampening;
    // Whether the subclass's rotational dampening, if it has one, is 0 (true for a field
    // without one).
    bool mNoTurnDampening;
    // The field is on, acts on every body, not only geometries, and dampens nothing: its push
    // is its force alone.
    bool mUndampedPush;
};

} // namespace PhysTesk
