#pragma once
// Space: owns one ODE collision space, simple (SIMPLE) or hashed (HASH), standing alone or
// nested in a parent space. Destroying it destroys the ODE space; geometries still in it are
// not destroyed (ODE's cleanup mode is switched off), their owners do that; a nested space
// leaves its destroyed parent. A space is nested through this class only (the constructor's
// parent, addSpace): while any exists (anyNested), the collision pass collides the pairs within
// each nested space once, after the pairs of the space it collides, and spares every pair that
// question otherwise.
#include <atomic>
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
    // Whether any space of the process sits inside another one now.
    static bool anyNested() { return sNested.load(std::memory_order_relaxed) > 0; }

private:
    // Whether the ODE space sits inside another space.
    bool isNested() const;

    dSpaceID mSpace;
    // How many spaces sit inside another one (worlds are made on more than one thread).
    static std::atomic<int> sNested;
};

} // namespace PhysTesk
