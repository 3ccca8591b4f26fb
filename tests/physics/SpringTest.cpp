#include "physics/Spring.h"
#include "PhysicsTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

using PhysTesk::Body;
using PhysTesk::Spring;
using PhysTesk::World;
using PhysTestSupport::makeBall;
using PhysTestSupport::WatchedBody;
using TeskLib::Vector2;

namespace {

// Two balls of radius 5 and mass 10 in a world, the first at (distance, 0), the second at the
// origin.
struct Pair {
    explicit Pair(float distance) {
        b0 = makeBall("b0", distance, 0, 5, 10);
        b1 = makeBall("b1", 0, 0, 5, 10);
        world.add(b0);
        world.add(b1);
    }
    World world;
    Body* b0;
    Body* b1;
};

} // namespace

TEST(SpringTest, ForceFollowsStretchCompressionLimitAndEnabling) {
    struct Case {
        const char* what;
        float distance;
        float rest, stretch, compress, maxForce;
        bool enabled;
        float expectResult;
        float expectForceOnFirst; // x component; the first body lies to the right
    } cases[] = {
        {"at rest length", 50, 50, 6, 6, 99999, true, 0, 0},
        {"stretched", 60, 50, 6, 6, 99999, true, 60, -60},
        {"compressed", 40, 50, 6, 6, 99999, true, -60, 60},
        {"weak stretch", 150, 50, 0.0002f, 1, 99999, true, 0.02f, -0.02f},
        {"hard compression", 40, 50, 0.0002f, 1, 99999, true, -10, 10},
        {"clamped", 70, 50, 6, 6, 100, true, 100, -100},
        {"disabled", 70, 50, 6, 6, 99999, false, 0, 0},
        {"coincident", 0, 50, 6, 2, 99999, true, -100, 0},
    };
    for (const Case& c : cases) {
        Pair pair(c.distance);
        World& world = pair.world;
        Body* b0 = pair.b0;
        Body* b1 = pair.b1;
        // A spring without geometry keeps out of ODE but sits in the body table.
        Spring* spring = new Spring("s", b0, b1, 0, c.rest, c.stretch, c.compress, c.maxForce);
        spring->setEnabled(c.enabled);
        ASSERT_TRUE(world.add(spring));
        EXPECT_EQ(spring->getOdeId(), nullptr);
        EXPECT_NEAR(spring->applyForce(), c.expectResult, 1e-4) << c.what;
        EXPECT_NEAR(b0->getAccumulatedForce().x, c.expectForceOnFirst, 1e-4) << c.what;
        EXPECT_NEAR(b1->getAccumulatedForce().x, -c.expectForceOnFirst, 1e-4) << c.what;
    }
}

TEST(SpringTest, ForceOnTheFirstEndReachesItsOdeBodyItsHostOrNothing) {
    // The spring pulls the first end (at x = 60) by -60; only an enabled ODE body takes it,
    // and a stuck end hands it to its host while still counting it towards its break force.
    struct Case {
        const char* what;
        bool disabled;
        bool stuck;
        float expectOnOwnBody, expectOnHost, expectCounted;
    } cases[] = {
        {"free", false, false, -60, 0, -60},
        {"disabled", true, false, 0, 0, 0},
        {"stuck to a host", false, true, 0, -60, -60},
    };
    for (const Case& c : cases) {
        Pair pair(60);
        Body* host = makeBall("host", 60, 40, 5, 10);
        pair.world.add(host);
        if (c.disabled) {
            pair.b0->setDisabled(true);
        }
        if (c.stuck) {
            pair.b0->setHostBody(host, nullptr, 1e6f);
        }
        Spring spring("s", pair.b0, pair.b1, 0, 50, 6, 6, 99999);
        spring.applyForce();
        EXPECT_EQ(dBodyGetForce(pair.b0->getOdeId())[0], c.expectOnOwnBody) << c.what;
        EXPECT_EQ(dBodyGetForce(host->getOdeId())[0], c.expectOnHost) << c.what;
        EXPECT_EQ(pair.b0->getAccumulatedForce().x, c.expectCounted) << c.what;
        // The other end is free either way.
        EXPECT_EQ(dBodyGetForce(pair.b1->getOdeId())[0], 60) << c.what;
        EXPECT_EQ(pair.b1->getAccumulatedForce().x, 60) << c.what;
    }
}

TEST(SpringTest, WorldStepPullsThroughEnabledSpringsOnly) {
    for (bool enabled : {true, false}) {
        Pair pair(80);
        Spring* spring = new Spring("s", pair.b0, pair.b1, 0, 50, 1, 1, 1000);
        spring->setEnabled(enabled);
        pair.world.add(spring);
        pair.world.tick(true, 1.0f);
        // A pull of 30 on a mass of 10 for one step.
        EXPECT_NEAR(pair.b0->getLinearVelocity().x, enabled ? -3.0f : 0.0f, 1e-4) << enabled;
        EXPECT_NEAR(pair.b1->getLinearVelocity().x, enabled ? 3.0f : 0.0f, 1e-4) << enabled;
    }
}

TEST(SpringTest, DampingActsAlongRelativeVelocityCappedByTheSpringForce) {
    Pair pair(60);
    Body* b0 = pair.b0;
    Body* b1 = pair.b1;
    b0->setLinearVelocity(1, 1);
    // Damping 1 would give |(1,1)| * 1 * 1 = 1.41, under the cap of 0.15 * 60 = 9.
    Spring spring("s", b0, b1, 1.0f, 50, 6, 6, 99999);
    spring.applyForce();
    EXPECT_NEAR(b0->getAccumulatedForce().x, -60 - 1, 1e-4);
    EXPECT_NEAR(b0->getAccumulatedForce().y, -1, 1e-4);
    b0->resetAccumulatedForce();
    b1->resetAccumulatedForce();
    // Damping 100 is capped at 9 along the relative velocity.
    Spring strong("s", b0, b1, 100.0f, 50, 6, 6, 99999);
    strong.applyForce();
    EXPECT_NEAR(b0->getAccumulatedForce().x, -60 - 9 / 1.41421356f, 1e-3);
    EXPECT_NEAR(b0->getAccumulatedForce().y, -9 / 1.41421356f, 1e-3);
}

TEST(SpringTest, StretchedSpringPullsTwoBallsBackToItsRestLength) {
    Pair pair(80);
    Body* b0 = pair.b0;
    Body* b1 = pair.b1;
    pair.world.add(new Spring("s", b0, b1, 1.5f, 50, 0.5f, 0.5f, 99999));
    PhysTestSupport::step(pair.world, 300);
    EXPECT_NEAR((b0->getPosition() - b1->getPosition()).length(), 50.0f, 1.0f);
    EXPECT_NEAR(b0->getPosition().x + b1->getPosition().x, 80.0f, 1e-2);
}

TEST(SpringTest, RegressionFinishedBodyStillNamedByASpringIsNotDeletedUnderIt) {
    World world;
    bool deleted = false;
    Body* anchor = makeBall("anchor", 0, 0, 5, 10);
    WatchedBody* doomed = new WatchedBody("watched", &deleted);
    doomed->setPosition(60, 0);
    world.add(anchor);
    // In an earlier slot than the body, the spring is ticked after it.
    Spring* spring = new Spring("s", anchor, doomed, 1, 50, 6, 6, 99999);
    world.add(spring);
    world.add(doomed);
    doomed->markForRemoval();
    world.tick(true, 1.0f);
    EXPECT_FALSE(doomed->isInWorld());
    EXPECT_EQ(world.getBodyCount(), 2);
    EXPECT_FALSE(deleted);
    world.tick(true, 1.0f);
    EXPECT_FALSE(deleted);
    // Once its last spring is gone, the next step deletes it.
    world.remove(spring);
    delete spring;
    world.tick(true, 1.0f);
    EXPECT_TRUE(deleted);
}

TEST(SpringTest, SubclassOverridesOfTheEndsAndTheFieldsRunInTheWorldsStep) {
    // The step drives the layer's own classes directly; a subclass must still be reached
    // through its overrides, for the spring's forces and for the fields'.
    class Recording : public Body {
    public:
        explicit Recording(const char* name) : Body(name, 1) { addCircleGeom(5, 40, 0, 0, 0); }
        void addForce(float fx, float fy) override {
            forces.push_back(Vector2(fx, fy));
            Body::addForce(fx, fy);
        }
        void addForce(const Vector2& force) override { addForce(force.x, force.y); }
        float getMass() override { return 80.0f; }
        std::vector<Vector2> forces;
    };
    World world;
    world.addForceField(PhysTestSupport::makeGravity(), nullptr);
    Recording* end = new Recording("end");
    end->setPosition(100, 0);
    world.add(end);
    Body* anchor = makeBall("anchor", 0, 0, 5, 10);
    world.add(anchor);
    world.add(new Spring("spring", end, anchor, 0, 50, 2, 2, 1000));
    world.tick(true, 1.0f);
    // The spring (it ticks first, from the end of the table) pulls with 2 x (100 - 50); the
    // overridden mass doubles gravity.
    ASSERT_EQ(end->forces.size(), 2u);
    EXPECT_NEAR(end->forces[0].x, -100.0f, 1e-3);
    EXPECT_NEAR(end->forces[0].y, 0.0f, 1e-3);
    EXPECT_NEAR(end->forces[1].x, 0.0f, 1e-3);
    EXPECT_NEAR(end->forces[1].y, -20.0f, 1e-3);
}

TEST(SpringTest, ABodyDisabledDuringTheStepTakesNoForceFromTheSpringsAfterIt) {
    // The step asks ODE once per stretch whether a spring's end is enabled; code outside the
    // layer (here a body's tick) that disables an end ends the stretch, and the springs after
    // it see the change.
    class Disabler : public Body {
    public:
        explicit Disabler(Body* target) : Body("disabler", 1), target(target) {
            addCircleGeom(5, 10, 0, 0, 0);
            setPosition(0, 500);
        }
        bool tick() override {
            target->setDisabled(true);
            return Body::tick();
        }
        Body* target;
    };
    World world;
    Body* a = makeBall("a", 100, 0, 5, 10);
    Body* b = makeBall("b", 0, 0, 5, 10);
    // The walk goes from the end of the table: b, a, the first spring, the disabler, the second
    // spring. Each spring pulls with 2 x (100 - 50).
    world.add(new Spring("after", a, b, 0, 50, 2, 2, 1000));
    world.add(new Disabler(a));
    world.add(new Spring("before", a, b, 0, 50, 2, 2, 1000));
    world.add(a);
    world.add(b);
    world.tick(true, 1.0f);
    EXPECT_FLOAT_EQ(a->getAccumulatedForce().x, -100.0f);
    EXPECT_FLOAT_EQ(b->getAccumulatedForce().x, 200.0f);
}

TEST(SpringTest, ASpringsSecondForcePassInItsOwnTurnSeesAnEndItsTickDisabled) {
    // A spring's first force pass in its turn keeps its ends' enabled states for that pass
    // only: a tick that disables an end after it and pulls again must see the change.
    class TwiceOverDisabling : public Spring {
    public:
        TwiceOverDisabling(Body* a, Body* b) : Spring("twice", a, b, 0, 50, 2, 2, 1000) {}
        bool tick() override {
            applyForce();
            getBody0()->setDisabled(true);
            applyForce();
            return false;
        }
    };
    World world;
    Body* a = makeBall("a", 100, 0, 5, 10);
    Body* b = makeBall("b", 0, 0, 5, 10);
    // The walk goes from the end of the table: the balls' turns (which clear their forces),
    // then the spring's.
    world.add(new TwiceOverDisabling(a, b));
    world.add(a);
    world.add(b);
    world.tick(true, 1.0f);
    // The first pass pulls each end with 2 x (100 - 50); the second reaches b alone.
    EXPECT_FLOAT_EQ(a->getAccumulatedForce().x, -100.0f);
    EXPECT_FLOAT_EQ(b->getAccumulatedForce().x, 200.0f);
}

TEST(SpringTest, AnEndWhoseForcesAreNoLongerDeclaredTheBodysGetsThemThroughItsOverride) {
    // A class whose addForce is Body's only in some states (a ball that hands its forces on
    // while it climbs) declares so; once it withdraws the declaration, every push of the
    // springs and the fields goes through its override again.
    class Handing : public Body {
    public:
        Handing() : Body("handing", 1) {
            addCircleGeom(5, 40, 0, 0, 0);
            setPosition(100, 0);
        }
        void addForce(float fx, float fy) override {
            if (!forcesAsBody()) {
                handed.push_back(Vector2(fx, fy));
                return;
            }
            Body::addForce(fx, fy);
        }
        void addForce(const Vector2& force) override { addForce(force.x, force.y); }
        void declare(bool asBody) { declareForcesAsBody(asBody); }
        std::vector<Vector2> handed;
    };
    struct Case {
        bool declared;
        size_t expectHanded;
        float expectOwnX, expectOwnY;
    } cases[] = {
        {true, 0, -100.0f, -10.0f},
        {false, 2, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declared ? "declared" : "withdrawn");
        World world;
        world.addForceField(PhysTestSupport::makeGravity(), nullptr);
        Handing* end = new Handing();
        end->declare(c.declared);
        Body* anchor = makeBall("anchor", 0, 0, 5, 10);
        // The spring's turn comes after the ends' (the walk goes from the end of the table).
        world.add(new Spring("spring", end, anchor, 0, 50, 2, 2, 1000));
        world.add(end);
        world.add(anchor);
        world.tick(true, 1.0f);
        EXPECT_EQ(end->handed.size(), c.expectHanded);
        EXPECT_NEAR(end->getAccumulatedForce().x, c.expectOwnX, 1e-3);
        EXPECT_NEAR(end->getAccumulatedForce().y, c.expectOwnY, 1e-3);
    }
}
