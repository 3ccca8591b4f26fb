// What a ball does by itself each tick, on the real physics layer inside a real level model:
// climbing, walking with the motor, turning, falling, waking, fire, decay, death and the pop.
#include "engine/scene/Scene.h"
#include "game/balls/BallMotor.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/core/Pipe.h"
#include "game/levels/LevelModel.h"
#include "physics/LinearForceField.h"
#include "physics/Material.h"
#include "physics/World.h"

#include "game/effects/ParticleTestKit.h"
#include "support/FakeEnvironment.h"
#include "support/FakeGameServices.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using TeskLib::Vector2;

namespace {

// Resources without fonts: a text effect then shows nothing (the real manager asserts on an id
// it does not hold).
class Resources : public particletest::TestResources {
public:
    Tesk::Font* getFont(const std::string&) override { return nullptr; }
};

// A walking, climbing ball type with a walkable spring strand and no speed variance.
std::unique_ptr<BallTemplate> newType(const char* name) {
    auto t = std::make_unique<BallTemplate>();
    t->name = name;
    t->shapeWidth = 30;
    t->shapeHeight = 30;
    t->mass = 20;
    t->towermass = 5;
    t->dragmass = 60;
    t->strands = 2;
    t->walkspeed = 0.1f;
    t->climbspeed = 1.0f;
    t->dampening = 0.1f;
    t->strandType = BallTemplate::STRAND_SPRING;
    t->strandSpringConstMax = 9.0f;
    t->strandSpringConstMin = 3.0f;
    t->strandMinLen = 30;
    t->strandMaxLen2 = 130;
    t->strandShrinkLen = 60;
    t->strandMaxForce = 600.0f;
    t->strandDampFac = 0.1f;
    t->strandWalkable = true;
    t->strandImage = "IMAGE_STRAND";
    return t;
}

class NolpBallBehaviourTest : public ::testing::Test {
protected:
    NolpBallBehaviourTest() {
        env.setResourceManager(&resources);
        env.setSoundPlayer(&sounds);
        for (const char* id : {"SOUND_GLOBAL_DISCOVERY1", "SOUND_GLOBAL_DISCOVERY2",
                               "SOUND_GLOBAL_DISCOVERY3", "SOUND_GLOBAL_DISCOVERY4"}) {
            resources.addSound(id);
        }
        level.setScene(&scene);
        game.setCurrentLevelModel(&level);
        srand(1);
    }
    ~NolpBallBehaviourTest() override {
        // Strands first (out of the world, off their balls); the level then deletes its balls.
        for (NolpStrand* s : strands) {
            if (s->isInWorld()) {
                world()->remove(s);
            }
            s->detachBalls();
            delete s;
        }
    }

    PhysTesk::World* world() { return scene.getWorld(); }
    BallTemplate* makeType(const char* name = "Blob") {
        types.push_back(newType(name));
        return types.back().get();
    }
    BallTemplate* makeStaticType() {
        BallTemplate* t = makeType("Peg");
        t->isStatic = true;
        return t;
    }
    // A ball of the level, in the level scene's world.
    NolpBall* ball(const BallTemplate* t, float x, float y) {
        NolpBall* b = new NolpBall("", t);
        b->setPosition(x, y);
        level.addBall(b);
        return b;
    }
    NolpStrand* strand(const BallTemplate* t, NolpBall* a, NolpBall* b) {
        NolpStrand* s = new NolpStrand(t, a, b);
        strands.push_back(s);
        return s;
    }
    void addGround() {
        PhysTesk::Body* ground = new PhysTesk::Body("ground", 3);
        ground->setIsStatic(true);
        ground->addLineGeom(Vector2(0, 0), Vector2(0, 1));
        ground->setCategoryBits(32);
        ground->setCollideBits(0);
        ground->setMaterial(&rough);
        ASSERT_TRUE(world()->add(ground));
    }
    // A static line through `point` (solid away from `normal`).
    void addWall(const Vector2& point, const Vector2& normal) {
        PhysTesk::Body* wall = new PhysTesk::Body("wall", 1);
        wall->setIsStatic(true);
        wall->addLineGeom(point, normal);
        wall->setCategoryBits(32);
        wall->setCollideBits(0);
        wall->setMaterial(&rough);
        ASSERT_TRUE(world()->add(wall));
    }
    void addGravity() {
        world()->addForceField(new PhysTesk::LinearForceField(PhysTesk::ForceField::GRAVITY,
                                                              Vector2(0, -10), nullptr, 0, 0),
                               nullptr);
    }
    // One update: the game clock moves on by a tick, then the scene steps.
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            gameTime += 0.02f * game.getTimeScale();
            game.setGameTime(gameTime);
            scene.tick(true, 1.0f);
        }
    }

    FakeEnvironment env;
    PhysTesk::Material rough{1.0f, 0.0f, 0.0f, 0.0f}; // the walkers' floors and walls
    Resources resources;
    particletest::RecordingSoundPlayer sounds;
    FakeGameServices game;
    float gameTime = 0.0f;
    std::vector<std::unique_ptr<BallTemplate>> types;
    Tesk::Scene scene{"level", true};
    LevelModel level; // after the scene: goes first, with its balls
    std::vector<NolpStrand*> strands;
};

// The first seed at or after `from` whose first rand() % n is (or is not) 0.
unsigned seedWhoseFirstDraw(int n, bool hits, unsigned from = 1) {
    for (unsigned seed = from;; ++seed) {
        srand(seed);
        if ((rand() % n == 0) == hits) {
            return seed;
        }
    }
}

} // namespace

// --- climbing ---

TEST_F(NolpBallBehaviourTest, ClimbsAStrandEndToEndAtTheSpeedFactorAndTimeScale) {
    struct Case {
        float speedFactor, timeScale;
        int ticks; // to cross 100 units at climb speed 1
    } cases[] = {{1.0f, 1.0f, 100}, {2.0f, 1.0f, 50}, {1.0f, 0.5f, 200}, {3.0f, 0.5f, 67}};
    for (const Case& c : cases) {
        level.setBallSpeedFactor(c.speedFactor);
        game.setTimeScale(c.timeScale);
        BallTemplate* peg = makeStaticType();
        NolpBall* a = ball(peg, 0, 100);
        NolpBall* b = ball(peg, 100, 100);
        NolpStrand* ab = strand(peg, a, b);
        NolpBall* climber = ball(makeType(), 0, 100);
        climber->startClimbing(ab, false);
        ASSERT_FLOAT_EQ(0.0f, climber->getClimbProgress());
        int ticks = 0;
        while (climber->getClimbStartBall() == a && ticks < 1000) {
            step();
            ++ticks;
            if (climber->getClimbStartBall() == a) {
                EXPECT_NEAR(ticks * c.speedFactor * c.timeScale / 100.0f,
                            climber->getClimbProgress(), 1e-3f);
            }
        }
        EXPECT_NEAR(c.ticks, ticks, 1) << "factor " << c.speedFactor << " scale " << c.timeScale;
        // At the far end the only walkable strand is the same one: back it goes.
        EXPECT_EQ(NolpBall::CLIMBING, climber->getState());
        EXPECT_EQ(ab, climber->getClimbedStrand());
        EXPECT_EQ(a, climber->getClimbEndBall());
        EXPECT_FLOAT_EQ(0.0f, climber->getClimbProgress());
        EXPECT_EQ(1, ab->getClimberCount());
        level.removeBall(climber);
        delete climber;
    }
}

TEST_F(NolpBallBehaviourTest, ClimberGoesOnToTheNextStrandTowardsItsFarEnd) {
    BallTemplate* peg = makeStaticType();
    NolpBall* a = ball(peg, 0, 100);
    NolpBall* b = ball(peg, 30, 100);
    NolpBall* c = ball(peg, 30, 160);
    NolpStrand* ab = strand(peg, a, b);
    // Its second ball is the junction: climbing on it starts from the second ball.
    NolpStrand* cb = strand(peg, c, b);
    // c lies nearer the exit than the junction: its strand is preferred over the way back.
    c->setDistanceToExit(0.0f);
    b->setDistanceToExit(60.0f);
    a->setDistanceToExit(90.0f);
    NolpBall* climber = ball(makeType(), 0, 100);
    climber->startClimbing(ab, false);
    step(30);
    ASSERT_EQ(NolpBall::CLIMBING, climber->getState());
    EXPECT_EQ(cb, climber->getClimbedStrand());
    EXPECT_EQ(b, climber->getClimbStartBall());
    EXPECT_EQ(c, climber->getClimbEndBall());
    EXPECT_FLOAT_EQ(0.0f, climber->getClimbProgress());
    EXPECT_EQ(0, ab->getClimberCount());
    EXPECT_EQ(1, cb->getClimberCount());
    step(30);
    EXPECT_NEAR(0.5f, climber->getClimbProgress(), 1e-3f);
    // Placed on the strand each tick, then moved by one step of its velocity (climbspeed up).
    EXPECT_NEAR(30.0f, climber->getPosition().x, 0.01f);
    EXPECT_NEAR(130.0f + 1.0f, climber->getPosition().y, 0.5f);
}

TEST_F(NolpBallBehaviourTest, ClimberFallsAtAnEndWithoutAWalkableStrand) {
    BallTemplate* peg = makeStaticType();
    peg->strandWalkable = false;
    NolpBall* a = ball(peg, 0, 100);
    NolpBall* b = ball(peg, 20, 100);
    NolpStrand* ab = strand(peg, a, b);
    NolpBall* climber = ball(makeType(), 0, 100);
    climber->startClimbing(ab, false);
    step(20);
    EXPECT_EQ(NolpBall::FALLING, climber->getState());
    EXPECT_NEAR(gameTime + 0.5f, climber->getAttachDelayEnd(), 1e-4f);
    EXPECT_FALSE(climber->canShowGhost()) << "no ghost while the attach delay runs";
    EXPECT_EQ(0, ab->getClimberCount());
}

TEST_F(NolpBallBehaviourTest, ClimbingAStrandOfLengthZeroArrivesAtOnceWithoutNaN) {
    BallTemplate* peg = makeStaticType();
    peg->strandWalkable = false;
    NolpBall* a = ball(peg, 50, 50);
    NolpBall* b = ball(peg, 50, 50);
    NolpStrand* ab = strand(peg, a, b);
    NolpBall* climber = ball(makeType(), 50, 50);
    // Start ratio 0 / (0 + 0): the ball starts at the start.
    climber->startClimbing(ab, true);
    EXPECT_FLOAT_EQ(0.0f, climber->getClimbProgress());
    step();
    EXPECT_EQ(NolpBall::FALLING, climber->getState());
    EXPECT_TRUE(std::isfinite(climber->getPosition().x));
    EXPECT_TRUE(std::isfinite(climber->getPosition().y));
    EXPECT_TRUE(std::isfinite(climber->getLinearVelocity().x));
    EXPECT_FLOAT_EQ(0.0f, climber->getClimbProgress());
}

TEST_F(NolpBallBehaviourTest, HoveredClimberWaitsUnlessAnOpenPipeCallsANonFlingableType) {
    struct Case {
        bool pipe, open, flingable, moves;
    } cases[] = {{false, false, false, false},
                 {true, false, false, false},
                 {true, true, false, true},
                 {true, true, true, false}};
    for (const Case& c : cases) {
        LevelModel other;
        other.setScene(&scene);
        if (c.pipe) {
            Pipe* pipe = new Pipe("NORMAL");
            other.setPipe(pipe);
            pipe->setOpen(c.open);
        }
        game.setCurrentLevelModel(&other);
        BallTemplate* peg = makeStaticType();
        BallTemplate* t = makeType();
        t->flingStrength = c.flingable ? 1.0f : 0.0f;
        NolpBall* a = ball(peg, 0, 100);
        NolpBall* b = ball(peg, 100, 100);
        NolpStrand* ab = strand(peg, a, b);
        NolpBall* climber = ball(t, 50, 100);
        climber->startClimbing(ab, false);
        game.setHoveredBall(climber);
        step(10);
        EXPECT_EQ(c.moves, climber->getClimbProgress() > 0.55f)
            << "pipe " << c.pipe << " open " << c.open << " flingable " << c.flingable;
        game.setHoveredBall(nullptr);
        game.setCurrentLevelModel(&level);
    }
}

TEST_F(NolpBallBehaviourTest, ClimberTurnsBackFromADetachingEndAtDoubleSpeed) {
    BallTemplate* peg = makeStaticType();
    NolpBall* a = ball(peg, 0, 100);
    NolpBall* b = ball(peg, 100, 100);
    NolpBall* c = ball(peg, -50, 100);
    NolpStrand* ab = strand(peg, a, b);
    strand(peg, a, c); // the start ball has a second walkable strand
    NolpBall* climber = ball(makeType(), 30, 100);
    climber->startClimbing(ab, false);
    ASSERT_NEAR(0.3f, climber->getClimbProgress(), 1e-4f);
    b->setState(NolpBall::DETACHING);
    step();
    EXPECT_EQ(b, climber->getClimbStartBall()) << "turned back";
    EXPECT_EQ(a, climber->getClimbEndBall());
    EXPECT_NEAR(0.7f + 0.02f, climber->getClimbProgress(), 1e-4f) << "1 - 0.3, then 2 units";
}

TEST_F(NolpBallBehaviourTest, SleepingClimberStaysUntilItWakesBetweenDiscoveredBalls) {
    BallTemplate* peg = makeStaticType();
    NolpBall* a = ball(peg, 0, 100);
    NolpBall* b = ball(peg, 100, 100);
    NolpStrand* ab = strand(peg, a, b);
    NolpBall* climber = ball(makeType(), 50, 100);
    climber->startClimbing(ab, false);
    for (NolpBall* x : {climber, a, b}) {
        x->setDiscovered(false);
    }
    step(300);
    EXPECT_FALSE(climber->isDiscovered());
    EXPECT_FLOAT_EQ(0.5f, climber->getClimbProgress()) << "a sleeping climber does not move";
    // One end wakes: it wakes the other through their strand, and the climber then wakes too.
    b->setDiscovered(true);
    int ticks = 0;
    while (!climber->isDiscovered() && ticks < 1000) {
        step();
        ++ticks;
    }
    EXPECT_TRUE(climber->isDiscovered());
    EXPECT_TRUE(a->isDiscovered());
    EXPECT_LT(ticks, 300) << "chances of 1 in 30 per tick";
    step(10);
    EXPECT_GT(climber->getClimbProgress(), 0.5f) << "climbs on";
}

// --- walking ---

TEST_F(NolpBallBehaviourTest, WalkMotorIsSetEverySixthTickFromSpeedFactorAndDiscovery) {
    struct Case {
        float speedFactor;
        bool discovered, paused;
        float expected; // x walk speed
    } cases[] = {{1.0f, true, false, 1.0f},
                 {2.7f, true, false, 2.0f}, // the factor is truncated
                 {1.0f, false, false, 0.0f},
                 {1.0f, true, true, 0.0f}};
    addGround();
    addGravity();
    for (const Case& c : cases) {
        level.setBallSpeedFactor(c.speedFactor);
        NolpBall* b = ball(makeType(), 0, 15);
        step(6); // lands; the tick count is now 6
        b->setState(NolpBall::WALKING);
        b->setDiscovered(c.discovered);
        if (c.paused) {
            b->pauseWalking();
        }
        step(5);
        EXPECT_FLOAT_EQ(0.0f, b->getMotor()->getMaxForce()) << "not before the sixth tick";
        step();
        EXPECT_FLOAT_EQ(c.expected * 0.1f, b->getMotor()->getVelocity());
        EXPECT_FLOAT_EQ(200.0f, b->getMotor()->getMaxForce());
        const float x0 = b->getPosition().x;
        step(60);
        ASSERT_EQ(NolpBall::WALKING, b->getState());
        // A positive motor turns the ball counter-clockwise: it rolls towards -x.
        if (c.expected > 0.0f) {
            EXPECT_LT(b->getPosition().x, x0 - 20.0f * c.expected);
        } else {
            EXPECT_NEAR(x0, b->getPosition().x, 0.5f) << "does not roll";
        }
        level.removeBall(b);
        delete b;
    }
}

TEST_F(NolpBallBehaviourTest, WalkerReversesAtAWallButKeepsGoingUpASlope) {
    struct Case {
        Vector2 normal;
        bool turns;
    } cases[] = {{Vector2(1, 0), true}, {Vector2(1, 1), false}};
    for (const Case& c : cases) {
        Tesk::Scene other("slope", true);
        LevelModel otherLevel;
        otherLevel.setScene(&other);
        game.setCurrentLevelModel(&otherLevel);
        {
            PhysTesk::Body* ground = new PhysTesk::Body("ground", 1);
            ground->setIsStatic(true);
            ground->addLineGeom(Vector2(0, 0), Vector2(0, 1));
            ground->setCategoryBits(32);
            ground->setMaterial(&rough);
            other.getWorld()->add(ground);
            PhysTesk::Body* wall = new PhysTesk::Body("wall", 1);
            wall->setIsStatic(true);
            Vector2 n = c.normal * (1.0f / c.normal.length());
            wall->addLineGeom(Vector2(-60, 0), n);
            wall->setCategoryBits(32);
            wall->setMaterial(&rough);
            other.getWorld()->add(wall);
            other.getWorld()->addForceField(
                new PhysTesk::LinearForceField(PhysTesk::ForceField::GRAVITY, Vector2(0, -10),
                                               nullptr, 0, 0),
                nullptr);
        }
        // Three units off the surface, so that the walk reaches it within a few ticks (the
        // direction check, a chance each tick, has little time to interfere).
        const Vector2 n = c.normal * (1.0f / c.normal.length());
        const Vector2 corner(-60, 0);
        const float startX = corner.x + (18.0f - 15.0f * n.y) / n.x;
        NolpBall* b = new NolpBall("", makeType());
        b->setPosition(startX, 15);
        otherLevel.addBall(b);
        for (int i = 0; i < 3; ++i) {
            other.tick(true, 1.0f); // lands
        }
        b->setState(NolpBall::WALKING);
        bool recorded = false; // a turn recorded in a collision pass
        int touchTick = -1;
        for (int tick = 0; tick < 60 && (touchTick < 0 || tick < touchTick + 5); ++tick) {
            gameTime += 0.02f;
            game.setGameTime(gameTime);
            other.tick(true, 1.0f);
            recorded = recorded || b->hasPendingTurn();
            const Vector2 d = b->getPosition() - corner;
            if (touchTick < 0 && d.x * n.x + d.y * n.y < 15.5f) {
                touchTick = tick;
            }
        }
        ASSERT_GE(touchTick, 0) << "the walker reaches the surface";
        EXPECT_EQ(c.turns, recorded) << "normal " << c.normal.x << "," << c.normal.y;
        EXPECT_EQ(c.turns, b->getMotor()->getVelocity() < 0.0f);
        if (c.turns) {
            EXPECT_GT(b->getLinearVelocity().x, 0.0f) << "rolls away from the wall";
        }
        game.setCurrentLevelModel(&level);
    }
}

TEST_F(NolpBallBehaviourTest, DirectionCheckTurnsAStuckWalkerOrOneLeavingTheStructure) {
    NolpBall* anchor = ball(makeStaticType(), 0, 0);
    ASSERT_TRUE(anchor->canBeAttachedTo(false));
    struct Case {
        Vector2 from, to;
        bool draw; // rand() % 300 is 0
        bool turns;
    } cases[] = {
        {Vector2(-100, 0), Vector2(-60, 0), true, false},  // nearer to the anchor
        {Vector2(-60, 0), Vector2(-100, 0), true, true},   // farther away
        {Vector2(-100, 0), Vector2(-90, 0), true, true},   // moved less than 20
        {Vector2(-60, 0), Vector2(-100, 0), false, false}, // no check this tick
    };
    for (const Case& c : cases) {
        NolpBall* walker = new NolpBall("", makeType());
        walker->setState(NolpBall::WALKING);
        walker->getMotor()->setVelocity(0.1f);
        walker->setPosition(c.from);
        srand(seedWhoseFirstDraw(300, true));
        walker->checkDirection(); // the check position becomes `from`
        walker->getMotor()->setVelocity(0.1f);
        walker->setPosition(c.to);
        srand(seedWhoseFirstDraw(300, c.draw));
        walker->checkDirection();
        EXPECT_EQ(c.turns, walker->getMotor()->getVelocity() < 0.0f)
            << c.from.x << " -> " << c.to.x << " draw " << c.draw;
        delete walker;
    }
    // Without a level nothing is found: both distances count as 0, only a stuck walker turns.
    game.setCurrentLevelModel(nullptr);
    NolpBall* walker = new NolpBall("", makeType());
    walker->setState(NolpBall::WALKING);
    walker->getMotor()->setVelocity(0.1f);
    walker->setPosition(Vector2(-60, 0));
    srand(seedWhoseFirstDraw(300, true));
    walker->checkDirection();
    walker->setPosition(Vector2(-100, 0));
    srand(seedWhoseFirstDraw(300, true));
    walker->checkDirection();
    EXPECT_GT(walker->getMotor()->getVelocity(), 0.0f);
    delete walker;
}

// --- falling and standing ---

TEST_F(NolpBallBehaviourTest, WalkersAndStandersWithoutContactOrStrandFall) {
    struct Case {
        int state;
        bool discovered, strand, onGround;
        int expected;
    } cases[] = {
        {NolpBall::WALKING, true, false, true, NolpBall::WALKING},
        {NolpBall::WALKING, true, false, false, NolpBall::FALLING},
        {NolpBall::WALKING, false, false, false, NolpBall::FALLING}, // asleep, still falls
        {NolpBall::STANDING, true, false, false, NolpBall::FALLING},
        {NolpBall::STANDING, true, true, false, NolpBall::STANDING},
        {NolpBall::STANDING, true, false, true, NolpBall::STANDING},
    };
    addGround();
    addGravity();
    BallTemplate* peg = makeStaticType();
    NolpBall* post = ball(peg, 500, 500);
    for (const Case& c : cases) {
        NolpBall* b = ball(makeType(), 0, 15);
        step(3); // settles onto the ground
        b->setState(c.state);
        b->setDiscovered(c.discovered);
        if (c.strand) {
            strand(peg, b, post);
        }
        if (!c.onGround) {
            b->setPosition(0, 300);
            step(); // the contacts of the last step are gone after the next
        }
        step();
        EXPECT_EQ(c.expected, b->getState())
            << "state " << c.state << " strand " << c.strand << " ground " << c.onGround;
        for (NolpStrand* s : strands) {
            s->detachBalls();
            delete s;
        }
        strands.clear();
        level.removeBall(b);
        delete b;
    }
}

TEST_F(NolpBallBehaviourTest, ADraggedBallNeverAutoDisables) {
    BallTemplate* t = makeType();
    t->autodisable = true;
    NolpBall* held = ball(t, 0, 0);
    NolpBall* resting = ball(t, 200, 0);
    held->setState(NolpBall::DRAGGING);
    held->setAngularVelocity(0.0f);
    resting->setState(NolpBall::ATTACHED);
    step(200);
    EXPECT_TRUE(dBodyIsEnabled(held->getOdeId()));
    EXPECT_FALSE(dBodyIsEnabled(resting->getOdeId())) << "the same ball at rest does disable";
}
