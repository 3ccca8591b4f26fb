/*
 * Lets bodies touch each other or the ground and checks what a collision pass makes of it, through
 * world.tick, which also steps the simulation, and world.detectCollisions, which does not. For a
 * touching pair the listeners are asked first; unless one vetoes or the bodies stick, the collided
 * hooks run and, in a tick, a contact is made with a surface computed from the materials. After
 * the pass each listener is told once through postCollision. The listeners are plain objects of
 * the tests, so they are taken out of the world again by hand or by the fixture.
 */
#include "PhysicsTestSupport.h"
#include "physics/CollisionListener.h"
#include "physics/CollisionManager.h"
#include "physics/Hinge.h"
#include "physics/Material.h"
#include "physics/Motor.h"
#include "physics/Slider.h"
#include "tests/support/FakeEnvironment.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using PhysTesk::Body;
using PhysTesk::CollisionListener;
using PhysTesk::CollisionManager;
using PhysTesk::Material;
using PhysTesk::World;
using PhysTestSupport::makeBall;
using PhysTestSupport::makeGravity;
using PhysTestSupport::makeGround;
using PhysTestSupport::step;
using TeskLib::Vector2;

namespace {

// Notes each pair it is asked about and gives the same answer every time: true lets the contact
// happen, false vetoes it. The number of passes can be read from posts, even when no pair was
// found.
class RecordingListener : public CollisionListener {
public:
    explicit RecordingListener(bool answer = true) : mAnswer(answer) {}
    bool collision(World*, Body* b1, Body* b2, const Vector2&, const Vector2&, float) override {
        pairs.push_back(std::make_pair(b1, b2));
        return mAnswer;
    }
    void postCollision(World*) override { ++posts; }

    std::vector<std::pair<Body*, Body*>> pairs;
    int posts = 0;

private:
    bool mAnswer;
};

// Counts its collided hooks.
class HookBody : public Body {
public:
    // The body has room for a single geometry, which the tests add themselves.
    HookBody(const char* name) : Body(name, 1) {}
    void collided(Body*, const Vector2&, const Vector2&) override { ++hooks; }
    int hooks = 0;
};

// A world with ground at y = 0 and gravity, unregistering its listeners before it goes.
class ContactTest : public ::testing::Test {
protected:
    ContactTest() {
        world.add(makeGround());
        world.addForceField(makeGravity(), "gravity");
    }
    ~ContactTest() override {
        for (CollisionListener* l : listeners) {
            world.removeCollisionListener(l);
        }
    }
    // Registers the listener and remembers it, so that the destructor can take it out again while
    // the world member still exists.
    void listen(CollisionListener* l) {
        world.addCollisionListener(l);
        listeners.push_back(l);
    }

    World world;
    std::vector<CollisionListener*> listeners;
};

} // namespace

TEST_F(ContactTest, BallFallsUnderGravityAndComesToRestOnTheLine) {
    Body* ball = makeBall("ball", 0, 100);
    world.add(ball);
    step(world, 5);
    EXPECT_LT(ball->getPosition().y, 100.0f);
    EXPECT_LT(ball->getLinearVelocity().y, 0.0f);
    step(world, 300);
    // The ball's radius is 20, so a ball at rest on the ground at y = 0 has its centre at 20.
    EXPECT_NEAR(ball->getPosition().y, 20.0f, 0.5f);
    EXPECT_NEAR(ball->getLinearVelocity().y, 0.0f, 0.05f);
    EXPECT_TRUE(ball->isInContact());
}

// With two materials the smaller friction and the smaller bounce win, but the larger bounce
// velocity: 0.1 of 0.1 and 0.9, 0.2 of 0.8 and 0.2, 12 of 5 and 12. A single material counts as it
// stands, and without any the surface gets friction 0, bounce 0.4 and bounce velocity 10.
TEST_F(ContactTest, SurfaceFollowsTheMaterialsOfTwoOneOrNoBodies) {
    Material slippery(0.1f, 0.8f, 5.0f, 0.0f);
    Material rough(0.9f, 0.2f, 12.0f, 0.0f);
    struct Case {
        Material* m1;
        Material* m2;
        double mu, bounce, bounceVel;
    } cases[] = {
        {&slippery, &rough, 0.1, 0.2, 12.0},
        {nullptr, &rough, 0.9, 0.2, 12.0},
        {&slippery, nullptr, 0.1, 0.8, 5.0},
        {nullptr, nullptr, 0.0, 0.4, 10.0},
    };
    for (const Case& c : cases) {
        Body a("a", 1);
        Body b("b", 1);
        a.setMaterial(c.m1);
        b.setMaterial(c.m2);
        // The surface is not initialised, so each value checked below has to be written by
        // computeSurface.
        dSurfaceParameters surface;
        world.getCollisionManager()->computeSurface(&a, &b, surface);
        EXPECT_EQ(surface.mode, 0x3006);
        EXPECT_NEAR(surface.mu, c.mu, 1e-6);
        EXPECT_NEAR(surface.bounce, c.bounce, 1e-6);
        EXPECT_NEAR(surface.bounce_vel, c.bounceVel, 1e-6);
    }
}

// Zero and negative values both mean that a body asks for no softness. 0.001 against 0.01 gives
// 0.01, and 0.001 against -1 gives 0.001; CFM and ERP are decided apart from each other, so the
// last case takes one from each body and sets both mode bits.
TEST_F(ContactTest, SoftnessIsTheLargerOfTwoPositiveValuesWithItsModeBit) {
    struct Case {
        float cfm1, cfm2, erp1, erp2;
        int mode;
        double cfm, erp;
    } cases[] = {
        {-1, -1, -1, -1, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0},
        {0.001f, -1, -1, -1, dContactSoftCFM, 0.001, 0},
        {0.001f, 0.01f, -1, -1, dContactSoftCFM, 0.01, 0},
        {-1, -1, 0.2f, 0.5f, dContactSoftERP, 0, 0.5},
        {0, 0.03f, 0.4f, 0, dContactSoftCFM | dContactSoftERP, 0.03, 0.4},
    };
    for (const Case& c : cases) {
        Body a("a", 1);
        Body b("b", 1);
        a.setSoftCFM(c.cfm1);
        b.setSoftCFM(c.cfm2);
        a.setSoftERP(c.erp1);
        b.setSoftERP(c.erp2);
        // Zeroed first, so that the expected mode consists of the softness bits alone.
        dSurfaceParameters surface{};
        CollisionManager::applySoftness(&a, &b, surface);
        EXPECT_EQ(surface.mode, c.mode)
            << c.cfm1 << " " << c.cfm2 << " " << c.erp1 << " " << c.erp2;
        EXPECT_NEAR(surface.soft_cfm, c.cfm, 1e-6);
        EXPECT_NEAR(surface.soft_erp, c.erp, 1e-6);
    }
}

TEST_F(ContactTest, BallBouncesOnlyWithBounceAndAboveTheBounceVelocity) {
    Material dead(0.5f, 0.0f, 10.0f, 0.0f);
    Material lively(0.5f, 0.9f, 10.0f, 0.0f);
    Material lazy(0.5f, 0.9f, 1000.0f, 0.0f);
    struct Case {
        Material* material;
        bool bounces;
    } cases[] = {{nullptr, true}, {&dead, false}, {&lively, true}, {&lazy, false}};
    // The ball comes down at about 30. That is above a bounce velocity of 10 but far below the
    // 1000 of the lazy material, which therefore does not bounce despite its 0.9. Without a
    // material the default bounce of 0.4 still sends the ball up at more than 5.
    for (const Case& c : cases) {
        Body* ball = makeBall("ball", 0, 60);
        ball->setMaterial(c.material);
        ball->setLinearVelocity(0, -30);
        world.add(ball);
        // The bounce may fall in any of the ten steps, so the highest upward speed of them all is
        // kept instead of the last one.
        float highestUpwards = 0.0f;
        for (int i = 0; i < 10; ++i) {
            world.tick(true, 1.0f);
            highestUpwards = std::max(highestUpwards, ball->getLinearVelocity().y);
        }
        EXPECT_EQ(highestUpwards > 5.0f, c.bounces) << highestUpwards;
        // Taking the ball out leaves the ground free for the next case, and makes deleting it the
        // test's task.
        world.remove(ball);
        delete ball;
    }
}

TEST_F(ContactTest, FrictionStopsASlidingBoxAndNoMaterialLetsItSlide) {
    Material rough(2.0f, 0.0f, 10.0f, 0.0f);
    struct Case {
        Material* material;
        bool slides;
    } cases[] = {{nullptr, true}, {&rough, false}};
    for (const Case& c : cases) {
        Body* box = new Body("box", 1);
        box->addRectangleGeom(40, 40, 40, 40, 0, 0, 0);
        box->setPosition(0, 20);
        box->setMaterial(c.material);
        world.add(box);
        // The box settles first, so that the sideways speed given next is slowed by friction alone
        // and not by the landing.
        step(world, 5);
        box->setLinearVelocity(5, 0);
        step(world, 30);
        EXPECT_EQ(box->getLinearVelocity().x > 4.0f, c.slides) << box->getLinearVelocity().x;
        world.remove(box);
        delete box;
    }
}

// The vetoing listener is registered first, so a pass that stopped at the first refusal would
// leave the watcher with fewer pairs.
TEST_F(ContactTest, VetoSuppressesTheContactButEveryListenerIsStillAsked) {
    RecordingListener veto(false);
    RecordingListener watcher(true);
    listen(&veto);
    listen(&watcher);
    HookBody* ball = new HookBody("ball");
    ball->addCircleGeom(20, 15, 0, 0, 0);
    // With a radius of 20 and the centre at 19 the ball overlaps the ground by 1, so the first
    // pass already finds the pair.
    ball->setPosition(0, 19);
    world.add(ball);
    world.tick(true, 1.0f);
    EXPECT_FALSE(veto.pairs.empty());
    EXPECT_EQ(veto.pairs.size(), watcher.pairs.size());
    EXPECT_EQ(watcher.posts, 1);
    EXPECT_EQ(ball->hooks, 0);
    EXPECT_FALSE(ball->isInContact());
    step(world, 20);
    // With every contact vetoed nothing holds the ball, and it sinks through the ground.
    EXPECT_LT(ball->getPosition().y, 0.0f);
}

TEST_F(ContactTest, DetectCollisionsAsksListenersAndHooksButMakesNoContact) {
    RecordingListener watcher;
    listen(&watcher);
    HookBody* ball = new HookBody("ball");
    ball->addCircleGeom(20, 15, 0, 0, 0);
    ball->setPosition(0, 19);
    world.add(ball);
    world.detectCollisions();
    EXPECT_EQ(watcher.pairs.size(), 1u);
    EXPECT_EQ(watcher.posts, 1);
    EXPECT_EQ(ball->hooks, 1);
    EXPECT_FALSE(ball->isInContact());
    // The same overlap in a tick does make a contact, which shows that the ball was not left out
    // above for some other reason.
    world.tick(true, 1.0f);
    EXPECT_TRUE(ball->isInContact());
}

TEST_F(ContactTest, EmptyPassStillCallsPostCollision) {
    World empty;
    RecordingListener watcher;
    empty.addCollisionListener(&watcher);
    empty.tick(true, 1.0f);
    EXPECT_EQ(watcher.posts, 1);
    EXPECT_TRUE(watcher.pairs.empty());
    // The watcher is declared after the world and is destroyed before it, so it must be
    // unregistered by then.
    empty.removeCollisionListener(&watcher);
}

// A yielding body gives way in a contact with one that does not, without pushing it: a stops and b
// stays exactly where it was. When neither yields, a passes its momentum on to b; when both do,
// each is only moved out of the overlap.
TEST(ContactYieldTest, YieldingBodyIsPushedAloneBothYieldingAreBothPushed) {
    struct Case {
        bool aYields, bYields;
        bool bPushedHard;
    } cases[] = {{false, false, true}, {true, false, false}, {true, true, false}};
    for (const Case& c : cases) {
        World world;
        Body* a = makeBall("a", 0, 0);
        // Two radii of 20 and centres 45 apart leave a gap of 5, which a has to cross before they
        // touch.
        Body* b = makeBall("b", 45, 0);
        a->setYield(c.aYields);
        b->setYield(c.bYields);
        world.add(a);
        world.add(b);
        a->setLinearVelocity(5, 0);
        step(world, 10);
        float bSpeed = b->getLinearVelocity().x;
        EXPECT_EQ(bSpeed > 2.0f, c.bPushedHard) << bSpeed;
        if (c.aYields) {
            EXPECT_LT(a->getLinearVelocity().x, 0.5f);
        }
        if (c.bYields) {
            // Pushed only out of the overlap, never by a's momentum.
            EXPECT_GT(b->getPosition().x, 45.0f);
        } else if (c.aYields) {
            EXPECT_FLOAT_EQ(b->getPosition().x, 45.0f);
        }
    }
}

TEST_F(ContactTest, StickyBallIsHostedByWhatItTouchesAndTearsOffAboveItsStickiness) {
    Material glue(0.5f, 0.0f, 10.0f, 30.0f);
    RecordingListener watcher;
    listen(&watcher);
    HookBody* ball = new HookBody("ball");
    ball->addCircleGeom(20, 15, 0, 0, 0);
    ball->setPosition(0, 18);
    ball->setMaterial(&glue);
    world.add(ball);
    // Either side can stick to the other; level geometry never does.
    Body* ground = world.getBodyById("ground");
    ground->setCanStick(false);
    world.tick(true, 1.0f);
    // Sticking takes the place of the ordinary contact: the listener is still asked about the
    // pair, but the collided hook does not run. The break force is the last value of the material,
    // 30.
    ASSERT_EQ(ball->getHostBody(), ground);
    EXPECT_FLOAT_EQ(ball->getBreakForce(), 30.0f);
    EXPECT_EQ(watcher.pairs.size(), 1u);
    EXPECT_EQ(ball->hooks, 0);
    // Moved by the depth along the contact normal.
    EXPECT_NEAR(ball->getRelativePosition().y, 20.0f, 1e-3);
    // Gravity alone, 3.75, is far below the break force of 30, so the ball stays hosted and no
    // longer moves.
    step(world, 5);
    EXPECT_NEAR(ball->getPosition().y, 20.0f, 1e-3);
    EXPECT_EQ(ball->getHostBody(), ground);

    // Gravity (3.75) plus a pull of 40 upwards: torn off at the host break check.
    PhysTesk::LinearForceField* pull =
        new PhysTesk::LinearForceField(PhysTesk::ForceField::FORCE, Vector2(0, 40), nullptr, 0, 0);
    world.addForceField(pull, nullptr);
    // The upward pull leaves 40 - 3.75 = 36.25, more than the 30 that holds.
    world.tick(true, 1.0f);
    EXPECT_EQ(ball->getHostBody(), nullptr);
    // The pull goes on, so the ball flies off and must not be caught by the ground again.
    step(world, 10);
    EXPECT_EQ(ball->getHostBody(), nullptr);
    EXPECT_GT(ball->getPosition().y, 30.0f);
}

TEST_F(ContactTest, RegressionBallTornOffStaticHostIsNotStuckBackInTheSameStep) {
    Material glue(0.5f, 0.0f, 10.0f, 30.0f);
    world.getBodyById("ground")->setCanStick(false);
    Body* ball = makeBall("ball", 0, 18);
    ball->setMaterial(&glue);
    world.add(ball);
    world.tick(true, 1.0f);
    ASSERT_NE(ball->getHostBody(), nullptr);
    // The gravity field is applied in the ball's own turn, before its tick tears it off.
    world.getForceField(0)->setEnabled(false);
    world.addForceField(
        new PhysTesk::LinearForceField(PhysTesk::ForceField::FORCE, Vector2(0, 50), nullptr, 0, 0),
        nullptr);
    // The pull of 50 exceeds 30, so the ball comes off in this step while it still touches the
    // ground. The same step must not take that touch as a reason to host it again.
    world.tick(true, 1.0f);
    EXPECT_EQ(ball->getHostBody(), nullptr);
}

TEST_F(ContactTest, BodiesJoinedByAJointDoNotCollide) {
    RecordingListener watcher;
    listen(&watcher);
    Body* a = makeBall("a", 0, 100);
    Body* b = makeBall("b", 30, 100);
    world.add(a);
    world.add(b);
    // The balls are 30 apart with radii of 20 and so overlap by 10; it is the hinge that keeps the
    // pair from being reported.
    world.addJoint(new PhysTesk::Hinge(Vector2(15, 100), a, b), nullptr);
    world.detectCollisions();
    EXPECT_TRUE(watcher.pairs.empty());
}

// Whether two bodies count as joined follows every way a joint comes and goes: only a joint
// that ties both of them counts, for as long as it is in the world, in copies too.
TEST(ConnectedBodiesTest, OnlyAJointInTheWorldTyingBothBodiesJoinsThem) {
    struct Case {
        const char* name;
        std::function<void(World&, Body* a, Body* b, Body* c)> setUp;
        bool joined;
    } cases[] = {
        {"nothing", [](World&, Body*, Body*, Body*) {}, false},
        {"hinge between them",
         [](World& w, Body* a, Body* b, Body*) {
             w.addJoint(new PhysTesk::Hinge(Vector2(15, 100), a, b), nullptr);
         },
         true},
        {"slider between them",
         [](World& w, Body* a, Body* b, Body*) {
             w.addJoint(new PhysTesk::Slider(Vector2(1, 0), a, b), nullptr);
         },
         true},
        {"each tied elsewhere",
         [](World& w, Body* a, Body* b, Body* c) {
             // Here a is tied to c, b to no second body, and the motor acts on b alone. Both
             // bodies have joints, but none has the two of them at its ends.
             w.addJoint(new PhysTesk::Hinge(Vector2(0, 150), a, c), nullptr);
             w.addJoint(new PhysTesk::Hinge(Vector2(30, 150), b, nullptr), nullptr);
             w.addJoint(new PhysTesk::Motor(b), nullptr);
         },
         false},
        {"hinge removed",
         [](World& w, Body* a, Body* b, Body*) {
             PhysTesk::Hinge* hinge = new PhysTesk::Hinge(Vector2(15, 100), a, b);
             w.addJoint(hinge, nullptr);
             w.removeJoint(hinge);
             // A removed joint is no longer the world's, so it is deleted here; those still in the
             // world are left to it.
             delete hinge;
         },
         false},
        {"one body out and back",
         [](World& w, Body* a, Body* b, Body*) {
             w.addJoint(new PhysTesk::Hinge(Vector2(15, 100), a, b), nullptr);
             // Removing a body ends its joints, and adding it again does not bring them back.
             w.remove(b);
             w.add(b);
         },
         false},
        {"two hinges, one removed",
         [](World& w, Body* a, Body* b, Body*) {
             PhysTesk::Hinge* first = new PhysTesk::Hinge(Vector2(15, 100), a, b);
             w.addJoint(first, nullptr);
             w.addJoint(new PhysTesk::Hinge(Vector2(15, 110), a, b), nullptr);
             // The second hinge still ties the bodies, so removing one joint must not clear the
             // connection as a whole.
             w.removeJoint(first);
             delete first;
         },
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        World world;
        Body* a = makeBall("a", 0, 100);
        Body* b = makeBall("b", 30, 100);
        Body* c = makeBall("c", 0, 200);
        world.add(a);
        world.add(b);
        world.add(c);
        // The balls a and b overlap, while c is 100 away from a. In the pass below, then, a and b
        // are the one pair that can be reported, and that happens exactly when they are not
        // joined.
        k.setUp(world, a, b, c);
        EXPECT_EQ(a->isConnectedTo(b), k.joined);
        EXPECT_EQ(b->isConnectedTo(a), k.joined);
        RecordingListener watcher;
        world.addCollisionListener(&watcher);
        world.detectCollisions();
        // Unregistered before the world is cloned, and before the watcher is destroyed at the end
        // of this pass of the loop.
        world.removeCollisionListener(&watcher);
        EXPECT_EQ(watcher.pairs.empty(), k.joined);

        TeskLib::CloneMap map;
        // The map leads from each original to its copy. The copied joints must tie the copied
        // bodies to each other for the answer to be the same.
        std::unique_ptr<World> copy(world.clone(&map));
        Body* a2 = TeskLib::Cloneable::remapped<Body>(map, a);
        Body* b2 = TeskLib::Cloneable::remapped<Body>(map, b);
        ASSERT_TRUE(a2 != nullptr && b2 != nullptr);
        EXPECT_EQ(a2->isConnectedTo(b2), k.joined);
    }
}

TEST_F(ContactTest, BodyThatDoesNotCollideIsNeverReported) {
    RecordingListener watcher;
    listen(&watcher);
    // The ball overlaps the ground by 1, so a pair would be reported if the ball took part in
    // collisions.
    Body* ball = makeBall("ball", 0, 19);
    ball->setCollide(false);
    world.add(ball);
    world.detectCollisions();
    EXPECT_TRUE(watcher.pairs.empty());
}

TEST(CollisionListenerTableTest, RemovalKeepsOrderAndAFullTableRefusesWithLogLine) {
    FakeEnvironment env;
    World world;
    RecordingListener l[21];
    for (int i = 0; i < 3; ++i) {
        world.addCollisionListener(&l[i]);
    }
    world.removeCollisionListener(&l[0]);
    // This listener was not registered; removing it leaves the table as it is.
    world.removeCollisionListener(&l[20]);
    PhysTesk::CollisionManager* manager = world.getCollisionManager();
    ASSERT_EQ(manager->getListenerCount(), 2);
    EXPECT_EQ(manager->getListener(0), &l[1]);
    EXPECT_EQ(manager->getListener(1), &l[2]);
    // Two listeners are left, these 17 make it 19, and l[0] is the 20th and last to fit. The next
    // one gets false and a log line, and the count stays at 20.
    for (int i = 3; i < 20; ++i) {
        EXPECT_TRUE(world.addCollisionListener(&l[i]));
    }
    EXPECT_TRUE(world.addCollisionListener(&l[0]));
    EXPECT_FALSE(world.addCollisionListener(&l[20]));
    EXPECT_EQ(manager->getListenerCount(), 20);
    EXPECT_TRUE(env.logContains("ERROR: CollisionManager::addCollisionListener"));
    for (int i = 0; i < 21; ++i) {
        world.removeCollisionListener(&l[i]);
    }
}

namespace {

// Writes its number into a log at every call and runs its action once, from the first call of
// the kind it is given for.
class ChangingListener : public CollisionListener {
public:
    ChangingListener(int number, std::vector<int>* log) : mNumber(number), mLog(log) {}
    bool collision(World*, Body*, Body*, const Vector2&, const Vector2&, float) override {
        mLog->push_back(mNumber);
        if (!inPost) {
            run();
        }
        return true;
    }
    void postCollision(World*) override {
        mLog->push_back(mNumber);
        if (inPost) {
            run();
        }
    }
    std::function<void()> action;
    bool inPost = false;

private:
    void run() {
        // The swap empties the action before it is called, so a later call finds nothing to run,
        // and the function being run lives in a local that the table's changes cannot reach.
        std::function<void()> once;
        once.swap(action);
        if (once) {
            once();
        }
    }
    int mNumber;
    std::vector<int>* mLog;
};

} // namespace

// A listener may add and remove listeners, itself too, from either call: the walk in progress
// still asks every listener that was there when it began and is still there, once; one added
// meanwhile waits for the next walk.
TEST(CollisionListenerTableTest, ListenersChangingTheTableDuringAPassLeaveTheOthersCalledOnce) {
    struct Case {
        const char* name;
        bool inPost;
        std::function<void(World&, std::vector<ChangingListener*>&)> change;
        // The listeners asked about the one contact, then those told after the pass.
        std::vector<int> calls;
    };
    // Makes a change that takes out one given listener; the index is copied into it, so it stays
    // valid after this call returns.
    const auto remove = [](int which) {
        return [which](World& w, std::vector<ChangingListener*>& l) {
            w.removeCollisionListener(l[which]);
        };
    };
    const auto addFourth = [](World& w, std::vector<ChangingListener*>& l) {
        w.addCollisionListener(l[3]);
    };
    // Listeners 0, 1 and 2 are registered and 1 makes the change. If it removes 0 when asked, 0
    // has already answered and 2 must not be skipped: 0, 1, 2, then 1, 2 after the pass. If it
    // adds 3 when asked, the walk over the contact leaves 3 out, but postCollision is a new walk
    // and includes it. If it adds 3 when told, the pass is over before 3 gets a turn.
    const std::vector<Case> cases = {
        {"asked: removes itself", false, remove(1), {0, 1, 2, 0, 2}},
        {"asked: removes the next", false, remove(2), {0, 1, 0, 1}},
        {"asked: removes the one before", false, remove(0), {0, 1, 2, 1, 2}},
        {"asked: adds one", false, addFourth, {0, 1, 2, 0, 1, 2, 3}},
        {"told: removes itself", true, remove(1), {0, 1, 2, 0, 1, 2}},
        {"told: removes the next", true, remove(2), {0, 1, 2, 0, 1}},
        {"told: adds one", true, addFourth, {0, 1, 2, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.add(makeGround());
        world.add(makeBall("ball", 0, 19));
        std::vector<int> log;
        std::vector<ChangingListener> owned;
        for (int i = 0; i < 4; ++i) {
            owned.emplace_back(i, &log);
        }
        // The pointers are taken after the last emplace_back, since a growing vector moves its
        // elements.
        std::vector<ChangingListener*> l;
        for (ChangingListener& listener : owned) {
            l.push_back(&listener);
        }
        for (int i = 0; i < 3; ++i) {
            world.addCollisionListener(l[i]);
        }
        l[1]->inPost = c.inPost;
        // The action refers to the locals of this loop pass, which is enough because it runs
        // inside detectCollisions below.
        l[1]->action = [&] { c.change(world, l); };
        world.detectCollisions();
        EXPECT_EQ(log, c.calls);
        // All four are removed whether or not the case left them registered, because they are
        // destroyed before the world.
        for (ChangingListener* listener : l) {
            world.removeCollisionListener(listener);
        }
    }
}
