/*
 * Moves a body's geometries into and out of the world's hash space one by one; a body without
 * geometries changes nothing, and removeBody expects the geometries that addBody inserted.
 */
#include "physics/SimpleGeometryManager.h"

#include "physics/Body.h"

namespace PhysTesk {

SimpleGeometryManager::SimpleGeometryManager() : mSpace(Space::HASH, nullptr) {
}

void SimpleGeometryManager::addBody(Body* body) {
    dSpaceID space = mSpace.getOdeSpace();
    for (int i = 0; i < body->getGeomCount(); ++i) {
        dSpaceAdd(space, body->getGeom(i));
    }
}

void SimpleGeometryManager::removeBody(Body* body) {
    dSpaceID space = mSpace.getOdeSpace();
    for (int i = 0; i < body->getGeomCount(); ++i) {
        dSpaceRemove(space, body->getGeom(i));
    }
}

} // namespace PhysTesk
