#include "physics/Spring.h"

#include "engine/lib/TeskAssert.h"

#include <algorithm>
#include <cmath>

namespace PhysTesk {

Spring::Spring(const char* name, Body* body0, Body* body1, float damping, float restLength,
               float stretchConstant, float compressConstant, float maxForce)
    : Body(name, 1), mBody0(body0), mBody1(body1), mDamping(damping), mMaxForce(maxForce),
      mRestLength(restLength), mStretchConstant(stretchConstant),
      mCompressConstant(compressConstant), mEnabled(true) {
    TESK_ASSERT(body0 != body1);
}

Spring::Spring(const Spring& other)
    : Body(other), mBody0(other.mBody0), mBody1(other.mBody1), mDamping(other.mDamping),
      mMaxForce(other.mMaxForce), mRestLength(other.mRestLength),
      mStretchConstant(other.mStretchConstant), mCompressConstant(other.mCompressConstant),
      mEnabled(other.mEnabled) {
}

bool Spring::tick() {
    applyForce();
    return false;
}

Spring* Spring::clone(TeskLib::CloneMap* map) {
    Spring* copy = new Spring(*this);
    if (map != nullptr) {
        (*map)[this] = copy;
    }
    return copy;
}

void Spring::remap(const TeskLib::CloneMap& map) {
    Body::remap(map);
    if (mBody0 != nullptr) {
        mBody0 = TeskLib::Cloneable::remapped<Body>(map, mBody0);
        TESK_ASSERT(mBody0 != nullptr);
    }
    if (mBody1 != nullptr) {
        mBody1 = TeskLib::Cloneable::remapped<Body>(map, mBody1);
        TESK_ASSERT(mBody1 != nullptr);
    }
}

void Spring::addedToWorld(World* world) {
    // Without geometry the spring has no mass, and ODE refuses a body without mass.
    if (getGeomCount() == 0) {
        TESK_ASSERT(!isInWorld());
        setWorldOnly(world);
        return;
    }
    Body::addedToWorld(world);
}

void Spring::removedFromWorld() {
    if (getOdeId() == nullptr && !isStatic()) {
        TESK_ASSERT(isInWorld());
        setWorldOnly(nullptr);
        return;
    }
    Body::removedFromWorld();
}

float Spring::applyForce() {
    if (!mEnabled) {
        return 0.0f;
    }
    TeskLib::Vector2 d = mBody0->getPosition() - mBody1->getPosition();
    float length = d.length();
    float x = length - mRestLength;
    float force = x > 0.0f ? x * mStretchConstant : x * mCompressConstant;
    // The upper bound is tested first: with a negative maximum every result is +-maximum.
    if (force > mMaxForce) {
        force = mMaxForce;
    } else {
        force = std::max(force, -mMaxForce);
    }
    TeskLib::Vector2 u = length != 0.0f ? d / length : d;
    mBody0->addForce(-force * u.x, -force * u.y);
    mBody1->addForce(force * u.x, force * u.y);

    TeskLib::Vector2 dv = mBody0->getLinearVelocity() - mBody1->getLinearVelocity();
    if (dv == TeskLib::Vector2() || u == TeskLib::Vector2()) {
        return force;
    }
    // Along the relative velocity, not along the spring.
    TeskLib::Vector2 damping = dv * (mDamping * std::fabs(dv.dot(u)));
    float limit = 0.15f * std::fabs(force);
    if (damping.length() > limit) {
        damping = dv.normalized() * limit;
    }
    if (damping == TeskLib::Vector2()) {
        return force;
    }
    mBody0->addForce(-damping);
    mBody1->addForce(damping);
    return force;
}

float Spring::getLength() {
    return (mBody0->getPosition() - mBody1->getPosition()).length();
}

void Spring::createOdeBody(dWorldID world) {
    setOdeId(dBodyCreate(world));
}

} // namespace PhysTesk
