#include "physics/Motor.h"

#include "physics/Body.h"
#include "physics/World.h"

namespace PhysTesk {

Motor::Motor(Body* body) : Joint(body, nullptr), mVelocity(0.0f), mMaxForce(0.0f) {
}

Motor::Motor(Body* body0, Body* body1) : Joint(body0, body1), mVelocity(0.0f), mMaxForce(0.0f) {
}

Motor::Motor(const Motor& other)
    : Joint(other), mVelocity(other.mVelocity), mMaxForce(other.mMaxForce) {
}

Motor* Motor::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new Motor(*this));
}

void Motor::createOdeJoint(World* world) {
    mId = dJointCreateAMotor(world->getOdeWorld(), nullptr);
    attachBodies();
    dJointSetAMotorNumAxes(mId, 1);
    // The axis is relative to the first body; ODE reads that body's rotation for it, so a motor
    // whose first side is the environment takes the world's z axis, which is the same axis.
    bool firstHasBody = mBody0 != nullptr && mBody0->getOdeId() != nullptr;
    dJointSetAMotorAxis(mId, 0, firstHasBody ? 1 : 0, 0, 0, 1);
    dJointSetAMotorParam(mId, dParamVel, mVelocity);
}

void Motor::addedToWorld(World* world) {
    Joint::addedToWorld(world);
    setVelocity(mVelocity);
    setMaxForce(mMaxForce);
}

void Motor::setVelocity(float velocity) {
    setParam(mVelocity, dParamVel, velocity);
}

void Motor::setMaxForce(float maxTorque) {
    setParam(mMaxForce, dParamFMax, maxTorque);
}

void Motor::applyParam(int param, float value) {
    dJointSetAMotorParam(mId, param, value);
}

} // namespace PhysTesk
