/*
 * Creates, nests and destroys ODE spaces, keeping sNested equal to the number that sit inside
 * another. The constructor and addSpace raise it, and removeSpace lowers it. The destructor
 * settles it before ODE unlinks anything.
 */
#include "physics/Space.h"

#include "engine/lib/TeskAssert.h"

namespace PhysTesk {

std::atomic<int> Space::sNested{0};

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
    if (parentSpace != nullptr) {
        ++sNested;
    }
}

Space::~Space() {
    // ODE takes a destroyed space out of its parent, and the spaces nested in it out of it.
    if (isNested()) {
        --sNested;
    }
    // A nested space holding two others lowers the count by three in all; the contents must be
    // listed before dSpaceDestroy lets go of them.
    if (anyNested()) {
        for (int i = 0, n = dSpaceGetNumGeoms(mSpace); i < n; ++i) {
            if (dGeomIsSpace(dSpaceGetGeom(mSpace, i))) {
                --sNested;
            }
        }
    }
    dSpaceDestroy(mSpace);
}

bool Space::isNested() const {
    return dGeomGetSpace(reinterpret_cast<dGeomID>(mSpace)) != nullptr;
}

void Space::addSpace(Space* child) {
    // Only a real change of state counts: a child that is nested already must not raise the count
    // twice.
    const bool was = child->isNested();
    dSpaceAdd(mSpace, reinterpret_cast<dGeomID>(child->mSpace));
    if (!was && child->isNested()) {
        ++sNested;
    }
}

void Space::removeSpace(Space* child) {
    const bool was = child->isNested();
    dSpaceRemove(mSpace, reinterpret_cast<dGeomID>(child->mSpace));
    if (was && !child->isNested()) {
        --sNested;
    }
}

} // namespace PhysTesk
