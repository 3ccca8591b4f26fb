#pragma once
// SimpleGeometryManager: the geometry manager of a world: one stand-alone hash space holding
// the geometries of every body in the world.
#include "physics/GeometryManager.h"
#include "physics/Space.h"

namespace PhysTesk {

class SimpleGeometryManager : public GeometryManager {
public:
    SimpleGeometryManager();
    ~SimpleGeometryManager() override = default;

    dSpaceID getSpace() override { return mSpace.getOdeSpace(); }
    void addBody(Body* body) override;
    void removeBody(Body* body) override;

private:
    Space mSpace;
};

} // namespace PhysTesk
