#include "physics/Hinge.h"

#include "engine/lib/LogLine.h"
#include "physics/Body.h"
#include "physics/World.h"

#include <cmath>
#include <limits>

namespace PhysTesk {

namespace {

const float INF = std::numeric_limits<float>::infinity();
const float PI = 3.14159265358979323846f;

} // namespace

Hinge::Hinge(const TeskLib::Vector2& anchor, Body* body0, Body* body1)
    : LimitedJoint(body0, body1, "Hinge"), mAnchor(anchor), mAngleOffset(0.0f) {
}

Hinge::Hinge(const Hinge& other) : LimitedJoint(other), mAnchor(other.mAnchor), mAngleOffset(0.0f) {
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
    return recordCopy(map, new Hinge(*this));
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

bool Hinge::acceptsStop(const char* setter, float angle) const {
    if (angle == INF || angle == -INF || (angle > -PI && angle < PI)) {
        return true;
    }
    TeskLib::logLine(
        "WARNING: Hinge::%s: %g is neither infinite nor strictly between -pi and pi; the "
        "stop is kept\n",
        setter, angle);
    return false;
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
