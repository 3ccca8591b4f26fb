/*
 * Manages an ODE joint that exists only between addedToWorld and removedFromWorld; mId is null
 * outside that span. On entry the subclass's createOdeJoint makes the joint and ties it to the
 * bodies through attachBodies, and removal destroys it and takes back the counts kept on the
 * bodies. Settings and feedback may change at either time: they are stored, and passed to ODE at
 * once only when mId is set.
 */
#include "physics/Joint.h"

#include "engine/lib/TeskAssert.h"
#include "physics/Body.h"

namespace PhysTesk {

namespace {

// A body without an ODE body gives null, just like no body at all, so ODE treats both as the
// static environment.
dBodyID odeBodyOf(Body* body) {
    return body != nullptr ? body->getOdeId() : nullptr;
}

} // namespace

Joint::Joint(Body* body0, Body* body1) : mId(nullptr), mBody0(body0), mBody1(body1) {
}

Joint::Joint(const Joint& other)
    : TeskLib::Cloneable(other), mId(nullptr), mBody0(other.mBody0), mBody1(other.mBody1) {
}

Joint::~Joint() {
    TESK_ASSERT(mId == 0);
}

void Joint::remap(const TeskLib::CloneMap& map) {
    // A null body stays null; a missing copy is asserted.
    mBody0 = TeskLib::Cloneable::remapped<Body>(map, mBody0);
    mBody1 = TeskLib::Cloneable::remapped<Body>(map, mBody1);
}

// Both bodies must enter the world before the joint does, since createOdeJoint attaches to their
// ODE bodies.
void Joint::addedToWorld(World* world) {
    TESK_ASSERT(mId == 0);
    TESK_ASSERT(mBody0 == nullptr || mBody0->isInWorld(world));
    TESK_ASSERT(mBody1 == nullptr || mBody1->isInWorld(world));
    createOdeJoint(world);
    TESK_ASSERT(mId != 0);
    // createOdeJoint has attached the bodies; attaching again would make ODE recompute the
    // joint's reference pose and lose a copied hinge's angle.
    dJointSetData(mId, this);
    // Feedback enabled outside a world is connected here. The record also outlives a removal, so a
    // joint that enters again keeps reporting.
    if (mFeedback != nullptr) {
        dJointSetFeedback(mId, mFeedback.get());
    }
}

void Joint::attachBodies() {
    dBodyID b0 = odeBodyOf(mBody0);
    dBodyID b1 = odeBodyOf(mBody1);
    // ODE refuses a joint whose two sides are the same body.
    if (b0 != nullptr && b0 == b1) {
        // The joint then ties the body to the environment, so mLinksBodies stays false and the
        // body's count is untouched.
        b1 = nullptr;
    }
    dJointAttach(mId, b0, b1);
    TESK_ASSERT(!mLinksBodies);
    // Remembered for removedFromWorld, so that the counts go down exactly when they went up.
    mLinksBodies = b0 != nullptr && b1 != nullptr;
    if (mLinksBodies) {
        ++mBody0->mLinkJoints;
        ++mBody1->mLinkJoints;
    }
}

void Joint::removedFromWorld() {
    TESK_ASSERT(mId != 0);
    if (mId == nullptr) {
        return;
    }
    dJointDestroy(mId);
    mId = nullptr;
    // Both bodies must still be alive here, because their counts are written.
    if (mLinksBodies) {
        --mBody0->mLinkJoints;
        --mBody1->mLinkJoints;
        mLinksBodies = false;
    }
}

void Joint::setFeedbackEnabled(bool enabled) {
    if (enabled) {
        TESK_ASSERT(mFeedback == nullptr);
        if (mFeedback != nullptr) {
            return;
        }
        mFeedback.reset(new dJointFeedback());
        if (mId != nullptr) {
            dJointSetFeedback(mId, mFeedback.get());
        }
    } else {
        TESK_ASSERT(mFeedback != nullptr);
        if (mFeedback == nullptr) {
            return;
        }
        // ODE has to drop its pointer before the record is freed, or the next step would write
        // into freed memory.
        if (mId != nullptr) {
            dJointSetFeedback(mId, nullptr);
        }
        mFeedback.reset();
    }
}

// Outside a world only the field changes; the value reaches the solver when a subclass's
// addedToWorld sets it again.
void Joint::setParam(float& field, int param, float value) {
    field = value;
    if (mId != nullptr) {
        applyParam(param, value);
    }
}

// The member pointer picks one of the record's four vectors. The result refers to the cache, so a
// later call of the same getter changes what an earlier caller still holds.
const TeskLib::Vector2& Joint::readFeedback(dReal (dJointFeedback::*vector)[4],
                                            TeskLib::Vector2& cache) {
    TESK_ASSERT(mId != 0 && mFeedback != nullptr);
    if (mFeedback != nullptr) {
        const dReal* v = (*mFeedback).*vector;
        cache = TeskLib::Vector2(static_cast<float>(v[0]), static_cast<float>(v[1]));
    }
    return cache;
}

const TeskLib::Vector2& Joint::getBody1Force() {
    return readFeedback(&dJointFeedback::f1, mBody1Force);
}

const TeskLib::Vector2& Joint::getBody2Force() {
    return readFeedback(&dJointFeedback::f2, mBody2Force);
}

const TeskLib::Vector2& Joint::getBody1Torque() {
    return readFeedback(&dJointFeedback::t1, mBody1Torque);
}

const TeskLib::Vector2& Joint::getBody2Torque() {
    return readFeedback(&dJointFeedback::t2, mBody2Torque);
}

} // namespace PhysTesk
