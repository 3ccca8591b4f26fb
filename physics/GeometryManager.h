#pragma once
// GeometryManager: how a world puts the geometries of a body into its collision space and takes
// them out. The world calls addBody right after the body's addedToWorld and removeBody last
// when the body leaves, so a body's geometries are in the space exactly while it is in the
// world. The space may also hold nested spaces (Space): the collision pass looks into them.
#include <ode/ode.h>

namespace PhysTesk {

class Body;

class GeometryManager {
public:
    virtual ~GeometryManager() = default;
    virtual dSpaceID getSpace() = 0;
    // Every geometry of the body, from index 0, enters the space (a transform as itself).
    virtual void addBody(Body* body) = 0;
    virtual void removeBody(Body* body) = 0;
};

} // namespace PhysTesk
