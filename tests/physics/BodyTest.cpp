/*
 * Holds a physics body against the ODE objects beneath it: the tests act through the body's own
 * methods and then read ODE's geometries, matrices and forces through getGeom and getOdeId. A
 * dynamic body gets its ODE body in a world and loses it on removal, so several tests compare the
 * same value outside a world and inside one. Ticks are either called on the body alone or come
 * from stepping the whole world. A body still in a world is left to that world, while one taken
 * out for good is deleted by the test.
 */
#include "physics/Body.h"
#include "PhysicsTestSupport.h"
#include "physics/World.h"
#include "tests/support/FakeEnvironment.h"
#include "tests/support/TestAssert.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using PhysTesk::Body;
using PhysTesk::World;
using PhysTestSupport::makeBall;
using TeskLib::Vector2;

// Any one of x, y or angle is enough to have the geometry wrapped in an ODE transform; with all
// three at zero getGeom gives the plain circle. Code that reads a geometry has to reckon with both
// forms, which is why other tests go through innerGeom.
TEST(BodyTest, GeometryIsStoredItselfWithoutOffsetAndAsTransformWithOne) {
    struct Case {
        float x, y, angle;
        bool transform;
    } cases[] = {{0, 0, 0, false}, {5, 0, 0, true}, {0, -3, 0, true}, {0, 0, 0.5f, true}};
    for (const Case& c : cases) {
        Body body("b", 1);
        ASSERT_TRUE(body.addCircleGeom(10, 1, c.x, c.y, c.angle));
        EXPECT_EQ(dGeomGetClass(body.getGeom(0)) == dGeomTransformClass, c.transform)
            << c.x << "," << c.y << "," << c.angle;
    }
}

TEST(BodyTest, OffCentreBodyMovesToItsCentreOfMassOnceWhenAdded) {
    World world;
    Body* body = new Body("b", 2);
    body->addCircleGeom(5, 1, 0, 0, 0);
    body->addCircleGeom(5, 3, 20, 0, 0);
    body->setPosition(100, 50);
    world.add(body);
    // Mass 1 sits at x = 0 and mass 3 at x = 20, so the centre is (1 * 0 + 3 * 20) / 4 = 15 and
    // the body's position becomes 100 + 15 = 115.
    EXPECT_NEAR(body->getCenterOfMassOffset().x, 15.0f, 1e-4);
    EXPECT_NEAR(body->getPosition().x, 115.0f, 1e-4);
    EXPECT_NEAR(body->getPosition().y, 50.0f, 1e-4);
    // The geometry stays where it was: the heavy circle is still at x = 120.
    dGeomID heavy = PhysTestSupport::innerGeom(body->getGeom(1));
    // The inner geometry's position is relative to the body: 20 - 15 = 5, and 5 + 115 = 120.
    EXPECT_NEAR(dGeomGetPosition(heavy)[0] + body->getPosition().x, 120.0, 1e-4);

    // The geometry is already centred after the first add, so the second one finds an offset of 0.
    // Shifting by 15 again would put the body at 130.
    world.remove(body);
    world.add(body);
    EXPECT_NEAR(body->getPosition().x, 115.0f, 1e-4);
    EXPECT_NEAR(body->getCenterOfMassOffset().x, 0.0f, 1e-6);
}

TEST(BodyTest, TickPutsTiltedAndLiftedBodyBackOnThePlane) {
    World world;
    Body* body = makeBall("b", 10, 20);
    world.add(body);
    body->setAngularVelocity(0.25f);
    // ODE simulates in three dimensions. The tilt and the height of 3 are handed to it directly,
    // since the body's own setters take just x, y and one angle.
    dMatrix3 r;
    dRFromEulerAngles(r, 0.1, 0.2, 0.7);
    dBodySetRotation(body->getOdeId(), r);
    dBodySetPosition(body->getOdeId(), 10, 20, 3);
    body->tick();
    const dReal* p = dBodyGetPosition(body->getOdeId());
    EXPECT_DOUBLE_EQ(p[2], 0.0);
    // ODE stores the matrix row by row with four elements to a row, the last one padding. Elements
    // 2 and 6 are thus in the third column, 8 and 9 in the third row, and 10 is their common
    // corner.
    const dReal* q = dBodyGetRotation(body->getOdeId());
    // Rotation about z only: no x or y components left in the third row and column.
    EXPECT_NEAR(q[2], 0.0, 1e-12);
    EXPECT_NEAR(q[6], 0.0, 1e-12);
    EXPECT_NEAR(q[8], 0.0, 1e-12);
    EXPECT_NEAR(q[9], 0.0, 1e-12);
    EXPECT_NEAR(q[10], 1.0, 1e-12);
    // A rotation speed of 0 leaves the spin alone.
    EXPECT_FLOAT_EQ(body->getAngularVelocity(), 0.25f);
}

// The comparison is by memcmp, not by tolerance, and covers both the matrix and the quaternion: a
// tick of an unturned body must give exactly what ODE computes for that angle, down to the signs
// of zeros.
TEST(BodyTest, AnUnturnedBodysTickSetsTheRotationOdeMakesForNoAngleBitForBit) {
    World world;
    Body* body = makeBall("b", 10, 20);
    world.add(body);
    dBodyID reference = dBodyCreate(world.getOdeWorld());
    // The two zeros compare equal but differ in their sign bit. The body itself is not turned
    // between the passes, so its bits have to match the reference for both.
    for (double angle : {0.0, -0.0}) {
        body->tick();
        dMatrix3 r;
        dRFromAxisAndAngle(r, 0, 0, 1, angle);
        dBodySetRotation(reference, r);
        EXPECT_EQ(std::memcmp(dBodyGetRotation(body->getOdeId()), dBodyGetRotation(reference),
                              sizeof(dMatrix3)),
                  0)
            << angle;
        EXPECT_EQ(std::memcmp(dBodyGetQuaternion(body->getOdeId()), dBodyGetQuaternion(reference),
                              sizeof(dQuaternion)),
                  0)
            << angle;
    }
    dBodyDestroy(reference);
}

TEST(BodyTest, RotationRoundTripsOverTheWholeCircle) {
    World world;
    Body* body = makeBall("b", 0, 0);
    world.add(body);
    // The angles stay within half a turn either way, with -3.0 and 3.1 close to the ends. A
    // rotation matrix is the same for an angle and that angle plus a full turn, so larger values
    // could not be expected back unchanged.
    for (float angle : {-3.0f, -1.5f, -0.01f, 0.0f, 0.01f, 1.0f, 3.1f}) {
        body->setRotation(angle);
        EXPECT_NEAR(body->getRotation(), angle, 1e-5) << angle;
    }
}

TEST(BodyTest, AutoDisableIsOnOutsideAWorldAndTheOdeFlagInOne) {
    Body* body = makeBall("b", 0, 0);
    EXPECT_TRUE(body->getAutoDisable());
    {
        World world;
        world.add(body);
        body->setAutoDisable(false);
        EXPECT_FALSE(body->getAutoDisable());
        body->setAutoDisable(true);
        EXPECT_TRUE(body->getAutoDisable());
        // The body has to leave before the block ends and the world goes, because the test still
        // reads it and deletes it itself.
        world.remove(body);
    }
    EXPECT_TRUE(body->getAutoDisable());
    delete body;
}

// A null value and a missing key are different things: getProperty returns null although the key
// was set, so hasProperty is the call that tells whether it is there.
TEST(BodyTest, PropertyWithNullValueKeepsItsKey) {
    Body body("b", 1);
    body.setProperty("tag", nullptr);
    EXPECT_TRUE(body.hasProperty("tag"));
    EXPECT_EQ(body.getProperty("tag"), nullptr);
    body.setProperty("tag", "x");
    EXPECT_STREQ(body.getProperty("tag"), "x");
    EXPECT_FALSE(body.hasProperty("other"));
}

// A force is lost when there is no ODE body or a disabled one to take it. It must not show up in
// the body's count either, or enabling the body later would find a sum that ODE was never given.
TEST(BodyTest, ForceOnDisabledOrAbsentOdeBodyIsDroppedNotAccumulated) {
    Body outside("b", 1);
    outside.addCircleGeom(1, 1, 0, 0, 0);
    outside.addForce(5, 5);
    EXPECT_EQ(outside.getAccumulatedForce(), Vector2());

    World world;
    Body* body = makeBall("b", 0, 0);
    world.add(body);
    body->setDisabled(true);
    body->addForce(5, 5);
    EXPECT_EQ(body->getAccumulatedForce(), Vector2());
    EXPECT_DOUBLE_EQ(dBodyGetForce(body->getOdeId())[0], 0.0);
    body->setDisabled(false);
    body->addForce(5, 5);
    EXPECT_EQ(body->getAccumulatedForce(), Vector2(5, 5));
    EXPECT_DOUBLE_EQ(dBodyGetForce(body->getOdeId())[0], 5.0);
}

// The body keeps whether its ODE body is enabled; the step and turning auto-disabling off
// change it without a call to setDisabled.
TEST(BodyTest, ForcesFollowTheEnabledStateTheStepAndAutoDisablingLeave) {
    World world;
    world.setAutoDisable(true);
    world.add(PhysTestSupport::makeGround());
    world.addForceField(PhysTestSupport::makeGravity(), "gravity");
    // ODE disables only a body that touches something.
    Body* body = makeBall("resting", 0, 20);
    world.add(body);
    body->setAutoDisable(true);
    // The loop ends at the first step that disables the ball; 300 steps are just the limit, and
    // the assertion after it tells which of the two ended it.
    for (int i = 0; i < 300 && dBodyIsEnabled(body->getOdeId()); ++i) {
        world.tick(true, 1.0f);
    }
    ASSERT_FALSE(dBodyIsEnabled(body->getOdeId())) << "the step disables a ball at rest";
    // The steps before may have left gravity in the count, so it is cleared to make the comparison
    // with zero speak for this one push.
    body->resetAccumulatedForce();
    body->addForce(5, 5);
    EXPECT_EQ(body->getAccumulatedForce(), Vector2());
    EXPECT_DOUBLE_EQ(dBodyGetForce(body->getOdeId())[0], 0.0);

    body->setAutoDisable(false);
    ASSERT_TRUE(dBodyIsEnabled(body->getOdeId())) << "turning auto-disabling off enables it";
    body->addForce(5, 5);
    EXPECT_EQ(body->getAccumulatedForce(), Vector2(5, 5));
    EXPECT_DOUBLE_EQ(dBodyGetForce(body->getOdeId())[0], 5.0);
}

namespace {

// Whether a push on the body goes through: the body's own answer, the counted force, against
// ODE's enabled state.
void expectPushesFollowOde(Body* body, const char* when) {
    // ODE's state is read before the push, so the expected count does not depend on anything
    // addForce does.
    const bool enabled = dBodyIsEnabled(body->getOdeId()) != 0;
    body->resetAccumulatedForce();
    body->addForce(5, 5);
    EXPECT_EQ(body->getAccumulatedForce(), enabled ? Vector2(5, 5) : Vector2()) << when;
    body->resetAccumulatedForce();
}

} // namespace

// The step changes a body's enabled state in each of the ways a world can come to let it: the
// world makes its bodies auto-disable, the body is set to auto-disable alone, or the body was
// disabled by hand and a contact with an enabled body wakes it. The body's forces follow.
TEST(BodyTest, ForcesFollowEveryEnabledStateTheStepSets) {
    enum Way { WORLD_AUTO_DISABLES, BODY_AUTO_DISABLES, WOKEN_BY_A_CONTACT };
    for (Way way : {WORLD_AUTO_DISABLES, BODY_AUTO_DISABLES, WOKEN_BY_A_CONTACT}) {
        SCOPED_TRACE(way);
        World world;
        if (way == WORLD_AUTO_DISABLES) {
            world.setAutoDisable(true);
        }
        world.add(PhysTestSupport::makeGround());
        world.addForceField(PhysTestSupport::makeGravity(), "gravity");
        Body* body = makeBall("resting", 0, 20);
        world.add(body);
        if (way == BODY_AUTO_DISABLES) {
            body->setAutoDisable(true);
        }
        if (way == WOKEN_BY_A_CONTACT) {
            body->setDisabled(true);
            // Falling onto it: the first steps touch it already.
            world.add(makeBall("falling", 0, 59));
        }
        // The first two ways begin with an enabled ball that the step disables, the third with a
        // disabled one that it wakes. Comparing with the state at the start serves both
        // directions, and stopping at the first change keeps a later change back from hiding it.
        const bool enabledBefore = dBodyIsEnabled(body->getOdeId()) != 0;
        for (int i = 0; i < 300 && (dBodyIsEnabled(body->getOdeId()) != 0) == enabledBefore; ++i) {
            world.tick(true, 1.0f);
        }
        ASSERT_NE(dBodyIsEnabled(body->getOdeId()) != 0, enabledBefore)
            << "the step changes the body's enabled state";
        expectPushesFollowOde(body, "after the step's change");
    }
}

TEST(BodyTest, StuckBodyFollowsDynamicHostAndHandsItsForcesOn) {
    World world;
    Body* host = makeBall("host", 0, 0);
    Body* guest = makeBall("guest", 30, 0, 5, 1);
    world.add(host);
    world.add(guest);
    Vector2 at(30, 0);
    // The point is given in the host's frame, and 1000 is the break force, high enough that
    // nothing in this test tears the guest off.
    guest->setHostBody(host, &at, 1000);
    ASSERT_EQ(guest->getHostBody(), host);

    host->setRotation(1.5707963f);
    host->setPosition(100, 100);
    // The guest's tick moves it to its place on the host. A quarter turn takes the offset (30, 0)
    // to (0, 30), and with the host at (100, 100) that gives (100, 130).
    guest->tick();
    EXPECT_NEAR(guest->getPosition().x, 100.0f, 1e-3);
    EXPECT_NEAR(guest->getPosition().y, 130.0f, 1e-3);
    EXPECT_NEAR(guest->getRotation(), 1.5707963f, 1e-5);
    EXPECT_EQ(guest->getLinearVelocity(), Vector2());

    guest->addForce(10, 0);
    EXPECT_DOUBLE_EQ(dBodyGetForce(host->getOdeId())[0], 10.0);
    EXPECT_DOUBLE_EQ(dBodyGetForce(guest->getOdeId())[0], 0.0);
    // Applied at the guest, 30 above the host's centre, the force turns the host too.
    EXPECT_NEAR(dBodyGetTorque(host->getOdeId())[2], -300.0, 1e-3);
    // The guest still counts the force it passed on; the break check depends on that count.
    EXPECT_EQ(guest->getAccumulatedForce(), Vector2(10, 0));
}

TEST(BodyTest, AttachingIsRefusedAboveBreakForceAndToTheCurrentHost) {
    World world;
    Body* host = makeBall("host", 0, 0);
    Body* guest = makeBall("guest", 30, 0);
    world.add(host);
    world.add(guest);
    guest->addForce(0, 50);
    // The guest already carries a force of 50. A break force of 40 would not hold it, so it is
    // refused; 60 is enough. A null position keeps the guest where it is, 30 to the right of the
    // host.
    guest->setHostBody(host, nullptr, 40);
    EXPECT_EQ(guest->getHostBody(), nullptr);
    guest->setHostBody(host, nullptr, 60);
    EXPECT_EQ(guest->getHostBody(), host);
    Vector2 elsewhere(0, 30);
    // Attaching again to the current host changes nothing: the relative x stays 30 instead of
    // becoming the 0 of the new point.
    guest->setHostBody(host, &elsewhere, 60);
    EXPECT_FLOAT_EQ(guest->getRelativePosition().x, 30.0f);
}

TEST(BodyTest, StuckBodyBreaksFreeWhenItsForceExceedsTheBreakForce) {
    World world;
    Body* host = makeBall("host", 0, 0);
    Body* guest = makeBall("guest", 30, 0);
    world.add(host);
    world.add(guest);
    guest->setHostBody(host, nullptr, 20);
    guest->addForce(15, 0);
    guest->checkHostBreak();
    EXPECT_EQ(guest->getHostBody(), host);
    // Forces add up between the checks: the first 15 is below the limit of 20, the second makes it
    // 30 and the guest comes off.
    guest->addForce(15, 0);
    guest->checkHostBreak();
    EXPECT_EQ(guest->getHostBody(), nullptr);
}

TEST(BodyTest, FullGeometryArrayRefusesWithLogLine) {
    FakeEnvironment env;
    Body body("crate", 1);
    EXPECT_TRUE(body.addCircleGeom(1, 1, 0, 0, 0));
    // The body was made with room for one geometry. Both further calls, whatever the shape, return
    // false, leave the count at 1 and log one line each.
    EXPECT_FALSE(body.addRectangleGeom(1, 1, 1, 1, 0, 0, 0));
    EXPECT_FALSE(body.addCircleGeom(1, 1, 2, 0, 0));
    EXPECT_EQ(body.getGeomCount(), 1);
    EXPECT_EQ(env.countLogLines("ERROR: Body::add"), 2);
    EXPECT_TRUE(env.logContains("\"crate\""));
}

TEST(BodyTest, RegressionGeometryThatOdeCannotSimulateIsRefusedWithALogLine) {
    const float nan = std::nanf("");
    const float inf = INFINITY;
    struct Case {
        const char* what;
        bool circle, isStatic;
        float size, mass, x;
    } cases[] = {
        {"negative radius", true, false, -5, 1, 0},
        {"zero radius", true, false, 0, 1, 0},
        {"radius not a number", true, true, nan, 1, 0},
        {"negative width", false, true, -5, 1, 0},
        {"infinite width", false, false, inf, 1, 0},
        {"negative mass", true, false, 5, -1, 0},
        {"dynamic without mass", false, false, 5, 0, 0},
        {"mass not a number", true, false, 5, nan, 0},
        {"offset not a number", false, false, 5, 1, nan},
    };
    // Each case has its own environment, so the one expected log line belongs to that case. Being
    // static does not excuse a bad size, as the cases with a NaN radius and a negative width show.
    for (const Case& c : cases) {
        FakeEnvironment env;
        Body body("bad", 1);
        body.setIsStatic(c.isStatic);
        bool added = c.circle ? body.addCircleGeom(c.size, c.mass, c.x, 0, 0)
                              : body.addRectangleGeom(c.size, 10, 10, c.mass, c.x, 0, 0);
        EXPECT_FALSE(added) << c.what;
        EXPECT_EQ(body.getGeomCount(), 0) << c.what;
        EXPECT_EQ(env.countLogLines("ERROR: Body::add"), 1) << c.what;
    }
    // The counterpart to the refused dynamic body without mass: a static one may have mass 0.
    Body wall("wall", 1);
    wall.setIsStatic(true);
    EXPECT_TRUE(wall.addRectangleGeom(10, 10, 10, 0, 0, 0, 0));
}

TEST(BodyTest, RegressionEmptyCompositeGetsRoomForOneGeometryWithALogLine) {
    // The environment stands before the body because the constructor itself logs the warning.
    FakeEnvironment env;
    Body body("empty", 0);
    EXPECT_EQ(body.getGeomMax(), 1);
    EXPECT_TRUE(env.logContains("WARNING: Body: body \"empty\" asks for room for 0 geometries"));
    EXPECT_TRUE(body.addCircleGeom(5, 1, 0, 0, 0));
}

TEST(BodyTest, RegressionStaticPlacementSkipsTheUnplaceableLine) {
    World world;
    Body* wall = new Body("wall", 2);
    wall->setIsStatic(true);
    // The second vector is the line's normal, here (0, 2), which is brought to length 1. The line
    // becomes an ODE plane, which has no position to set.
    wall->addLineGeom(Vector2(0, 0), Vector2(0, 2));
    wall->addRectangleGeom(10, 10, 10, 0, 0, 0, 0);
    wall->setPosition(50, 20);
    wall->setRotation(0.3f);
    ASSERT_TRUE(world.add(wall));
    const dReal* p = dGeomGetPosition(wall->getGeom(1));
    EXPECT_DOUBLE_EQ(p[0], 50.0);
    EXPECT_DOUBLE_EQ(p[1], 20.0);
    dVector4 plane;
    dGeomPlaneGetParams(wall->getGeom(0), plane);
    // Had the placement touched the plane, its normal would be turned by 0.3 and its distance
    // would no longer be 0.
    EXPECT_DOUBLE_EQ(plane[1], 1.0);
    EXPECT_DOUBLE_EQ(plane[3], 0.0);
}

TEST(BodyTest, CategoryBitsReachTheGeometryOnlyInAWorld) {
    World world;
    Body* body = new Body("b", 1);
    // The offset of 3 makes this a transform, so the bits can be checked on the outer and the
    // inner geometry.
    body->addCircleGeom(1, 1, 3, 0, 0);
    body->setCategoryBits(4);
    body->setCollideBits(8);
    dGeomID inner = PhysTestSupport::innerGeom(body->getGeom(0));
    EXPECT_EQ(dGeomGetCollideBits(inner), 8UL);
    EXPECT_NE(dGeomGetCategoryBits(inner), 4UL);
    world.add(body);
    EXPECT_EQ(dGeomGetCategoryBits(body->getGeom(0)), 4UL);
    EXPECT_EQ(dGeomGetCategoryBits(inner), 4UL);
}

TEST(BodyTest, RemovingKeepsMotionForTheNextWorld) {
    World world;
    Body* body = makeBall("b", 0, 0);
    world.add(body);
    body->setLinearVelocity(3, 4);
    body->setAngularVelocity(0.5f);
    body->setRotation(1.0f);
    world.remove(body);
    // The ODE body is gone, so the velocities and the angle now come from the body itself; the
    // next world's ODE body is then set up from them.
    EXPECT_EQ(body->getOdeId(), nullptr);
    EXPECT_EQ(body->getLinearVelocity(), Vector2(3, 4));
    EXPECT_NEAR(body->getRotation(), 1.0f, 1e-6);
    World other;
    other.add(body);
    EXPECT_NEAR(dBodyGetLinearVel(body->getOdeId())[1], 4.0, 1e-6);
    EXPECT_NEAR(body->getAngularVelocity(), 0.5f, 1e-6);
    EXPECT_NEAR(body->getRotation(), 1.0f, 1e-6);
}

TEST(BodyTest, CapsulesAndDeletingABodyInAWorldAreRefused) {
    ZV_REQUIRE_ASSERTS();
    Body body("b", 1);
    ZV_EXPECT_ASSERT(body.addCapsuleGeom(1, 1, 1, 0, 0, 0));
    // A body has to be removed from its world before it is deleted, in the order the other tests
    // follow.
    ZV_EXPECT_ASSERT({
        World world;
        Body* ball = makeBall("b", 0, 0);
        world.add(ball);
        delete ball;
    });
}
