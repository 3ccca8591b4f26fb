#include "physics/Hinge.h"

#include "physics/Body.h"
#include "physics/PhysicsLog.h"
#include "physics/World.h"

#include <cmath>
#include <limits>

namespace PhysTesk {

namespace {

const float INF = std::numeric_limits<float>::infinity();
const float PI = 3.14159265358979323846f;

// Stops come from scene files: a stop outside the solver's range is refused, not asserted.
bool acceptsStop(const char* operation, float angle) {
    if (angle == INF || angle == -INF || (angle > -PI && angle < PI)) {
        return true;
    }
    physicsLog("WARNING: %s: %g is neither infinite nor strictly between -pi and pi; the stop is "
               "kept\n",
               operation, angle);
    return false;
}

} // namespace

Hinge::Hinge(const TeskLib::Vector2& anchor, Body* body0, Body* body1)
    : Joint(body0, body1), mAnchor(anchor), mLoStop(-INF), mHiStop(INF), mBounce(1.0f),
      mStopERP(0.2f), mStopCFM(0.000001f), mAngleOffset(0.0f) {
}

Hinge::Hinge(const Hinge& other)
    : Joint(other), mAnchor(other.mAnchor), mLoStop(other.mLoStop), mHiStop(other.mHiStop),
      mBounce(other.mBounce), mStopERP(other.mStopERP), mStopCFM(other.mStopCFM),
      mAngleOffset(0.0f) {
    if (other.mId != nullptr) {
        mAngleOffset = other.getAngle();
        // Both sides move: the anchor given at construction is no longer where the bodies
        // meet. Against the environment it is the fixed point and stays exact.
        if (dJointGetBody(other.mId, 0) != nullptr && dJointGetBody(other.mId, 1) != nullptr) {
            dVector3 anchor;
            dJointGetHingeAnchor(other.mId, anchor);
            mAnchor =
                TeskLib::Vector2(static_cast<float>(anchor[0]), static_cast<float>(anchor[1]));
        }
    }
}

Hinge* Hinge::clone(TeskLib::CloneMap* map) {
    Hinge* copy = new Hinge(*this);
    if (map != nullptr) {
        (*map)[this] = copy;
    }
    return copy;
}

void Hinge::createOdeJoint(World* world) {
    mId = dJointCreateHinge(world->getOdeWorld(), nullptr);
    attachBodies();
    dJointSetHingeAnchor(mId, mAnchor.x, mAnchor.y, 0);
    if (mAngleOffset != 0.0f) {
        dJointSetHingeAxisOffset(mId, 0, 0, 1, mAngleOffset);
        // Only the copy's first world continues the source's angle; a later re-entry (a merge)
        // starts from the pose it finds, as an original hinge does.
        mAngleOffset = 0.0f;
    } else {
        dJointSetHingeAxis(mId, 0, 0, 1);
    }
}

void Hinge::addedToWorld(World* world) {
    Joint::addedToWorld(world);
    setBounce(mBounce);
    setHiStop(mHiStop);
    setLoStop(mLoStop);
    setStopERP(mStopERP);
    setStopCFM(mStopCFM);
}

void Hinge::setLoStop(float angle) {
    if (acceptsStop("Hinge::setLoStop", angle)) {
        setParam(mLoStop, dParamLoStop, angle);
    }
}

void Hinge::setHiStop(float angle) {
    if (acceptsStop("Hinge::setHiStop", angle)) {
        setParam(mHiStop, dParamHiStop, angle);
    }
}

void Hinge::setBounce(float bounce) {
    if (acceptsUnitValue("Hinge::setBounce", bounce)) {
        setParam(mBounce, dParamBounce, bounce);
    }
}

void Hinge::setStopERP(float erp) {
    if (acceptsUnitValue("Hinge::setStopERP", erp)) {
        setParam(mStopERP, dParamStopERP, erp);
    }
}

void Hinge::setStopCFM(float cfm) {
    if (acceptsUnitValue("Hinge::setStopCFM", cfm)) {
        setParam(mStopCFM, dParamStopCFM, cfm);
    }
}

void Hinge::applyParam(int param, float value) {
    dJointSetHingeParam(mId, param, value);
}

void Hinge::addTorque(float torque) {
    if (mId != nullptr) {
        dJointAddHingeTorque(mId, torque);
    }
}

float Hinge::getAngle() const {
    return mId != nullptr ? static_cast<float>(dJointGetHingeAngle(mId)) : 0.0f;
}

} // namespace PhysTesk
