#include "physics/Spring.h"

#include "engine/lib/TeskAssert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace PhysTesk {

namespace {

// Whether a and b are both zero, of either sign: exactly a == 0 && b == 0 (a NaN is not zero),
// asked of the bits, which spares the comparisons' unordered cases.
inline bool bothZero(float a, float b) {
    uint32_t bitsA;
    uint32_t bitsB;
    std::memcpy(&bitsA, &a, sizeof(bitsA));
    std::memcpy(&bitsB, &b, sizeof(bitsB));
    return ((bitsA | bitsB) << 1) == 0;
}

// The spring force along the line between the ends: force (before damping) and the unit
// vector u from the second end to the first, (0, 0) without length. Both ways of reaching the
// ends share this arithmetic, so that they give the same bits.
struct Stretch {
    float force;
    float ux;
    float uy;
};

inline Stretch stretchOf(const TeskLib::Vector2& p0, const TeskLib::Vector2& p1, float restLength,
                         float stretchConstant, float compressConstant, float maxForce) {
    // Plain floats rather than vector temporaries: every spring runs this every step.
    float dx = p0.x - p1.x;
    float dy = p0.y - p1.y;
    float length = std::sqrt(dx * dx + dy * dy);
    float x = length - restLength;
    float force = x > 0.0f ? x * stretchConstant : x * compressConstant;
    // The upper bound is tested first: with a negative maximum every result is +-maximum.
    if (force > maxForce) {
        force = maxForce;
    } else {
        force = std::max(force, -maxForce);
    }
    // Without length there is no direction: u stays (0, 0).
    float ux = length != 0.0f ? dx / length : dx;
    float uy = length != 0.0f ? dy / length : dy;
    return Stretch{force, ux, uy};
}

// The damping force on the first end (the second gets its opposite); false when there is none.
inline bool dampingOf(const Stretch& s, const TeskLib::Vector2& v0, const TeskLib::Vector2& v1,
                      float damping, float& dampX, float& dampY) {
    float dvx = v0.x - v1.x;
    float dvy = v0.y - v1.y;
    if (bothZero(dvx, dvy) || bothZero(s.ux, s.uy)) {
        return false;
    }
    // Along the relative velocity, not along the spring, and at most 0.15 times the spring
    // force.
    float scale = damping * std::fabs(dvx * s.ux + dvy * s.uy);
    dampX = dvx * scale;
    dampY = dvy * scale;
    float limit = 0.15f * std::fabs(s.force);
    if (std::sqrt(dampX * dampX + dampY * dampY) > limit) {
        float speed = std::sqrt(dvx * dvx + dvy * dvy);
        dampX = dvx / speed * limit;
        dampY = dvy / speed * limit;
    }
    return !bothZero(dampX, dampY);
}

// The vector form of addForce, through Body's own when the class declares it the same.
inline void pushVector(Body* body, float fx, float fy) {
    if (body->forcesAsBody()) {
        body->Body::addForce(fx, fy);
    } else {
        body->addForce(TeskLib::Vector2(fx, fy));
    }
}

} // namespace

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
    return recordCopy(map, new Spring(*this));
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
    Body* const body0 = mBody0;
    Body* const body1 = mBody1;
    // The positions first: a parented one is read through a call, and the spring's values read
    // after it need not be kept across that call.
    const TeskLib::Vector2& p0 = body0->getPosition();
    const TeskLib::Vector2& p1 = body1->getPosition();
    const Stretch s =
        stretchOf(p0, p1, mRestLength, mStretchConstant, mCompressConstant, mMaxForce);
    float dampX = 0.0f;
    float dampY = 0.0f;
    if (body0->pushesFree() && body1->pushesFree()) {
        // Body's addForce leaves the velocities alone: all four pushes are known before the
        // first.
        const bool damped = dampingOf(s, body0->getFreeLinearVelocity(),
                                      body1->getFreeLinearVelocity(), mDamping, dampX, dampY);
        Body::pushFreePair(body0, body1, s.force * s.ux, s.force * s.uy, damped, dampX, dampY);
        return s.force;
    }
    if (body0->forcesAsBody() && body1->forcesAsBody()) {
        const bool damped = dampingOf(s, body0->getLinearVelocity(), body1->getLinearVelocity(),
                                      mDamping, dampX, dampY);
        // A host takes its guest's pushes, and a disabled end drops them: the order of the
        // calls holds (two ends stuck to the same host add to its sum in that order).
        body0->Body::addForce(-s.force * s.ux, -s.force * s.uy);
        body1->Body::addForce(s.force * s.ux, s.force * s.uy);
        if (damped) {
            body0->Body::addForce(-dampX, -dampY);
            body1->Body::addForce(dampX, dampY);
        }
        return s.force;
    }
    body0->push(-s.force * s.ux, -s.force * s.uy);
    body1->push(s.force * s.ux, s.force * s.uy);
    // The velocities are read after the forces: an override of addForce may change them.
    if (dampingOf(s, body0->getLinearVelocity(), body1->getLinearVelocity(), mDamping, dampX,
                  dampY)) {
        pushVector(body0, -dampX, -dampY);
        pushVector(body1, dampX, dampY);
    }
    return s.force;
}

float Spring::getLength() {
    return (mBody0->getPosition() - mBody1->getPosition()).length();
}

void Spring::createOdeBody(dWorldID world) {
    setOdeId(dBodyCreate(world));
}

} // namespace PhysTesk
