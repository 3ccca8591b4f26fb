/*
 * Stores the stops, bounce, ERP and CFM of a joint and passes them to the solver. Each setter
 * first checks its value, stops through the subclass's acceptsStop and the rest against [0, 1],
 * and then goes through setParam, which stores it and calls applyParam if the ODE joint exists.
 */
#include "physics/LimitedJoint.h"

#include "engine/lib/LogLine.h"

#include <limits>

namespace PhysTesk {

LimitedJoint::LimitedJoint(Body* body0, Body* body1, const char* kind)
    : Joint(body0, body1), mKind(kind), mLoStop(-std::numeric_limits<float>::infinity()),
      mHiStop(std::numeric_limits<float>::infinity()), mBounce(1.0f), mStopERP(0.2f),
      mStopCFM(0.000001f) {
}

void LimitedJoint::addedToWorld(World* world) {
    // Must come first: it makes the ODE joint, without which the setters below would reach no
    // solver.
    Joint::addedToWorld(world);
    // From here on each setter is given the value it already holds; the calls matter only for
    // handing it to the solver.
    setBounce(mBounce);
    setHiStop(mHiStop);
    setLoStop(mLoStop);
    setStopERP(mStopERP);
    setStopCFM(mStopCFM);
}

void LimitedJoint::setLoStop(float stop) {
    if (acceptsStop("setLoStop", stop)) {
        setParam(mLoStop, dParamLoStop, stop);
    }
}

void LimitedJoint::setHiStop(float stop) {
    if (acceptsStop("setHiStop", stop)) {
        setParam(mHiStop, dParamHiStop, stop);
    }
}

void LimitedJoint::setBounce(float bounce) {
    if (acceptsUnitValue("setBounce", bounce)) {
        setParam(mBounce, dParamBounce, bounce);
    }
}

void LimitedJoint::setStopERP(float erp) {
    if (acceptsUnitValue("setStopERP", erp)) {
        setParam(mStopERP, dParamStopERP, erp);
    }
}

void LimitedJoint::setStopCFM(float cfm) {
    if (acceptsUnitValue("setStopCFM", cfm)) {
        setParam(mStopCFM, dParamStopCFM, cfm);
    }
}

bool LimitedJoint::acceptsUnitValue(const char* setter, float value) const {
    // Exactly 0 and 1 pass. NaN fails the comparisons and is refused.
    if (value >= 0 && value <= 1) {
        return true;
    }
    TeskLib::logLine("WARNING: %s::%s: %g is not between 0 and 1; the setting is kept\n", mKind,
                     setter, value);
    return false;
}

} // namespace PhysTesk
