/*
 * Exercises World::clone, World::mergeFrom and the remap calls against live ODE worlds. A clone
 * has to carry over bodies, links, motion and inside flags and then run apart from its source,
 * while a merge hands the objects themselves to another world. The lockstep tests tick source and
 * copy in turn from the same random seed and keep the largest gap between bodies of equal index.
 * Several tests move the source before cloning it, so that a copy rebuilt from its construction
 * values instead of its present state would end up in the wrong place. Copies are held in a
 * unique_ptr declared after their source, so they are destroyed before it.
 */
#include "PhysicsTestSupport.h"
#include "engine/lib/Rect.h"
#include "physics/Hinge.h"
#include "physics/Material.h"
#include "physics/Motor.h"
#include "physics/RadialForceField.h"
#include "physics/Slider.h"
#include "physics/Spring.h"
#include "tests/support/FakeEnvironment.h"
#include "tests/support/TestAssert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

using PhysTesk::Body;
using PhysTesk::Hinge;
using PhysTesk::Spring;
using PhysTesk::World;
using PhysTestSupport::makeBall;
using TeskLib::Vector2;

namespace {

// The quick-step solver shuffles its constraints with ODE's global random generator: both
// worlds must draw the same numbers.
void tickSeeded(World& world) {
    // The generator is global to ODE, so it is seeded before each tick rather than once per test:
    // two worlds ticked in turn would otherwise draw different parts of one sequence.
    dRandSetSeed(12345);
    world.tick(true, 1.0f);
}

// Pairs bodies by index, so both worlds need the same bodies in the same order, and b must have at
// least as many as a. Springs sit in the body table too and are compared with the rest. Two empty
// worlds give 0.
float largestDeviation(World& a, World& b) {
    float worst = 0.0f;
    for (int i = 0; i < a.getBodyCount(); ++i) {
        worst =
            std::max(worst, (a.getBody(i)->getPosition() - b.getBody(i)->getPosition()).length());
    }
    return worst;
}

// Ground, gravity, a hanging pendulum, two balls joined by a spring, a ball with a guest stuck
// to it, a wheel driven by a motor, and a region field that its owner rebuilds (not cloneable).
struct Scene {
    Scene() : glue(0.5f, 0.0f, 10.0f, 1000.0f) {
        world.add(PhysTestSupport::makeGround());
        world.addForceField(PhysTestSupport::makeGravity(), "gravity");
        TeskLib::Rect pool(false, -500, 0, 400, 100);
        water = new PhysTesk::LinearForceField(PhysTesk::ForceField::FORCE, Vector2(0, 1), &pool,
                                               0.1f, 0.0f);
        // Clones of the scene therefore hold two fields, not three, and the fields after this one
        // move down an index.
        water->setCloneable(false);
        world.addForceField(water, nullptr);
        TeskLib::Rect windy(false, 450, -100, 400, 400);
        world.addForceField(new PhysTesk::LinearForceField(PhysTesk::ForceField::FORCE,
                                                           Vector2(0.5f, 0), &windy, 0, 0),
                            "breeze");

        bob = makeBall("bob", 300, 140);
        world.add(bob);
        // The anchor lies 60 straight above the bob, so gravity has no sideways pull and the
        // pendulum starts at rest. The null second body ties the hinge to the fixed surroundings.
        world.addJoint(new Hinge(Vector2(300, 200), bob, nullptr), "pivot");
        left = makeBall("left", 0, 20);
        right = makeBall("right", 60, 20);
        world.add(left);
        world.add(right);
        // The balls start 60 apart with a rest length of 50, so the first pull is 6 x 10 = 60 on
        // each; the damping of 1.5 lets the pair settle.
        world.add(new Spring("spring", left, right, 1.5f, 50, 6, 6, 99999));
        host = makeBall("host", -200, 20);
        guest = makeBall("guest", -200, 45, 5, 1);
        guest->setMaterial(&glue);
        world.add(host);
        world.add(guest);
        Vector2 at(-200, 45);
        // The attachment point is the guest's own position. The break force of 1000 is read back
        // from the copy in a later test.
        guest->setHostBody(host, &at, 1000);
        wheel = makeBall("wheel", 500, 20);
        world.add(wheel);
        PhysTesk::Motor* motor = new PhysTesk::Motor(wheel);
        motor->setVelocity(0.05f);
        motor->setMaxForce(100);
        world.addJoint(motor, "drive");
    }

    // Declared before the world because members are destroyed in reverse order: the guest points
    // to this material, so it has to outlive the world that holds the guest.
    PhysTesk::Material glue;
    World world;
    PhysTesk::LinearForceField* water;
    Body* bob;
    Body* left;
    Body* right;
    Body* host;
    Body* guest;
    Body* wheel;
};

} // namespace

TEST(WorldCopyTest, CopyMadeAtRestFollowsItsSourceInLockstep) {
    Scene scene;
    // Gives the stretched spring and the contacts time to settle before the copy is made.
    for (int i = 0; i < 150; ++i) {
        tickSeeded(scene.world);
    }
    TeskLib::CloneMap map;
    std::unique_ptr<World> copy(scene.world.clone(&map));
    // Fatal on a mismatch, since largestDeviation indexes both worlds by the first one's count.
    ASSERT_EQ(copy->getBodyCount(), scene.world.getBodyCount());
    EXPECT_EQ(copy->getJointCount(), scene.world.getJointCount());
    float worst = 0.0f;
    for (int i = 0; i < 200; ++i) {
        tickSeeded(scene.world);
        tickSeeded(*copy);
        // Keeps the maximum over all ticks, so a gap that opens and closes again still counts.
        worst = std::max(worst, largestDeviation(scene.world, *copy));
    }
    std::printf("largest deviation of the copy made at rest over 200 ticks: %g\n", worst);
    EXPECT_LT(worst, 1e-3f);
    // The wheel kept turning and the spring kept working in both.
    EXPECT_GT(scene.wheel->getPosition().x, 520.0f);
    EXPECT_NEAR(scene.left->getPosition().x, copy->getBodyById("left")->getPosition().x, 1e-3);
}

// Only the copy is stepped. The source's bob must keep exactly its old position, while the copy's
// bob, pushed at 5 per tick, must have moved; a body shared by both worlds would fail the first
// check.
TEST(WorldCopyTest, CopyStepsIndependentlyOfItsSource) {
    Scene scene;
    std::unique_ptr<World> copy(scene.world.clone(nullptr));
    Vector2 before = scene.bob->getPosition();
    copy->getBodyById("bob")->setLinearVelocity(5, 0);
    PhysTestSupport::step(*copy, 10);
    EXPECT_EQ(scene.bob->getPosition(), before);
    EXPECT_GT((copy->getBodyById("bob")->getPosition() - before).length(), 1.0f);
}

TEST(WorldCopyTest, CopyKeepsIdsHostsLinksMotionAndInsideFlags) {
    Scene scene;
    scene.left->setLinearVelocity(2, 1);
    scene.left->setAngularVelocity(0.3f);
    scene.left->setRotation(0.7f);
    // The spring and gravity alter the velocities set above, so the checks below compare with the
    // source's present values, not with those constants.
    PhysTestSupport::step(scene.world, 2);
    TeskLib::CloneMap map;
    std::unique_ptr<World> copy(scene.world.clone(&map));

    Body* left = copy->getBodyById("left");
    Body* right = copy->getBodyById("right");
    ASSERT_NE(left, nullptr);
    EXPECT_NE(left, scene.left);
    // The map leads from each source object to its copy.
    EXPECT_EQ(map[scene.left], left);
    EXPECT_EQ(left->getPosition(), scene.left->getPosition());
    EXPECT_NEAR(left->getLinearVelocity().x, scene.left->getLinearVelocity().x, 1e-6);
    EXPECT_NEAR(left->getAngularVelocity(), scene.left->getAngularVelocity(), 1e-6);
    EXPECT_NEAR(left->getRotation(), scene.left->getRotation(), 1e-6);

    Spring* spring = static_cast<Spring*>(copy->getBodyById("spring"));
    EXPECT_EQ(spring->getBody0(), left);
    EXPECT_EQ(spring->getBody1(), right);
    Hinge* pivot = static_cast<Hinge*>(copy->getJointById("pivot"));
    ASSERT_NE(pivot, nullptr);
    EXPECT_EQ(pivot->getBody0(), copy->getBodyById("bob"));
    EXPECT_NE(pivot->getOdeId(), nullptr);
    EXPECT_NE(copy->getJointById("drive"), nullptr);

    Body* guest = copy->getBodyById("guest");
    EXPECT_EQ(guest->getHostBody(), copy->getBodyById("host"));
    EXPECT_EQ(guest->getRelativePosition(), scene.guest->getRelativePosition());
    EXPECT_FLOAT_EQ(guest->getRelativeAngle(), scene.guest->getRelativeAngle());
    EXPECT_FLOAT_EQ(guest->getBreakForce(), 1000.0f);
    // The material is shared, not cloned: both guests point to the scene's glue, which must
    // outlive the copy as well.
    EXPECT_EQ(guest->getMaterial(), &scene.glue);

    // The rebuilt field is left out; the others keep their ids and flags.
    EXPECT_EQ(copy->getForceFieldCount(), 2);
    PhysTesk::ForceField* breeze = copy->getForceFieldById("breeze");
    ASSERT_NE(breeze, nullptr);
    // The source order is gravity 0, water 1, breeze 2; without water, breeze becomes 1.
    EXPECT_EQ(copy->getForceField(1), breeze);
    // The wheel started at x = 500, past the breeze's left edge at 450; the bob at 300 and the
    // left ball near 0 lie outside it.
    EXPECT_TRUE(copy->isInside(copy->getBodyById("wheel"), breeze));
    EXPECT_FALSE(copy->isInside(copy->getBodyById("bob"), breeze));
    EXPECT_FALSE(copy->isInside(left, breeze));
    EXPECT_TRUE(copy->isInside(left, copy->getForceFieldById("gravity")));
}

TEST(WorldCopyTest, SwingingPendulumCopyDriftsFromItsSource) {
    World world;
    world.addForceField(PhysTestSupport::makeGravity(), nullptr);
    Body* bob = makeBall("bob", 360, 200);
    world.add(bob);
    Hinge* pivot = new Hinge(Vector2(300, 200), bob, nullptr);
    // The bob starts level with the pivot, so a free swing to the other side would cover about
    // 3.14 radians and the stop at 2 cuts it short. Stops count from the hinge's zero angle, so a
    // copy that took its mid-swing angle as zero would stop elsewhere.
    pivot->setLoStop(-2.0f);
    pivot->setHiStop(2.0f);
    world.addJoint(pivot, nullptr);
    for (int i = 0; i < 7; ++i) {
        tickSeeded(world);
    }
    std::unique_ptr<World> copy(world.clone(nullptr));
    float worst = 0.0f;
    for (int i = 0; i < 200; ++i) {
        tickSeeded(world);
        tickSeeded(*copy);
        worst = std::max(worst, largestDeviation(world, *copy));
    }
    std::printf("largest deviation of a copy of a swinging pendulum over 200 ticks: %g\n", worst);
    // The copy keeps the hinge's angle, so both bobs stay on the same circle and the same stops.
    Body* copiedBob = copy->getBodyById("bob");
    EXPECT_NEAR((copiedBob->getPosition() - Vector2(300, 200)).length(), 60.0f, 0.5f);
    EXPECT_LT(worst, 5.0f);
}

// The merge moves the objects rather than copying them, so lid and base stay valid pointers
// afterwards, and the emptied tank has nothing left to delete when it goes out of scope.
TEST(WorldCopyTest, MergeKeepsEveryIdResolvableAndTheJointsLive) {
    World level;
    level.add(PhysTestSupport::makeGround());
    level.addForceField(PhysTestSupport::makeGravity(), "gravity");
    Body* ball = makeBall("ball", 0, 100);
    level.add(ball);
    level.addJoint(new Hinge(Vector2(0, 150), ball, nullptr), "rope");

    World tank;
    Body* lid = makeBall("lid", 200, 100);
    Body* base = makeBall("base", 200, 40);
    tank.add(lid);
    tank.add(base);
    tank.addJoint(new Hinge(Vector2(200, 70), lid, base), "lidhinge");
    tank.addForceField(new PhysTesk::RadialForceField(PhysTesk::ForceField::FORCE, Vector2(200, 70),
                                                      50, -1, 0, 0, 0),
                       "suck");

    level.mergeFrom(&tank);
    EXPECT_EQ(tank.getBodyCount(), 0);
    EXPECT_EQ(tank.getJointCount(), 0);
    EXPECT_EQ(tank.getForceFieldCount(), 0);
    for (const char* id : {"ground", "ball", "lid", "base"}) {
        ASSERT_NE(level.getBodyById(id), nullptr) << id;
        EXPECT_TRUE(level.getBodyById(id)->isInWorld(&level)) << id;
    }
    for (const char* id : {"rope", "lidhinge"}) {
        ASSERT_NE(level.getJointById(id), nullptr) << id;
        EXPECT_NE(level.getJointById(id)->getOdeId(), nullptr) << id;
    }
    EXPECT_EQ(level.getForceFieldById("suck")->getWorld(), &level);
    EXPECT_TRUE(lid->isConnectedTo(base));
    PhysTestSupport::step(level, 50);
    // The lid starts 30 above the hinge and the base 30 below it, hence 60. Only a joint that
    // still works in ODE ties them together as they fall.
    EXPECT_NEAR((lid->getPosition() - base->getPosition()).length(), 60.0f, 0.5f);
}

// On a clash the id keeps naming the receiving world's body. The incoming body still joins that
// world, but looking up "door" does not find it.
TEST(WorldCopyTest, MergeWithATakenIdKeepsTheExistingEntryAndWarns) {
    FakeEnvironment env;
    World level;
    Body* mine = makeBall("door", 0, 0);
    level.add(mine);
    World tank;
    Body* theirs = makeBall("door", 100, 0);
    tank.add(theirs);
    level.mergeFrom(&tank);
    EXPECT_EQ(level.getBodyById("door"), mine);
    EXPECT_TRUE(theirs->isInWorld(&level));
    EXPECT_TRUE(env.logContains("WARNING: World::swallowIds: body id \"door\""));
}

TEST(WorldCopyTest, RegressionHingeBetweenMovedBodiesIsCopiedWhereItIsNow) {
    World world;
    Body* a = makeBall("a", 0, 0);
    Body* b = makeBall("b", 40, 0);
    world.add(a);
    world.add(b);
    Hinge* hinge = new Hinge(Vector2(20, 0), a, b);
    world.addJoint(hinge, "axle");
    a->setLinearVelocity(3, 0);
    b->setLinearVelocity(3, 0);
    PhysTestSupport::step(world, 10);
    dVector3 now;
    dJointGetHingeAnchor(hinge->getOdeId(), now);
    // Ten ticks at 3 carry the anchor from 20 to about 50. This guard makes sure it really moved;
    // a copy hinged at the constructed 20 would then miss by about 30.
    ASSERT_GT(now[0], 45.0);
    std::unique_ptr<World> copy(world.clone(nullptr));
    Hinge* copied = static_cast<Hinge*>(copy->getJointById("axle"));
    dVector3 anchor;
    dJointGetHingeAnchor(copied->getOdeId(), anchor);
    EXPECT_NEAR(anchor[0], now[0], 1e-3);
    EXPECT_NEAR(anchor[1], now[1], 1e-3);
    PhysTestSupport::step(*copy, 5);
    EXPECT_NEAR(
        (copy->getBodyById("a")->getPosition() - copy->getBodyById("b")->getPosition()).length(),
        40.0f, 0.1f);
}

TEST(WorldCopyTest, RemappingACopyWhoseBodyHasNoCopyIsRefused) {
    ZV_REQUIRE_ASSERTS();
    World world;
    Body* a = makeBall("a", 0, 0);
    Body* b = makeBall("b", 100, 0);
    world.add(a);
    world.add(b);
    Vector2 at(0, 30);
    b->setHostBody(a, &at, 100);
    Hinge hinge(Vector2(50, 0), a, b);
    Spring spring("s", a, b, 0, 50, 1, 1, 99999);
    // Only b has a copy: every reference to a is missing from the map.
    TeskLib::CloneMap map;
    // Passing the map records b's copy in it. The hinge and spring below are cloned without a map,
    // and all three copies still refer to a, which remap cannot resolve.
    std::unique_ptr<Body> bCopy(b->clone(&map));
    std::unique_ptr<PhysTesk::Joint> hingeCopy(hinge.clone(nullptr));
    std::unique_ptr<Body> springCopy(spring.clone(nullptr));
    ZV_EXPECT_ASSERT(bCopy->remap(map));
    ZV_EXPECT_ASSERT(hingeCopy->remap(map));
    ZV_EXPECT_ASSERT(springCopy->remap(map));
}

// The stops lie 10 either side of where the slider was made, and the copy is taken with the block
// about 8 along. A copy that took that place as its zero would let the block run to about 18. The
// cases vary which end the block is on, because swapping the ends reverses the sign of the
// slider's position.
TEST(WorldCopyTest, RegressionSliderCopyKeepsItsStopsWhereTheSourceHasThem) {
    struct Case {
        bool twoBodies;
        bool blockFirst;
    } cases[] = {{false, true}, {false, false}, {true, true}};
    for (const Case& c : cases) {
        World world;
        Body* block = makeBall("block", 0, 0);
        Body* base = makeBall("base", -100, 0);
        world.add(block);
        world.add(base);
        Body* other = c.twoBodies ? base : nullptr;
        PhysTesk::Slider* slider = c.blockFirst ? new PhysTesk::Slider(Vector2(1, 0), block, other)
                                                : new PhysTesk::Slider(Vector2(1, 0), other, block);
        slider->setLoStop(-10);
        slider->setHiStop(10);
        slider->setBounce(0.0f);
        world.addJoint(slider, "rail");
        if (c.twoBodies) {
            // Keeps the base on a rail of its own along x, though it may still slide.
            world.addJoint(new PhysTesk::Slider(Vector2(1, 0), base, nullptr), nullptr);
        }
        block->setLinearVelocity(0.8f, 0);
        PhysTestSupport::step(world, 10);
        block->setLinearVelocity(0, 0);
        ASSERT_NEAR(block->getPosition().x, 8.0f, 0.5f);
        std::unique_ptr<World> copy(world.clone(nullptr));
        Body* copied = copy->getBodyById("block");
        Body* copiedBase = copy->getBodyById("base");
        float furthest = 0.0f;
        for (int i = 0; i < 30; ++i) {
            // Set anew each tick, because the stop takes the speed away. Unhindered, the block
            // would travel 30 x 2 = 60.
            copied->setLinearVelocity(2, 0);
            copy->tick(true, 1.0f);
            // How far the base has slid from its start at -100. With the base at -95 this is 5, so
            // a block at 15 counts as 10 along the rail.
            float from = c.twoBodies ? copiedBase->getPosition().x + 100 : 0.0f;
            furthest = std::max(furthest, copied->getPosition().x - from);
        }
        EXPECT_LT(furthest, 11.0f) << c.twoBodies << c.blockFirst;
    }
}
