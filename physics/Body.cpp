/*
 * Wraps an ODE rigid body and its geometries for a two-dimensional game. Outside a world,
 * position, angle and velocities live in the members; addedToWorld hands them to a new ODE body,
 * which then holds the truth, and removedFromWorld copies them back before destroying it.
 * Accessors therefore branch on mOdeId, and a static body never gets one: its geometries are
 * placed directly. Geometries and their masses are to be added before entry. During the run,
 * tick() keeps the body in the plane and applies spin, drag and the tie to a host body, which
 * breaks when the accumulated force exceeds a limit.
 */
#include "physics/Body.h"

#include "engine/lib/LogLine.h"
#include "engine/lib/TeskAssert.h"
#include "physics/BodyAllocator.h"
#include "physics/Joint.h"
#include "physics/Material.h"
#include "physics/PlainKinds.h"
#include "physics/World.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace PhysTesk {

namespace {

// The low 32 bits set: every category, every collide partner.
const unsigned long ALL_BITS = 4294967295UL;

// The matrix dRFromAxisAndAngle gives for a turn of 0 about z, bit for bit.
const dMatrix3 UNTURNED = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

void rotationAboutZ(dMatrix3 r, double angle) {
    // Unturned (every tick of every body that does not turn): without the sine, cosine and
    // quaternion.
    if (angle == 0.0) {
        std::memcpy(r, UNTURNED, sizeof(dMatrix3));
        return;
    }
    dRFromAxisAndAngle(r, 0, 0, 1, angle);
}

// The x and y of the ODE body's linear velocity.
TeskLib::Vector2 planarVelocity(dBodyID body) {
    const dReal* v = dBodyGetLinearVel(body);
    return TeskLib::Vector2(static_cast<float>(v[0]), static_cast<float>(v[1]));
}

bool isPlane(dGeomID geom) {
    return dGeomGetClass(geom) == dPlaneClass;
}

// Geometry transforms are deprecated in ODE in favour of geometry offsets, but only a transform
// reports itself in contacts, and the collision layer finds the body through it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
// A new transform (in no space) that holds geom, reports itself in contacts and destroys geom
// with itself.
dGeomID wrapInTransform(dGeomID geom) {
    dGeomID transform = dCreateGeomTransform(nullptr);
    dGeomTransformSetInfo(transform, 1);
    dGeomTransformSetCleanup(transform, 1);
    dGeomTransformSetGeom(transform, geom);
    return transform;
}

dGeomID innerGeom(dGeomID transform) {
    return dGeomTransformGetGeom(transform);
}
#pragma GCC diagnostic pop

// A zero mass record, made once (ODE's dMass constructor clears every record it makes).
const dMass& noMass() {
    static const dMass none;
    return none;
}

// Body::odeAngle for a turned body (c below 1): acos answers in (0, pi], where the sine is
// positive, so the skew part r[4] - r[1] (twice the sine of the turn) alone gives the sign.
inline double turnedAngle(const dReal* r, double c) {
    // For a quarter turn clockwise r[4] is -1 and r[1] is 1, so the difference is -2 and the
    // answer is -pi/2. At a half turn the sine vanishes and the positive angle is kept.
    const double angle = std::acos(c);
    return r[4] - r[1] < 0.0 ? -angle : angle;
}

} // namespace

// The cosine of the turn about z that the rotation matrix r holds, clamped to [-1, 1]; 1 for a
// body that is not turned.
inline double turnCosine(const dReal* r) {
    // dMatrix3 rows are 4 wide: R00 r[0], R01 r[1], R10 r[4], R11 r[5], R22 r[10].
    const double c = (r[0] + r[5] + r[10] - 1.0) / 2.0;
    // The trace of a turn about z is 1 + 2 cos, so a quarter turn gives (0 + 0 + 1 - 1) / 2 = 0.
    // Rounding can push the result slightly past 1, where acos would return NaN; hence the clamp.
    return std::max(-1.0, std::min(1.0, c));
}

// Reads ODE's matrix through mOdeRotation, so the body must have an ODE body. Whole turns are
// lost: a rotation set to 4.71 reads back as about -1.57.
inline double Body::odeAngle() const {
    const dReal* r = mOdeRotation;
    const double c = turnCosine(r);
    // Not turned (most bodies): acos(1) is exactly 0, without the call.
    if (c == 1.0) {
        return 0.0;
    }
    return turnedAngle(r, c);
}

Body::Body(const char* name, int maxGeoms)
    : TeskLib::Tickable(true), mOdeId(nullptr), mOdeVelocity(nullptr), mOdePosition(nullptr),
      mOdeRotation(nullptr), mWorld(nullptr), mHostBody(nullptr), mBreakForce(0.0f), mRemove(false),
      mIsStatic(false), mYield(false), mCollide(true), mContactsEnabled(true),
      mAntigravActive(false), mCanBeStuckTo(true), mCanStick(true), mAntigravFactor(0.0f),
      mDrag(0.0f), mRotationSpeed(0.0f), mSoftCFM(-1.0f), mSoftERP(-1.0f), mMaterial(nullptr),
      mAngle(0.0f), mAngularVelocity(0.0f), mGeoms(nullptr), mGeomMax(maxGeoms), mGeomCount(0),
      mCollideBits(ALL_BITS), mCategoryBits(ALL_BITS), mRelativeAngle(0.0f), mRenderer(nullptr),
      mName(name != nullptr ? name : "") {
    // The capacity of a composite comes from a scene file, which may hold an empty one.
    if (mGeomMax < 1) {
        TeskLib::logLine(
            "WARNING: Body: body \"%s\" asks for room for %d geometries; it gets room for "
            "one\n",
            mName.c_str(), maxGeoms);
        mGeomMax = 1;
    }
    // Has to follow the correction of mGeomMax, which decides how much room is made.
    allocateGeoms();
    // addGeom sums each geometry's mass onto this record, so it must start at zero.
    dMassSetZero(&mMass);
}

// The copy starts outside any world, even when the source is in one, and owns geometries of its
// own. Its host pointer still names the source's host until remap() runs.
Body::Body(const Body& other)
    : TeskLib::Tickable(true), TeskLib::Positionable(other), mOdeId(nullptr), mOdeVelocity(nullptr),
      mOdePosition(nullptr), mOdeRotation(nullptr), mWorld(nullptr), mHostBody(other.mHostBody),
      mBreakForce(other.mBreakForce), mRemove(other.mRemove), mIsStatic(other.mIsStatic),
      mYield(other.mYield), mCollide(other.mCollide), mContactsEnabled(other.mContactsEnabled),
      mAntigravActive(other.mAntigravActive), mCanBeStuckTo(other.mCanBeStuckTo),
      mCanStick(other.mCanStick), mForcesAsBody(other.mForcesAsBody),
      mAntigravFactor(other.mAntigravFactor), mDrag(other.mDrag),
      mRotationSpeed(other.mRotationSpeed), mSoftCFM(other.mSoftCFM), mSoftERP(other.mSoftERP),
      mMaterial(other.mMaterial), mMass(other.mMass), mLinearVelocity(other.mLinearVelocity),
      mAngle(other.mAngle), mAngularVelocity(other.mAngularVelocity), mGeoms(nullptr),
      mGeomMax(other.mGeomMax), mGeomCount(0), mCollideBits(other.mCollideBits),
      mCategoryBits(other.mCategoryBits), mRelativePosition(other.mRelativePosition),
      mRelativeAngle(other.mRelativeAngle), mCenterOfMassOffset(other.mCenterOfMassOffset),
      mRenderer(other.mRenderer), mName(other.mName), mProperties(other.mProperties) {
    allocateGeoms();
    refreshTickExtras();
    // While the source has an ODE body, its own members may be stale, because setters such as
    // setRotation write to ODE alone. The live values are read from there instead.
    if (other.mOdeId != nullptr) {
        mLinearVelocity = planarVelocity(other.mOdeId);
        mAngle = static_cast<float>(other.odeAngle());
        mAngularVelocity = static_cast<float>(dBodyGetAngularVel(other.mOdeId)[2]);
    }
    // The geometry is rebuilt in the source's order, massless: the mass record is the
    // source's exactly (computing masses only to throw them away is most of a copy's cost).
    const dMass& none = noMass();
    for (int i = 0; i < other.mGeomCount; ++i) {
        dGeomID geom = other.mGeoms[i];
        float x = 0.0f;
        float y = 0.0f;
        float angle = 0.0f;
        // Only a geometry inside a transform has an offset of its own. The position of a bare one
        // in a world is the body's place, so it is not read and the offset stays 0.
        if (dGeomGetClass(geom) == dGeomTransformClass) {
            geom = innerGeom(geom);
            const dReal* p = dGeomGetPosition(geom);
            const dReal* r = dGeomGetRotation(geom);
            x = static_cast<float>(p[0]);
            y = static_cast<float>(p[1]);
            // r[4] holds the sine and r[0] the cosine of the turn, so atan2 gives the signed
            // angle.
            angle = static_cast<float>(std::atan2(r[4], r[0]));
        }
        switch (dGeomGetClass(geom)) {
        case dSphereClass:
            addGeom(dCreateSphere(nullptr, dGeomSphereGetRadius(geom)), none, x, y, angle);
            break;
        case dBoxClass: {
            dVector3 lengths;
            dGeomBoxGetLengths(geom, lengths);
            addGeom(dCreateBox(nullptr, lengths[0], lengths[1], lengths[2]), none, x, y, angle);
            break;
        }
        case dPlaneClass: {
            // Only ever stored bare: a line has no offset.
            dVector4 params;
            dGeomPlaneGetParams(geom, params);
            addGeom(dCreatePlane(nullptr, params[0], params[1], params[2], params[3]), none, 0, 0,
                    0);
            break;
        }
        default:
            TESK_ASSERT(false);
            break;
        }
    }
}

// The body must have left its world first, as the ODE body is destroyed there. Destroying a
// transform takes its inner geometry along, so one call per entry is enough.
Body::~Body() {
    TESK_ASSERT(mOdeId == 0);
    for (int i = 0; i < mGeomCount; ++i) {
        dGeomDestroy(mGeoms[i]);
    }
    // The array is on the heap only when the capacity exceeded the inline room; the inline one
    // must not be deleted.
    if (mGeoms != mInlineGeoms) {
        delete[] mGeoms;
    }
}

// Under AddressSanitizer every body is an allocation of its own, which the sanitizer watches.
void* Body::operator new(std::size_t size) {
    return ZV_ADDRESS_SANITIZER ? ::operator new(size) : BodyAllocator::shared().allocate(size);
}

// Has to branch exactly as operator new does, so that a block goes back to the allocator it came
// from.
void Body::operator delete(void* block, std::size_t size) {
    if (ZV_ADDRESS_SANITIZER) {
        ::operator delete(block);
    } else {
        BodyAllocator::shared().release(block, size);
    }
}

// Small capacities use the array inside the object and save an allocation. Either way the size is
// fixed from here on; hasRoomFor guards it.
void Body::allocateGeoms() {
    const int inlineCount = static_cast<int>(sizeof(mInlineGeoms) / sizeof(mInlineGeoms[0]));
    mGeoms = mGeomMax <= inlineCount ? mInlineGeoms : new dGeomID[mGeomMax];
}

bool Body::tick() {
    if (mOdeId != nullptr) {
        const dReal* p = mOdePosition;
        // ODE simulates in three dimensions, and small errors could add up to a drift out of the
        // plane or a tilt. Each tick puts z back to 0 and keeps only the turn about z.
        dBodySetPosition(mOdeId, p[0], p[1], 0);
        // setOdeRotation(odeAngle()), without copying a matrix for a body that is not turned
        // and without testing a turned body's angle for 0.
        const dReal* r = mOdeRotation;
        const double c = turnCosine(r);
        if (c == 1.0) {
            dBodySetRotation(mOdeId, UNTURNED);
        } else {
            dMatrix3 flat;
            dRFromAxisAndAngle(flat, 0, 0, 1, turnedAngle(r, c));
            dBodySetRotation(mOdeId, flat);
        }
    }
    // mTickExtras is a stored summary of these three conditions. Code that changes the spin, the
    // drag or the host must call refreshTickExtras, or tick() skips work that is due.
    TESK_SLOW_ASSERT(mTickExtras ==
                     (mRotationSpeed != 0.0f || mDrag > 0.0f || mHostBody != nullptr));
    if (mTickExtras) {
        tickExtras();
    }
    return mRemove;
}

// Out of line: every body ticks every step, and few of them spin, drag or follow a host.
__attribute__((noinline)) void Body::tickExtras() {
    if (mRotationSpeed != 0.0f && mOdeId != nullptr) {
        // Set afresh each tick, so collisions and joints cannot slow the spin for longer than a
        // step.
        dBodySetAngularVel(mOdeId, 0, 0, mRotationSpeed);
    }
    if (mDrag > 0.0f) {
        TeskLib::Vector2 v = getLinearVelocity();
        // The drag grows with the square of the speed. With mDrag 0.5 and velocity (3, 4), of
        // length 5, the factor is -2.5 and the force (-7.5, -10), of size 12.5.
        addForce(v * (-mDrag * v.length()));
    }
    if (mHostBody != nullptr) {
        // A static host has no ODE body. setHostBody then stored a point in world coordinates,
        // which is used as it is; otherwise the point is in the host's frame and moves and turns
        // with it.
        dBodyID host = mHostBody->getOdeId();
        if (host != nullptr) {
            dVector3 out;
            dBodyGetRelPointPos(host, mRelativePosition.x, mRelativePosition.y, 0, out);
            setPosition(static_cast<float>(out[0]), static_cast<float>(out[1]));
        } else {
            setPosition(mRelativePosition.x, mRelativePosition.y);
        }
        setRotation(mHostBody->getRotation() + mRelativeAngle);
        // The host's motion carries the body, so no speed of its own may build up between ticks.
        setLinearVelocity(0.0f, 0.0f);
        // The comparison is strict: a force equal to the limit still holds. A body that holds has
        // its sum cleared below, so each step is judged by itself.
        if (mAccumulatedForce.length() > mBreakForce) {
            // Torn off: the force stays until the next step, so that this step's collision pass
            // cannot stick the body straight back to what it still touches.
            setHostBody(nullptr, nullptr, 0.0f);
        } else {
            mAccumulatedForce = TeskLib::Vector2();
        }
    }
}

// This getter and the next two need a material to be set; getStickiness and isSticky also answer
// without one.
float Body::getFriction() {
    return mMaterial->getFriction();
}

float Body::getBounce() {
    return mMaterial->getBounce();
}

float Body::getMinBounceVelocity() {
    return mMaterial->getMinBounceVelocity();
}

float Body::getStickiness() {
    return mMaterial != nullptr ? mMaterial->getStickiness() : 0.0f;
}

void Body::addForceToHost(float fx, float fy) {
    const TeskLib::Vector2& p = getPosition();
    // Acts at this body's position in world coordinates, so a push away from the host's centre
    // turns the host as well. The host must exist and have an ODE body.
    dBodyAddForceAtPos(mHostBody->getOdeId(), fx, fy, 0, p.x, p.y, 0);
}

void Body::addForce(const TeskLib::Vector2& force) {
    addForce(force.x, force.y);
}

// The point is in the body's frame, the force in world directions. A body that is not enabled in
// ODE ignores the call altogether, sum included.
void Body::addForceAtRelPos(float fx, float fy, float rx, float ry) {
    if (!isOdeEnabled()) {
        return;
    }
    // A body on a host is placed by tickExtras, so ODE gets no force for it. The force still
    // counts in the sum that can tear it off.
    if (mHostBody == nullptr) {
        dBodyAddForceAtRelPos(mOdeId, fx, fy, 0, rx, ry, 0);
    }
    mAccumulatedForce.x += fx;
    mAccumulatedForce.y += fy;
}

bool Body::canStickTo(Body*) {
    return canStick();
}

bool Body::isSticky() {
    return mMaterial != nullptr && mMaterial->getStickiness() > 0.0f;
}

void Body::setPosition(const TeskLib::Vector2& position) {
    setPosition(position.x, position.y);
}

void Body::setPosition(float x, float y) {
    if (mOdeId != nullptr) {
        dBodySetPosition(mOdeId, x, y, 0);
        syncFromOde();
    } else {
        // The class name is needed: an unqualified call would enter this method again without end.
        TeskLib::Positionable::setPosition(x, y);
    }
}

void Body::setRotation(float radians) {
    if (mOdeId != nullptr) {
        // mAngle is not updated here; getRotation reads ODE, and removedFromWorld brings the
        // member up to date.
        setOdeRotation(radians);
    } else {
        mAngle = radians;
    }
}

float Body::getRotation() {
    return mOdeId != nullptr ? static_cast<float>(odeAngle()) : mAngle;
}

void Body::setOdeRotation(double angle) {
    dMatrix3 r;
    rotationAboutZ(r, angle);
    dBodySetRotation(mOdeId, r);
}

// Takes a new ODE body or, with null, lets go of the old one. The three pointers lead into ODE's
// own storage, so they follow the body's motion without further calls, but they dangle once it is
// destroyed unless this is called again.
void Body::setOdeId(dBodyID id) {
    mOdeId = id;
    mOdeEnabled = id != nullptr && dBodyIsEnabled(id) != 0;
    refreshPushesFree();
    mOdeVelocity = id != nullptr ? dBodyGetLinearVel(id) : nullptr;
    mOdePosition = id != nullptr ? dBodyGetPosition(id) : nullptr;
    mOdeRotation = id != nullptr ? dBodyGetRotation(id) : nullptr;
    // The world reads back after its step only the bodies it found with an ODE body.
    if (mWorld != nullptr) {
        mWorld->mOdeBodiesStale = true;
    }
}

// A static body has just its geometries placed. Any other body gets an ODE body, which must have
// its centre of mass at its origin: mass and geometries are moved onto that centre, and the
// position is moved the other way to make up for it.
void Body::addedToWorld(World* world) {
    TESK_ASSERT(mOdeId == 0);
    if (mIsStatic) {
        const TeskLib::Vector2 p = getPosition();
        for (int i = 0; i < mGeomCount; ++i) {
            dGeomID geom = mGeoms[i];
            // Planes are not placeable: ODE refuses to move or turn them.
            if (!isPlane(geom)) {
                if (mAngle != 0.0f) {
                    dMatrix3 r;
                    rotationAboutZ(r, mAngle);
                    dGeomSetRotation(geom, r);
                }
                if (p.x != 0.0f || p.y != 0.0f) {
                    dGeomSetPosition(geom, p.x, p.y, 0);
                }
            }
            dGeomSetData(geom, this);
        }
    } else {
        setOdeId(dBodyCreate(world->getOdeWorld()));
        // Kept in locals because dMassTranslate brings mMass.c to zero, while the geometry shifts
        // and the position below still need the old centre.
        double cx = mMass.c[0];
        double cy = mMass.c[1];
        mCenterOfMassOffset = TeskLib::Vector2(static_cast<float>(cx), static_cast<float>(cy));
        if (cx != 0.0 || cy != 0.0) {
            dMassTranslate(&mMass, -cx, -cy, 0);
            for (int i = 0; i < mGeomCount; ++i) {
                shiftGeometry(i, -cx, -cy);
            }
        }
        // Must come after the translation: ODE expects a mass record whose centre is at the
        // origin.
        dBodySetMass(mOdeId, &mMass);
        dBodySetData(mOdeId, this);
        // The centre of mass is an offset in the body's frame: turned by the body's angle it
        // keeps the geometries where they were.
        const TeskLib::Vector2 p = getPosition();
        double s = std::sin(static_cast<double>(mAngle));
        double c = std::cos(static_cast<double>(mAngle));
        // With the body at (10, 5), its centre of mass at (2, 0) and a quarter turn, s is 1 and c
        // is 0, so the ODE body goes to (10, 7).
        dBodySetPosition(mOdeId, p.x + c * cx - s * cy, p.y + s * cx + c * cy, 0);
        dBodySetLinearVel(mOdeId, mLinearVelocity.x, mLinearVelocity.y, 0);
        // A new ODE body is unturned already; setting angle +0 gives the same bits.
        if (mAngle != 0.0f || std::signbit(mAngle)) {
            setOdeRotation(mAngle);
        }
        dBodySetAngularVel(mOdeId, 0, 0, mAngularVelocity);
        for (int i = 0; i < mGeomCount; ++i) {
            dGeomSetBody(mGeoms[i], mOdeId);
            dGeomSetData(mGeoms[i], this);
        }
        syncFromOde();
    }
    mWorld = world;
    mPlainContacts = isPlainBody(*this);
    if (mPlainContacts) {
        declareForcesAsBody(true);
    }
    // Category bits set outside a world were merely stored, and geometries may have been added
    // since the collide bits were set, so both are applied to all geometries now.
    applyCollideBits();
    applyCategoryBits();
}

// A bare geometry would take the body's own place once attached, so an offset needs a transform
// around it. The transform replaces it in mGeoms and takes over its bits; where there is one
// already, only the inner geometry moves.
void Body::shiftGeometry(int index, double dx, double dy) {
    dGeomID geom = mGeoms[index];
    if (dGeomGetClass(geom) == dGeomTransformClass) {
        dGeomID inner = innerGeom(geom);
        const dReal* p = dGeomGetPosition(inner);
        dGeomSetPosition(inner, p[0] + dx, p[1] + dy, p[2]);
        return;
    }
    dGeomID transform = wrapInTransform(geom);
    dGeomSetPosition(geom, dx, dy, 0);
    dGeomSetCategoryBits(transform, dGeomGetCategoryBits(geom));
    dGeomSetCollideBits(transform, dGeomGetCollideBits(geom));
    mGeoms[index] = transform;
}

// Joints other than contacts are removed from the world and deleted here, so pointers to them are
// dead afterwards. The geometries stay with the body, ready for another entry.
void Body::removedFromWorld() {
    TESK_ASSERT(isInWorld());
    if (mOdeId == nullptr) {
        mWorld = nullptr;
        return;
    }
    int jointIndex = 0;
    while (jointIndex < dBodyGetNumJoints(mOdeId)) {
        dJointID odeJoint = dBodyGetJoint(mOdeId, jointIndex);
        Joint* joint = nullptr;
        if (dJointGetType(odeJoint) != dJointTypeContact) {
            joint = static_cast<Joint*>(dJointGetData(odeJoint));
        }
        if (joint != nullptr && mWorld != nullptr) {
            // jointIndex stays put after a removal, since the next joint moves into this place.
            // Contacts are stepped over, so at the end the index equals the number of contacts
            // left, as the assertion below checks.
            mWorld->removeJoint(joint);
            delete joint;
        } else {
            ++jointIndex;
        }
    }
    TESK_ASSERT(dBodyGetNumJoints(mOdeId) == jointIndex);
    const TeskLib::Vector2 p = getPosition();
    setPosition(p.x, p.y);
    // Velocities and angle have to be saved before dBodyDestroy; afterwards the members are all
    // that remains of them.
    mLinearVelocity = planarVelocity(mOdeId);
    mAngle = static_cast<float>(odeAngle());
    mAngularVelocity = static_cast<float>(dBodyGetAngularVel(mOdeId)[2]);
    // setPosition above ends in the ODE body; the geometries and the position must not.
    for (int i = 0; i < mGeomCount; ++i) {
        // Detached first, so that no geometry refers to the destroyed body.
        dGeomSetBody(mGeoms[i], nullptr);
    }
    dBodySetData(mOdeId, nullptr);
    dBodyDestroy(mOdeId);
    // Done while mWorld is still set, so that setOdeId can mark the world's list of ODE bodies
    // stale.
    setOdeId(nullptr);
    TeskLib::Positionable::setPosition(p.x, p.y);
    mWorld = nullptr;
}

// Not to be changed while an ODE body exists, because this flag decided at entry whether one was
// made.
void Body::setIsStatic(bool isStatic) {
    TESK_ASSERT(mOdeId == 0);
    if (mOdeId == nullptr) {
        mIsStatic = isStatic;
    }
}

void Body::touched(Body*) {
}

void Body::collided(Body*, const TeskLib::Vector2&, const TeskLib::Vector2&) {
}

bool Body::yieldsTo(Body*) {
    return mYield;
}

// Answers whether a joint other than a contact links the two bodies directly; a chain through a
// third body does not count. Without an ODE body on both sides the answer is false.
bool Body::isConnectedTo(Body* other) {
    TESK_ASSERT(other != this);
    TESK_ASSERT(mOdeId != 0);
    if (mOdeId == nullptr || other == nullptr || other->mOdeId == nullptr) {
        return false;
    }
    // Most bodies have only contacts, which never connect: the walk below is the collision
    // pass's costliest step for them.
    if (mLinkJoints == 0 || other->mLinkJoints == 0) {
        return false;
    }
    int count = dBodyGetNumJoints(mOdeId);
    for (int i = 0; i < count; ++i) {
        dJointID joint = dBodyGetJoint(mOdeId, i);
        if (dJointGetType(joint) == dJointTypeContact) {
            continue;
        }
        // The other body may be on either side of the joint, so both ends are compared.
        if (dJointGetBody(joint, 0) == other->mOdeId || dJointGetBody(joint, 1) == other->mOdeId) {
            return true;
        }
    }
    return false;
}

float Body::getKineticEnergy() {
    return getLinearKineticEnergy() + getRotationalKineticEnergy();
}

float Body::getLinearKineticEnergy() {
    return getMass() / 2.0f * getLinearVelocity().lengthSquared();
}

float Body::getRotationalKineticEnergy() {
    float w = getAngularVelocity();
    // ODE stores inertia in rows of four, so I[10] is row 2, column 2: the inertia about z, the
    // only axis of turning here. An inertia of 2 at w = 3 gives 2 / 2 * 9 = 9.
    return static_cast<float>(mMass.I[10]) / 2.0f * w * w;
}

Body* Body::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new Body(*this));
}

void Body::remap(const TeskLib::CloneMap& map) {
    TeskLib::Positionable::remap(map);
    // After cloning, the pointer may still name the original's host; the map supplies the one to
    // use. Both refreshes depend on mHostBody and so come after it.
    mHostBody = TeskLib::Cloneable::remapped<Body>(map, mHostBody);
    refreshPushesFree();
    refreshTickExtras();
}

// The checks run before any ODE object is made, so a refusal has nothing to clean up. The radius
// stands in for all three sizes.
bool Body::addCircleGeom(float radius, float mass, float x, float y, float angle) {
    TESK_ASSERT(mOdeId == 0);
    if (!hasRoomFor("Body::addCircleGeom") ||
        !acceptsGeometry("Body::addCircleGeom", radius, radius, radius, mass, x, y, angle)) {
        return false;
    }
    dMass m;
    dMassSetZero(&m);
    if (mass > 0) {
        // The mass given is the total, not a density. For a static body with mass 0 the record
        // stays zero and addGeom adds nothing.
        dMassSetSphereTotal(&m, mass, radius);
    }
    return addGeom(dCreateSphere(nullptr, radius), m, x, y, angle);
}

bool Body::addRectangleGeom(float width, float height, float depth, float mass, float x, float y,
                            float angle) {
    TESK_ASSERT(mOdeId == 0);
    if (!hasRoomFor("Body::addRectangleGeom") ||
        !acceptsGeometry("Body::addRectangleGeom", width, height, depth, mass, x, y, angle)) {
        return false;
    }
    dMass m;
    dMassSetZero(&m);
    if (mass > 0) {
        // The depth lies along z. The inertia about z comes from width and height alone, but ODE's
        // boxes need all three sizes.
        dMassSetBoxTotal(&m, mass, width, height, depth);
    }
    return addGeom(dCreateBox(nullptr, width, height, depth), m, x, y, angle);
}

bool Body::addLineGeom(const TeskLib::Vector2& point, const TeskLib::Vector2& normal) {
    TESK_ASSERT(mOdeId == 0);
    TESK_ASSERT(mIsStatic);
    if (!hasRoomFor("Body::addLineGeom")) {
        return false;
    }
    TeskLib::Vector2 n = normal.normalized();
    dMass none;
    dMassSetZero(&none);
    // ODE describes a plane by its normal and the distance n . point. Point (0, 3) with normal (0,
    // 2) gives n = (0, 1) and distance 3; the solid side lies opposite the normal.
    return addGeom(dCreatePlane(nullptr, n.x, n.y, 0, n.x * point.x + n.y * point.y), none, 0, 0,
                   0);
}

bool Body::hasRoomFor(const char* operation) const {
    if (mGeomCount < mGeomMax) {
        return true;
    }
    TeskLib::logLine("ERROR: %s: body \"%s\" holds %d geometries already\n", operation,
                     mName.c_str(), mGeomMax);
    return false;
}

bool Body::acceptsGeometry(const char* operation, float width, float height, float depth,
                           float mass, float x, float y, float angle) const {
    // Sizes and masses come from scene files; ODE ends the program on a negative size or on a
    // body whose mass has no inertia, and NaN spreads through the whole world.
    bool sizesOk = width > 0 && height > 0 && depth > 0 && std::isfinite(width) &&
                   std::isfinite(height) && std::isfinite(depth);
    // Zero mass is accepted for a static body only. A NaN fails here and in the sizes too, as its
    // comparisons are false; infinity needs the isfinite tests.
    bool massOk = std::isfinite(mass) && (mass > 0 || (mIsStatic && mass >= 0));
    bool placementOk = std::isfinite(x) && std::isfinite(y) && std::isfinite(angle);
    if (sizesOk && massOk && placementOk) {
        return true;
    }
    TeskLib::logLine(
        "ERROR: %s: body \"%s\" refuses a geometry of %g x %g x %g with mass %g at (%g, %g) "
        "turned by %g\n",
        operation, mName.c_str(), width, height, depth, mass, x, y, angle);
    return false;
}

bool Body::addCapsuleGeom(float, float, float, float, float, float) {
    TESK_ASSERT(false);
    TeskLib::logLine("ERROR: Body::addCapsuleGeom: capsules are not supported\n");
    return false;
}

// Takes over the geometry whatever the result: it is stored, or destroyed when there is no room.
// The caller must not use or destroy it after a refusal.
bool Body::addGeom(dGeomID geom, const dMass& mass, float x, float y, float angle) {
    TESK_ASSERT(mOdeId == 0);
    if (!hasRoomFor("Body::addGeom")) {
        dGeomDestroy(geom);
        return false;
    }
    dMatrix3 r;
    if (angle != 0.0f) {
        rotationAboutZ(r, angle);
    }
    // Without an offset the geometry is stored bare, which saves the transform; code that walks
    // mGeoms must therefore expect both kinds.
    if (x == 0.0f && y == 0.0f && angle == 0.0f) {
        mGeoms[mGeomCount++] = geom;
    } else {
        dGeomID transform = wrapInTransform(geom);
        dGeomSetBody(transform, dGeomGetBody(geom));
        if (angle != 0.0f) {
            dGeomSetRotation(geom, r);
        }
        if (x != 0.0f || y != 0.0f) {
            dGeomSetPosition(geom, x, y, 0);
        }
        mGeoms[mGeomCount++] = transform;
    }
    // A zero mass (static geometry, lines) adds nothing; ODE's sum would divide by zero.
    if (mass.mass > 0) {
        dMass m = mass;
        if (x != 0.0f || y != 0.0f) {
            dMassTranslate(&m, x, y, 0);
        }
        if (angle != 0.0f) {
            dMassRotate(&m, r);
        }
        // The sum also moves the common centre: equal unturned masses at x = 0 and x = 4 put it at
        // 2, and addedToWorld then centres the body there.
        dMassAdd(&mMass, &m);
    }
    return true;
}

// Later geometries move down by one and keep their order, so indices held past this one change.
// The mass record is not touched.
void Body::removeGeom(int index) {
    TESK_ASSERT(index >= 0 && index < mGeomCount);
    if (index < 0 || index >= mGeomCount) {
        return;
    }
    dGeomDestroy(mGeoms[index]);
    for (int i = index; i + 1 < mGeomCount; ++i) {
        mGeoms[i] = mGeoms[i + 1];
    }
    --mGeomCount;
}

dGeomID Body::getGeom(int i) {
    TESK_ASSERT(i >= 0 && i < mGeomCount);
    return mGeoms[i];
}

// Null asks whether the body is in any world at all.
bool Body::isInWorld(World* world) const {
    return world == nullptr ? mWorld != nullptr : mWorld == world;
}

int Body::getJointCount() {
    TESK_ASSERT(mOdeId != 0);
    return mOdeId != nullptr ? dBodyGetNumJoints(mOdeId) : 0;
}

// The index runs over ODE's joints, contacts included, and a contact answers null. A null
// therefore does not mean the end of the list; getJointCount gives that.
Joint* Body::getJoint(int index) {
    TESK_ASSERT(mOdeId != 0);
    if (mOdeId == nullptr || index < 0 || index >= dBodyGetNumJoints(mOdeId)) {
        return nullptr;
    }
    dJointID joint = dBodyGetJoint(mOdeId, index);
    if (dJointGetType(joint) == dJointTypeContact) {
        return nullptr;
    }
    return static_cast<Joint*>(dJointGetData(joint));
}

bool Body::isInContact() {
    return hasJointWhere(dJointTypeContact, true);
}

bool Body::hasJoints() {
    // False asks for a joint that is not of the named type, so contacts alone do not count as
    // joints here.
    return hasJointWhere(dJointTypeContact, false);
}

bool Body::isFixed() {
    // mIsStatic is tested first because a static body has no ODE body, which hasJointWhere
    // asserts.
    return mIsStatic || hasJointWhere(dJointTypeFixed, true);
}

bool Body::hasJointWhere(int type, bool ofType) {
    TESK_ASSERT(mOdeId != 0);
    if (mOdeId == nullptr) {
        return false;
    }
    int count = dBodyGetNumJoints(mOdeId);
    for (int i = 0; i < count; ++i) {
        // Both flags are compared: with ofType true a joint of the type is a hit, with false a
        // joint of some other type is.
        if ((dJointGetType(dBodyGetJoint(mOdeId, i)) == type) == ofType) {
            return true;
        }
    }
    return false;
}

void Body::setCategoryBits(unsigned long bits) {
    mCategoryBits = bits;
    // Outside a world the bits are just stored until entry, whereas setCollideBits also passes
    // them to the present geometries at once.
    if (isInWorld()) {
        applyCategoryBits();
    }
}

void Body::setCollideBits(unsigned long bits) {
    mCollideBits = bits;
    applyCollideBits();
}

void Body::applyCategoryBits() {
    applyBits(dGeomSetCategoryBits, mCategoryBits);
}

void Body::applyCollideBits() {
    applyBits(dGeomSetCollideBits, mCollideBits);
}

void Body::applyBits(void (*set)(dGeomID, unsigned long), unsigned long bits) {
    for (int i = 0; i < mGeomCount; ++i) {
        set(mGeoms[i], bits);
        // The inner geometry gets the same bits as its transform, so the two never disagree after
        // a change.
        if (dGeomGetClass(mGeoms[i]) == dGeomTransformClass) {
            set(innerGeom(mGeoms[i]), bits);
        }
    }
}

void Body::setLinearVelocity(float vx, float vy) {
    if (mOdeId != nullptr) {
        dBodySetLinearVel(mOdeId, vx, vy, 0);
    } else {
        // Only one of the two places is written: while an ODE body exists, this member keeps its
        // old value until removedFromWorld.
        mLinearVelocity = TeskLib::Vector2(vx, vy);
    }
}

void Body::setLinearVelocity(const TeskLib::Vector2& velocity) {
    setLinearVelocity(velocity.x, velocity.y);
}

float Body::getAngularVelocity() {
    if (mOdeId != nullptr) {
        return static_cast<float>(dBodyGetAngularVel(mOdeId)[2]);
    }
    return mAngularVelocity;
}

void Body::setAngularVelocity(float w) {
    mAngularVelocity = w;
    if (mOdeId != nullptr) {
        dBodySetAngularVel(mOdeId, 0, 0, w);
    }
}

void Body::setDisabled(bool disabled) {
    TESK_ASSERT(mOdeId != 0);
    if (mWorld == nullptr || mOdeId == nullptr) {
        return;
    }
    if (disabled) {
        // The step may enable it again (a joint or contact with an enabled body).
        mWorld->mEnabledStatesMayChange = true;
        dBodyDisable(mOdeId);
    } else {
        dBodyEnable(mOdeId);
    }
    // mOdeEnabled mirrors ODE's own flag and has to change with it. What refreshPushesFree works
    // out follows from it, so that call comes last.
    mOdeEnabled = !disabled;
    refreshPushesFree();
}

// Outside a world, and for a static body, there is no flag to ask and the answer is true.
bool Body::getAutoDisable() {
    if (!isInWorld() || mOdeId == nullptr) {
        return true;
    }
    return dBodyGetAutoDisableFlag(mOdeId) != 0;
}

void Body::setAutoDisable(bool autoDisable) {
    TESK_ASSERT(isInWorld());
    if (mOdeId == nullptr) {
        return;
    }
    if (autoDisable && mWorld != nullptr) {
        mWorld->mEnabledStatesMayChange = true;
    }
    dBodySetAutoDisableFlag(mOdeId, autoDisable ? 1 : 0);
    // The limits are written even when the flag is off. A body falls asleep after 20 steps below
    // both speeds; a time of 0 leaves the step count as the only measure.
    dBodySetAutoDisableAngularThreshold(mOdeId, 0.01);
    dBodySetAutoDisableLinearThreshold(mOdeId, 0.05);
    dBodySetAutoDisableSteps(mOdeId, 20);
    dBodySetAutoDisableTime(mOdeId, 0);
    // Turning auto-disabling off enables the body as well.
    mOdeEnabled = dBodyIsEnabled(mOdeId) != 0;
    refreshPushesFree();
}

void Body::setProperty(const char* key, const char* value) {
    // A null value is stored as empty text. getProperty answers null for that as for a missing
    // key, so only hasProperty tells the two apart.
    mProperties[key] = value != nullptr ? value : "";
}

const char* Body::getProperty(const char* key) const {
    std::map<std::string, std::string>::const_iterator it = mProperties.find(key);
    if (it == mProperties.end() || it->second.empty()) {
        return nullptr;
    }
    // Points into the stored string, so it is good only until this property is set again or the
    // body goes.
    return it->second.c_str();
}

bool Body::hasProperty(const char* key) const {
    return mProperties.find(key) != mProperties.end();
}

// Ties the body to a host, or frees it when host is null. The present offset and angle to the host
// are recorded here and held by tickExtras; asking for the current host again changes nothing, not
// even the break force.
void Body::setHostBody(Body* host, const TeskLib::Vector2* desiredPos, float breakForce) {
    if (host == mHostBody) {
        return;
    }
    // A body already pulled harder than the tie could bear is not tied. This is why tickExtras
    // leaves the force standing after tearing a body off.
    if (host != nullptr && mAccumulatedForce.length() > breakForce) {
        return;
    }
    mHostBody = host;
    refreshPushesFree();
    refreshTickExtras();
    mBreakForce = breakForce;
    if (host == nullptr) {
        return;
    }
    if (mWorld != nullptr) {
        mWorld->mMayHoldStuckBodies = true;
    }
    TeskLib::Vector2 desPos = desiredPos != nullptr ? *desiredPos : getPosition();
    TESK_ASSERT(desPos != host->getPosition());
    if (host->getOdeId() == nullptr) {
        TESK_ASSERT(host->isStatic());
        mRelativePosition = desPos;
    } else {
        TESK_ASSERT(!host->isStatic());
        dVector3 out;
        // Turns a world point into the host's frame. For a host at (10, 0) with a quarter turn,
        // the point (10, 2) becomes (2, 0).
        dBodyGetPosRelPoint(host->getOdeId(), desPos.x, desPos.y, 0, out);
        mRelativePosition =
            TeskLib::Vector2(static_cast<float>(out[0]), static_cast<float>(out[1]));
    }
    // Held as a difference: a body at 0.75 on a host at 0.5 stores 0.25, which tickExtras adds to
    // the host's angle of the moment.
    mRelativeAngle = getRotation() - host->getRotation();
}

// Makes the same test as tickExtras without waiting for the next tick, and likewise keeps the
// accumulated force.
void Body::checkHostBreak() {
    if (mHostBody != nullptr && mAccumulatedForce.length() > mBreakForce) {
        setHostBody(nullptr, nullptr, 0.0f);
    }
}

// While in a world the new record must be centred on zero, because only addedToWorld moves the
// geometries onto a centre of mass.
void Body::replaceMass(const dMass& mass) {
    mMass = mass;
    if (mOdeId != nullptr) {
        dBodySetMass(mOdeId, &mMass);
    }
}

} // namespace PhysTesk
