#pragma once
// CollisionManager: the collision pass of a world. It finds touching geometries in the world's
// space (at most 4 contacts per pair), makes contact joints whose surface comes from the two
// bodies' materials, lets sticky bodies stick to what they touch, asks the collision listeners
// about every contact, tells both bodies (Body::collided), and calls every listener's
// postCollision after the pass. Owned by its world; all listeners must be gone before it is
// destroyed (asserted).
#include "engine/lib/WalkSafeList.h"

#include <ode/ode.h>

namespace PhysTesk {

class Body;
class CollisionListener;
class GeometryManager;
class World;

class CollisionManager {
public:
    static constexpr int MAX_LISTENERS = 20;

    explicit CollisionManager(GeometryManager* geometryManager);
    virtual ~CollisionManager();
    CollisionManager(const CollisionManager&) = delete;
    CollisionManager& operator=(const CollisionManager&) = delete;

    // Friction, bounce and bounce velocity of a contact between the two bodies.
    virtual void computeSurface(Body* b1, Body* b2, dSurfaceParameters& surface);
    // The contact's softness: when either body has a soft CFM (or ERP) above 0, the larger of
    // the two, with its mode bit. A value of 0 or below (the default -1) means none.
    static void applySoftness(const Body* b1, const Body* b2, dSurfaceParameters& surface);
    virtual void handleContact(World* world, dGeomID o1, dGeomID o2, const dContactGeom& contact);

    // Registering twice is a programming error; a full table refuses the listener with a log
    // line and answers false.
    bool addCollisionListener(CollisionListener* listener);
    // A listener that is not registered changes nothing.
    void removeCollisionListener(CollisionListener* listener);
    int getListenerCount() const { return static_cast<int>(mListeners.size()); }
    CollisionListener* getListener(int index) const;

    void collide(World* world, bool createContacts);
    bool isColliding() const { return mCurrentWorld != nullptr; }
    void handleStickyCollision(World* world, dGeomID o1, dGeomID o2, const dContactGeom& contact);
    void createContact(World* world, dGeomID o1, dGeomID o2, const dContactGeom& contact);

private:
    static void nearCallback(void* data, dGeomID o1, dGeomID o2);

    // The pass written once for two ways of asking the bodies (see CollisionManager.cpp): the
    // public operations use the bodies' virtual hooks; two bodies of the layer's own classes
    // are asked through the layer's own operations, without a virtual call.
    template <class Access>
    void handleContactOf(World* world, Body* b1, Body* b2, dGeomID o1, dGeomID o2,
                         const dContactGeom& contact);
    template <class Access>
    void createContactOf(World* world, Body* b1, Body* b2, const dContactGeom& contact);
    template <class Access>
    static void computeSurfaceOf(Body* b1, Body* b2, dSurfaceParameters& surface);

    GeometryManager* mGeometryManager;
    // Listeners may add and remove listeners (themselves too) from their calls.
    TeskLib::WalkSafeList<CollisionListener*> mListeners;
    bool mCreateContacts;
    // Whether this manager is of exactly this class, whose own operations the plain pass may
    // then call directly; decided when a pass starts.
    bool mPlainSelf;
    // The world of the pass in progress, null between passes.
    World* mCurrentWorld;
};

} // namespace PhysTesk
