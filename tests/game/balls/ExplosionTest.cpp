// Explosions on the real physics layer: two world ticks of life, a static circle in its own
// category that meets only level geometry and pushes dynamic geometry out, and nothing sticks.
#include "game/balls/Explosion.h"
#include "physics/CollisionListener.h"
#include "tests/game/balls/StrandTestKit.h"

#include <set>

using TeskLib::Vector2;

namespace {

// Records the bodies the explosion meets in the collision pass, keeping every contact.
class ExplosionContacts : public PhysTesk::CollisionListener {
public:
    // The explosion may come as either body of the pair, so both are tried. A body touched at
    // several points or in both ticks is still one entry, because met is a set.
    bool collision(PhysTesk::World*, PhysTesk::Body* a, PhysTesk::Body* b, const Vector2&,
                   const Vector2&, float) override {
        if (dynamic_cast<Explosion*>(a) != nullptr) {
            met.insert(b);
        } else if (dynamic_cast<Explosion*>(b) != nullptr) {
            met.insert(a);
        }
        return true;
    }
    void postCollision(PhysTesk::World*) override {}
    std::set<PhysTesk::Body*> met;
};

// Makes a 20 x 20 box that stays the caller's: the test adds it, removes it and deletes it. The
// category decides whether an explosion meets it.
PhysTesk::Body* geometry(float x, float y, unsigned long category, bool isStatic) {
    auto* body = new PhysTesk::Body("", 1);
    body->setIsStatic(isStatic);
    body->addRectangleGeom(20, 20, 20, isStatic ? 0.0f : 10.0f, 0, 0, 0);
    body->setPosition(x, y);
    body->setCategoryBits(category);
    return body;
}

using ExplosionTest = StrandWorldTest;

} // namespace

TEST_F(ExplosionTest, LivesExactlyTwoWorldTicks) {
    auto* e = new Explosion(Vector2(10, 20), 50.0f, 300.0f);
    EXPECT_TRUE(e->isStatic());
    EXPECT_EQ(4096u, e->getCategoryBits());
    // 224 is 128 + 64 + 32, which takes in the categories 128 and 32 used for geometry in the next
    // test, but not 2048.
    EXPECT_EQ(224u, e->getCollideBits());
    EXPECT_FALSE(e->canStick());
    EXPECT_NEAR(300.0f, e->getMass(), 1e-3f) << "the level reads the blast's strength here";
    ASSERT_EQ(1, e->getGeomCount());
    EXPECT_NEAR(50.0, dGeomSphereGetRadius(e->getGeom(0)), 1e-6);
    ASSERT_TRUE(world->add(e));
    EXPECT_EQ(Vector2(10, 20), e->getPosition());
    world->tick(true, 1.0f);
    ASSERT_EQ(1, world->getBodyCount()) << "after the first tick";
    EXPECT_EQ(1, e->getTicksLeft());
    world->tick(true, 1.0f);
    // The explosion deletes itself with its second tick, so from here on only the world's count
    // may be read, not e.
    EXPECT_EQ(0, world->getBodyCount()) << "removed and deleted by the second";
}

TEST_F(ExplosionTest, MeetsOnlyGeometryAndPushesDynamicGeometryOut) {
    // The box covers x from 20 to 40 and so overlaps the blast's radius of 40. The wall mirrors it
    // on the other side.
    PhysTesk::Body* pushed = geometry(30, 0, 128, false);
    PhysTesk::Body* wall = geometry(-30, 0, 32, true);
    // Geometry of a category outside the blast's that meets only its own kind.
    PhysTesk::Body* other = geometry(0, 30, 2048, false);
    // Neither side asks for the other: 2048 is not in the blast's 224, and this mask lacks the
    // blast's 4096.
    other->setCollideBits(2048);
    for (PhysTesk::Body* body : {pushed, wall, other}) {
        ASSERT_TRUE(world->add(body));
    }
    // Both balls are well inside the radius, 30 and about 28 from the centre, so only the
    // categories can keep the blast off them.
    NolpBall* falling = ball(burningType(), 0, -30, true);
    NolpBall* attached = ball(burningType(), 20, -20, true);
    attached->setState(NolpBall::ATTACHED);
    ExplosionContacts contacts;
    world->addCollisionListener(&contacts);
    world->add(new Explosion(Vector2(0, 0), 40.0f, 100.0f));
    world->tick(true, 1.0f);
    world->tick(true, 1.0f);
    // The listener lives on the stack, so it has to leave the world before the test returns.
    world->removeCollisionListener(&contacts);
    EXPECT_EQ((std::set<PhysTesk::Body*>{pushed, wall}), contacts.met);
    EXPECT_GT(pushed->getLinearVelocity().x, 0.0f) << "pushed out, away from the centre";
    EXPECT_EQ(Vector2(0, 0), falling->getLinearVelocity());
    EXPECT_EQ(Vector2(0, 0), other->getLinearVelocity());
    EXPECT_EQ(nullptr, falling->getHostBody());
    // The explosion is gone by itself after two ticks, but these bodies belong to the test and
    // must leave the world before they are deleted.
    for (PhysTesk::Body* body : {pushed, wall, other}) {
        world->remove(body);
        delete body;
    }
}

TEST_F(ExplosionTest, WithoutARadiusItHasNoCircleAndStillGoes) {
    auto* e = new Explosion(Vector2(0, 0), 0.0f, 100.0f);
    // The circle is refused with a logged error, and the body goes on without geometry. Its life
    // is counted in ticks, so it needs no contact to end.
    EXPECT_EQ(0, e->getGeomCount());
    EXPECT_TRUE(env.logContains("ERROR: Body::addCircleGeom")) << env.logText();
    ASSERT_TRUE(world->add(e));
    world->tick(true, 1.0f);
    world->tick(true, 1.0f);
    EXPECT_EQ(0, world->getBodyCount());
}
