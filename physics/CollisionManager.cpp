#include "physics/CollisionManager.h"

#include "engine/lib/LogLine.h"
#include "engine/lib/TeskAssert.h"
#include "physics/Body.h"
#include "physics/CollisionListener.h"
#include "physics/GeometryManager.h"
#include "physics/Space.h"
#include "physics/World.h"

#include <algorithm>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace PhysTesk {

namespace {

const int MAX_CONTACTS = 4;

// Friction pyramid in both directions, bounce, and a given first friction direction.
static_assert((dContactApprox1_1 | dContactApprox1_2 | dContactBounce | dContactFDir1) == 0x3006,
              "contact mode bits");

Body* bodyOf(dGeomID geom) {
    return static_cast<Body*>(dGeomGetData(geom));
}

// The pairs within every space nested in `space`, at any depth, each space once. ODE's pass over
// a space meets a space nested in it as one geometry, once for each geometry it overlaps, or
// never: only the pairs that cross its border are collided there.
void collideWithinNestedSpaces(dSpaceID space, void* data, dNearCallback* callback) {
    std::vector<dSpaceID> nested;
    const auto gather = [&nested](dSpaceID parent) {
        for (int i = 0, n = dSpaceGetNumGeoms(parent); i < n; ++i) {
            const dGeomID geom = dSpaceGetGeom(parent, i);
            if (dGeomIsSpace(geom)) {
                nested.push_back(reinterpret_cast<dSpaceID>(geom));
            }
        }
    };
    gather(space);
    for (std::size_t k = 0; k < nested.size(); ++k) {
        gather(nested[k]);
    }
    // All found before any is collided: a contact that sticks a body moves its geometry, which
    // reorders the list of that geometry's space.
    for (dSpaceID inner : nested) {
        dSpaceCollide(inner, data, callback);
    }
}

// How the pass asks a body: through its virtual hooks (any body), or through the layer's own
// operations for a body of one of the layer's own classes, which override none of them.
struct VirtualContactAccess {
    static bool isSticky(Body* b) { return b->isSticky(); }
    static bool canBeStuckTo(Body* b) { return b->canBeStuckTo(); }
    static bool canStickTo(Body* b, Body* host) { return b->canStickTo(host); }
    static float getFriction(Body* b) { return b->getFriction(); }
    static float getBounce(Body* b) { return b->getBounce(); }
    static float getMinBounceVelocity(Body* b) { return b->getMinBounceVelocity(); }
    static bool collidesWithConnected(Body* b) { return b->collidesWithConnected(); }
    static bool isConnectedTo(Body* b, Body* other) { return b->isConnectedTo(other); }
    static bool yieldsTo(Body* b, Body* other) { return b->yieldsTo(other); }
    static void collided(Body* b, Body* other, const TeskLib::Vector2& position,
                         const TeskLib::Vector2& normal) {
        b->collided(other, position, normal);
    }
};

struct PlainContactAccess {
    static bool isSticky(Body* b) { return b->Body::isSticky(); }
    static bool canBeStuckTo(Body* b) { return b->Body::canBeStuckTo(); }
    static bool canStickTo(Body* b, Body* host) { return b->Body::canStickTo(host); }
    static float getFriction(Body* b) { return b->Body::getFriction(); }
    static float getBounce(Body* b) { return b->Body::getBounce(); }
    static float getMinBounceVelocity(Body* b) { return b->Body::getMinBounceVelocity(); }
    static bool collidesWithConnected(Body* b) { return b->Body::collidesWithConnected(); }
    static bool isConnectedTo(Body* b, Body* other) { return b->Body::isConnectedTo(other); }
    static bool yieldsTo(Body* b, Body* other) { return b->Body::yieldsTo(other); }
    static void collided(Body* b, Body* other, const TeskLib::Vector2& position,
                         const TeskLib::Vector2& normal) {
        b->Body::collided(other, position, normal);
    }
};

} // namespace

CollisionManager::CollisionManager(GeometryManager* geometryManager)
    : mGeometryManager(geometryManager), mCreateContacts(false), mPlainSelf(false),
      mCurrentWorld(nullptr) {
    TESK_ASSERT(geometryManager != nullptr);
    mListeners.reserve(MAX_LISTENERS);
}

CollisionManager::~CollisionManager() {
    TESK_ASSERT(mListeners.empty());
}

bool CollisionManager::addCollisionListener(CollisionListener* listener) {
    const bool registered = mListeners.contains(listener);
    TESK_ASSERT(!registered);
    if (registered) {
        return false;
    }
    if (mListeners.size() >= static_cast<std::size_t>(MAX_LISTENERS)) {
        TeskLib::logLine("ERROR: CollisionManager::addCollisionListener: %d listeners registered "
                         "already; listener refused\n",
                         MAX_LISTENERS);
        return false;
    }
    mListeners.pushBack(listener);
    return true;
}

void CollisionManager::removeCollisionListener(CollisionListener* listener) {
    mListeners.remove(listener);
}

CollisionListener* CollisionManager::getListener(int index) const {
    TESK_ASSERT(index >= 0 && index < getListenerCount());
    return index >= 0 && index < getListenerCount() ? mListeners[index] : nullptr;
}

void CollisionManager::collide(World* world, bool createContacts) {
    mCreateContacts = createContacts;
    mPlainSelf = typeid(*this) == typeid(CollisionManager);
    mCurrentWorld = world;
    const dSpaceID space = mGeometryManager->getSpace();
    dSpaceCollide(space, this, &CollisionManager::nearCallback);
    if (Space::anyNested()) {
        collideWithinNestedSpaces(space, this, &CollisionManager::nearCallback);
    }
    mCurrentWorld = nullptr;
    mListeners.forEach([world](CollisionListener* listener) { listener->postCollision(world); });
}

void CollisionManager::nearCallback(void* data, dGeomID o1, dGeomID o2) {
    CollisionManager* self = static_cast<CollisionManager*>(data);
    // A space nested in the world's space comes as one geometry, once for each geometry that
    // overlaps it: here only its geometries meet the other of the pair. The pairs within it
    // are collided once a pass, after the world's space (collide). Only while a nested space
    // exists is the pair asked (see Space).
    if (Space::anyNested() && (dGeomIsSpace(o1) || dGeomIsSpace(o2))) {
        dSpaceCollide2(o1, o2, data, &CollisionManager::nearCallback);
        return;
    }
    // Most pairs touch nowhere, so the bodies are asked for only after ODE has found contacts.
    dContactGeom contacts[MAX_CONTACTS];
    const int count = dCollide(o1, o2, MAX_CONTACTS, contacts, sizeof(dContactGeom));
    if (count == 0) {
        return;
    }
    Body* b1 = bodyOf(o1);
    Body* b2 = bodyOf(o2);
    // Two geometries of one body (a static one: ODE already skips those of one ODE body).
    if (b1 == b2 || b1 == nullptr || b2 == nullptr) {
        return;
    }
    if (self->mPlainSelf && b1->mPlainContacts && b2->mPlainContacts) {
        for (int i = 0; i < count; ++i) {
            self->handleContactOf<PlainContactAccess>(self->mCurrentWorld, b1, b2, o1, o2,
                                                      contacts[i]);
        }
    } else {
        for (int i = 0; i < count; ++i) {
            self->handleContact(self->mCurrentWorld, o1, o2, contacts[i]);
        }
    }
}

void CollisionManager::handleContact(World* world, dGeomID o1, dGeomID o2,
                                     const dContactGeom& contact) {
    handleContactOf<VirtualContactAccess>(world, bodyOf(o1), bodyOf(o2), o1, o2, contact);
}

template <class Access>
void CollisionManager::handleContactOf(World* world, Body* b1, Body* b2, dGeomID o1, dGeomID o2,
                                       const dContactGeom& contact) {
    if (b1->getHostBody() == b2 || b2->getHostBody() == b1) {
        return;
    }
    if ((Access::isSticky(b1) || Access::isSticky(b2)) &&
        ((Access::canBeStuckTo(b1) && Access::canStickTo(b2, b1)) ||
         (Access::canBeStuckTo(b2) && Access::canStickTo(b1, b2)))) {
        handleStickyCollision(world, o1, o2, contact);
    } else {
        createContactOf<Access>(world, b1, b2, contact);
    }
}

void CollisionManager::handleStickyCollision(World* world, dGeomID o1, dGeomID o2,
                                             const dContactGeom& contact) {
    Body* b1 = bodyOf(o1);
    Body* b2 = bodyOf(o2);
    TESK_ASSERT(b1->isSticky() || b2->isSticky());
    Body* sticker;
    Body* host;
    if (b1->canBeStuckTo() && b2->canStickTo(b1)) {
        sticker = b2;
        host = b1;
    } else if (b2->canBeStuckTo() && b1->canStickTo(b2)) {
        sticker = b1;
        host = b2;
    } else {
        bool b1CanStickToB2 = false;
        TESK_ASSERT(b1CanStickToB2);
        (void)b1CanStickToB2;
        createContact(world, o1, o2, contact);
        return;
    }
    float breakForce = std::max(b1->getStickiness(), b2->getStickiness());
    TeskLib::Vector2 offset(static_cast<float>(contact.normal[0]),
                            static_cast<float>(contact.normal[1]));
    offset = offset.normalized() * static_cast<float>(contact.depth);
    TeskLib::Vector2 desired = sticker->getPosition() + offset;
    sticker->setHostBody(host, &desired, breakForce);
    createContact(world, o1, o2, contact);
}

void CollisionManager::computeSurface(Body* b1, Body* b2, dSurfaceParameters& surface) {
    computeSurfaceOf<VirtualContactAccess>(b1, b2, surface);
}

template <class Access>
void CollisionManager::computeSurfaceOf(Body* b1, Body* b2, dSurfaceParameters& surface) {
    surface.mode = dContactApprox1_1 | dContactApprox1_2 | dContactBounce | dContactFDir1;
    bool m1 = b1->getMaterial() != nullptr;
    bool m2 = b2->getMaterial() != nullptr;
    if (m1 && m2) {
        surface.mu = std::min(Access::getFriction(b1), Access::getFriction(b2));
        surface.bounce = std::min(Access::getBounce(b1), Access::getBounce(b2));
        surface.bounce_vel =
            std::max(Access::getMinBounceVelocity(b1), Access::getMinBounceVelocity(b2));
    } else if (m1 || m2) {
        Body* b = m1 ? b1 : b2;
        surface.mu = Access::getFriction(b);
        surface.bounce = Access::getBounce(b);
        surface.bounce_vel = Access::getMinBounceVelocity(b);
    } else {
        surface.mu = 0;
        surface.bounce = 0.4;
        surface.bounce_vel = 10;
    }
}

void CollisionManager::createContact(World* world, dGeomID o1, dGeomID o2,
                                     const dContactGeom& contactGeom) {
    createContactOf<VirtualContactAccess>(world, bodyOf(o1), bodyOf(o2), contactGeom);
}

void CollisionManager::applySoftness(const Body* b1, const Body* b2, dSurfaceParameters& surface) {
    if (b1->getSoftCFM() > 0 || b2->getSoftCFM() > 0) {
        surface.soft_cfm = std::max(b1->getSoftCFM(), b2->getSoftCFM());
        surface.mode |= dContactSoftCFM;
    }
    if (b1->getSoftERP() > 0 || b2->getSoftERP() > 0) {
        surface.soft_erp = std::max(b1->getSoftERP(), b2->getSoftERP());
        surface.mode |= dContactSoftERP;
    }
}

template <class Access>
void CollisionManager::createContactOf(World* world, Body* b1, Body* b2,
                                       const dContactGeom& contactGeom) {
    if (!b1->getCollide() || !b2->getCollide()) {
        return;
    }
    // Not cleared: every field ODE reads is written below, and ODE reads a surface value other
    // than the mode and mu only where its mode bit is set, which comes with the value.
    dContact contact;
    contact.geom = contactGeom;
    contact.fdir1[0] = -contactGeom.normal[1];
    contact.fdir1[1] = contactGeom.normal[0];
    contact.fdir1[2] = 0;
    contact.fdir1[3] = 0;

    if (std::is_same<Access, PlainContactAccess>::value) {
        computeSurfaceOf<Access>(b1, b2, contact.surface);
    } else {
        computeSurface(b1, b2, contact.surface);
    }
    applySoftness(b1, b2, contact.surface);
    if (b1->getOdeId() != nullptr && b2->getOdeId() != nullptr &&
        !Access::collidesWithConnected(b1) && !Access::collidesWithConnected(b2) &&
        Access::isConnectedTo(b1, b2)) {
        return;
    }

    TeskLib::Vector2 position(static_cast<float>(contactGeom.pos[0]),
                              static_cast<float>(contactGeom.pos[1]));
    TeskLib::Vector2 normal(static_cast<float>(contactGeom.normal[0]),
                            static_cast<float>(contactGeom.normal[1]));
    float depth = static_cast<float>(contactGeom.depth);
    bool accepted = true;
    mListeners.forEach([&](CollisionListener* listener) {
        if (!listener->collision(world, b1, b2, position, normal, depth)) {
            accepted = false;
        }
    });
    if (!accepted) {
        return;
    }

    bool yield1 = Access::yieldsTo(b1, b2);
    bool yield2 = Access::yieldsTo(b2, b1);
    Body* host1 = b1->getHostBody();
    Body* host2 = b2->getHostBody();
    if (host1 == b2 || host2 == b1 || (host1 != nullptr && host1 == host2)) {
        return;
    }
    if (mCreateContacts && b1->isContactsEnabled() && b2->isContactsEnabled()) {
        if (!yield1 && !yield2) {
            world->createContactJoint(b1, b2, contact);
        } else {
            // A yielding body is pushed by a one-sided joint; the other feels nothing.
            if (yield1) {
                world->createContactJoint(b1, nullptr, contact);
            }
            if (yield2) {
                world->createContactJoint(nullptr, b2, contact);
            }
        }
    }
    Access::collided(b1, b2, position, normal);
    Access::collided(b2, b1, position, -normal);
}

} // namespace PhysTesk
