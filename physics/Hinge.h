#pragma once
// Hinge: rotation about the z axis through an anchor point (world coordinates at the moment the
// hinge enters a world), with optional angle stops: plus or minus infinity (none) or angles
// strictly between -pi and pi. The stop settings and their rules are LimitedJoint's.
#include "physics/LimitedJoint.h"

namespace PhysTesk {

class Hinge : public LimitedJoint {
public:
    Hinge(const TeskLib::Vector2& anchor, Body* body0, Body* body1);
    ~Hinge() override = default;

    // The copy keeps the joint's current angle, so its stops keep their meaning; a copy of a
    // hinge between two moving bodies takes the anchor where it is now.
    Hinge* clone(TeskLib::CloneMap* map) override;
    void addTorque(float torque);

    const TeskLib::Vector2& getAnchor() const { return mAnchor; }
    // The solver's angle of the hinge (0 where it entered its world); 0 outside a world.
    float getAngle() const;

protected:
    Hinge(const Hinge& other);
    void createOdeJoint(World* world) override;
    void applyParam(int param, float value) override;
    bool acceptsStop(const char* setter, float angle) const override;

private:
    TeskLib::Vector2 mAnchor;
    // The angle a copy starts at when it first enters a world (its source's angle), then 0.
    float mAngleOffset;
};

} // namespace PhysTesk
