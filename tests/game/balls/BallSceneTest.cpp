// Scripted scenes of balls and strands on the real physics layer, with balls of a type loaded
// through the ball factory. No level exists here: the script plays the level's part (it attaches
// balls, makes strands and takes dying balls out in the level's order). The scenes: a triangle of
// attached balls standing on the ground, runs repeated from a seed, world copies (undo) stepped
// beside their source, and balls that die with strands.
#include "game/balls/BallMotor.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "physics/CollisionListener.h"
#include "physics/Joint.h"
#include "physics/LinearForceField.h"
#include "physics/World.h"

#include "tests/game/balls/BallTypeTestKit.h"
#include "tests/support/FakeGameServices.h"
#include "tests/support/OdeTestEnvironment.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

using TeskLib::Vector2;

namespace {

const float TICK_SECONDS = 0.02f;

// A builder: walks, climbs and makes two springy walkable strands; its size varies by up to 10%.
const char* const BEAD_XML =
    "<ball name=\"Bead\" shape=\"circle,30,0.1\" mass=\"20\" strands=\"2\" walkspeed=\"0.1\" "
    "climbspeed=\"0.9\" speedvariance=\"0.2\" dampening=\"0.1\">"
    "<strand type=\"spring\" image=\"IMG_BODY\" inactiveimage=\"IMG_BODY\" minlen=\"30\" "
    "maxlen1=\"140\" maxlen2=\"180\" springconstmin=\"8\" springconstmax=\"9\" dampfac=\"0.9\" "
    "maxforce=\"600\" walkable=\"true\"/></ball>";

// A sticky ball without strands of its own.
const char* const TACK_XML =
    "<ball name=\"Tack\" shape=\"circle,24\" mass=\"10\" sticky=\"true\" dampening=\"0.1\"/>";

// The level's part in a scene: ground, gravity, the balls and strands it made, ticks with the
// game clock, and the order in which the level takes strands and dying balls out of the world.
class Stage {
public:
    explicit Stage(FakeGameServices& game) : mGame(game), mWorld(new PhysTesk::World()) {
        mGame.setGameTime(0.0f);
        PhysTesk::Body* ground = new PhysTesk::Body("ground", 1);
        ground->setIsStatic(true);
        ground->addLineGeom(Vector2(0, 0), Vector2(0, 1));
        ground->setCategoryBits(32);
        ground->setCollideBits(0);
        ground->setCanStick(false);
        mWorld->add(ground);
        mWorld->addForceField(new PhysTesk::LinearForceField(PhysTesk::ForceField::GRAVITY,
                                                             Vector2(0, -10), nullptr, 0, 0),
                              "gravity");
    }
    // The world deletes what is still in it (strands never touch their balls when deleted).
    ~Stage() = default;
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    PhysTesk::World* world() const { return mWorld.get(); }

    // A ball of the type resting with its bottom at height `bottom` (its size varies).
    NolpBall* ball(const char* type, float x, float bottom) {
        NolpBall* b = BallFactory::instance()->createBall(type, x, 0, 0, 0);
        EXPECT_NE(nullptr, b) << type;
        if (b == nullptr) {
            return nullptr;
        }
        b->setPosition(x, bottom + b->getNominalRadius() * b->getSizeVariance());
        EXPECT_TRUE(mWorld->add(b));
        return b;
    }

    NolpStrand* connect(NolpBall* a, NolpBall* b) {
        NolpStrand* s = new NolpStrand(a->getType(), a, b);
        EXPECT_TRUE(mWorld->add(s));
        return s;
    }

    // A triangle of three attached balls standing on the ground, strands of length 60.
    std::vector<NolpBall*> triangle(float x) {
        std::vector<NolpBall*> t = {ball("Bead", x - 30, 0), ball("Bead", x + 30, 0)};
        float baseY = (t[0]->getPosition().y + t[1]->getPosition().y) * 0.5f;
        NolpBall* top = ball("Bead", x, 0);
        top->setPosition(x, baseY + 60.0f * std::sqrt(3.0f) * 0.5f);
        t.push_back(top);
        connect(t[0], t[1]);
        connect(t[1], t[2]);
        connect(t[2], t[0]);
        for (NolpBall* b : t) {
            b->setState(NolpBall::ATTACHED);
        }
        return t;
    }

    void tick() {
        mWorld->tick(true, 1.0f);
        mGame.setGameTime(mGame.getGameTime() + TICK_SECONDS);
    }

    // The level's order for a strand: climbers between its balls fall, the strand leaves the
    // world and its balls, then it is deleted.
    void removeStrand(NolpStrand* strand) {
        NolpBall* a = strand->getBall1();
        NolpBall* b = strand->getBall2();
        for (int i = 0; i < mWorld->getBodyCount(); ++i) {
            NolpBall* climber = dynamic_cast<NolpBall*>(mWorld->getBody(i));
            if (climber != nullptr && climber->isClimbingBetween(a, b)) {
                climber->setLinearVelocity(0, 0);
                climber->setState(NolpBall::FALLING);
            }
        }
        mWorld->remove(strand);
        strand->detachBalls();
        delete strand;
    }

    // The level's order for a dying ball: its strands first, then the ball itself.
    void killBall(NolpBall* ball) {
        while (ball->getStrandCount() > 0) {
            removeStrand(ball->getStrand(0));
        }
        if (ball->getHostBody() != nullptr) {
            ball->stickTo(nullptr, nullptr);
        }
        mWorld->remove(ball);
        delete ball;
    }

private:
    FakeGameServices& mGame;
    std::unique_ptr<PhysTesk::World> mWorld;
};

std::vector<NolpStrand*> strandsOf(PhysTesk::World* world) {
    std::vector<NolpStrand*> out;
    for (int i = 0; i < world->getBodyCount(); ++i) {
        if (NolpStrand* s = dynamic_cast<NolpStrand*>(world->getBody(i))) {
            out.push_back(s);
        }
    }
    return out;
}

// x, y and angle of every body of the world that is not a spring, in table order.
std::vector<float> snapshot(PhysTesk::World* world) {
    std::vector<float> values;
    for (int i = 0; i < world->getBodyCount(); ++i) {
        PhysTesk::Body* b = world->getBody(i);
        if (!b->isSpring()) {
            values.push_back(b->getPosition().x);
            values.push_back(b->getPosition().y);
            values.push_back(b->getRotation());
        }
    }
    return values;
}

// The undo scene: a triangle, a crate on the ground with a sticky ball stuck to it, and a ball
// climbing one of the triangle's strands.
struct UndoScene {
    std::vector<NolpBall*> triangle;
    PhysTesk::Body* crate = nullptr;
    NolpBall* stuck = nullptr;
    NolpBall* climber = nullptr;
};

UndoScene buildUndoScene(Stage& stage) {
    UndoScene scene;
    scene.triangle = stage.triangle(0);
    scene.crate = new PhysTesk::Body("crate", 1);
    scene.crate->addRectangleGeom(40, 40, 40, 50, 0, 0, 0);
    scene.crate->setPosition(200, 20);
    scene.crate->setCategoryBits(128);
    stage.world()->add(scene.crate);
    scene.stuck = stage.ball("Tack", 200, 45);
    NolpStrand* side = scene.triangle[0]->getStrand(1);
    scene.climber = stage.ball("Bead", 0, 0);
    scene.climber->setPosition(side->getBall1()->getPosition() * 0.6f +
                               side->getBall2()->getPosition() * 0.4f);
    scene.climber->startClimbing(side, false);
    // The sticky ball sticks to the crate when it lands; the level then counts it as stuck.
    for (int i = 0; i < 20 && scene.stuck->getHostBody() == nullptr; ++i) {
        stage.tick();
    }
    EXPECT_EQ(scene.crate, scene.stuck->getHostBody());
    scene.stuck->stickTo(scene.crate, nullptr);
    EXPECT_EQ(NolpBall::STUCK, scene.stuck->getState());
    return scene;
}

class BallSceneTest : public BallTypeTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(BallTypeTest::SetUp());
        writeType("Bead", BEAD_XML);
        writeType("Tack", TACK_XML);
        ASSERT_NE(nullptr, factory()->getBallTemplate("Bead"));
        ASSERT_NE(nullptr, factory()->getBallTemplate("Tack"));
    }

    FakeGameServices game;
};

} // namespace

TEST_F(BallSceneTest, TriangleOfAttachedBallsStandsTenSeconds) {
    srand(11);
    dRandSetSeed(11);
    Stage stage(game);
    std::vector<NolpBall*> t = stage.triangle(0);
    std::vector<NolpStrand*> strands = strandsOf(stage.world());
    ASSERT_EQ(3u, strands.size());
    std::vector<Vector2> start;
    for (NolpBall* b : t) {
        start.push_back(b->getPosition());
    }
    float worstMove = 0.0f, worstStretch = 0.0f;
    for (int i = 0; i < 500; ++i) {
        stage.tick();
        for (size_t k = 0; k < t.size(); ++k) {
            worstMove = std::max(worstMove, (t[k]->getPosition() - start[k]).length());
        }
        for (NolpStrand* s : strands) {
            worstStretch = std::max(worstStretch, std::fabs(s->getLength() - 60.0f));
            ASSERT_FALSE(s->isBroken()) << "tick " << i;
        }
    }
    std::printf("triangle over 500 ticks: largest move %g, largest stretch %g\n", worstMove,
                worstStretch);
    EXPECT_LT(worstMove, 2.0f);
    EXPECT_LT(worstStretch, 2.0f);
    for (NolpBall* b : t) {
        EXPECT_EQ(NolpBall::ATTACHED, b->getState());
        EXPECT_NEAR(0.0f, b->getLinearVelocity().length(), 0.05f) << "at rest";
    }
    EXPECT_NEAR(t[2]->getPosition().x, 0.0f, 1.0f) << "the top ball still stands over the base";
}

namespace {

// The whole scripted scene from a seed (the ball factory and ODE's solver both draw random
// numbers), run for `ticks`: what the bodies of the world hold at the end.
std::vector<float> runScript(FakeGameServices& game, unsigned seed, int ticks) {
    srand(seed);
    dRandSetSeed(seed);
    Stage stage(game);
    buildUndoScene(stage);
    for (int i = 0; i < ticks; ++i) {
        stage.tick();
    }
    return snapshot(stage.world());
}

} // namespace

TEST_F(BallSceneTest, TwoRunsFromOneSeedAreBitIdentical) {
    std::vector<float> first = runScript(game, 21, 500);
    std::vector<float> other = runScript(game, 22, 500);
    std::vector<float> again = runScript(game, 21, 500);
    ASSERT_EQ(first.size(), again.size());
    EXPECT_EQ(0, std::memcmp(first.data(), again.data(), first.size() * sizeof(float)));
    EXPECT_NE(first, other) << "the seed reaches the scene (ball sizes and speeds)";
}

namespace {

// Ticks source and copy side by side with the same random numbers and game time.
float tickSideBySide(FakeGameServices& game, PhysTesk::World* source, PhysTesk::World* copy,
                     int ticks, unsigned seed) {
    float worst = 0.0f;
    for (int i = 0; i < ticks; ++i) {
        for (PhysTesk::World* w : {source, copy}) {
            srand(seed + i);
            dRandSetSeed(seed + i);
            w->tick(true, 1.0f);
        }
        game.setGameTime(game.getGameTime() + TICK_SECONDS);
        for (int b = 0; b < source->getBodyCount(); ++b) {
            worst = std::max(
                worst,
                (source->getBody(b)->getPosition() - copy->getBody(b)->getPosition()).length());
        }
    }
    return worst;
}

} // namespace

TEST_F(BallSceneTest, WorldCopyStepsInLockstepAndNeverPointsIntoItsSource) {
    srand(5);
    dRandSetSeed(5);
    auto stage = std::make_unique<Stage>(game);
    UndoScene scene = buildUndoScene(*stage);
    for (int i = 0; i < 30; ++i) {
        stage->tick();
    }
    PhysTesk::World* source = stage->world();
    TeskLib::CloneMap map;
    std::unique_ptr<PhysTesk::World> copy(source->clone(&map));
    ASSERT_EQ(source->getBodyCount(), copy->getBodyCount());
    ASSERT_EQ(source->getJointCount(), copy->getJointCount());

    std::set<const void*> sourceObjects;
    for (int i = 0; i < source->getBodyCount(); ++i) {
        sourceObjects.insert(source->getBody(i));
    }
    for (int i = 0; i < source->getJointCount(); ++i) {
        sourceObjects.insert(source->getJoint(i));
    }
    auto copied = [&](auto* object) {
        return object == nullptr ? nullptr : static_cast<decltype(object)>(map.at(object));
    };
    std::set<const void*> copyJoints;
    for (int i = 0; i < copy->getJointCount(); ++i) {
        copyJoints.insert(copy->getJoint(i));
        EXPECT_EQ(0u, sourceObjects.count(copy->getJoint(i)->getBody0())) << "joint " << i;
        EXPECT_EQ(0u, sourceObjects.count(copy->getJoint(i)->getBody1())) << "joint " << i;
    }
    int motors = 0;
    for (int i = 0; i < source->getBodyCount(); ++i) {
        NolpBall* b = dynamic_cast<NolpBall*>(source->getBody(i));
        if (b == nullptr) {
            continue;
        }
        NolpBall* c = dynamic_cast<NolpBall*>(copy->getBody(i));
        ASSERT_NE(nullptr, c) << "body " << i;
        EXPECT_EQ(b->getState(), c->getState()) << "body " << i;
        ASSERT_NE(nullptr, c->getMotor()) << "body " << i;
        EXPECT_EQ(0u, sourceObjects.count(c->getMotor())) << "body " << i;
        EXPECT_EQ(c, c->getMotor()->getBody0()) << "body " << i;
        EXPECT_EQ(1u, copyJoints.count(c->getMotor())) << "the copy's world holds the motor";
        ++motors;
        ASSERT_EQ(b->getStrandCount(), c->getStrandCount());
        for (int k = 0; k < c->getStrandCount(); ++k) {
            EXPECT_EQ(copied(b->getStrand(k)), c->getStrand(k)) << "body " << i;
        }
        EXPECT_EQ(copied(b->getClimbedStrand()), c->getClimbedStrand()) << "body " << i;
        EXPECT_EQ(copied(b->getHostBody()), c->getHostBody()) << "body " << i;
        EXPECT_EQ(b->getClimbFromSecond(), c->getClimbFromSecond());
        EXPECT_EQ(b->getClimbProgress(), c->getClimbProgress());
    }
    EXPECT_EQ(5, motors);
    for (NolpStrand* s : strandsOf(copy.get())) {
        EXPECT_EQ(0u, sourceObjects.count(s->getBall1()));
        EXPECT_EQ(0u, sourceObjects.count(s->getBall2()));
    }
    NolpBall* stuckCopy = static_cast<NolpBall*>(map.at(scene.stuck));
    NolpBall* climberCopy = static_cast<NolpBall*>(map.at(scene.climber));
    EXPECT_EQ(NolpBall::STUCK, stuckCopy->getState());
    EXPECT_EQ(map.at(scene.crate), stuckCopy->getHostBody());
    EXPECT_EQ(NolpBall::CLIMBING, climberCopy->getState());

    float worst = tickSideBySide(game, source, copy.get(), 300, 100);
    std::printf("largest deviation of the copy from its source over 300 ticks: %g\n", worst);
    EXPECT_LT(worst, 1e-3f);

    // The source goes (as an undo point outlives the scene it was taken from); the copy keeps
    // stepping on its own, and its structure still stands.
    stage.reset();
    for (int i = 0; i < 100; ++i) {
        copy->tick(true, 1.0f);
    }
    for (NolpStrand* s : strandsOf(copy.get())) {
        EXPECT_NEAR(60.0f, s->getLength(), 2.0f);
    }
    EXPECT_EQ(NolpBall::STUCK, stuckCopy->getState());
    EXPECT_EQ(map.at(scene.crate), stuckCopy->getHostBody());
}

namespace {

// The level's contact rule for deadly geometry: a ball touching a body tagged "deadly" dies. The
// contact is only recorded during the collision pass; the state changes after it.
class DeadlyContacts : public PhysTesk::CollisionListener {
public:
    bool collision(PhysTesk::World*, PhysTesk::Body* a, PhysTesk::Body* b, const Vector2&,
                   const Vector2&, float) override {
        record(a, b);
        record(b, a);
        return true;
    }
    void postCollision(PhysTesk::World*) override {
        for (NolpBall* ball : mHit) {
            ball->setState(NolpBall::DYING);
        }
        mHit.clear();
    }

private:
    void record(PhysTesk::Body* ball, PhysTesk::Body* other) {
        NolpBall* b = dynamic_cast<NolpBall*>(ball);
        if (b != nullptr && other->hasProperty("deadly") &&
            std::find(mHit.begin(), mHit.end(), b) == mHit.end()) {
            mHit.push_back(b);
        }
    }
    std::vector<NolpBall*> mHit;
};

// A triangle with a fourth ball attached to its right side and a ball climbing from the fourth
// ball's strand; what the dying-ball tests take apart.
struct Rhombus {
    std::vector<NolpBall*> triangle;
    NolpBall* fourth = nullptr;
    NolpStrand* climbed = nullptr;
    NolpBall* climber = nullptr;
};

Rhombus buildRhombus(Stage& stage) {
    Rhombus r;
    r.triangle = stage.triangle(0);
    NolpBall* b = r.triangle[1];
    NolpBall* c = r.triangle[2];
    r.fourth = stage.ball("Bead", 0, 0);
    r.fourth->setPosition(b->getPosition() + (c->getPosition() - r.triangle[0]->getPosition()));
    r.climbed = stage.connect(b, r.fourth);
    stage.connect(c, r.fourth);
    r.fourth->setState(NolpBall::ATTACHED);
    r.climber = stage.ball("Bead", 0, 0);
    r.climber->setPosition((b->getPosition() + r.fourth->getPosition()) * 0.5f);
    r.climber->startClimbing(r.climbed, false);
    return r;
}

// Every strand in the world joins two balls of the world that list it, and every ball lists only
// strands of the world.
void expectStrandsConsistent(PhysTesk::World* world) {
    std::vector<NolpStrand*> strands = strandsOf(world);
    std::set<PhysTesk::Body*> bodies;
    for (int i = 0; i < world->getBodyCount(); ++i) {
        bodies.insert(world->getBody(i));
    }
    for (NolpStrand* s : strands) {
        for (NolpBall* end : {s->getBall1(), s->getBall2()}) {
            ASSERT_EQ(1u, bodies.count(end)) << "a strand points at a ball outside the world";
            bool listed = false;
            for (int k = 0; k < end->getStrandCount(); ++k) {
                listed = listed || end->getStrand(k) == s;
            }
            EXPECT_TRUE(listed);
        }
    }
    for (int i = 0; i < world->getBodyCount(); ++i) {
        NolpBall* ball = dynamic_cast<NolpBall*>(world->getBody(i));
        for (int k = 0; ball != nullptr && k < ball->getStrandCount(); ++k) {
            EXPECT_NE(strands.end(), std::find(strands.begin(), strands.end(), ball->getStrand(k)));
        }
        if (ball != nullptr && ball->getClimbedStrand() != nullptr) {
            EXPECT_NE(strands.end(),
                      std::find(strands.begin(), strands.end(), ball->getClimbedStrand()));
        }
    }
}

} // namespace

// A ball that dies during a tick takes its strands with it before it is deleted: none is left
// pointing at the deleted ball, and none is left in a climber or a neighbour. (Run under ASan, a
// strand or climber left pointing at the deleted ball fails at the next tick.)
TEST_F(BallSceneTest, NoSpringLeftPointingAtABallThatDiedMidTick) {
    srand(3);
    dRandSetSeed(3);
    Stage stage(game);
    Rhombus r = buildRhombus(stage);
    PhysTesk::World* world = stage.world();
    PhysTesk::Body* spike = new PhysTesk::Body("spike", 1);
    spike->setIsStatic(true);
    spike->addCircleGeom(5, 0, 0, 0, 0);
    spike->setCategoryBits(32);
    spike->setCollideBits(0);
    spike->setProperty("deadly", nullptr);
    spike->setPosition(r.fourth->getPosition() + Vector2(r.fourth->getNominalRadius() * 1.2f, 0));
    world->add(spike);
    DeadlyContacts deadly;
    world->addCollisionListener(&deadly);
    const int bodies = world->getBodyCount();
    const int joints = world->getJointCount();

    stage.tick();
    ASSERT_EQ(NolpBall::DYING, r.fourth->getState());
    ASSERT_EQ(bodies, world->getBodyCount()) << "the world leaves a dying ball to the level";
    stage.killBall(r.fourth);

    EXPECT_EQ(bodies - 3, world->getBodyCount()) << "the ball and its two strands";
    EXPECT_EQ(joints - 1, world->getJointCount()) << "the ball's walk motor";
    EXPECT_EQ(NolpBall::FALLING, r.climber->getState());
    EXPECT_EQ(nullptr, r.climber->getClimbedStrand());
    EXPECT_EQ(2, r.triangle[1]->getStrandCount());
    EXPECT_EQ(2, r.triangle[2]->getStrandCount());
    expectStrandsConsistent(world);
    for (int i = 0; i < 100; ++i) {
        stage.tick();
    }
    for (NolpStrand* s : strandsOf(world)) {
        EXPECT_NEAR(60.0f, s->getLength(), 2.0f);
    }
    world->removeCollisionListener(&deadly);
}
