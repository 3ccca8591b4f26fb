#pragma once
// Motor: an angular motor about z that drives a body's spin towards a target velocity (radians
// per solver time unit) with at most the given torque; made with one body it drives that body
// against the static environment. A maximum torque of 0 applies nothing.
#include "physics/Joint.h"

namespace PhysTesk {

class Motor : public Joint {
public:
    explicit Motor(Body* body);
    Motor(Body* body0, Body* body1);
    ~Motor() override = default;

    Motor* clone(TeskLib::CloneMap* map) override;
    void addedToWorld(World* world) override;

    void setVelocity(float velocity);
    void setMaxForce(float maxTorque);
    float getVelocity() const { return mVelocity; }
    float getMaxForce() const { return mMaxForce; }

protected:
    Motor(const Motor& other);
    void createOdeJoint(World* world) override;
    void applyParam(int param, float value) override;

private:
    float mVelocity;
    float mMaxForce;
};

} // namespace PhysTesk
