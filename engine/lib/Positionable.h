#pragma once
// Positionable: a local position and rotation (radians) relative to an optional parent, which
// is not owned. The absolute position is cached: it is recomputed only when this object is
// dirty, which its own setPosition/translate and markDirty() make it. Moving or turning the
// parent does NOT mark children dirty; a derived class that needs children to follow marks
// them dirty by its own policy (scene objects do so every tick). setRotation and setParent
// leave the dirty flag alone. Rotation is not cached: getRotation() always asks the parent.
// Without a parent, getPosition() is the local position and the dirty flag is untouched.
#include "engine/lib/Cloneable.h"
#include "engine/lib/Vector2.h"

namespace TeskLib {

class Positionable : public Cloneable {
public:
    Positionable();
    // Copies local position, rotation, parent (still the source's) and the inherit-rotation
    // flag; the copy starts dirty, not remapped, with a zero cache.
    Positionable(const Positionable& other);
    Positionable& operator=(const Positionable&) = delete;
    ~Positionable() override = default;

    // map may be null: the copy is then recorded nowhere and keeps the source's parent.
    Positionable* clone(CloneMap* map) override;
    // Re-points the parent at its copy; asserts when run twice or when the parent has no copy.
    void remap(const CloneMap& map) override;

    virtual const Vector2& getPosition();
    // Defined here so that a class placing itself through its own override can call this one
    // inline (a physics body does so for every body after every step).
    virtual void setPosition(float x, float y) {
        mLocalPosition.x = x;
        mLocalPosition.y = y;
        mDirty = true;
    }
    virtual void setPosition(const Vector2& position);
    virtual void translate(const Vector2& offset);
    virtual float getRotation();
    virtual void setRotation(float radians);

    void setParent(Positionable* parent, bool inheritRotation);
    Positionable* getParent() const { return mParent; }
    bool getInheritRotation() const { return mInheritRotation; }
    void markDirty() { mDirty = true; }
    bool isDirty() const { return mDirty; }
    const Vector2& getLocalPosition() const { return mLocalPosition; }
    bool isRemapped() const { return mIsRemapped; }

private:
    bool mDirty;
    Vector2 mLocalPosition;
    float mRotation;
    Positionable* mParent;
    Vector2 mAbsolutePosition;
    bool mInheritRotation;
    bool mIsRemapped;
};

} // namespace TeskLib
