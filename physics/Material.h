#pragma once
// Material: the surface of a body: friction, bounce, the minimum relative speed below which
// nothing bounces, and stickiness (above 0 makes the bodies that use it sticky; its value is
// the force that tears a stuck body off). Materials are made and owned by the level's material
// table; bodies only point at them, so a material must outlive every body that uses it.

namespace PhysTesk {

class Material {
public:
    Material(float friction, float bounce, float minBounceVelocity, float stickiness)
        : mFriction(friction), mBounce(bounce), mMinBounceVelocity(minBounceVelocity),
          mStickiness(stickiness) {}
    virtual ~Material() = default;

    float getFriction() const { return mFriction; }
    float getBounce() const { return mBounce; }
    float getMinBounceVelocity() const { return mMinBounceVelocity; }
    float getStickiness() const { return mStickiness; }

private:
    float mFriction;
    float mBounce;
    float mMinBounceVelocity;
    float mStickiness;
};

} // namespace PhysTesk
