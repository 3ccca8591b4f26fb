/*
 * Checks hinges, sliders and motors against the ODE joints behind them. A joint is built first,
 * set up while it has no ODE joint, and then given to a world, which creates the ODE joint and
 * passes the stored settings on; later setter calls reach ODE directly. The tests read settings
 * back through ODE's own functions, or tick the world and look at how the bodies move. A world
 * owns the joints added to it.
 */
#include "PhysicsTestSupport.h"
#include "physics/Hinge.h"
#include "physics/Motor.h"
#include "physics/Slider.h"
#include "tests/support/FakeEnvironment.h"
#include "tests/support/TestAssert.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using PhysTesk::Body;
using PhysTesk::Hinge;
using PhysTesk::Motor;
using PhysTesk::Slider;
using PhysTesk::World;
using PhysTestSupport::makeBall;
using PhysTestSupport::makeGravity;
using TeskLib::Vector2;

namespace {

// A ball held level at the right of a pivot at (0, 100), free to swing down under gravity.
struct Pendulum {
    // The hinge is left out of the world so that a test can change its settings first. Each test
    // has to add it, because the pendulum does not delete it.
    Pendulum() {
        world.addForceField(makeGravity(), nullptr);
        ball = makeBall("bob", 60, 100);
        world.add(ball);
        hinge = new Hinge(Vector2(0, 100), ball, nullptr);
    }
    World world;
    Body* ball;
    Hinge* hinge;
};

} // namespace

TEST(JointTest, HingeWithoutStopsSwingsFreelyAndWithStopsStaysWithinThem) {
    // Released level, a free bob swings through the bottom up to the other side.
    struct Case {
        // Infinite stops mean no limit. Angles count from the pose in which the hinge was made,
        // and swinging down is negative, so the far side is near -pi, about -3.14. Both expected
        // values bracket the single lowest angle, with some room for the solver to overshoot a
        // stop.
        float lo, hi;
        float expectMin, expectMax;
    } cases[] = {
        {-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), -3.3f,
         -2.9f},
        {-0.5f, 0.5f, -0.6f, -0.45f},
    };
    for (const Case& c : cases) {
        Pendulum p;
        p.hinge->setLoStop(c.lo);
        p.hinge->setHiStop(c.hi);
        // The default bounce is 1, which would throw the bob back from the stop.
        p.hinge->setBounce(0.0f);
        p.world.addJoint(p.hinge, "pivot");
        float lowest = 0.0f;
        for (int i = 0; i < 60; ++i) {
            p.world.tick(true, 1.0f);
            // The minimum is kept over the whole run because the bob swings back, so its last
            // angle would say little.
            lowest = std::min(lowest, p.hinge->getAngle());
        }
        EXPECT_GE(lowest, c.expectMin);
        EXPECT_LE(lowest, c.expectMax);
        // The bob stays on its circle around the pivot.
        EXPECT_NEAR((p.ball->getPosition() - Vector2(0, 100)).length(), 60.0f, 0.5f);
    }
}

TEST(JointTest, StopsReachTheSolverWhenAddedOrAtOnce) {
    Pendulum p;
    p.hinge->setLoStop(-0.25f);
    p.hinge->setStopERP(0.5f);
    p.world.addJoint(p.hinge, nullptr);
    dJointID id = p.hinge->getOdeId();
    EXPECT_FLOAT_EQ(dJointGetHingeParam(id, dParamLoStop), -0.25f);
    EXPECT_FLOAT_EQ(dJointGetHingeParam(id, dParamStopERP), 0.5f);
    // The bounce was never set, so this shows that defaults are passed on as well.
    EXPECT_FLOAT_EQ(dJointGetHingeParam(id, dParamBounce), 1.0f);
    // The joint is in the world by now, so this setter must reach ODE without another add.
    p.hinge->setHiStop(0.75f);
    EXPECT_FLOAT_EQ(dJointGetHingeParam(id, dParamHiStop), 0.75f);
}

TEST(JointTest, SliderAppliesEveryStoredSettingWhenAdded) {
    World world;
    Body* block = makeBall("block", 0, 0);
    world.add(block);
    Slider* slider = new Slider(Vector2(1, 0), block, nullptr);
    slider->setLoStop(-10);
    slider->setHiStop(10);
    slider->setStopERP(0.4f);
    slider->setStopCFM(0.01f);
    slider->setBounce(0.0f);
    world.addJoint(slider, nullptr);
    dJointID id = slider->getOdeId();
    EXPECT_FLOAT_EQ(dJointGetSliderParam(id, dParamHiStop), 10.0f);
    EXPECT_FLOAT_EQ(dJointGetSliderParam(id, dParamStopERP), 0.4f);
    EXPECT_FLOAT_EQ(dJointGetSliderParam(id, dParamStopCFM), 0.01f);
    // Half of this velocity points across the axis. The slider has to cancel it, which the check
    // on y in the loop follows.
    block->setLinearVelocity(3, 3);
    float furthest = 0.0f;
    for (int i = 0; i < 20; ++i) {
        world.tick(true, 1.0f);
        furthest = std::max(furthest, block->getPosition().x);
        EXPECT_NEAR(block->getPosition().y, 0.0f, 0.1f);
    }
    // The soft stop (CFM 0.01) gives a little.
    EXPECT_GE(furthest, 9.5f);
    // The lower bound proves that the block really got to the stop at 10, the upper one that the
    // stop held it.
    EXPECT_LE(furthest, 12.0f);
}

TEST(JointTest, MotorSpinsItsBodyTowardsTheTargetOnlyWithTorque) {
    // The target speed is 2 in both rows. Without torque the motor has no means to reach it, so
    // the wheel stays still.
    struct Case {
        float maxTorque;
        float expectSpin;
    } cases[] = {{0.0f, 0.0f}, {5000.0f, 2.0f}};
    for (const Case& c : cases) {
        World world;
        Body* wheel = makeBall("wheel", 0, 0);
        world.add(wheel);
        Motor* motor = new Motor(wheel);
        motor->setVelocity(2.0f);
        motor->setMaxForce(c.maxTorque);
        world.addJoint(motor, "motor");
        for (int i = 0; i < 20; ++i) {
            world.tick(true, 1.0f);
        }
        EXPECT_NEAR(wheel->getAngularVelocity(), c.expectSpin, 0.05f) << c.maxTorque;
    }
}

TEST(JointTest, FeedbackEnabledBeforeAddingIsAttachedAndReadsTheJointForce) {
    World world;
    world.addForceField(makeGravity(), nullptr);
    Body* bob = makeBall("bob", 0, 40);
    world.add(bob);
    Hinge* hinge = new Hinge(Vector2(0, 100), bob, nullptr);
    // There is no ODE joint to attach a record to yet, so the wish has to be remembered until
    // addJoint.
    hinge->setFeedbackEnabled(true);
    world.addJoint(hinge, nullptr);
    EXPECT_NE(dJointGetFeedback(hinge->getOdeId()), nullptr);
    // ODE fills the feedback record during a step, so the force can be read only after ticking.
    // The bob starts straight below the pivot and does not swing.
    PhysTestSupport::step(world, 5);
    // Hanging still, the pivot holds the bob's weight: 15 / 40 * 10.
    EXPECT_NEAR(hinge->getBody1Force().y, 3.75f, 0.05f);
    hinge->setFeedbackEnabled(false);
    EXPECT_EQ(dJointGetFeedback(hinge->getOdeId()), nullptr);
}

TEST(JointTest, FeedbackGettersEachReadTheirOwnPartOfTheRecord) {
    World world;
    Body* a = makeBall("a", 0, 0);
    Body* b = makeBall("b", 50, 0);
    world.add(a);
    world.add(b);
    Hinge* hinge = new Hinge(Vector2(25, 0), a, b);
    hinge->setFeedbackEnabled(true);
    world.addJoint(hinge, nullptr);
    PhysTestSupport::step(world, 1);
    dJointFeedback* record = dJointGetFeedback(hinge->getOdeId());
    ASSERT_NE(record, nullptr);
    // Distinct values in every slot, so that a getter reading a neighbour's slot shows.
    dReal* slots[] = {record->f1, record->t1, record->f2, record->t2};
    // Slot i holds 10 * (i + 1) + c, so the second body's force reads 30, 31, 32, 33. ODE's
    // vectors have four elements, which makes c = 3 a valid index.
    for (int i = 0; i < 4; ++i) {
        for (int c = 0; c < 4; ++c) {
            slots[i][c] = 10 * (i + 1) + c;
        }
    }
    // The getters run while this table is built, so it must come after the loop that fills the
    // record, and no tick may come between them, as it would overwrite the values.
    const struct {
        const char* what;
        Vector2 read;
        float x;
    } cases[] = {{"body 1 force", hinge->getBody1Force(), 10},
                 {"body 1 torque", hinge->getBody1Torque(), 20},
                 {"body 2 force", hinge->getBody2Force(), 30},
                 {"body 2 torque", hinge->getBody2Torque(), 40}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(c.read.x, c.x) << c.what;
        EXPECT_FLOAT_EQ(c.read.y, c.x + 1) << c.what;
    }
}

TEST(JointTest, HingeTorqueTurnsItsBodyItsWayOnlyOnceTheJointIsInAWorld) {
    for (float torque : {50.0f, -50.0f}) {
        World world;
        Body* wheel = makeBall("wheel", 0, 0);
        world.add(wheel);
        Hinge* hinge = new Hinge(Vector2(0, 0), wheel, nullptr);
        hinge->addTorque(torque); // no ODE joint yet: nothing to turn
        world.addJoint(hinge, nullptr);
        PhysTestSupport::step(world, 1);
        // The early torque must be dropped, not saved up: had it been stored and applied on
        // adding, the wheel would be turning after this step.
        EXPECT_FLOAT_EQ(wheel->getAngularVelocity(), 0.0f) << torque;
        hinge->addTorque(torque);
        PhysTestSupport::step(world, 1);
        // The product is positive only if spin and torque have the same sign, so one check serves
        // both directions.
        EXPECT_GT(wheel->getAngularVelocity() * torque, 0.0f) << torque;
        EXPECT_NEAR(wheel->getPosition().x, 0.0f, 0.01f) << torque;
    }
}

TEST(JointTest, RemovingADynamicBodyDeletesItsJointsButNotOthers) {
    World world;
    Body* a = makeBall("a", 0, 0);
    Body* b = makeBall("b", 100, 0);
    world.add(a);
    world.add(b);
    world.addJoint(new Hinge(Vector2(0, 50), a, nullptr), "ha");
    // This motor has no id, so its removal shows only in the joint count, which drops from three
    // to one.
    world.addJoint(new Motor(a), nullptr);
    world.addJoint(new Hinge(Vector2(100, 50), b, nullptr), "hb");
    EXPECT_TRUE(a->hasJoints());
    world.remove(a);
    EXPECT_EQ(world.getJointCount(), 1);
    EXPECT_EQ(world.getJointById("ha"), nullptr);
    EXPECT_NE(world.getJointById("hb"), nullptr);
    // Removing the body deletes its joints but hands the body itself back to the caller.
    delete a;
}

TEST(JointTest, RegressionOutOfRangeSettingFromDataIsRefusedWithALogLineNotAsserted) {
    FakeEnvironment env;
    Pendulum p;
    p.world.addJoint(p.hinge, nullptr);
    p.hinge->setLoStop(-0.5f);
    // Beyond -pi, so it is refused and the -0.5 set just before stays in force.
    p.hinge->setLoStop(-4.0f);
    // NaN needs its own check, since a plain comparison with either limit is false for it. The
    // refused setting keeps its default, here infinity.
    p.hinge->setHiStop(std::nanf(""));
    p.hinge->setBounce(2.0f);
    p.hinge->setStopERP(-0.1f);
    p.hinge->setStopCFM(std::nanf(""));
    dJointID id = p.hinge->getOdeId();
    EXPECT_FLOAT_EQ(p.hinge->getLoStop(), -0.5f);
    EXPECT_FLOAT_EQ(dJointGetHingeParam(id, dParamLoStop), -0.5f);
    EXPECT_EQ(p.hinge->getHiStop(), std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(dJointGetHingeParam(id, dParamBounce), 1.0f);
    EXPECT_FLOAT_EQ(p.hinge->getStopERP(), 0.2f);
    EXPECT_FLOAT_EQ(p.hinge->getStopCFM(), 0.000001f);
    // One line for each refused call; the valid setLoStop(-0.5) logs nothing.
    EXPECT_EQ(env.countLogLines("WARNING: Hinge::set"), 5);

    // This slider never joins a world, so it can live on the stack.
    Slider slider(Vector2(1, 0), p.ball, nullptr);
    slider.setLoStop(std::nanf(""));
    slider.setBounce(1.5f);
    EXPECT_EQ(slider.getLoStop(), -std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(slider.getBounce(), 1.0f);
    EXPECT_EQ(env.countLogLines("WARNING: Slider::set"), 2);

    // A zero axis cannot be normalised, so the slider falls back to (1, 0). The ticks below check
    // that the joint then works in the solver without producing NaN.
    Slider* pointless = new Slider(Vector2(0, 0), p.ball, nullptr);
    EXPECT_EQ(pointless->getAxis(), Vector2(1, 0));
    EXPECT_TRUE(env.logContains("WARNING: Slider: the axis (0, 0) has no direction"));
    p.world.addJoint(pointless, nullptr);
    PhysTestSupport::step(p.world, 5);
    EXPECT_FALSE(std::isnan(p.ball->getPosition().x));
}

TEST(JointTest, DeletingAJointInAWorldIsRefused) {
    ZV_REQUIRE_ASSERTS();
    // After addJoint the world still refers to the hinge, and a plain delete would leave it with a
    // dangling pointer, so an assertion is expected here. The pendulum is built inside the block
    // to keep everything involved local to it.
    ZV_EXPECT_ASSERT({
        Pendulum p;
        p.world.addJoint(p.hinge, nullptr);
        delete p.hinge;
    });
}
