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
    mBody0 = TeskLib::Cloneable::remapped<Body>(map, mBody0);
    mBody1 = TeskLib::Cloneable::remapped<Body>(map, mBody1);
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
    // Plain floats rather than vector temporaries: every spring runs this every step.
    const TeskLib::Vector2& p0 = mBody0->getPosition();
    const TeskLib::Vector2& p1 = mBody1->getPosition();
    float dx = p0.x - p1.x;
    float dy = p0.y - p1.y;
    float length = std::sqrt(dx * dx + dy * dy);
    float x = length - mRestLength;
    float force = x > 0.0f ? x * mStretchConstant : x * mCompressConstant;
    // The upper bound is tested first: with a negative maximum every result is +-maximum.
    if (force > mMaxForce) {
        force = mMaxForce;
    } else {
        force = std::max(force, -mMaxForce);
    }
    // Without length there is no direction: u stays (0, 0).
    float ux = length != 0.0f ? dx / length : dx;
    float uy = length != 0.0f ? dy / length : dy;
    mBody0->addForce(-force * ux, -force * uy);
    mBody1->addForce(force * ux, force * uy);

    TeskLib::Vector2 v0 = mBody0->getLinearVelocity();
    TeskLib::Vector2 v1 = mBody1->getLinearVelocity();
    float dvx = v0.x - v1.x;
    float dvy = v0.y - v1.y;
    if ((dvx == 0.0f && dvy == 0.0f) || (ux == 0.0f && uy == 0.0f)) {
        return force;
    }
    // Along the relative velocity, not along the spring, and at most 0.15 times the spring
    // force.
    float scale = mDamping * std::fabs(dvx * ux + dvy * uy);
    float dampX = dvx * scale;
    float dampY = dvy * scale;
    float limit = 0.15f * std::fabs(force);
    if (std::sqrt(dampX * dampX + dampY * dampY) > limit) {
        float speed = std::sqrt(dvx * dvx + dvy * dvy);
        dampX = dvx / speed * limit;
        dampY = dvy / speed * limit;
    }
    if (dampX == 0.0f && dampY == 0.0f) {
        return force;
    }
    mBody0->addForce(TeskLib::Vector2(-dampX, -dampY));
    mBody1->addForce(TeskLib::Vector2(dampX, dampY));
    return force;
}

float Spring::getLength() {
    return (mBody0->getPosition() - mBody1->getPosition()).length();
}

void Spring::createOdeBody(dWorldID world) {
    setOdeId(dBodyCreate(world));
}

} // namespace PhysTesk
