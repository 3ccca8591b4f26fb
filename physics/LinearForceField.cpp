/*
 * Applies a constant force to bodies, along with linear and rotational dampening. There are two
 * ways in: apply asks the body through its virtual methods, applyToPlainBody through
 * PlainBodyAccess. Both decide whether the body is reached and then share push, so the sums are
 * written once.
 */
#include "physics/LinearForceField.h"

#include "physics/Body.h"
#include "physics/PlainKinds.h"

namespace PhysTesk {

LinearForceField::LinearForceField(int type, const TeskLib::Vector2& force,
                                   const TeskLib::Boundary* region, float dampening,
                                   float rotationalDampening)
    : ForceField(type, dampening), mRegion(region != nullptr ? region->clone() : nullptr),
      mForce(force), mRotationalDampening(rotationalDampening) {
    // The base constructor worked out mUndampedPush before the rotational dampening was known;
    // without this refresh the shortcut in applyInsideAsBody could skip the spin's dampening.
    mNoTurnDampening = rotationalDampening == 0.0f;
    refreshUndampedPush();
}

LinearForceField::LinearForceField(const LinearForceField& other)
    : ForceField(other), mRegion(other.mRegion != nullptr ? other.mRegion->clone() : nullptr),
      mForce(other.mForce), mRotationalDampening(other.mRotationalDampening) {
}

LinearForceField::~LinearForceField() = default;

LinearForceField* LinearForceField::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new LinearForceField(*this));
}

bool LinearForceField::contains(const TeskLib::Vector2& point) {
    return mRegion == nullptr || mRegion->contains(point);
}

void LinearForceField::apply(Body* body) {
    if (mEnabled && contains(body->getPosition())) {
        applyInside(body);
    }
}

void LinearForceField::applyInside(Body* body) {
    // mEnabled is tested again because applyInsideAsBody gets here without going through apply.
    if (!mEnabled || (mGeomOnly && !body->isGeometry())) {
        return;
    }
    push(body, VirtualBodyAccess());
}

// Makes the same tests as apply and applyInside together; a new condition there must be added here
// too.
bool LinearForceField::reachesPlainBody(Body* body) {
    return mEnabled && (mRegion == nullptr || mRegion->contains(PlainBodyAccess::position(body))) &&
           (!mGeomOnly || PlainBodyAccess::isGeometry(body));
}

void LinearForceField::applyToPlainBody(Body* body) {
    if (reachesPlainBody(body)) {
        push(body, PlainBodyAccess());
    }
}

// For example, a GRAVITY field on a body of mass 20 has scale 20 / 40 = 0.5; an active antigravity
// factor of 2 turns that into -1, so the full force acts backwards. A factor of 0 counts as no
// antigravity and leaves the force as it was.
template <class Access> void LinearForceField::push(Body* body, const Access& access) {
    float antigrav = body->isAntigravActive() ? body->getAntigravFactor() : 0.0f;
    float scale = mType == GRAVITY ? gravityScale(access.mass(body)) : 1.0f;
    if (antigrav != 0.0f && mAntigrav) {
        scale *= -antigrav;
    }
    // A massless body (a spring) under gravity gets nothing: spare it the call.
    if (scale != 0.0f) {
        access.addForce(body, mForce * scale);
    }
    // Dampening uses neither scale nor antigravity, so it also acts on a body that got no force
    // above.
    if (mDampening != 0.0f) {
        access.addForce(body, body->getLinearVelocity() * -mDampening);
    }
    if (mRotationalDampening != 0.0f) {
        // A rotational dampening of 0.1 leaves 0.9 of the spin after each call.
        body->setAngularVelocity(body->getAngularVelocity() * (1.0f - mRotationalDampening));
    }
}

} // namespace PhysTesk
