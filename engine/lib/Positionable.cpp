/*
 * Resolves a position through the chain of parents: getPosition() asks the parent, which asks its
 * own, and turns the local offset by the parent's summed rotation before adding it. Copying takes
 * two passes: clone() makes the copy with the source's parent, then remap() swaps that pointer for
 * the parent's copy.
 */
#include "engine/lib/Positionable.h"

#include <cmath>

namespace TeskLib {

Positionable::Positionable()
    : mDirty(true), mRotation(0.0f), mParent(nullptr), mInheritRotation(true), mIsRemapped(false) {
}

Positionable::Positionable(const Positionable& other)
    : Cloneable(other), mDirty(true), mLocalPosition(other.mLocalPosition),
      mRotation(other.mRotation), mParent(other.mParent), mInheritRotation(other.mInheritRotation),
      mIsRemapped(false) {
}

Positionable* Positionable::clone(CloneMap* map) {
    return recordCopy(map, new Positionable(*this));
}

void Positionable::remap(const CloneMap& map) {
    TESK_ASSERT(!mIsRemapped);
    mIsRemapped = true;
    mParent = remapped(map, mParent);
}

const Vector2& Positionable::getPosition() {
    if (mParent == nullptr) {
        return mLocalPosition;
    }
    // A clean object answers without asking the parent, so a dirty parent goes unnoticed until
    // this object is marked too.
    if (!mDirty) {
        return mAbsolutePosition;
    }
    Vector2 p = mParent->getPosition();
    if (mInheritRotation) {
        double theta = mParent->getRotation();
        double c = std::cos(theta);
        double s = std::sin(theta);
        // A local offset of (10, 0) under a parent at (5, 5) turned by pi/2 gives about (5, 15).
        double lx = mLocalPosition.x;
        double ly = mLocalPosition.y;
        mAbsolutePosition.x = static_cast<float>(p.x + lx * c - ly * s);
        mAbsolutePosition.y = static_cast<float>(p.y + lx * s + ly * c);
    } else {
        mAbsolutePosition.x = p.x + mLocalPosition.x;
        mAbsolutePosition.y = p.y + mLocalPosition.y;
    }
    mDirty = false;
    return mAbsolutePosition;
}

// Not forwarded to the other overload: a derived class overriding both would run twice.
void Positionable::setPosition(const Vector2& position) {
    mLocalPosition = position;
    mDirty = true;
}

void Positionable::translate(const Vector2& offset) {
    mLocalPosition += offset;
    mDirty = true;
}

float Positionable::getRotation() {
    // Without inheritance the sum stops here, so rotations further up do not reach this object's
    // children either.
    if (mParent != nullptr && mInheritRotation) {
        return mParent->getRotation() + mRotation;
    }
    return mRotation;
}

void Positionable::setRotation(float radians) {
    mRotation = radians;
}

void Positionable::setParent(Positionable* parent, bool inheritRotation) {
    mParent = parent;
    mInheritRotation = inheritRotation;
}

} // namespace TeskLib
