#include "physics/Slider.h"

#include "engine/lib/LogLine.h"
#include "physics/Body.h"
#include "physics/World.h"

#include <cmath>

namespace PhysTesk {

Slider::Slider(const TeskLib::Vector2& axis, Body* body0, Body* body1)
    : LimitedJoint(body0, body1, "Slider"), mAxis(axis), mPositionOffset(0.0f) {
    // The axis comes from scene files; ODE ends the program on an axis without direction.
    if (!(std::isfinite(axis.x) && std::isfinite(axis.y) && (axis.x != 0 || axis.y != 0))) {
        TeskLib::logLine(
            "WARNING: Slider: the axis (%g, %g) has no direction; the slider runs along x\n",
            axis.x, axis.y);
        mAxis = TeskLib::Vector2(1, 0);
    }
}

Slider::Slider(const Slider& other)
    : LimitedJoint(other), mAxis(other.mAxis), mPositionOffset(other.getPosition()) {
}

Slider* Slider::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new Slider(*this));
}

void Slider::createOdeJoint(World* world) {
    mId = dJointCreateSlider(world->getOdeWorld(), nullptr);
    attachBodies();
    if (mPositionOffset == 0.0f) {
        dJointSetSliderAxis(mId, mAxis.x, mAxis.y, 0);
        return;
    }
    // ODE counts the position from the pose in which the axis is set. Setting it with the
    // leading body moved back along the axis by the source's position makes the copy continue
    // that position. Without a first body ODE leads with the second and counts the other way.
    dBodyID first = mBody0 != nullptr ? mBody0->getOdeId() : nullptr;
    dBodyID lead = first != nullptr ? first : mBody1->getOdeId();
    double back = first != nullptr ? mPositionOffset : -mPositionOffset;
    double length = std::sqrt(mAxis.x * mAxis.x + mAxis.y * mAxis.y);
    const dReal* p = dBodyGetPosition(lead);
    dReal x = p[0];
    dReal y = p[1];
    dReal z = p[2];
    dBodySetPosition(lead, x - back * mAxis.x / length, y - back * mAxis.y / length, z);
    dJointSetSliderAxis(mId, mAxis.x, mAxis.y, 0);
    dBodySetPosition(lead, x, y, z);
    // Only the copy's first world continues the source's position; a later re-entry (a merge)
    // starts from the pose it finds, as an original slider does.
    mPositionOffset = 0.0f;
}

bool Slider::acceptsStop(const char* setter, float position) const {
    if (!std::isnan(position)) {
        return true;
    }
    TeskLib::logLine("WARNING: Slider::%s: the stop is not a number; the stop is kept\n", setter);
    return false;
}

void Slider::applyParam(int param, float value) {
    dJointSetSliderParam(mId, param, value);
}

float Slider::getPosition() const {
    // ODE measures from the first attached body; a slider without any has no position.
    if (mId == nullptr || (dJointGetBody(mId, 0) == nullptr && dJointGetBody(mId, 1) == nullptr)) {
        return 0.0f;
    }
    return static_cast<float>(dJointGetSliderPosition(mId));
}

void Slider::addForce(float force) {
    if (mId != nullptr) {
        dJointAddSliderForce(mId, force);
    }
}

} // namespace PhysTesk
