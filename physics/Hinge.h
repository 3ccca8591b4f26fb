#pragma once
// Hinge: rotation about the z axis through an anchor point (world coordinates at the moment the
// hinge enters a world), with optional angle stops. Stops are plus or minus infinity (none) or
// angles strictly between -pi and pi; bounce, stop ERP and stop CFM lie in [0, 1]: a setter
// refuses any other value with a log line and keeps the stored one. Setters store the value and
// pass it to the solver at once while the hinge is in a world; stored values reach the solver
// when it is added.
#include "physics/Joint.h"

namespace PhysTesk {

class Hinge : public Joint {
public:
    Hinge(const TeskLib::Vector2& anchor, Body* body0, Body* body1);
    ~Hinge() override = default;

    // The copy keeps the joint's current angle, so its stops keep their meaning; a copy of a
    // hinge between two moving bodies takes the anchor where it is now.
    Hinge* clone(TeskLib::CloneMap* map) override;
    void addedToWorld(World* world) override;

    void setLoStop(float angle);
    void setHiStop(float angle);
    void setBounce(float bounce);
    void setStopERP(float erp);
    void setStopCFM(float cfm);
    void addTorque(float torque);

    const TeskLib::Vector2& getAnchor() const { return mAnchor; }
    float getLoStop() const { return mLoStop; }
    float getHiStop() const { return mHiStop; }
    float getBounce() const { return mBounce; }
    float getStopERP() const { return mStopERP; }
    float getStopCFM() const { return mStopCFM; }
    // The solver's angle of the hinge (0 where it entered its world); 0 outside a world.
    float getAngle() const;

protected:
    Hinge(const Hinge& other);
    void createOdeJoint(World* world) override;
    void applyParam(int param, float value) override;

private:
    TeskLib::Vector2 mAnchor;
    float mLoStop;
    float mHiStop;
    float mBounce;
    float mStopERP;
    float mStopCFM;
    // The angle a copy starts at when it first enters a world (its source's angle), then 0.
    float mAngleOffset;
};

} // namespace PhysTesk
