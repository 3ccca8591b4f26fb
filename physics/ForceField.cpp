/*
 * Holds the state that force fields share and keeps the field's world informed. Until setWorld
 * hands the field a world, setters only store; after that, setListener and setEnabled store first
 * and then notify, so the world sees the new value. The notify methods pass crossings on to the
 * listener, if there is one.
 */
#include "physics/ForceField.h"

#include "engine/lib/TeskAssert.h"
#include "physics/ForceFieldListener.h"
#include "physics/World.h"

namespace PhysTesk {

ForceField::ForceField(int type, float dampening)
    : mEnabled(true), mAntigrav(true), mGeomOnly(false), mType(type), mListener(nullptr),
      mWorld(nullptr), mCloneable(true), mDampening(dampening), mNoTurnDampening(true),
      mUndampedPush(false) {
    // mNoTurnDampening is still true here, so a subclass with rotational dampening must clear it
    // and refresh again in its own constructor.
    refreshUndampedPush();
}

ForceField::ForceField(const ForceField& other)
    : TeskLib::Cloneable(other), mEnabled(other.mEnabled), mAntigrav(other.mAntigrav),
      mGeomOnly(other.mGeomOnly), mType(other.mType), mListener(nullptr), mWorld(nullptr),
      mCloneable(true), mDampening(other.mDampening), mNoTurnDampening(other.mNoTurnDampening),
      mUndampedPush(other.mUndampedPush) {
}

void ForceField::setWorld(World* world) {
    // A field changes worlds by way of setWorld(nullptr); setting the same world twice trips this
    // too.
    TESK_ASSERT(mWorld == nullptr || world == nullptr);
    mWorld = world;
}

void ForceField::setListener(ForceFieldListener* listener) {
    mListener = listener;
    if (mWorld != nullptr) {
        mWorld->forceFieldListenerChanged(this);
    }
}

void ForceField::setEnabled(bool enabled) {
    mEnabled = enabled;
    // Comes before the world is told, so that the flag already matches mEnabled.
    refreshUndampedPush();
    if (mWorld != nullptr) {
        mWorld->forceFieldEnabledChanged();
    }
}

void ForceField::notifyBodyEntered(Body* body) {
    if (mListener != nullptr) {
        mListener->bodyEntered(this, body);
    }
}

void ForceField::notifyBodyLeft(Body* body) {
    if (mListener != nullptr) {
        mListener->bodyLeft(this, body);
    }
}

} // namespace PhysTesk
