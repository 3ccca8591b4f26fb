#include "physics/RadialForceField.h"

#include "physics/Body.h"
#include "physics/PlainKinds.h"

#include <cmath>

namespace PhysTesk {

RadialForceField::RadialForceField(int type, const TeskLib::Vector2& centre, float radius,
                                   float forceAtCentre, float forceAtEdge, float dampening,
                                   float rotationalDampening)
    : ForceField(type, dampening), mCentre(centre), mForceAtCentre(forceAtCentre),
      mForceAtEdge(forceAtEdge), mRadius(radius), mRotationalDampening(rotationalDampening),
      mAffectsAntigrav(true), mRadiusLimit(true) {
    mNoTurnDampening = rotationalDampening == 0.0f;
    refreshUndampedPush();
}

RadialForceField* RadialForceField::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new RadialForceField(*this));
}

void RadialForceField::apply(Body* body) {
    applyWith<VirtualBodyAccess>(body);
}

void RadialForceField::applyToPlainBody(Body* body) {
    applyWith<PlainBodyAccess>(body);
}

void RadialForceField::applyAsBody(Body* body) {
    applyWith<VirtualBodyAccess>(body);
}

template <class Access> void RadialForceField::applyWith(Body* body) {
    if (Access::ignoresRadialForceFields(body) || (mGeomOnly && !Access::isGeometry(body))) {
        return;
    }
    float antigrav = body->isAntigravActive() ? body->getAntigravFactor() : 0.0f;
    if (!mAffectsAntigrav && antigrav != 0.0f) {
        return;
    }
    TeskLib::Vector2 d = Access::position(body) - mCentre;
    float distance = d.length();
    // The same test as contains(): a radius from a scene file that is negative or not a number
    // makes a limited field that acts nowhere, not one that acts everywhere.
    if ((mRadiusLimit && !(distance <= mRadius)) || !mEnabled) {
        return;
    }
    // At the centre the direction is undefined; dividing by the zero distance would hand NaN
    // to the solver.
    if (distance > 0.0f) {
        float t = distance / mRadius;
        float mass = Access::mass(body);
        // Equal strengths need no weighting, and must not get it: far beyond the edge of an
        // unlimited field, or with a zero radius, t is huge or infinite and 0 times it is NaN.
        float magnitude =
            mForceAtCentre == mForceAtEdge
                ? mForceAtEdge
                : mForceAtEdge + mass * (1.0f - t) * (mForceAtCentre - mForceAtEdge) / 40.0f;
        if (std::isfinite(magnitude)) {
            TeskLib::Vector2 u = d / distance;
            float scale = magnitude * mass / 40.0f;
            if (antigrav != 0.0f && mAntigrav) {
                scale *= -antigrav;
            }
            Access::addForce(body, u.x * scale, u.y * scale);
        }
    }
    if (mDampening != 0.0f) {
        Access::addForce(body, body->getLinearVelocity() * -mDampening);
    }
    if (mRotationalDampening != 0.0f) {
        body->setAngularVelocity(body->getAngularVelocity() * (1.0f - mRotationalDampening));
    }
}

} // namespace PhysTesk
