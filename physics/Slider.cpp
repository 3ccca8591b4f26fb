#include "physics/Slider.h"

#include "engine/lib/TeskAssert.h"
#include "physics/World.h"

#include <limits>

namespace PhysTesk {

namespace {

const float INF = std::numeric_limits<float>::infinity();

} // namespace

Slider::Slider(const TeskLib::Vector2& axis, Body* body0, Body* body1)
    : Joint(body0, body1), mAxis(axis), mLoStop(-INF), mHiStop(INF), mBounce(1.0f), mStopERP(0.2f),
      mStopCFM(0.000001f) {
}

Slider::Slider(const Slider& other)
    : Joint(other), mAxis(other.mAxis), mLoStop(other.mLoStop), mHiStop(other.mHiStop),
      mBounce(other.mBounce), mStopERP(other.mStopERP), mStopCFM(other.mStopCFM) {
}

Slider* Slider::clone(TeskLib::CloneMap* map) {
    Slider* copy = new Slider(*this);
    if (map != nullptr) {
        (*map)[this] = copy;
    }
    return copy;
}

void Slider::createOdeJoint(World* world) {
    mId = dJointCreateSlider(world->getOdeWorld(), nullptr);
    attachBodies();
    dJointSetSliderAxis(mId, mAxis.x, mAxis.y, 0);
}

void Slider::addedToWorld(World* world) {
    Joint::addedToWorld(world);
    setBounce(mBounce);
    setHiStop(mHiStop);
    setLoStop(mLoStop);
    setStopERP(mStopERP);
    setStopCFM(mStopCFM);
}

void Slider::setLoStop(float position) {
    setParam(mLoStop, dParamLoStop, position);
}

void Slider::setHiStop(float position) {
    setParam(mHiStop, dParamHiStop, position);
}

void Slider::setBounce(float bounce) {
    TESK_ASSERT(bounce >= 0 && bounce <= 1);
    setParam(mBounce, dParamBounce, bounce);
}

void Slider::setStopERP(float erp) {
    TESK_ASSERT(erp >= 0 && erp <= 1);
    setParam(mStopERP, dParamStopERP, erp);
}

void Slider::setStopCFM(float cfm) {
    TESK_ASSERT(cfm >= 0 && cfm <= 1);
    setParam(mStopCFM, dParamStopCFM, cfm);
}

void Slider::applyParam(int param, float value) {
    dJointSetSliderParam(mId, param, value);
}

void Slider::addForce(float force) {
    if (mId != nullptr) {
        dJointAddSliderForce(mId, force);
    }
}

} // namespace PhysTesk
