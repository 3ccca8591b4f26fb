#pragma once
// Body: a rigid body of a physics world, kept flat in the plane z = 0.
//
// A body is built outside any world: give it geometries (circles and rectangles with their
// mass, infinite lines for static bodies), a material, filters and properties, then hand it to
// World::add, which gives a dynamic body its ODE body (centring its mass: from then on the
// body's position is its centre of mass) and puts its geometries into the world's space.
// World::remove takes them back, keeping position, velocity, angle and spin in the body, and
// deletes every joint still attached to it. A dynamic body must be out of its world before it is
// deleted (asserted). A static body never has an ODE body; its geometries are placed once, when
// it is added.
//
// Each tick puts the ODE body back on z = 0 with a rotation about z only, applies drag and, for
// a body stuck to a host, moves it with the host. Forces go through the virtual addForce
// operations, which drop forces on a missing or disabled ODE body, hand them to the host while
// the body is stuck, and accumulate what they apply so that a stuck body tears off its host
// when the force on it exceeds its break force.
//
// Whether the ODE body is enabled is kept here (every push asks it): only setDisabled,
// setAutoDisable and the world's step change it, and each brings the copy up to date. Nothing
// else may call dBodyEnable, dBodyDisable or dBodySetAutoDisableFlag (which enables a body
// when it turns auto-disabling off) on a body's ODE body; the tests' build checks the copy at
// every push.
//
// Subclasses (balls, strands, explosions) override the hooks below; an override of tick must
// run Body::tick as part of its own, and an override of removedFromWorld must take the joints
// it keeps out of the world before Body::removedFromWorld deletes every joint still attached.
// collided and the sticking and yielding predicates run inside the collision pass, during which
// nothing may change the space: they must not add or remove anything (asserted), nor move or
// turn a body or change its category or collide bits (ODE ends the program); record what
// happened and act after the pass.
#include "engine/lib/Positionable.h"
#include "engine/lib/TeskAssert.h"
#include "engine/lib/Tickable.h"
#include "engine/lib/Vector2.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <ode/ode.h>
#include <string>

// The game's renderer of a body; the physics layer only keeps the pointer for it.
class BodyRenderer;

namespace PhysTesk {

class Joint;
class Material;
class World;

class Body : public TeskLib::Tickable, public TeskLib::Positionable {
public:
    // maxGeoms is the fixed capacity of the geometry array; below 1 it is 1, with a log line.
    Body(const char* name, int maxGeoms);
    // A copy outside any world with the same geometry, mass, motion, material, filters,
    // properties and host (until remapped); see World::clone.
    Body(const Body& other);
    Body& operator=(const Body&) = delete;
    ~Body() override;

    // Bodies and their subclasses live in BodyAllocator's blocks (a world copy makes thousands).
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

    bool tick() override;

    virtual float getFriction();
    virtual float getBounce();
    virtual float getMinBounceVelocity();
    virtual float getStickiness();
    // Defined here so that the world's step can call the body's own version directly (and
    // inline) for bodies whose class does not override it.
    virtual void addForce(float fx, float fy) {
        if (!isOdeEnabled()) {
            return;
        }
        addLiveForce(fx, fy);
    }
    virtual void addForce(const TeskLib::Vector2& force);
    // Whether both addForce operations of this object do, as things stand, exactly what
    // Body's do: then the step pushes on it through Body's own, inlined (see push). A subclass
    // that overrides them declares when that holds (declareForcesAsBody); objects of exactly
    // the layer's classes hold it from their entry into a world.
    bool forcesAsBody() const { return mForcesAsBody; }
    // addForce, through Body's own when the object's class declares it the same.
    void push(float fx, float fy) {
        if (mForcesAsBody) {
            Body::addForce(fx, fy);
        } else {
            addForce(fx, fy);
        }
    }
    virtual void addForceAtRelPos(float fx, float fy, float rx, float ry);
    virtual void setAntigravActive(bool active) { mAntigravActive = active; }
    virtual bool canStick() { return mCanStick; }
    virtual bool canStickTo(Body* host);
    virtual bool canBeStuckTo() { return mCanBeStuckTo; }
    virtual bool isSticky();
    virtual bool hasHostBody() { return mHostBody != nullptr; }
    // Final: the step, springs and fields read every body's position, and no body places
    // itself other than through its position.
    const TeskLib::Vector2& getPosition() final {
        return getParent() == nullptr ? getLocalPosition() : TeskLib::Positionable::getPosition();
    }
    void setPosition(const TeskLib::Vector2& position) override;
    void setPosition(float x, float y) override;
    void setRotation(float radians) override;
    float getRotation() override;
    virtual void addedToWorld(World* world);
    virtual void removedFromWorld();
    virtual bool isStatic() { return mIsStatic; }
    virtual void setIsStatic(bool isStatic);
    virtual BodyRenderer* getRenderer() { return mRenderer; }
    virtual void touched(Body* other);
    virtual void collided(Body* other, const TeskLib::Vector2& position,
                          const TeskLib::Vector2& normal);
    virtual bool collidesWithConnected() { return false; }
    virtual bool yieldsTo(Body* other);
    virtual bool ignoresRadialForceFields() { return false; }
    virtual bool isGeometry() { return true; }
    virtual bool isConnectedTo(Body* other);
    virtual float getMass() { return static_cast<float>(mMass.mass); }
    virtual bool isSpring() { return false; }
    virtual float getKineticEnergy();
    virtual float getLinearKineticEnergy();
    virtual float getRotationalKineticEnergy();
    Body* clone(TeskLib::CloneMap* map) override;
    void remap(const TeskLib::CloneMap& map) override;

    // Geometry, only while there is no ODE body. A full geometry array, a size that is not
    // positive, a mass that is negative (or not positive on a dynamic body) or a value that is
    // not finite refuses the geometry with a log line and answers false (nothing is made).
    bool addCircleGeom(float radius, float mass, float x, float y, float angle);
    bool addRectangleGeom(float width, float height, float depth, float mass, float x, float y,
                          float angle);
    // Static bodies only: the solid half lies on the side away from the normal.
    bool addLineGeom(const TeskLib::Vector2& point, const TeskLib::Vector2& normal);
    bool addCapsuleGeom(float radius, float length, float mass, float x, float y, float angle);
    // Takes ownership of the geometry (destroyed when refused). An offset or angle wraps it in a
    // transform, which is what is stored and what contacts report.
    bool addGeom(dGeomID geom, const dMass& mass, float x, float y, float angle);
    void removeGeom(int index);
    dGeomID getGeom(int index);
    int getGeomCount() const { return mGeomCount; }
    int getGeomMax() const { return mGeomMax; }

    const std::string& getName() const { return mName; }
    World* getWorld() const { return mWorld; }
    // In that world, or with null in any world.
    bool isInWorld(World* world = nullptr) const;
    dBodyID getOdeId() const { return mOdeId; }
    int getJointCount();
    // The joint behind the index-th ODE joint on the body, null for a contact joint.
    Joint* getJoint(int index);
    bool isInContact();
    bool hasJoints();
    bool isFixed();

    void setMaterial(Material* material) { mMaterial = material; }
    Material* getMaterial() const { return mMaterial; }
    void setRenderer(BodyRenderer* renderer) { mRenderer = renderer; }
    void setCategoryBits(unsigned long bits);
    void setCollideBits(unsigned long bits);
    unsigned long getCategoryBits() const { return mCategoryBits; }
    unsigned long getCollideBits() const { return mCollideBits; }
    void setCollide(bool collide) { mCollide = collide; }
    bool getCollide() const { return mCollide; }
    void setContactsEnabled(bool enabled) { mContactsEnabled = enabled; }
    bool isContactsEnabled() const { return mContactsEnabled; }
    void setYield(bool yield) { mYield = yield; }
    void setAntigravFactor(float factor) { mAntigravFactor = factor; }
    float getAntigravFactor() const { return mAntigravFactor; }
    bool isAntigravActive() const { return mAntigravActive; }
    void setDrag(float drag) {
        mDrag = drag;
        refreshTickExtras();
    }
    float getDrag() const { return mDrag; }
    // Values above 0 make the body's contacts soft; -1 is none.
    void setSoftCFM(float cfm) { mSoftCFM = cfm; }
    void setSoftERP(float erp) { mSoftERP = erp; }
    float getSoftCFM() const { return mSoftCFM; }
    float getSoftERP() const { return mSoftERP; }
    void setCanStick(bool canStick) { mCanStick = canStick; }
    void setCanBeStuckTo(bool canBeStuckTo) { mCanBeStuckTo = canBeStuckTo; }
    void setRotationSpeed(float speed) {
        mRotationSpeed = speed;
        refreshTickExtras();
    }
    float getRotationSpeed() const { return mRotationSpeed; }
    const TeskLib::Vector2& getCenterOfMassOffset() const { return mCenterOfMassOffset; }
    const dMass& getMassRecord() const { return mMass; }
    // Replaces the mass record (inertia included) and, while there is an ODE body, the ODE body's
    // mass; the record must already be about the centre of mass once the body is in a world.
    void replaceMass(const dMass& mass);

    TeskLib::Vector2 getLinearVelocity() {
        // The stored velocity serves only while there is no ODE body: removedFromWorld saves
        // the ODE body's, so refreshing it here would be a write per call for nothing.
        if (mOdeId == nullptr) {
            return mLinearVelocity;
        }
        return TeskLib::Vector2(static_cast<float>(mOdeVelocity[0]),
                                static_cast<float>(mOdeVelocity[1]));
    }
    // getLinearVelocity of a body that pushes free (which has an ODE body).
    TeskLib::Vector2 getFreeLinearVelocity() const {
        TESK_SLOW_ASSERT(mPushesFree && mOdeId != nullptr);
        return TeskLib::Vector2(static_cast<float>(mOdeVelocity[0]),
                                static_cast<float>(mOdeVelocity[1]));
    }
    void setLinearVelocity(float vx, float vy);
    void setLinearVelocity(const TeskLib::Vector2& velocity);
    float getAngularVelocity();
    void setAngularVelocity(float w);
    // Copies the ODE body's x and y into the position; nothing else.
    void syncFromOde() {
        if (mOdeId != nullptr) {
            const dReal* p = mOdePosition;
            TeskLib::Positionable::setPosition(static_cast<float>(p[0]), static_cast<float>(p[1]));
        }
    }
    // After the world's ODE step, which enables and disables bodies of its own accord: the
    // position and the enabled state. Only World::tick calls it, for a body with an ODE body.
    void readBackStep() {
        syncFromOde();
        mOdeEnabled = dBodyIsEnabled(mOdeId) != 0;
        refreshPushesFree();
    }
    // Whether there is an ODE body and it is enabled.
    bool isOdeEnabled() const {
        TESK_SLOW_ASSERT(mOdeEnabled == (mOdeId != nullptr && dBodyIsEnabled(mOdeId) != 0));
        return mOdeEnabled;
    }
    void setDisabled(bool disabled);
    bool getAutoDisable();
    void setAutoDisable(bool autoDisable);

    void markForRemoval() { mRemove = true; }
    bool isMarkedForRemoval() const { return mRemove; }

    // A null value keeps the key with an empty value: hasProperty true, getProperty null.
    void setProperty(const char* key, const char* value);
    const char* getProperty(const char* key) const;
    bool hasProperty(const char* key) const;

    // Sticks this body to host at desiredPos (its own position when null); a null host frees
    // it. Refused while the force accumulated this step exceeds breakForce.
    void setHostBody(Body* host, const TeskLib::Vector2* desiredPos, float breakForce);
    Body* getHostBody() const { return mHostBody; }
    float getBreakForce() const { return mBreakForce; }
    const TeskLib::Vector2& getRelativePosition() const { return mRelativePosition; }
    float getRelativeAngle() const { return mRelativeAngle; }
    void checkHostBreak();
    const TeskLib::Vector2& getAccumulatedForce() const { return mAccumulatedForce; }
    // The world clears it at the start of the body's turn in each step.
    void resetAccumulatedForce() { mAccumulatedForce = TeskLib::Vector2(); }

    // Body::addForce for a body whose ODE body is known to exist and be enabled.
    void addLiveForce(float fx, float fy) {
        // Counted first: the force need not outlive the call into ODE.
        mAccumulatedForce.x += fx;
        mAccumulatedForce.y += fy;
        if (mHostBody == nullptr) {
            dBodyAddForce(mOdeId, fx, fy, 0);
        } else if (mHostBody->mOdeId != nullptr) {
            addForceToHost(fx, fy);
        }
    }
    // Whether Body's own addForce on this body goes straight into its enabled ODE body: the
    // class declares its forces Body's and the body is stuck to nothing.
    // Kept (see refreshPushesFree): springs ask it of both ends every step.
    bool pushesFree() const {
        TESK_SLOW_ASSERT(mPushesFree == (mForcesAsBody && mHostBody == nullptr && isOdeEnabled()));
        return mPushesFree;
    }

protected:
    // Body's addForce of (fx, fy) on body1 and of its opposite on body0, then, when damped, of
    // (dx, dy) on body1 and its opposite on body0, for two bodies that both push free (a
    // spring's ends): each body's sums in the order of those calls (ODE and the counted force
    // add up each body's forces on their own), counted before the first push so that nothing is
    // kept across the calls into ODE.
    static void pushFreePair(Body* body0, Body* body1, float fx, float fy, bool damped, float dx,
                             float dy) {
        TESK_SLOW_ASSERT(body0->pushesFree() && body1->pushesFree());
        if (damped) {
            body0->mAccumulatedForce.x = body0->mAccumulatedForce.x - fx - dx;
            body0->mAccumulatedForce.y = body0->mAccumulatedForce.y - fy - dy;
            body1->mAccumulatedForce.x = body1->mAccumulatedForce.x + fx + dx;
            body1->mAccumulatedForce.y = body1->mAccumulatedForce.y + fy + dy;
            // The pushes as ODE takes them, made before the first call: the calls keep no
            // register, so whatever outlives one is stored and read back, and a double read
            // back is ready where a float would still need its conversion.
            const double pushes[8] = {-fx, -fy, fx, fy, -dx, -dy, dx, dy};
            dBodyAddForce(body0->mOdeId, pushes[0], pushes[1], 0);
            dBodyAddForce(body1->mOdeId, pushes[2], pushes[3], 0);
            dBodyAddForce(body0->mOdeId, pushes[4], pushes[5], 0);
            dBodyAddForce(body1->mOdeId, pushes[6], pushes[7], 0);
            return;
        }
        body0->mAccumulatedForce.x = body0->mAccumulatedForce.x - fx;
        body0->mAccumulatedForce.y = body0->mAccumulatedForce.y - fy;
        body1->mAccumulatedForce.x = body1->mAccumulatedForce.x + fx;
        body1->mAccumulatedForce.y = body1->mAccumulatedForce.y + fy;
        const double pushes[4] = {-fx, -fy, fx, fy};
        dBodyAddForce(body0->mOdeId, pushes[0], pushes[1], 0);
        dBodyAddForce(body1->mOdeId, pushes[2], pushes[3], 0);
    }
    // See forcesAsBody; a subclass that overrides addForce calls it whenever the answer changes.
    void declareForcesAsBody(bool asBody) {
        mForcesAsBody = asBody;
        refreshPushesFree();
    }
    // For subclasses that manage their world membership themselves (springs without geometry).
    void setWorldOnly(World* world) { mWorld = world; }
    // Every change of the ODE body goes through here (or addedToWorld and removedFromWorld).
    void setOdeId(dBodyID id);

private:
    // Joints keep the count of joints that tie this body to another one; the collision pass
    // reads whether the body's class is one of the layer's own.
    friend class Joint;
    friend class CollisionManager;

    void addForceToHost(float fx, float fy);
    // Every change of mForcesAsBody, mHostBody or mOdeEnabled ends here.
    void refreshPushesFree() { mPushesFree = mForcesAsBody && mHostBody == nullptr && mOdeEnabled; }
    // Every change of mRotationSpeed, mDrag or mHostBody ends here.
    void refreshTickExtras() {
        mTickExtras = mRotationSpeed != 0.0f || mDrag > 0.0f || mHostBody != nullptr;
    }
    // The part of tick that most bodies skip: a set spin, drag, and following a host.
    void tickExtras();
    // The ODE body's angle about z, in double precision.
    double odeAngle() const;
    void setOdeRotation(double angle);
    void applyCategoryBits();
    void applyCollideBits();
    void applyBits(void (*set)(dGeomID, unsigned long), unsigned long bits);
    // Whether a joint of that ODE type (ofType) or of another type (!ofType) is attached.
    bool hasJointWhere(int type, bool ofType);
    // Whether the geometry array has room; logs the refusal of the operation when it has not.
    bool hasRoomFor(const char* operation) const;
    // Whether the values make a geometry ODE can simulate; logs the refusal when they do not.
    bool acceptsGeometry(const char* operation, float width, float height, float depth, float mass,
                         float x, float y, float angle) const;
    void shiftGeometry(int index, double dx, double dy);
    void allocateGeoms();

    // Fields read every step come first, so that a step touches few cache lines per body.
    dBodyID mOdeId;
    // Where the ODE body keeps its linear velocity (what dBodyGetLinearVel answers: an array
    // inside the ODE body, there for the ODE body's life), null without an ODE body. Springs
    // read both ends' velocities every step; asking ODE each time was a call per end.
    const dReal* mOdeVelocity;
    // The same for its position (dBodyGetPosition), read by every body's tick and read-back.
    const dReal* mOdePosition;
    // The same for its rotation (dBodyGetRotation), read by every body's tick.
    const dReal* mOdeRotation;
    World* mWorld;
    Body* mHostBody;
    TeskLib::Vector2 mAccumulatedForce;
    // dBodyIsEnabled of the ODE body, kept (see the top of this file); false without one, so
    // that it alone answers isOdeEnabled.
    bool mOdeEnabled = false;
    float mBreakForce;
    bool mRemove;
    bool mIsStatic;
    bool mYield;
    bool mCollide;
    bool mContactsEnabled;
    bool mAntigravActive;
    bool mCanBeStuckTo;
    bool mCanStick;
    // Whether the object is of exactly one of the layer's classes (see PlainKinds.h), which
    // override none of the collision hooks; set when the body enters a world.
    bool mPlainContacts = false;
    // See forcesAsBody.
    bool mForcesAsBody = false;
    // See pushesFree.
    bool mPushesFree = false;
    // Whether tick has more to do than keep the body flat (see refreshTickExtras).
    bool mTickExtras = false;
    // Joints whose ODE joint ties this body's ODE body to another ODE body: with none, the
    // body is connected to nothing and isConnectedTo need not walk its contacts.
    int mLinkJoints = 0;
    float mAntigravFactor;
    float mDrag;
    float mRotationSpeed;
    float mSoftCFM;
    float mSoftERP;
    Material* mMaterial;
    // Every field push reads the mass (its first member); the rest of the record is cold.
    dMass mMass;
    // Fields read only off the step's path follow.
    TeskLib::Vector2 mLinearVelocity;
    float mAngle;
    float mAngularVelocity;
    dGeomID* mGeoms;
    int mGeomMax;
    int mGeomCount;
    // Most bodies hold one or two geometries: they live here instead of on the heap, which
    // saves an allocation per body and per copy.
    dGeomID mInlineGeoms[2];
    unsigned long mCollideBits;
    unsigned long mCategoryBits;
    TeskLib::Vector2 mRelativePosition;
    float mRelativeAngle;
    TeskLib::Vector2 mCenterOfMassOffset;
    BodyRenderer* mRenderer;
    std::string mName;
    std::map<std::string, std::string> mProperties;
};

} // namespace PhysTesk
