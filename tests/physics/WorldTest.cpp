#include "PhysicsTestSupport.h"
#include "physics/CollisionListener.h"
#include "physics/GeometryManager.h"
#include "physics/RadialForceField.h"
#include "physics/Spring.h"
#include "tests/support/FakeEnvironment.h"
#include "tests/support/TestAssert.h"

#include <gtest/gtest.h>
#include <vector>

using PhysTesk::Body;
using PhysTesk::World;
using PhysTestSupport::makeBall;
using PhysTestSupport::WatchedBody;
using TeskLib::Vector2;

namespace {

class PairRecorder : public PhysTesk::CollisionListener {
public:
    bool collision(World*, Body* b1, Body* b2, const Vector2&, const Vector2&, float) override {
        bodies.push_back(b1);
        bodies.push_back(b2);
        return true;
    }
    void postCollision(World*) override {}
    std::vector<Body*> bodies;
};

} // namespace

TEST(WorldTest, FullTablesRefuseWithALogLineInsteadOfOverrunning) {
    FakeEnvironment env;
    World world;
    Body* a = makeBall("a", 0, 0);
    Body* b = makeBall("b", 0, 0);
    world.add(a);
    world.add(b);
    for (int i = 2; i < World::MAX_BODIES; ++i) {
        ASSERT_TRUE(world.add(new PhysTesk::Spring("s", a, b, 0, 1, 1, 1, 1)));
    }
    Body* extra = makeBall("extra", 0, 0);
    EXPECT_FALSE(world.add(extra));
    EXPECT_FALSE(extra->isInWorld());
    EXPECT_EQ(world.getBodyCount(), World::MAX_BODIES);
    EXPECT_TRUE(env.logContains("ERROR: World::add"));
    delete extra;

    for (int i = 0; i < World::MAX_FORCE_FIELDS; ++i) {
        ASSERT_TRUE(world.addForceField(PhysTestSupport::makeGravity(), nullptr));
    }
    PhysTesk::ForceField* field = PhysTestSupport::makeGravity();
    EXPECT_FALSE(world.addForceField(field, "late"));
    EXPECT_EQ(field->getWorld(), nullptr);
    EXPECT_EQ(world.getForceFieldById("late"), nullptr);
    EXPECT_TRUE(env.logContains("ERROR: World::addForceField"));
    delete field;
    world.tick(true, 1.0f);
}

TEST(WorldTest, DynamicBodyWithoutMassIsRefusedWithALogLine) {
    FakeEnvironment env;
    World world;
    Body massless("ghost", 1);
    EXPECT_FALSE(world.add(&massless));
    EXPECT_TRUE(env.logContains("\"ghost\" has no mass"));
}

TEST(WorldTest, FinishedBodyIsRemovedAndDeletedInItsStepBeforeTheCollisionPass) {
    World world;
    PairRecorder recorder;
    world.addCollisionListener(&recorder);
    world.add(PhysTestSupport::makeGround());
    bool deleted = false;
    WatchedBody* doomed = new WatchedBody("doomed", &deleted);
    doomed->setPosition(0, 19);
    world.add(doomed);
    doomed->markForRemoval();
    world.tick(true, 1.0f);
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(recorder.bodies.empty());
    EXPECT_EQ(world.getBodyCount(), 1);
    EXPECT_EQ(world.getBodyById("doomed"), nullptr);
    world.removeCollisionListener(&recorder);
}

TEST(WorldTest, LaterBodyOfTheSameNameWinsAndRemovingTheEarlierKeepsIt) {
    World world;
    Body* first = makeBall("twin", 0, 0);
    Body* second = makeBall("twin", 100, 0);
    world.add(first);
    world.add(second);
    EXPECT_EQ(world.getBodyById("twin"), second);
    world.remove(first);
    EXPECT_EQ(world.getBodyById("twin"), second);
    world.remove(second);
    EXPECT_EQ(world.getBodyById("twin"), nullptr);
    delete first;
    delete second;
}

TEST(WorldTest, RemovingAHostFreesEveryBodyStuckToIt) {
    World world;
    Body* host = makeBall("host", 0, 0);
    Body* g1 = makeBall("g1", 40, 0);
    Body* g2 = makeBall("g2", -40, 0);
    world.add(host);
    world.add(g1);
    world.add(g2);
    g1->setHostBody(host, nullptr, 100);
    g2->setHostBody(host, nullptr, 100);
    world.remove(host);
    EXPECT_EQ(g1->getHostBody(), nullptr);
    EXPECT_EQ(g2->getHostBody(), nullptr);
    delete host;
}

TEST(WorldTest, BodyStuckAfterStepsWithoutStuckBodiesBreaksFreeInTheStep) {
    // The spring (first in the table, so it acts last in the step) pulls the guest by 60 after
    // the guest's own tick; only the step's host-break pass can then free it.
    World world;
    Body* host = makeBall("host", 0, 0, 5);
    Body* guest = makeBall("guest", 30, 0, 5);
    Body* anchor = makeBall("anchor", 100, 0, 5);
    world.add(new PhysTesk::Spring("spring", guest, anchor, 0, 10, 1, 1, 1000));
    world.add(host);
    world.add(guest);
    world.add(anchor);
    PhysTestSupport::step(world, 2);
    // Sticking is refused while last step's pull is still counted.
    guest->resetAccumulatedForce();
    guest->setHostBody(host, nullptr, 20);
    ASSERT_EQ(guest->getHostBody(), host);
    world.tick(true, 1.0f);
    EXPECT_EQ(guest->getHostBody(), nullptr);
}

TEST(WorldTest, BodyGeometriesAreInTheSpaceExactlyWhileInTheWorld) {
    World world;
    dSpaceID space = world.getGeometryManager()->getSpace();
    Body* body = new Body("tri", 3);
    body->addCircleGeom(5, 1, 0, 0, 0);
    body->addCircleGeom(5, 1, 10, 0, 0);
    body->addRectangleGeom(5, 5, 5, 1, 0, 10, 0.3f);
    world.add(body);
    EXPECT_EQ(dSpaceGetNumGeoms(space), 3);
    world.remove(body);
    EXPECT_EQ(dSpaceGetNumGeoms(space), 0);
    delete body;
}

TEST(WorldTest, ContactsOfAnOffsetGeometryReportItsBody) {
    World world;
    PairRecorder recorder;
    world.addCollisionListener(&recorder);
    world.add(PhysTestSupport::makeGround());
    Body* body = new Body("offset", 1);
    body->addCircleGeom(10, 1, 30, 0, 0.5f);
    body->setPosition(0, 9);
    world.add(body);
    world.detectCollisions();
    ASSERT_EQ(recorder.bodies.size(), 2u);
    EXPECT_TRUE(recorder.bodies[0] == body || recorder.bodies[1] == body);
    EXPECT_TRUE(world.bodiesIntersect(body, world.getBodyById("ground")));
    world.removeCollisionListener(&recorder);
}

TEST(WorldTest, IdsResolveAndForceFieldRemovalHandsTheFieldBack) {
    World world;
    PhysTesk::RadialForceField* suction = new PhysTesk::RadialForceField(
        PhysTesk::ForceField::FORCE, Vector2(0, 0), 50, -10, 0, 0, 0);
    world.addForceField(suction, "exit");
    EXPECT_EQ(world.getForceFieldById("exit"), suction);
    EXPECT_EQ(world.getForceFieldId(suction), "exit");
    world.removeForceField(suction);
    EXPECT_EQ(world.getForceFieldById("exit"), nullptr);
    EXPECT_EQ(suction->getWorld(), nullptr);
    EXPECT_EQ(world.getForceFieldId(suction), "");
    world.removeForceField(suction);
    delete suction;
}

namespace {

// Breaks the rule: removes a body from inside the collision pass.
class RemovingListener : public PhysTesk::CollisionListener {
public:
    bool collision(World* world, Body* b1, Body*, const Vector2&, const Vector2&, float) override {
        world->remove(b1);
        return true;
    }
    void postCollision(World*) override {}
};

} // namespace

TEST(WorldTest, ChangingTheWorldDuringTheCollisionPassIsRefused) {
    ZV_REQUIRE_ASSERTS();
    ZV_EXPECT_ASSERT({
        World world;
        RemovingListener listener;
        world.addCollisionListener(&listener);
        world.add(PhysTestSupport::makeGround());
        world.add(makeBall("ball", 0, 19));
        world.detectCollisions();
    });
}
