#pragma once
// Space: owns one ODE collision space, simple (SIMPLE) or hashed (HASH), standing alone or
// nested in a parent space. Destroying it destroys the ODE space; geometries still in it are
// not destroyed (ODE's cleanup mode is switched off), their owners do that.
#include <ode/ode.h>

namespace PhysTesk {

class Space {
public:
    enum SpaceType { SIMPLE = 0, HASH = 1 };

    Space(SpaceType type, Space* parent);
    virtual ~Space();
    Space(const Space&) = delete;
    Space& operator=(const Space&) = delete;

    void addSpace(Space* child);
    void removeSpace(Space* child);
    dSpaceID getOdeSpace() const { return mSpace; }

private:
    dSpaceID mSpace;
};

} // namespace PhysTesk
