#include "PhysicsTestSupport.h"
#include "physics/CollisionListener.h"
#include "physics/ForceFieldListener.h"
#include "physics/GeometryManager.h"
#include "physics/RadialForceField.h"
#include "physics/Spring.h"
#include "tests/support/FakeEnvironment.h"
#include "tests/support/TestAssert.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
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

TEST(WorldTest, TotalKineticEnergiesSumTheirKindOverTheBodies) {
    World world;
    Body* a = makeBall("a", 0, 0);
    Body* b = makeBall("b", 100, 0);
    world.add(a);
    world.add(b);
    a->setLinearVelocity(3, 4);
    b->setLinearVelocity(0, -1);
    b->setAngularVelocity(2.0f);
    const float linear = a->getMass() / 2 * 25 + b->getMass() / 2;
    const float rotational = b->getRotationalKineticEnergy();
    EXPECT_GT(rotational, 0.0f);
    EXPECT_FLOAT_EQ(world.getTotalLinearKineticEnergy(), linear);
    EXPECT_FLOAT_EQ(world.getTotalRotationalKineticEnergy(), rotational);
    EXPECT_FLOAT_EQ(world.getTotalKineticEnergy(), linear + rotational);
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

namespace {

// A ball that writes its name into a log when it ticks and runs the action it is given once,
// from its next tick.
class ActingBall : public Body {
public:
    ActingBall(const std::string& name, float x, std::vector<std::string>* log)
        : Body(name.c_str(), 1), mLog(log) {
        addCircleGeom(20, 10, 0, 0, 0);
        setPosition(x, 0);
    }
    bool tick() override {
        mLog->push_back(getName());
        runAction();
        return Body::tick();
    }
    void runAction() {
        std::function<void()> action;
        action.swap(mAction);
        if (action) {
            action();
        }
    }
    void setAction(std::function<void()> action) { mAction = std::move(action); }

private:
    std::vector<std::string>* mLog;
    std::function<void()> mAction;
};

// Runs a ball's action when the ball enters the field, instead of in the ball's tick.
class EnteringListener : public PhysTesk::ForceFieldListener {
public:
    void bodyEntered(PhysTesk::ForceField*, Body* body) override {
        if (body == actor) {
            actor->runAction();
        }
    }
    void bodyLeft(PhysTesk::ForceField*, Body*) override {}
    ActingBall* actor = nullptr;
};

std::vector<std::string> namesInSlotOrder(const World& world) {
    std::vector<std::string> names;
    for (int i = 0; i < world.getBodyCount(); ++i) {
        names.push_back(world.getBody(i)->getName());
    }
    return names;
}

} // namespace

// The step walks the bodies from the last slot down. Whatever a body's tick or a field
// listener does to the table, every body that was there when the step began and is still
// there is ticked exactly once; a body added during the step waits for the next one.
TEST(WorldTest, ABodyChangingTheTableDuringTheStepLeavesEveryOtherBodyTickedOnce) {
    typedef std::vector<ActingBall*> Balls;
    struct Case {
        const char* name;
        bool fromFieldListener;
        // Done by b2 (slot 2 of b0..b3); the bodies it takes out of the world go to handedBack.
        std::function<void(World&, Balls&, std::vector<Body*>& handedBack,
                           std::vector<std::string>* log)>
            change;
        std::vector<std::string> ticked;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases = {
        {"finishes in its own tick",
         false,
         [](World&, Balls& b, std::vector<Body*>&, std::vector<std::string>*) {
             b[2]->markForRemoval();
         },
         {"b3", "b2", "b1", "b0"},
         {"b0", "b1", "b3"}},
        {"removes a body not yet ticked",
         false,
         [](World& w, Balls& b, std::vector<Body*>& out, std::vector<std::string>*) {
             w.remove(b[0]);
             out.push_back(b[0]);
         },
         {"b3", "b2", "b1"},
         {"b1", "b2", "b3"}},
        {"removes a body already ticked",
         false,
         [](World& w, Balls& b, std::vector<Body*>& out, std::vector<std::string>*) {
             w.remove(b[3]);
             out.push_back(b[3]);
         },
         {"b3", "b2", "b1", "b0"},
         {"b0", "b1", "b2"}},
        {"removes one not yet ticked and finishes",
         false,
         [](World& w, Balls& b, std::vector<Body*>& out, std::vector<std::string>*) {
             w.remove(b[1]);
             out.push_back(b[1]);
             b[2]->markForRemoval();
         },
         {"b3", "b2", "b0"},
         {"b0", "b3"}},
        {"adds a body",
         false,
         [](World& w, Balls&, std::vector<Body*>&, std::vector<std::string>* log) {
             w.add(new ActingBall("b4", 400, log));
         },
         {"b3", "b2", "b1", "b0"},
         {"b0", "b1", "b2", "b3", "b4"}},
        {"a field listener removes a body not yet ticked",
         true,
         [](World& w, Balls& b, std::vector<Body*>& out, std::vector<std::string>*) {
             w.remove(b[0]);
             out.push_back(b[0]);
         },
         {"b3", "b2", "b1"},
         {"b1", "b2", "b3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        std::vector<Body*> handedBack;
        EnteringListener listener;
        {
            World world;
            Balls balls;
            for (int i = 0; i < 4; ++i) {
                balls.push_back(new ActingBall("b" + std::to_string(i), 100.0f * i, &log));
                world.add(balls.back());
            }
            PhysTesk::LinearForceField* field = new PhysTesk::LinearForceField(
                PhysTesk::ForceField::FORCE, Vector2(), nullptr, 0, 0);
            world.addForceField(field, nullptr);
            balls[2]->setAction([&] { c.change(world, balls, handedBack, &log); });
            if (c.fromFieldListener) {
                // Entering the field comes before the tick in the ball's turn.
                field->setListener(&listener);
                listener.actor = balls[2];
            }
            world.tick(true, 1.0f);
            EXPECT_EQ(log, c.ticked);
            EXPECT_EQ(namesInSlotOrder(world), c.after);

            // The table stays sound: the next step ticks each body once, from the last slot.
            log.clear();
            world.tick(true, 1.0f);
            std::vector<std::string> expected(c.after.rbegin(), c.after.rend());
            EXPECT_EQ(log, expected);
            field->setListener(nullptr);
        }
        for (Body* body : handedBack) {
            delete body;
        }
    }
}

namespace {

// A body whose class overrides addForce, as the game's balls do, only to forward to Body's. It
// either declares its forces Body's, and the step takes the fast paths for it (a settled
// field's applyInsideAsBody, a spring's pushFreePair), or does not, and every push goes the
// general way (the field's push, Spring's push through the override, Body's addLiveForce).
class Forwarding : public Body {
public:
    Forwarding(float x, float y, float mass, Vector2 velocity, bool declared)
        : Body("forwarding", 1), mVelocity(velocity) {
        addCircleGeom(5, mass, 0, 0, 0);
        setPosition(x, y);
        declareForcesAsBody(declared);
    }
    void addForce(float fx, float fy) override { Body::addForce(fx, fy); }
    void addForce(const Vector2& force) override { Body::addForce(force); }
    void addedToWorld(World* world) override {
        Body::addedToWorld(world);
        setLinearVelocity(mVelocity);
    }

private:
    Vector2 mVelocity;
};

struct FastPathCase {
    const char* what;
    std::vector<PhysTesk::LinearForceField*> (*fields)();
    // Masses of the bodies, 60 apart on a row, with velocities that differ from body to body.
    std::vector<float> masses;
    // Springs between bodies i and i + 1: damping, rest length, stretch, compression, max force.
    struct SpringSpec {
        int first;
        float damping, rest, stretch, compress, maxForce;
    };
    std::vector<SpringSpec> springs;
    bool antigrav; // the odd bodies' antigravity is active (factor 0.6)
};

std::vector<PhysTesk::LinearForceField*> gravityOnly() {
    return {PhysTestSupport::makeGravity(-10.0f)};
}
std::vector<PhysTesk::LinearForceField*> gravityAndWind() {
    return {PhysTestSupport::makeGravity(-9.81f),
            new PhysTesk::LinearForceField(PhysTesk::ForceField::FORCE, Vector2(0.37f, 0.11f),
                                           nullptr, 0, 0)};
}
std::vector<PhysTesk::LinearForceField*> noFields() {
    return {};
}
// Changed after they were made: a wind dampened, one switched off, one switched off and on.
std::vector<PhysTesk::LinearForceField*> windsChangedAfterMaking() {
    using PhysTesk::ForceField;
    using PhysTesk::LinearForceField;
    auto* damped = new LinearForceField(ForceField::FORCE, Vector2(0.37f, 0.11f), nullptr, 0, 0);
    damped->setDampening(0.25f);
    auto* off = new LinearForceField(ForceField::FORCE, Vector2(-0.5f, 0.2f), nullptr, 0, 0);
    off->setEnabled(false);
    auto* back = new LinearForceField(ForceField::FORCE, Vector2(0.05f, 0.3f), nullptr, 0, 0);
    back->setEnabled(false);
    back->setEnabled(true);
    return {PhysTestSupport::makeGravity(-9.81f), damped, off, back};
}

// A ball of a class of its own whose forces are Body's, as the game's balls declare theirs.
class OwnForcesBall : public Body {
public:
    OwnForcesBall() : Body("", 1) { declareForcesAsBody(true); }
    void addForce(float fx, float fy) override { Body::addForce(fx, fy); }
    void addForce(const Vector2& force) override { Body::addForce(force); }
};

class EntryCounter : public PhysTesk::ForceFieldListener {
public:
    void bodyEntered(PhysTesk::ForceField*, Body*) override { ++entered; }
    void bodyLeft(PhysTesk::ForceField*, Body*) override { ++left; }
    int entered = 0;
    int left = 0;
};

// What ODE holds of a body's place and motion, bit for bit.
std::vector<dReal> odeState(Body* body) {
    std::vector<dReal> state;
    for (const dReal* values :
         {dBodyGetPosition(body->getOdeId()), dBodyGetLinearVel(body->getOdeId()),
          dBodyGetAngularVel(body->getOdeId())}) {
        state.insert(state.end(), values, values + 3);
    }
    return state;
}

} // namespace

// The step's fast paths restate rules of the general ones for speed: a settled field's push on a
// body whose forces are Body's, and a spring's push on two ends that both push free. Each must
// give exactly the general path's forces, bit for bit, step after step: the same world made of
// bodies that declare their forces Body's and of bodies that do not must not drift apart.
TEST(WorldTest, FastPathsGiveTheGeneralPathsForcesBitForBit) {
    using Spec = FastPathCase::SpringSpec;
    const FastPathCase cases[] = {
        {"gravity on odd masses", gravityOnly, {1.0f, 3.3f, 40.0f, 0.7f, 123.4f}, {}, false},
        {"gravity and a wind", gravityAndWind, {2.5f, 17.0f, 0.3f}, {}, false},
        {"gravity and winds changed after they were made",
         windsChangedAfterMaking,
         {2.5f, 17.0f, 0.3f},
         {},
         false},
        {"gravity, antigravity on every other body", gravityOnly, {5.0f, 7.0f, 9.0f}, {}, true},
        {"undamped springs, stretched and compressed",
         noFields,
         {10.0f, 10.0f, 4.0f},
         {Spec{0, 0.0f, 50.0f, 6.0f, 6.0f, 99999.0f}, Spec{1, 0.0f, 75.0f, 2.0f, 9.0f, 99999.0f}},
         false},
        {"damped springs sharing a body, one at its force limit",
         noFields,
         {10.0f, 3.0f, 25.0f, 8.0f},
         {Spec{0, 0.9f, 40.0f, 6.0f, 6.0f, 99999.0f}, Spec{1, 2.5f, 70.0f, 30.0f, 5.0f, 120.0f},
          Spec{2, 0.3f, 60.0f, 1.5f, 1.5f, 99999.0f}},
         false},
        {"damped springs under gravity and a wind",
         gravityAndWind,
         {10.0f, 3.0f, 25.0f},
         {Spec{0, 1.2f, 45.0f, 6.0f, 4.0f, 99999.0f}, Spec{1, 0.4f, 65.0f, 3.0f, 3.0f, 99999.0f}},
         false},
    };
    for (const FastPathCase& c : cases) {
        SCOPED_TRACE(c.what);
        World worlds[2];
        std::vector<Body*> bodies[2];
        for (int w = 0; w < 2; ++w) {
            const bool declared = w == 0;
            for (PhysTesk::LinearForceField* field : c.fields()) {
                ASSERT_TRUE(worlds[w].addForceField(field, nullptr));
            }
            for (std::size_t i = 0; i < c.masses.size(); ++i) {
                const float k = float(i);
                auto* body = new Forwarding(60.0f * k, 3.0f * k * k, c.masses[i],
                                            Vector2(1.7f - 0.9f * k, 0.6f * k - 1.1f), declared);
                if (c.antigrav && i % 2 == 1) {
                    body->setAntigravFactor(0.6f);
                    body->setAntigravActive(true);
                }
                bodies[w].push_back(body);
            }
            // The springs come first: the walk goes from the end of the table, so their turns
            // follow the bodies' (which start each body's counted force anew).
            for (const Spec& s : c.springs) {
                ASSERT_TRUE(worlds[w].add(
                    new PhysTesk::Spring("spring", bodies[w][s.first], bodies[w][s.first + 1],
                                         s.damping, s.rest, s.stretch, s.compress, s.maxForce)));
            }
            for (Body* body : bodies[w]) {
                ASSERT_TRUE(worlds[w].add(body));
            }
        }
        // The first step settles which fields each body lies in; the fast paths start after it.
        for (int tick = 0; tick < 6; ++tick) {
            worlds[0].tick(true, 1.0f);
            worlds[1].tick(true, 1.0f);
            for (std::size_t i = 0; i < bodies[0].size(); ++i) {
                SCOPED_TRACE(testing::Message() << "tick " << tick << ", body " << i);
                Body* fast = bodies[0][i];
                Body* general = bodies[1][i];
                EXPECT_EQ(fast->getAccumulatedForce().x, general->getAccumulatedForce().x);
                EXPECT_EQ(fast->getAccumulatedForce().y, general->getAccumulatedForce().y);
                EXPECT_EQ(fast->getLinearVelocity().x, general->getLinearVelocity().x);
                EXPECT_EQ(fast->getLinearVelocity().y, general->getLinearVelocity().y);
                EXPECT_EQ(fast->getPosition().x, general->getPosition().x);
                EXPECT_EQ(fast->getPosition().y, general->getPosition().y);
            }
        }
        // The forces were not all nothing.
        float moved = 0.0f;
        for (Body* body : bodies[0]) {
            moved += body->getAccumulatedForce().length();
        }
        EXPECT_GT(moved, 0.0f);
    }
}

// A level's exit suction: a radial field of the layer's class, unlimited, with dampening, off
// until the exit opens. Nobody listens to it, so settled bodies take the short turn in it; the
// same world with a listener on the field takes the general one. Both must end bit for bit
// alike, the inside bits included, whether the field is on or off, for bodies of the layer's
// class and of a class whose forces are Body's.
TEST(WorldTest, SettledTurnInAnUnheardRadialFieldMatchesTheGeneralTurn) {
    for (const bool enabled : {false, true}) {
        for (const bool ownClass : {false, true}) {
            SCOPED_TRACE(std::string(enabled ? "field on, " : "field off, ") +
                         (ownClass ? "balls of a subclass" : "balls of Body"));
            EntryCounter counter;
            std::vector<std::vector<dReal>> ends[2];
            std::vector<bool> inside[2];
            for (const bool heard : {false, true}) {
                World::seedSolver(1);
                World world;
                world.add(PhysTestSupport::makeGround());
                world.addForceField(PhysTestSupport::makeGravity(), "gravity");
                auto* suction = new PhysTesk::RadialForceField(
                    PhysTesk::ForceField::FORCE, Vector2(100, 150), 75, -40, -40, 4, 0);
                suction->setAntigrav(false);
                suction->setRadiusLimit(false);
                suction->setEnabled(enabled);
                world.addForceField(suction, "suction");
                // Heard from after it joined the world: the world must learn of the listener.
                if (heard) {
                    suction->setListener(&counter);
                }
                std::vector<Body*> balls;
                for (int i = 0; i < 6; ++i) {
                    Body* ball = ownClass ? new OwnForcesBall() : new Body("", 1);
                    ball->addCircleGeom(20, 15, 0, 0, 0);
                    ball->setPosition(40.0f * i, 60.0f + 35.0f * i);
                    world.add(ball);
                    balls.push_back(ball);
                }
                PhysTestSupport::step(world, 1);
                for (int i = 1; i < world.getBodyCount(); ++i) {
                    EXPECT_EQ(world.settlesAt(i), !heard) << "slot " << i;
                }
                PhysTestSupport::step(world, 60);
                for (Body* ball : balls) {
                    ends[heard].push_back(odeState(ball));
                    inside[heard].push_back(world.isInside(ball, suction));
                }
            }
            EXPECT_EQ(ends[0], ends[1]);
            EXPECT_EQ(inside[0], inside[1]);
            // The balls crossed the circle: the bits had something to follow.
            EXPECT_GT(counter.entered + counter.left, 0);
        }
    }
}

namespace {

class CrossingRecorder : public PhysTesk::ForceFieldListener {
public:
    void bodyEntered(PhysTesk::ForceField*, Body* body) override { notices.push_back({body, 1}); }
    void bodyLeft(PhysTesk::ForceField*, Body* body) override { notices.push_back({body, -1}); }
    std::vector<std::pair<Body*, int>> notices;
};

} // namespace

// The world keeps nothing for a radial field nobody listens to: whether a body lies inside is
// where it lies, and a listener that arrives later (or again) hears each crossing of the circle
// from where the bodies lay when it arrived, pass by pass, never a crossing from before.
TEST(WorldTest, ListenerArrivingAtAnUnheardRadialFieldHearsCrossingsFromThen) {
    World::seedSolver(1);
    World world;
    world.add(PhysTestSupport::makeGround());
    world.addForceField(PhysTestSupport::makeGravity(), "gravity");
    auto* suction = new PhysTesk::RadialForceField(PhysTesk::ForceField::FORCE, Vector2(100, 150),
                                                   75, -40, -40, 4, 0);
    suction->setAntigrav(false);
    suction->setRadiusLimit(false);
    world.addForceField(suction, "suction");
    std::vector<Body*> balls;
    for (int i = 0; i < 8; ++i) {
        Body* ball = new Body("", 1);
        ball->addCircleGeom(20, 15, 0, 0, 0);
        ball->setPosition(30.0f * i, 60.0f + 30.0f * i);
        world.add(ball);
        balls.push_back(ball);
    }
    const auto insideNow = [&] {
        std::vector<bool> inside;
        for (Body* ball : balls) {
            inside.push_back(suction->contains(ball->getPosition()));
        }
        return inside;
    };
    CrossingRecorder recorder;
    std::vector<bool> lastPass;
    int heardCrossings = 0;
    // Ticks at which the listener arrives (+) or leaves (-).
    const std::vector<std::pair<int, bool>> changes = {{20, true}, {35, false}, {45, true}};
    std::size_t next = 0;
    for (int tick = 0; tick < 70; ++tick) {
        SCOPED_TRACE(testing::Message() << "tick " << tick);
        if (next < changes.size() && changes[next].first == tick) {
            suction->setListener(changes[next].second ? &recorder : nullptr);
            lastPass = insideNow();
            ++next;
        }
        const bool heard = suction->getListener() != nullptr;
        const std::vector<bool> pass = insideNow();
        for (std::size_t i = 0; i < balls.size(); ++i) {
            EXPECT_EQ(world.isInside(balls[i], suction), heard ? lastPass[i] : pass[i]) << i;
        }
        recorder.notices.clear();
        world.tick(true, 1.0f);
        std::vector<std::pair<Body*, int>> expected;
        if (heard) {
            // The walk goes from the last slot to the first.
            for (std::size_t i = balls.size(); i-- > 0;) {
                if (pass[i] != lastPass[i]) {
                    expected.push_back({balls[i], pass[i] ? 1 : -1});
                }
            }
            heardCrossings += static_cast<int>(expected.size());
        }
        EXPECT_EQ(recorder.notices, expected);
        lastPass = pass;
    }
    suction->setListener(nullptr);
    // The balls crossed the circle while it was heard: the notices had something to follow.
    EXPECT_GT(heardCrossings, 0);
}

// A radial field's inside bits start clear whether anybody listens or not: a listener set before
// the step that first meets a body in the field hears that body enter when it lies inside, also
// when the field or the body joined after earlier steps; a body the field has met already is
// heard from where it lies.
TEST(WorldTest, ListenerSetBeforeAFieldFirstMeetsABodyHearsItEnter) {
    struct Case {
        const char* name;
        int stepsBeforeField;
        int stepsBeforeLateBall;
        bool earlyEnters;
    };
    const Case cases[] = {
        {"listener set just after the field joined a new world", 0, 0, true},
        {"field added to a world that has stepped", 3, 0, true},
        {"field met the early ball in unheard steps", 0, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        // Static balls: they lie where they were put at every pass.
        const auto staticBall = [](float x, float y) {
            Body* ball = makeBall("", x, y);
            ball->setIsStatic(true);
            return ball;
        };
        Body* early = staticBall(110, 140);
        Body* outside = staticBall(400, 140);
        world.add(early);
        world.add(outside);
        PhysTestSupport::step(world, c.stepsBeforeField);
        auto* suction = new PhysTesk::RadialForceField(PhysTesk::ForceField::FORCE,
                                                       Vector2(100, 150), 75, -40, -40, 4, 0);
        world.addForceField(suction, "suction");
        PhysTestSupport::step(world, c.stepsBeforeLateBall);
        Body* late = staticBall(90, 160);
        world.add(late);
        CrossingRecorder recorder;
        suction->setListener(&recorder);
        world.tick(true, 1.0f);
        // The walk goes from the last slot to the first.
        std::vector<std::pair<Body*, int>> expected = {{late, 1}};
        if (c.earlyEnters) {
            expected.push_back({early, 1});
        }
        EXPECT_EQ(recorder.notices, expected);
        recorder.notices.clear();
        world.tick(true, 1.0f);
        EXPECT_TRUE(recorder.notices.empty());
        suction->setListener(nullptr);
    }
}

// The settled turn pushes by an unheard radial field only while it is on: switched on and off
// between steps and within one (by a body's tick, between other bodies' turns), the world ends
// bit for bit as the same world whose field is heard, which takes the general turn.
TEST(WorldTest, SettledTurnFollowsAnUnheardRadialFieldSwitchedOnAndOff) {
    // Step -> (within the step, on).
    const std::vector<std::pair<int, std::pair<bool, bool>>> switches = {
        {10, {false, true}}, {25, {false, false}}, {35, {true, true}}, {50, {true, false}}};
    EntryCounter counter;
    // Unheard, heard, and unheard but never switched on (the field must have mattered).
    std::vector<std::vector<dReal>> ends[3];
    for (const int run : {0, 1, 2}) {
        const bool heard = run == 1;
        SCOPED_TRACE(run);
        World::seedSolver(1);
        World world;
        world.add(PhysTestSupport::makeGround());
        world.addForceField(PhysTestSupport::makeGravity(), "gravity");
        auto* suction = new PhysTesk::RadialForceField(PhysTesk::ForceField::FORCE,
                                                       Vector2(100, 150), 75, -40, -40, 4, 0);
        suction->setAntigrav(false);
        suction->setRadiusLimit(false);
        suction->setEnabled(false);
        world.addForceField(suction, "suction");
        if (heard) {
            suction->setListener(&counter);
        }
        std::vector<std::string> log;
        std::vector<Body*> balls;
        ActingBall* actor = nullptr;
        for (int i = 0; i < 6; ++i) {
            if (i == 3) {
                actor = new ActingBall("actor", -400.0f, &log);
                world.add(actor);
            }
            Body* ball = new Body("", 1);
            ball->addCircleGeom(20, 15, 0, 0, 0);
            ball->setPosition(40.0f * i, 60.0f + 35.0f * i);
            world.add(ball);
            balls.push_back(ball);
        }
        for (int step = 0; step < 60; ++step) {
            for (const auto& s : switches) {
                if (s.first != step || run == 2) {
                    continue;
                }
                const bool on = s.second.second;
                if (s.second.first) {
                    actor->setAction([suction, on] { suction->setEnabled(on); });
                } else {
                    suction->setEnabled(on);
                }
            }
            world.tick(true, 1.0f);
        }
        EXPECT_FALSE(suction->isEnabled());
        for (Body* ball : balls) {
            ends[run].push_back(odeState(ball));
        }
        if (heard) {
            suction->setListener(nullptr);
        }
    }
    EXPECT_EQ(ends[0], ends[1]);
    EXPECT_NE(ends[0], ends[2]);
}

TEST(WorldTest, EveryBodyWithAnOdeBodyHoldsOdesPositionAfterEachStep) {
    struct Case {
        const char* name;
        // Between two steps, on a world of two balls a and b joined by a spring.
        std::function<void(World&, Body* a, PhysTesk::Spring* spring)> change;
    };
    const std::vector<Case> cases = {
        {"a ball added", [](World& w, Body*, PhysTesk::Spring*) { w.add(makeBall("c", 200, 90)); }},
        {"a ball removed and deleted",
         [](World& w, Body* a, PhysTesk::Spring* spring) {
             w.remove(spring);
             delete spring;
             w.remove(a);
             delete a;
         }},
        {"the spring given an ODE body",
         [](World&, Body*, PhysTesk::Spring* spring) {
             spring->createOdeBody(spring->getWorld()->getOdeWorld());
             dBodySetLinearVel(spring->getOdeId(), 5, 0, 0);
         }},
        {"a ball taken out and put back",
         [](World& w, Body* a, PhysTesk::Spring*) {
             w.remove(a);
             w.add(a);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        const PhysTestSupport::SpringPair pair = PhysTestSupport::addSpringPair(world);
        c.change(world, pair.a, pair.spring);
        PhysTestSupport::step(world, 2);
        int withOdeBody = 0;
        for (int i = 0; i < world.getBodyCount(); ++i) {
            Body* body = world.getBody(i);
            if (body->getOdeId() == nullptr) {
                continue;
            }
            ++withOdeBody;
            SCOPED_TRACE(body->getName());
            const dReal* p = dBodyGetPosition(body->getOdeId());
            EXPECT_EQ(body->getPosition(),
                      Vector2(static_cast<float>(p[0]), static_cast<float>(p[1])));
        }
        EXPECT_GE(withOdeBody, 1);
    }
}
