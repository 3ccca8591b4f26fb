#pragma once
// World: the physics world of one scene on top of an ODE world. It owns its bodies (springs
// are bodies too), joints and force fields, keeps them addressable by text id, and advances
// them by one fixed step per update (tick): force fields, body ticks (a body whose tick reports
// finished is removed and deleted), host breaks, the collision pass and the solver step.
// Gravity is not a property of the world but a GRAVITY force field.
//
// Rules of use:
// - Call dInitODE2 once before the first world exists and dCloseODE after the last is gone.
// - At most MAX_BODIES bodies and MAX_FORCE_FIELDS fields at a time: a full table refuses the
//   add with a log line and answers false (the caller keeps the object). Joints are unlimited.
// - remove, removeJoint and removeForceField hand the object back without deleting it;
//   removing a dynamic body deletes the joints still attached to it.
// - Nothing may add or remove bodies, joints or fields during a collision pass (from a
//   collision listener or a collided hook; asserted): record and act after the pass.
// - Collision listeners are not owned and must be removed before the world is destroyed.
// - Copies are made with clone (never by copy construction), which copies every body, joint and
//   cloneable field with its motion, ids, hosts and inside flags; mergeFrom moves the contents of
//   another world into this one. Main thread only.
#include "engine/lib/Cloneable.h"
#include "engine/lib/WalkSafeList.h"
#include "physics/Body.h"

#include <cstdint>
#include <map>
#include <ode/ode.h>
#include <string>
#include <vector>

namespace PhysTesk {

class Body;
class CollisionListener;
class CollisionManager;
class ForceField;
class Joint;
class SimpleGeometryManager;
class GeometryManager;

class World : public TeskLib::Cloneable {
    // A body tells its world when it gets stuck to a host (mMayHoldStuckBodies), when its
    // ODE body comes or goes (mOdeBodiesStale) and when it is disabled or auto-disables
    // (mEnabledStatesMayChange).
    friend class Body;

public:
    static constexpr int MAX_BODIES = 4096;
    static constexpr int MAX_FORCE_FIELDS = 32;

    // The quick step reorders its constraints by ODE's own random generator, which is one for
    // the process: reseeding it where a level starts keeps what ran before from steering play.
    static void seedSolver(unsigned long seed);

    World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World() override;

    // A complete, independent copy; the map (may be null) receives every body, joint and copied
    // field with its copy.
    World* clone(TeskLib::CloneMap* map) override;
    void remap(const TeskLib::CloneMap&) override {}

    // One step; stepSize is the game's time scale (1 at normal speed, one update per unit).
    void tick(bool quickStep, float stepSize);

    bool add(Body* body);
    void remove(Body* body);
    void addJoint(Joint* joint, const char* id);
    void removeJoint(Joint* joint);
    bool addForceField(ForceField* field, const char* id);
    // A field that is not in this world is ignored.
    void removeForceField(ForceField* field);

    Body* getBodyById(const std::string& id) const;
    Joint* getJointById(const std::string& id) const;
    ForceField* getForceFieldById(const std::string& id) const;
    // The field's id, or an empty text.
    std::string getForceFieldId(ForceField* field) const;

    int getBodyCount() const { return static_cast<int>(mBodies.size()); }
    Body* getBody(int index) const;
    int getJointCount() const { return static_cast<int>(mJoints.size()); }
    Joint* getJoint(int index) const;
    int getForceFieldCount() const { return mForceFieldCount; }
    ForceField* getForceField(int index) const;
    // Whether the body's position lay inside the field at the body's last force-field pass. A
    // radial field of the layer's own class that nobody listens to has no entries or exits to
    // tell, so the world keeps nothing for it: the answer is whether the body lies inside now.
    bool isInside(Body* body, ForceField* field) const;
    // Whether the body in that slot would take the settled turn in a step starting now: the
    // fields' pushes without the entry and exit bookkeeping. For measurements.
    bool settlesAt(int index);
    // Called by ForceField::setListener for a field of this world, at any time (a listener may
    // arrive or leave within a step). A radial field of the layer's own class that was heard by
    // nobody gets back the inside bits the step would have kept: clear for a body that no step
    // has met in that field yet (the field or the body came after the last step began), so that
    // the new listener still hears that body enter; for the others where the body lies now.
    void forceFieldListenerChanged(ForceField* field);
    // Called by ForceField::setEnabled for a field of this world, at any time.
    void forceFieldEnabledChanged();

    bool addCollisionListener(CollisionListener* listener);
    void removeCollisionListener(CollisionListener* listener);
    // A collision pass without contact joints: listeners, hooks and sticking only.
    void detectCollisions();
    // Used by the collision manager. A stuck body hands its contacts to its host; a null body
    // on one side makes a contact that pushes only the other.
    void createContactJoint(Body* a, Body* b, const dContact& contact);

    // Takes over every id of the other world (an id this world has already is kept and
    // reported). Only the ids move.
    void swallowIds(World* other);
    // Moves everything of the other world into this one: its ids, then its joints (recreated
    // here), bodies and force fields, in their order. The other world is left empty.
    void mergeFrom(World* other);

    void setAutoDisable(bool autoDisable);
    float getTotalKineticEnergy() const;
    float getTotalLinearKineticEnergy() const;
    float getTotalRotationalKineticEnergy() const;
    bool bodiesIntersect(Body* a, Body* b) const;

    dWorldID getOdeWorld() const { return mOdeWorld; }
    GeometryManager* getGeometryManager() const;
    CollisionManager* getCollisionManager() const { return mCollisionManager; }

private:
    typedef uint32_t InsideBits;
    static_assert(sizeof(InsideBits) * 8 >= MAX_FORCE_FIELDS, "one inside bit per field slot");

    int indexOfBody(Body* body) const;
    int indexOfField(ForceField* field) const;
    // A finished body that a spring of this world still names is kept until no spring does.
    bool isNamedBySpring(Body* body) const;
    void deleteFinishedBodies();
    bool isColliding() const;
    // One field's turn on one body in the step's force-field pass.
    static void applyField(ForceField* field, unsigned char fieldKind, Body* body,
                           unsigned char bodyKind);
    // Removes a body whose tick reported it finished, and deletes it unless a spring still
    // names it.
    void finishBody(Body* body);
    // The body's turn in the step, from its slot: the force-field pass, its tick, and its
    // removal when it has finished.
    void stepBody(Body* body, int i, bool profiling);
    // Whether the body's turn is the settled one (see stepBody).
    // settles: mSettleTurns during a step.
    bool isSettled(Body* body, int i, unsigned char kind, bool settles) const;
    // A settled body's push by the enabled radial field of slot f.
    void pushInRadialField(Body* body, unsigned char kind, int f);
    // Recomputes mFieldsSettle, mFieldsPassInertBodies, mUnheardRadialBits, mEverywhereBits and
    // mSettledPushBits after the field table, a listener or a field's enabled state changed.
    void updateFieldsPassInertBodies();
    // What the step may do directly for a body or a field (see PlainKinds.h).
    static unsigned char kindOfBody(Body* body);
    static unsigned char kindOfField(ForceField* field);

    dWorldID mOdeWorld;
    // Room for MAX_BODIES is reserved up front. Its walks survive the bodies and listeners they
    // call changing the table; a step that changes nothing copies nothing.
    TeskLib::WalkSafeList<Body*> mBodies;
    // Beside each slot of the tables: its object's kind, found when it was added.
    unsigned char mBodyKinds[MAX_BODIES];
    ForceField* mForceFields[MAX_FORCE_FIELDS];
    unsigned char mFieldKinds[MAX_FORCE_FIELDS];
    int mForceFieldCount;
    std::vector<Joint*> mJoints;
    std::map<std::string, Body*> mBodyById;
    std::map<std::string, ForceField*> mForceFieldById;
    std::map<std::string, Joint*> mJointById;
    // Bit f of a body slot's word: the body lay inside field slot f at its last force-field pass.
    // Bits keep the whole table in a few pages, which the step walks once per tick. A slot of
    // mUnheardRadialBits has no meaningful bits: nothing reads them until a listener arrives,
    // and then they are made again (see forceFieldListenerChanged).
    InsideBits mInside[MAX_BODIES];
    CollisionManager* mCollisionManager;
    SimpleGeometryManager* mGeometryManager;
    dJointGroupID mContactGroup;
    std::vector<Body*> mFinishedBodies;
    // The table's bodies that have an ODE body, in table order: the step reads back only these
    // (most of a level's table is strands without one). Remade from the table by the first
    // step after a body was added or removed or an ODE body came or went (mOdeBodiesStale).
    std::vector<Body*> mOdeBodies;
    bool mOdeBodiesStale;
    // Whether every field is of the layer's own classes, a linear one that lies everywhere or
    // a radial one nobody listens to (see stepBody).
    bool mFieldsSettle;
    // Whether no field can act on a body without an ODE body.
    bool mFieldsPassInertBodies;
    // Whether the step in progress runs under the profiler (which times the general turn), and
    // mFieldsSettle without it: kept with mFieldsSettle, so that a body's turn asks one flag.
    bool mStepProfiling;
    bool mSettleTurns;
    // False only while no body in the table is stuck to a host: the host-break pass of the step
    // clears it when it finds none, and a body stuck while in the world (Body::setHostBody) or
    // added stuck sets it again.
    bool mMayHoldStuckBodies;
    // Whether the ODE step may enable or disable a body: it disables only bodies that
    // auto-disable and enables only disabled ones. False until a body of this world is
    // disabled or set to auto-disable, or the world makes its new bodies auto-disable; then
    // true for the world's life. While false the read-back after the step skips asking ODE
    // for every body's enabled state.
    bool mEnabledStatesMayChange;
    // The inside bits of the plain linear fields that lie everywhere.
    InsideBits mEverywhereBits;
    // The slots of the plain radial fields that nobody listens to.
    InsideBits mUnheardRadialBits;
    // The slots whose fields push in the settled turn: the plain linear fields that lie
    // everywhere, and the enabled plain radial fields that nobody listens to.
    InsideBits mSettledPushBits;
    // The field and body slots below these were in the table when the last step began (the
    // tables keep the order of addition, so what came later lies above them): the pairs of
    // both have been through a force-field pass. For an unheard radial field's bits only.
    int mFieldsMet;
    int mBodiesMet;
};

} // namespace PhysTesk
