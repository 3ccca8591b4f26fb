#pragma once
// Helpers shared by the physics tests: ODE's library set-up for the whole test program, and
// small builders of balls, ground and gravity.
#include "engine/lib/Vector2.h"
#include "physics/Body.h"
#include "physics/LinearForceField.h"
#include "physics/Spring.h"
#include "physics/World.h"

#include <gtest/gtest.h>

namespace PhysTestSupport {

// A dynamic ball at (x, y), not yet in a world.
inline PhysTesk::Body* makeBall(const char* name, float x, float y, float radius = 20.0f,
                                float mass = 15.0f) {
    PhysTesk::Body* ball = new PhysTesk::Body(name, 1);
    ball->addCircleGeom(radius, mass, 0, 0, 0);
    ball->setPosition(x, y);
    return ball;
}

// A static body whose line through (0, y) has its solid half below.
inline PhysTesk::Body* makeGround(float y = 0.0f, const char* name = "ground") {
    PhysTesk::Body* ground = new PhysTesk::Body(name, 1);
    ground->setIsStatic(true);
    ground->addLineGeom(TeskLib::Vector2(0, y), TeskLib::Vector2(0, 1));
    return ground;
}

// The game's gravity: a GRAVITY field, so a body of mass 40 feels exactly (0, g).
inline PhysTesk::LinearForceField* makeGravity(float g = -10.0f) {
    return new PhysTesk::LinearForceField(PhysTesk::ForceField::GRAVITY, TeskLib::Vector2(0, g),
                                          nullptr, 0, 0);
}

// The geometry inside a transform (ODE deprecates the transform accessors).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
inline dGeomID innerGeom(dGeomID transform) {
    return dGeomTransformGetGeom(transform);
}
#pragma GCC diagnostic pop

// A ball of radius 20 and mass 10 that tells when it is deleted.
class WatchedBody : public PhysTesk::Body {
public:
    WatchedBody(const char* name, bool* deleted) : Body(name, 1), mDeleted(deleted) {
        addCircleGeom(20, 10, 0, 0, 0);
    }
    ~WatchedBody() override { *mDeleted = true; }

private:
    bool* mDeleted;
};

inline void step(PhysTesk::World& world, int ticks) {
    for (int i = 0; i < ticks; ++i) {
        world.tick(true, 1.0f);
    }
}

// Two balls 60 apart at height 100 under gravity, joined by a spring without an ODE body, added
// to `world` and stepped twice.
struct SpringPair {
    PhysTesk::Body* a;
    PhysTesk::Body* b;
    PhysTesk::Spring* spring;
};
inline SpringPair addSpringPair(PhysTesk::World& world) {
    world.addForceField(makeGravity(), nullptr);
    SpringPair pair{makeBall("a", 0, 100), makeBall("b", 60, 100), nullptr};
    world.add(pair.a);
    world.add(pair.b);
    pair.spring = new PhysTesk::Spring("spring", pair.a, pair.b, 0, 60, 1, 1, 100);
    world.add(pair.spring);
    step(world, 2);
    return pair;
}

} // namespace PhysTestSupport
