#include "physics/Space.h"

#include "engine/lib/TeskAssert.h"

namespace PhysTesk {

Space::Space(SpaceType type, Space* parent) : mSpace(nullptr) {
    dSpaceID parentSpace = parent != nullptr ? parent->mSpace : nullptr;
    switch (type) {
    case SIMPLE:
        mSpace = dSimpleSpaceCreate(parentSpace);
        break;
    case HASH:
        mSpace = dHashSpaceCreate(parentSpace);
        break;
    default:
        TESK_ASSERT(false);
        mSpace = dSimpleSpaceCreate(parentSpace);
        break;
    }
    // The bodies own their geometries and destroy them themselves.
    dSpaceSetCleanup(mSpace, 0);
}

Space::~Space() {
    dSpaceDestroy(mSpace);
}

void Space::addSpace(Space* child) {
    dSpaceAdd(mSpace, reinterpret_cast<dGeomID>(child->mSpace));
}

void Space::removeSpace(Space* child) {
    dSpaceRemove(mSpace, reinterpret_cast<dGeomID>(child->mSpace));
}

} // namespace PhysTesk
