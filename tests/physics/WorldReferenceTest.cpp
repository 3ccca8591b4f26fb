// A fixed scene that exercises every part of the world's step (force fields of both kinds with
// dampening and notices, springs, drag, antigravity, a stuck body on a moving host, a hinge, a
// spinning body, contacts with and without materials), run for 500 ticks. Its result is
// compared with a recorded reference, and two runs in one process must agree bit for bit:
// together they guard the step against changes of behaviour made in the name of speed.
//
// Each part of the scene settles or moves regularly on its own, away from the others, so that
// rounding differences between builds (x86-64, i386) stay small instead of growing.
#include "PhysicsTestSupport.h"
#include "engine/lib/Rect.h"
#include "physics/ForceFieldListener.h"
#include "physics/Hinge.h"
#include "physics/Material.h"
#include "physics/RadialForceField.h"
#include "physics/Spring.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using PhysTesk::Body;
using PhysTesk::ForceField;
using PhysTesk::LinearForceField;
using PhysTesk::RadialForceField;
using PhysTesk::Spring;
using PhysTesk::World;
using PhysTestSupport::makeBall;
using TeskLib::Vector2;

namespace {

class NoticeCounter : public PhysTesk::ForceFieldListener {
public:
    void bodyEntered(ForceField*, Body*) override { ++entered; }
    void bodyLeft(ForceField*, Body*) override { ++left; }
    int entered = 0;
    int left = 0;
};

struct SceneState {
    // x, y and angle of every body that is not a spring, in table order.
    std::vector<float> values;
    int entered = 0;
    int left = 0;
    bool stuck = false;
};

const int TICKS = 500;

SceneState runScene(int ticks) {
    // The quick-step solver reorders its constraints with ODE's global random generator: a
    // run is repeatable only from the same seed.
    dRandSetSeed(1);
    World world;
    PhysTesk::Material rubber(0.8f, 0.1f, 10.0f, 0.0f);
    PhysTesk::Material glue(0.5f, 0.0f, 10.0f, 500.0f);
    NoticeCounter counter;

    // Level geometry never sticks to anything (a sticky ball would otherwise host the ground).
    Body* ground = PhysTestSupport::makeGround(0);
    ground->setCanStick(false);
    ground->setMaterial(&rubber);
    world.add(ground);
    world.addForceField(PhysTestSupport::makeGravity(), "gravity");

    // A wall of ten balls joined by springs, placed 10% apart so that it first contracts.
    std::vector<Body*> wall;
    for (int i = 0; i < 10; ++i) {
        int row = i / 4;
        float x = -100.0f + (i % 4) * 55.0f + (row % 2) * 27.5f;
        Body* ball = makeBall("", x, 25.0f + row * 48.0f);
        ball->setMaterial(&rubber);
        world.add(ball);
        wall.push_back(ball);
    }
    const int links[][2] = {{0, 1}, {1, 2}, {2, 3}, {4, 5}, {5, 6}, {6, 7}, {8, 9}, {0, 4},
                            {1, 4}, {1, 5}, {2, 5}, {2, 6}, {3, 6}, {4, 8}, {5, 8}, {5, 9}};
    for (const auto& l : links) {
        world.add(new Spring("", wall[l[0]], wall[l[1]], 1.5f, 50.0f, 6.0f, 6.0f, 99999.0f));
    }

    // A ball that falls through a region with an upward force, dampening and a listener.
    TeskLib::Rect region(false, 300, 150, 100, 100);
    LinearForceField* pool =
        new LinearForceField(ForceField::FORCE, Vector2(0, 2), &region, 0.2f, 0.05f);
    pool->setListener(&counter);
    world.addForceField(pool, "pool");
    Body* diver = makeBall("diver", 350, 300);
    world.add(diver);

    // A spinning ball pulled into a radial field that holds it against gravity.
    RadialForceField* well =
        new RadialForceField(ForceField::FORCE, Vector2(700, 250), 150, -400, -100, 0.5f, 0.1f);
    well->setListener(&counter);
    world.addForceField(well, "well");
    Body* orbiter = makeBall("orbiter", 800, 250);
    orbiter->setAngularVelocity(0.5f);
    world.add(orbiter);
    // A crate on the ground and a sticky ball that lands on it and stays stuck, its weight
    // handed on to the crate.
    Body* crate = new Body("crate", 1);
    crate->addRectangleGeom(60, 40, 10, 30, 0, 0, 0);
    crate->setPosition(1000, 20);
    crate->setMaterial(&rubber);
    crate->setCanStick(false);
    world.add(crate);
    Body* sticky = makeBall("sticky", 1000, 52, 10, 5);
    sticky->setMaterial(&glue);
    world.add(sticky);

    // A pendulum with drag and a box spinning about a hinge at its centre.
    Body* bob = makeBall("bob", 1500, 300);
    bob->setDrag(0.0005f);
    world.add(bob);
    world.addJoint(new PhysTesk::Hinge(Vector2(1400, 300), bob, nullptr), "pivot");
    Body* spinner = new Body("spinner", 2);
    spinner->addRectangleGeom(80, 10, 10, 10, 0, 0, 0);
    spinner->addCircleGeom(5, 2, 30, 0, 0.3f);
    spinner->setPosition(1700, 300);
    spinner->setRotationSpeed(0.05f);
    world.add(spinner);
    world.addJoint(new PhysTesk::Hinge(Vector2(1700, 300), spinner, nullptr), nullptr);

    // A heavy ball with drag that falls to the ground.
    Body* heavy = makeBall("heavy", 2300, 400, 15, 40);
    heavy->setDrag(0.001f);
    world.add(heavy);

    // A ball with full antigravity that rises to a ceiling and rests there.
    Body* ceiling = new Body("ceiling", 1);
    ceiling->setIsStatic(true);
    ceiling->setCanStick(false);
    ceiling->addLineGeom(Vector2(0, 600), Vector2(0, -1));
    world.add(ceiling);
    Body* floater = makeBall("floater", 2000, 500);
    floater->setAntigravFactor(1.0f);
    floater->setAntigravActive(true);
    world.add(floater);

    PhysTestSupport::step(world, ticks);

    SceneState state;
    for (int i = 0; i < world.getBodyCount(); ++i) {
        Body* body = world.getBody(i);
        if (body->isSpring() || body->isStatic()) {
            continue;
        }
        state.values.push_back(body->getPosition().x);
        state.values.push_back(body->getPosition().y);
        state.values.push_back(body->getRotation());
    }
    state.entered = counter.entered;
    state.left = counter.left;
    state.stuck = sticky->getHostBody() == crate;
    return state;
}

// Recorded from the step as it was before its hot path was reworked: x, y, angle per body.
// Ten wall balls, diver, orbiter, crate, sticky, bob, spinner, heavy, floater.
// clang-format off
const float REFERENCE[] = {
    -124.800377f, 19.9997864f, -2.96267581f,
    -74.6734924f, 19.9994411f, 0.0986809805f,
    -24.1750698f, 19.9994297f, -0.262307495f,
    25.6652832f, 19.999506f, 1.37605715f,
    -99.3047104f, 62.8681145f, 2.24511194f,
    -49.1279449f, 61.8007469f, 0.0f,
    1.15383518f, 62.7942772f, -1.67316628f,
    50.3702507f, 51.180809f, 1.01850927f,
    -72.4242477f, 105.108559f, 0.0609036386f,
    -22.0478935f, 102.951523f, 1.33100319f,
    350.0f, 19.9998131f, 0.0f,
    713.744263f, 238.048141f, -1.81066f,
    1000.00684f, 19.9848423f, -0.00050857017f,
    1000.16309f, 49.9807854f, -0.00333312014f,
    1308.19543f, 259.166199f, -2.72505808f,
    1704.97681f, 300.711487f, -0.156788304f,
    2300.0f, 14.9995003f, 0.0f,
    2000.0f, 580.000183f, 0.0f,
};
// clang-format on
const int REFERENCE_ENTERED = 2;
const int REFERENCE_LEFT = 1;

// Positions in pixels, angles in radians. The two builds round differently inside ODE (the
// i386 library uses the x87 unit); the scene keeps that far below these bounds.
const float POSITION_TOLERANCE = 0.01f;
const float ANGLE_TOLERANCE = 0.01f;

std::string asTable(const std::vector<float>& values) {
    std::string text;
    char line[128];
    for (size_t i = 0; i + 2 < values.size(); i += 3) {
        std::snprintf(line, sizeof(line), "    %.9g, %.9g, %.9g,\n", values[i], values[i + 1],
                      values[i + 2]);
        text += line;
    }
    return text;
}

} // namespace

TEST(WorldReferenceTest, SceneAfter500TicksMatchesTheRecordedReference) {
    SceneState state = runScene(TICKS);
    const size_t count = sizeof(REFERENCE) / sizeof(REFERENCE[0]);
    ASSERT_EQ(state.values.size(), count);
    for (size_t i = 0; i < count; ++i) {
        float tolerance = i % 3 == 2 ? ANGLE_TOLERANCE : POSITION_TOLERANCE;
        EXPECT_NEAR(state.values[i], REFERENCE[i], tolerance)
            << "body " << i / 3 << " value " << i % 3;
    }
    EXPECT_EQ(state.entered, REFERENCE_ENTERED);
    EXPECT_EQ(state.left, REFERENCE_LEFT);
    EXPECT_TRUE(state.stuck);
    if (HasFailure()) {
        ADD_FAILURE() << "this run:\n" << asTable(state.values);
    }
}

TEST(WorldReferenceTest, TwoRunsInOneProcessAreBitIdentical) {
    SceneState a = runScene(TICKS);
    // Another world in between: nothing of one run may leak into the next.
    runScene(TICKS / 5);
    SceneState b = runScene(TICKS);
    ASSERT_EQ(a.values.size(), b.values.size());
    EXPECT_EQ(0, std::memcmp(a.values.data(), b.values.data(), a.values.size() * sizeof(float)));
    EXPECT_EQ(a.entered, b.entered);
    EXPECT_EQ(a.left, b.left);
}
