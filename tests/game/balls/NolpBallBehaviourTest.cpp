// What a ball does by itself each tick, on the real physics layer inside a real level model:
// climbing, walking with the motor, turning, falling, waking, fire, decay, death and the pop.
#include "engine/lib/Cloneable.h"
#include "engine/scene/Scene.h"
#include "game/balls/AttenuationFunc.h"
#include "game/balls/BallMotor.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/core/MessageSender.h"
#include "game/core/Pause.h"
#include "game/core/Pipe.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/SimpleParticleEffect.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "physics/CollisionListener.h"
#include "physics/LinearForceField.h"
#include "physics/Material.h"
#include "physics/World.h"

#include "game/balls/BallTestKit.h"
#include "game/balls/BallTypeTestKit.h"
#include "game/effects/ParticleTestKit.h"
#include "support/FakeEnvironment.h"
#include "support/FakeGameServices.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <set>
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
    auto t = balltest::springType(name);
    // The tests below count on these two numbers: a motor speed of 0.1 for each whole unit of
    // speed factor, and one unit of strand climbed per tick at factor 1 and time scale 1.
    t->walkspeed = 0.1f;
    t->climbspeed = 1.0f;
    return t;
}

// Gives each test a level with its own scene and world, and a game clock that moves only through
// step(). ball() hands balls to the level, strand() keeps strands in a list of the fixture, and
// makeType() keeps the types. On the way out the strands go first, then the level with its balls,
// then the scene, and the types last of these.
class NolpBallBehaviourTest : public ::testing::Test {
protected:
    balltest::FactoryScope factories;
    NolpBallBehaviourTest() {
        env.setResourceManager(&resources);
        env.setSoundPlayer(&sounds);
        // Waking a ball plays one of these four, and in several tests balls wake by chance, so
        // they are there for the whole fixture.
        for (const char* id : {"SOUND_GLOBAL_DISCOVERY1", "SOUND_GLOBAL_DISCOVERY2",
                               "SOUND_GLOBAL_DISCOVERY3", "SOUND_GLOBAL_DISCOVERY4"}) {
            resources.addSound(id);
        }
        level.setScene(&scene);
        game.setCurrentLevelModel(&level);
        // A fixed seed makes the tests that depend on chance run the same way each time.
        game.seedRandom(1);
    }
    ~NolpBallBehaviourTest() override {
        // Strands first (out of the world, off their balls); the level then deletes its balls.
        for (NolpStrand* s : strands) {
            balltest::deleteStrand(s);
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
    // The fixture deletes the strand at the end. A test that deletes one earlier must also take it
    // out of the strands list, or the destructor would delete it again.
    NolpStrand* strand(const BallTemplate* t, NolpBall* a, NolpBall* b) {
        NolpStrand* s = new NolpStrand(t, a, b);
        strands.push_back(s);
        return s;
    }
    void addGround() {
        PhysTesk::Body* ground = new PhysTesk::Body("ground", 3);
        ground->setIsStatic(true);
        // The surface is y = 0 with its normal up, so a ball of radius 15 rests with its centre at
        // y = 15, the height at which the tests below set their balls down.
        ground->addLineGeom(Vector2(0, 0), Vector2(0, 1));
        ground->setCategoryBits(32);
        // The ground itself asks for no contacts. They come from the balls, whose own collide bits
        // take in category 32.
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
            // At time scale 1 fifty ticks make a second; at 0.5 a tick adds 0.01 s. The clock is
            // set before the scene ticks, so the balls see the new time.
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
    // Declared before the scene and the level, so the types outlive the balls. Balls read their
    // type while they live: some tests change a type after its ball was made.
    std::vector<std::unique_ptr<BallTemplate>> types;
    Tesk::Scene scene{"level", true};
    LevelModel level; // after the scene: goes first, with its balls
    std::vector<NolpStrand*> strands;
};

// The first seed at or after `from` whose first gameplay draw % n is (or is not) 0.
unsigned seedWhoseFirstDraw(int n, bool hits, unsigned from = 1) {
    for (unsigned seed = from;; ++seed) {
        GameRandom random(seed);
        if ((random.next() % n == 0) == hits) {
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
    // A tick covers speed factor x time scale units: for 3 and 0.5 that is 1.5, and 100 / 1.5 is
    // 66.7, hence 67 ticks.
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
        // Arrival shows as a change of the start ball, because the climber then sets out again
        // from b. The limit of 1000 ends the loop if it never arrives.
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
        // removeBall() gives the ball back, so the test deletes it. The next case starts with a
        // new climber at the same place.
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
    // The first strand is 30 long, so the 30th tick ends exactly at the junction and the new
    // strand starts at 0.
    step(30);
    ASSERT_EQ(NolpBall::CLIMBING, climber->getState());
    EXPECT_EQ(cb, climber->getClimbedStrand());
    EXPECT_EQ(b, climber->getClimbStartBall());
    EXPECT_EQ(c, climber->getClimbEndBall());
    EXPECT_FLOAT_EQ(0.0f, climber->getClimbProgress());
    EXPECT_EQ(0, ab->getClimberCount());
    EXPECT_EQ(1, cb->getClimberCount());
    // The second strand is 60 long, so 30 more ticks make half of it: y = 100 + 30 = 130.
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
    // The strand is 20 long, so the climber arrives with the 20th tick. The attach delay checked
    // below therefore counts from the present game time: 0.4 s + 0.5 s.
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
    // With a length of 0 there is nothing to divide the tick's movement by. A NaN or an infinity
    // from such a division would spread into position and velocity, which the checks below look
    // for.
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
        // The pipe comes from the current level, so each case gets a level of its own. The balls
        // stay in the fixture's level, and both share one scene.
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
        // Hovering makes the climber wait. An open pipe overrides that, but not for a type that
        // can be flung.
        game.setHoveredBall(climber);
        step(10);
        // The climber starts at 0.5, and ten ticks on a strand of 100 would bring it to 0.6. The
        // bound of 0.55 tells waiting from climbing without depending on rounding.
        EXPECT_EQ(c.moves, climber->getClimbProgress() > 0.55f)
            << "pipe " << c.pipe << " open " << c.open << " flingable " << c.flingable;
        game.setHoveredBall(nullptr);
        // The level of this case ends with the loop body, so the game must stop pointing at it
        // first.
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
    // The start follows from the ball's place between the ends: it is 30 from a and 70 from b, and
    // 30 / (30 + 70) = 0.3.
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
    // Both ends have to sleep as well. With one of them awake, the others could wake during the
    // long wait below.
    for (NolpBall* x : {climber, a, b}) {
        x->setDiscovered(false);
    }
    step(300);
    EXPECT_FALSE(climber->isDiscovered());
    EXPECT_FLOAT_EQ(0.5f, climber->getClimbProgress()) << "a sleeping climber does not move";
    // One end wakes: it wakes the other through their strand, and the climber then wakes too.
    b->setDiscovered(true);
    int ticks = 0;
    // Two waits follow one another: a has to wake before the climber can. At 1 in 30 per tick each
    // takes 30 ticks on average, so the bound of 300 is generous.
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
        // The motor is set on multiples of six of the ball's own tick count. These six ticks bring
        // the count to 6, so the next setting falls on 12, six ticks after the ball starts to
        // walk.
        step(6); // lands; the tick count is now 6
        b->setState(NolpBall::WALKING);
        b->setDiscovered(c.discovered);
        if (c.paused) {
            b->pauseWalking();
        }
        step(5);
        EXPECT_FLOAT_EQ(0.0f, b->getMotor()->getMaxForce()) << "not before the sixth tick";
        step();
        // For the factor 2.7 this is 2 x 0.1 = 0.2, because the fraction is dropped before the
        // multiplication. A sleeping or paused walker gets 0.
        EXPECT_FLOAT_EQ(c.expected * 0.1f, b->getMotor()->getVelocity());
        // The force is the same at speed 0: the motor then works as a brake and holds the ball in
        // place.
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
        // Out of the level the ball belongs to the test. It has to go before the next case puts
        // its own ball down at the same starting point.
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
        // Each case has its own scene and level, as the two surfaces must not stand in one world.
        // The scene is declared first, so the level and its ball go before it.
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
            // The slope's normal (1, 1) has length 1.41 and is brought to length 1, so that the
            // products with n further down are true distances.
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
        // Solves for a centre 18 from the surface, radius 15 plus 3, at height 15: (x + 60) * n.x
        // + 15 * n.y = 18. For the wall that is x = -42, for the slope about -49.5.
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
        // Runs until five ticks after the first touch, which leaves time to record a turn and
        // apply it, or gives up after 60 ticks.
        for (int tick = 0; tick < 60 && (touchTick < 0 || tick < touchTick + 5); ++tick) {
            gameTime += 0.02f;
            game.setGameTime(gameTime);
            other.tick(true, 1.0f);
            // A pending turn is applied in the next tick and then gone, so it is looked for after
            // each tick and remembered.
            recorded = recorded || b->hasPendingTurn();
            const Vector2 d = b->getPosition() - corner;
            // The product is the distance of the centre from the surface. Below 15.5 a ball of
            // radius 15 counts as touching.
            if (touchTick < 0 && d.x * n.x + d.y * n.y < 15.5f) {
                touchTick = tick;
            }
        }
        ASSERT_GE(touchTick, 0) << "the walker reaches the surface";
        EXPECT_EQ(c.turns, recorded) << "normal " << c.normal.x << "," << c.normal.y;
        // The walker starts with a positive motor, so a negative one means that it has turned.
        EXPECT_EQ(c.turns, b->getMotor()->getVelocity() < 0.0f);
        if (c.turns) {
            EXPECT_GT(b->getLinearVelocity().x, 0.0f) << "rolls away from the wall";
        }
        // The level of this case ends with the loop body, so the fixture's level becomes the
        // current one again.
        game.setCurrentLevelModel(&level);
    }
}

TEST_F(NolpBallBehaviourTest, BallsChangeNothingInTheWorldDuringTheCollisionPass) {
    addGround();
    addWall(Vector2(-60, 0), Vector2(1, 0));
    addGravity();
    BallTemplate* t = makeType();
    // The wall stands at x = -60, so a centre at -42 leaves 3 units between it and the ball of
    // radius 15.
    NolpBall* walker = ball(t, -42, 15);
    NolpBall* faller = ball(t, 100, 40);
    NolpBall* blocked = ball(t, 200, 40);
    blocked->blockIgnition();
    step(3);
    walker->setState(NolpBall::WALKING);
    // The watcher counts changes made to these balls within the collision pass. The three cover a
    // turn at a wall, a landing, and a landing that also lifts a block on ignition.
    balltest::PassWatcher watcher({walker, faller, blocked});
    ASSERT_TRUE(world()->addCollisionListener(&watcher));
    bool turned = false;
    for (int i = 0; i < 40 && !turned; ++i) {
        // Taken before the tick, so that it can be compared both with the speed in the tick that
        // records the turn and with the one after it.
        const float before = walker->getMotor()->getVelocity();
        step();
        if (walker->hasPendingTurn()) {
            EXPECT_FLOAT_EQ(before, walker->getMotor()->getVelocity()) << "only recorded";
            step();
            EXPECT_FLOAT_EQ(-before, walker->getMotor()->getVelocity()) << "applied next tick";
            turned = true;
        }
    }
    step(30); // the others land
    // The watcher lives on the stack, so the world has to drop it before the test ends.
    world()->removeCollisionListener(&watcher);
    EXPECT_TRUE(turned);
    EXPECT_EQ(0, watcher.changes);
    EXPECT_FALSE(blocked->isIgnitionBlocked()) << "its landing cleared the block";
}

TEST_F(NolpBallBehaviourTest, DirectionCheckTurnsAStuckWalkerOrOneLeavingTheStructure) {
    NolpBall* anchor = ball(makeStaticType(), 0, 0);
    ASSERT_TRUE(anchor->canBeAttachedTo(false));
    // A check compares the present place with that of the last check. The walker turns if it moved
    // less than 20 or is now farther from the nearest ball it could attach to, here the anchor at
    // the origin. From -60 to -100 the distance grows from 60 to 100, so it turns; from -100 to
    // -60 it shrinks, so it goes on.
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
        // This walker is in neither a level nor a world. checkDirection() is called by hand, so no
        // tick can move the ball or use up a random number in between.
        NolpBall* walker = new NolpBall("", makeType());
        walker->setState(NolpBall::WALKING);
        walker->getMotor()->setVelocity(0.1f);
        walker->setPosition(c.from);
        game.seedRandom(seedWhoseFirstDraw(300, true));
        walker->checkDirection(); // the check position becomes `from`
        // The first check may itself have turned the walker, so the motor is made positive again
        // before the check that counts.
        walker->getMotor()->setVelocity(0.1f);
        walker->setPosition(c.to);
        // Seeded right before the call, because the check uses the next draw. With draw = false
        // the chance misses and nothing is compared.
        game.seedRandom(seedWhoseFirstDraw(300, c.draw));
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
    game.seedRandom(seedWhoseFirstDraw(300, true));
    walker->checkDirection();
    // The same move as in the second case, which turned there. Here both distances are 0, so it is
    // not farther away, and 40 units are no sign of being stuck.
    walker->setPosition(Vector2(-100, 0));
    game.seedRandom(seedWhoseFirstDraw(300, true));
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
    // Contact with the ground or a strand keeps a ball in its state; without either it falls,
    // asleep or not. The cases take these supports away one at a time.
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
        // The strands refer to the ball, so they go before it. Clearing the list keeps the
        // fixture's destructor from deleting them a second time.
        for (NolpStrand* s : strands) {
            balltest::deleteStrand(s);
        }
        strands.clear();
        level.removeBall(b);
        delete b;
    }
}

TEST_F(NolpBallBehaviourTest, ADraggedBallNeverAutoDisables) {
    BallTemplate* t = makeType();
    // There is neither gravity nor ground here, so both balls are at rest and would qualify for
    // disabling. The state is what sets them apart.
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

// --- fire, decay and death ---

namespace {

// The effects with a rate of 0.5 run until they are stopped. "puff" has rate 0 and ends by itself,
// which the test of burst-only entries needs.
const char* const EFFECTS = R"(<effects>
  <particleeffect name="glow" maxparticles="10" rate="0.5">
    <particle image="IMAGE_A" speed="1" lifespan="1"/>
  </particleeffect>
  <particleeffect name="zzz" maxparticles="10" rate="0.5">
    <particle image="IMAGE_A" speed="1" lifespan="1"/>
  </particleeffect>
  <particleeffect name="flames" maxparticles="10" rate="0.5">
    <particle image="IMAGE_A" speed="1" lifespan="1"/>
  </particleeffect>
  <particleeffect name="thrusterjet" maxparticles="10" rate="0.5">
    <particle image="IMAGE_A" speed="1" lifespan="1"/>
  </particleeffect>
  <particleeffect name="strandfire" maxparticles="10" rate="0.5">
    <particle image="IMAGE_A" speed="1" lifespan="1"/>
  </particleeffect>
  <particleeffect name="puff" maxparticles="10" rate="0">
    <particle image="IMAGE_A" speed="1" lifespan="1"/>
  </particleeffect>
</effects>)";

// The tests that need effects: the table above, and its image.
class NolpBallEffectsTest : public NolpBallBehaviourTest {
protected:
    NolpBallEffectsTest() {
        resources.addImage("IMAGE_A");
        // The path leads to no table, so the factory starts empty and the text above is what fills
        // it.
        EffectsFactory::create("no/such/table");
        EffectsFactory::instance()->readTable(EFFECTS, "ball effects");
    }
    ~NolpBallEffectsTest() override {
        // Live effects copied their templates: the table may go first.
        EffectsFactory::destroy();
    }
    // Particle entry `id` for the given flags (state numbers, 14 sleeping, 15 on fire).
    static void addEntry(BallTemplate* t, const char* id, std::initializer_list<int> flags) {
        t->particleIds.push_back(id);
        t->particleFlags.push_back({});
        t->particleFlags.back().fill(false);
        for (int flag : flags) {
            t->particleFlags.back()[flag] = true;
        }
        t->particleDepthOffsets.push_back(0.0001f);
    }
    // The ball's running effect of that id, or null.
    static SimpleParticleEffect* effectOf(NolpBall* b, const char* id) {
        for (SimpleParticleEffect* e : b->getEffects()) {
            if (e->getId() == id) {
                return e;
            }
        }
        return nullptr;
    }
    // The numbers the fire tests count on: strands catch fire 0.5 s after the ball, and the ball
    // dies once it has burnt for 3 s.
    BallTemplate* makeEmber() {
        BallTemplate* t = makeType("Ember");
        t->burntime = 3.0f;
        t->strandIgniteDelay = 0.5f;
        t->strandBurnSpeed = 0.01f;
        t->strandBurntImage = "IMAGE_BURNT";
        t->strandFireParticles = "strandfire";
        return t;
    }
};

} // namespace

TEST_F(NolpBallEffectsTest, ABurningBallLightsItsStrandsAfterTheDelayAndDiesAfterItsBurnTime) {
    BallTemplate* ember = makeEmber();
    ember->detonateforce = 5.0f;
    NolpBall* e = ball(ember, 0, 100);
    NolpBall* f = ball(makeType(), 60, 100);
    NolpStrand* ef = strand(ember, e, f);
    e->setState(NolpBall::ATTACHED);
    // Starting at 10 keeps the ignition time away from 0, which would count as no ignition time at
    // all. Strands are then due at 10.5 and death at 13.
    gameTime = 10.0f;
    game.setGameTime(gameTime);
    ASSERT_TRUE(e->setOnFire(true));
    EXPECT_FALSE(e->setOnFire(true)) << "already burning";
    EXPECT_FALSE(e->isSpreadingFire()) << "not in its first tenth of a second";
    // An event is pinned between the time of its tick and that of the tick before. Added-up steps
    // of 0.02 do not hit a limit exactly, so a comparison for equality would fail.
    float lastTime = gameTime;
    float ignitedAt = -1.0f, ignitedAfter = -1.0f, diedAt = -1.0f, diedAfter = -1.0f;
    while (diedAt < 0.0f && gameTime < 20.0f) {
        step();
        if (ignitedAt < 0.0f && ef->isBurning()) {
            ignitedAt = gameTime;
            ignitedAfter = lastTime;
        }
        if (e->getState() == NolpBall::DYING) {
            diedAt = gameTime;
            diedAfter = lastTime;
        }
        lastTime = gameTime;
    }
    // The first tick at or after 10.5 lights the strand; the first tick after 13 ends the ball.
    EXPECT_GE(ignitedAt, 10.5f);
    EXPECT_LT(ignitedAfter, 10.5f);
    EXPECT_GT(diedAt, 13.0f);
    EXPECT_LE(diedAfter, 13.0f);
    EXPECT_TRUE(e->isSpreadingFire());
    EXPECT_TRUE(e->isDetonating()) << "dying, burning, with a detonation force";
    EXPECT_EQ(f, ef->getOtherBall(e));
}

TEST_F(NolpBallEffectsTest, AnIgnitionTimeOfExactlyZeroNeverLightsTheStrands) {
    BallTemplate* ember = makeEmber();
    // Clock 0 plus delay 0 gives an ignition time of 0, the value that stands for none. The ball
    // burns on, but its strands stay unlit.
    ember->strandIgniteDelay = 0.0f;
    NolpBall* e = ball(ember, 0, 100);
    NolpStrand* ef = strand(ember, e, ball(makeType(), 60, 100));
    e->setState(NolpBall::ATTACHED);
    ASSERT_FLOAT_EQ(0.0f, gameTime);
    ASSERT_TRUE(e->setOnFire(true));
    step(20);
    EXPECT_FALSE(ef->isBurning());
    EXPECT_TRUE(e->isOnFire());
}

TEST_F(NolpBallEffectsTest, OnlyABallThatMayBurnCatchesFire) {
    // Three things can prevent fire: a type without a burn time, a block on ignition, and a state
    // such as climbing, being dragged or coming off. For each case canBurn() and the result of
    // setOnFire() must agree.
    struct Case {
        int state;
        float burntime;
        bool blocked, lights;
    } cases[] = {
        {NolpBall::FALLING, 3.0f, false, true},    {NolpBall::ATTACHED, 3.0f, false, true},
        {NolpBall::FALLING, 0.0f, false, false},   {NolpBall::FALLING, 3.0f, true, false},
        {NolpBall::CLIMBING, 3.0f, false, false},  {NolpBall::DRAGGING, 3.0f, false, false},
        {NolpBall::DETACHING, 3.0f, false, false}, {NolpBall::STUCK_DETACHING, 3.0f, false, false},
    };
    for (const Case& c : cases) {
        BallTemplate* t = makeEmber();
        t->burntime = c.burntime;
        NolpBall* b = ball(t, 0, 100);
        b->setState(c.state);
        if (c.blocked) {
            b->blockIgnition();
        }
        EXPECT_EQ(c.lights, b->canBurn()) << "state " << c.state;
        EXPECT_EQ(c.lights, b->setOnFire(true)) << "state " << c.state;
        EXPECT_EQ(c.lights, b->isOnFire());
    }
}

TEST_F(NolpBallEffectsTest, FireEntriesStartWhenLitAndStopWhenPutOut) {
    BallTemplate* t = makeEmber();
    addEntry(t, "flames", {BallTemplate::PARTICLE_FLAG_ONFIRE});
    NolpBall* b = ball(t, 0, 100);
    EXPECT_EQ(nullptr, effectOf(b, "flames"));
    ASSERT_TRUE(b->setOnFire(true));
    SimpleParticleEffect* flames = effectOf(b, "flames");
    ASSERT_NE(nullptr, flames);
    EXPECT_EQ(&scene, flames->getScene());
    ASSERT_TRUE(b->setOnFire(false));
    EXPECT_EQ(nullptr, effectOf(b, "flames"));
    // The ball has let go of the effect, but the scene still holds it until its last particles are
    // gone, so the pointer can still be read.
    EXPECT_FALSE(flames->isEmitting());
}

TEST_F(NolpBallEffectsTest, ABurningClimberSetsTheBallItReachesAlight) {
    BallTemplate* ember = makeEmber();
    ember->isStatic = true;
    ember->strandWalkable = false;
    NolpBall* a = ball(ember, 0, 100);
    NolpBall* b = ball(ember, 20, 100);
    NolpStrand* ab = strand(ember, a, b);
    NolpBall* climber = ball(makeEmber(), 0, 100);
    // It has to be lit before it climbs, because a climbing ball can no longer catch fire.
    ASSERT_TRUE(climber->setOnFire(true));
    climber->startClimbing(ab, false);
    EXPECT_FALSE(climber->setOnFire(false)) << "a climber's fire cannot change";
    // The climber arrives after 20 ticks, at 0.4 s. The strand of b would not be due before 0.9 s,
    // so a cannot have caught fire by the end at 0.5 s.
    step(25);
    EXPECT_TRUE(b->isOnFire());
    EXPECT_FALSE(a->isOnFire());
    EXPECT_EQ(NolpBall::FALLING, climber->getState()) << "no walkable strand at the end";
}

TEST_F(NolpBallBehaviourTest, ABallWithADecayDiesAtTheFirstTickAfterItsTime) {
    BallTemplate* t = makeType();
    t->decay = 5.0f;
    // Set before the ball is made, because its age counts from then: 10 + 5 gives 15 as the time
    // to die.
    gameTime = 10.0f;
    game.setGameTime(gameTime);
    NolpBall* b = ball(t, 0, 100);
    float lastTime = gameTime;
    while (b->getState() != NolpBall::DYING && gameTime < 20.0f) {
        lastTime = gameTime;
        step();
    }
    EXPECT_GT(gameTime, 15.0f);
    EXPECT_LE(lastTime, 15.0f);
    // The type is shared with the first ball, which is already dying. The second one then lives
    // through 500 ticks, 10 s, twice the former decay.
    t->decay = 0.0f;
    NolpBall* old = ball(t, 0, 300);
    step(500);
    EXPECT_NE(NolpBall::DYING, old->getState()) << "no decay, no death of age";
}

// --- sleep and wake ---

TEST_F(NolpBallEffectsTest, WakingShowsTheDiscoveryAndStopsTheSleepingEffects) {
    BallTemplate* t = makeType();
    addEntry(t, "zzz", {BallTemplate::PARTICLE_FLAG_SLEEPING});
    NolpBall* b = new NolpBall("", t);
    b->setPosition(40, 70);
    // Put to sleep before it joins the level: without a level scene no effect can start, so the
    // snoring begins with addBall().
    b->setDiscovered(false);
    level.addBall(b);
    SimpleParticleEffect* zzz = effectOf(b, "zzz");
    ASSERT_NE(nullptr, zzz) << "a sleeping ball added to the level snores";
    EXPECT_EQ(b, zzz->getParent());
    b->setDiscovered(true);
    EXPECT_TRUE(b->isDiscovered());
    EXPECT_EQ(nullptr, effectOf(b, "zzz"));
    EXPECT_FALSE(zzz->isEmitting());
    EXPECT_EQ(nullptr, zzz->getParent()) << "its particles fade where they are";
    // Without a parent the effect has a place of its own, which must be the ball's last position
    // and not the origin.
    EXPECT_FLOAT_EQ(40.0f, zzz->getPosition().x);
    EXPECT_EQ(1u, level.getTextEffects().size()) << "the \"!\" over the ball";
    ASSERT_EQ(1u, sounds.calls.size());
    // Which of the four sounds plays is drawn by chance, so only the common beginning is compared.
    EXPECT_EQ(0u, sounds.calls[0].find("play(SOUND_GLOBAL_DISCOVERY"));
    b->setDiscovered(true);
    EXPECT_EQ(1u, level.getTextEffects().size()) << "waking an awake ball does nothing";
    b->setDiscovered(false);
    EXPECT_EQ(1u, sounds.calls.size()) << "falling asleep is silent";
}

TEST_F(NolpBallBehaviourTest, WakingWithoutResourcesIsSilentAndSafe) {
    // The sound and the text of a discovery come from the resources. Without them waking still
    // changes the ball, but shows and plays nothing.
    env.setResourceManager(nullptr);
    NolpBall* b = ball(makeType(), 0, 0);
    b->setDiscovered(false);
    b->setDiscovered(true);
    EXPECT_TRUE(b->isDiscovered());
    EXPECT_TRUE(sounds.calls.empty());
    env.setResourceManager(&resources);
}

TEST_F(NolpBallBehaviourTest, DiscoveredBallsWakeTheirSleepingNeighboursByChance) {
    BallTemplate* t = makeType();
    NolpBall* awake = ball(t, 0, 100);
    NolpBall* asleep = ball(t, 60, 100);
    NolpBall* alone = ball(t, 300, 100);
    strand(t, awake, asleep);
    asleep->setDiscovered(false);
    alone->setDiscovered(false);
    int ticks = 0;
    // A chance is drawn on each tick until the neighbour wakes. The limit of 1000 keeps a failure
    // from hanging the test.
    while (!asleep->isDiscovered() && ticks < 1000) {
        step();
        ++ticks;
    }
    EXPECT_TRUE(asleep->isDiscovered());
    EXPECT_GT(ticks, 1) << "a chance of 1 in 30, not at once";
    EXPECT_LT(ticks, 300);
    // With a chance of 1 in 30 per tick a ball would sleep through 300 ticks about 4 times in
    // 100,000, so staying asleep means that no chance was drawn.
    step(300);
    EXPECT_FALSE(alone->isDiscovered()) << "no neighbour to wake it";
}

// --- particle entries ---

TEST_F(NolpBallEffectsTest, StateEntriesStartAndStopOnStateChangesInsideALevelOnly) {
    BallTemplate* t = makeType();
    // One entry for two states: going from WALKING to STANDING must keep the running effect, which
    // the comparison of pointers below shows.
    addEntry(t, "glow", {NolpBall::WALKING, NolpBall::STANDING});
    addEntry(t, "nosuchfx", {NolpBall::WALKING});
    addEntry(t, "thrusterjet", {NolpBall::ATTACHED});
    NolpBall* b = ball(t, 0, 100);
    EXPECT_TRUE(b->getEffects().empty()) << "nothing for FALLING";
    b->setState(NolpBall::WALKING);
    ASSERT_EQ(1u, b->getEffects().size()) << "an unknown effect is skipped";
    SimpleParticleEffect* glow = effectOf(b, "glow");
    ASSERT_NE(nullptr, glow);
    EXPECT_EQ(&scene, glow->getScene());
    EXPECT_EQ(b, glow->getParent());
    EXPECT_FALSE(glow->getInheritRotation());
    b->setState(NolpBall::STANDING);
    EXPECT_EQ(glow, effectOf(b, "glow")) << "applies to both states: kept";
    b->setState(NolpBall::ATTACHED);
    EXPECT_EQ(nullptr, effectOf(b, "glow"));
    EXPECT_FALSE(glow->isEmitting());
    SimpleParticleEffect* jet = effectOf(b, "thrusterjet");
    ASSERT_NE(nullptr, jet);
    EXPECT_TRUE(jet->getInheritRotation()) << "thrusters turn with the ball";
    // Leaving the level stops the effects and empties the ball's list. The scene still holds the
    // jet, so it can be read here, while the ball itself now belongs to the test.
    level.removeBall(b);
    EXPECT_TRUE(b->getEffects().empty());
    EXPECT_FALSE(jet->isEmitting());
    EXPECT_EQ(nullptr, b->getLevelScene());
    b->setState(NolpBall::WALKING);
    EXPECT_TRUE(b->getEffects().empty()) << "no level scene: no effects";
    delete b;
}

// A burst-only entry (rate 0) finishes at its first tick and its scene takes it out while the
// ball still lists it: the ball owns it, so nothing reads or deletes it after it is gone, be the
// ball copied with its world, its entry stopped, or the ball taken out of the level.
TEST_F(NolpBallEffectsTest, ABurstOnlyEntryStaysTheBallsAfterItFinishes) {
    BallTemplate* t = makeType();
    addEntry(t, "puff", {NolpBall::FALLING});
    addEntry(t, "glow", {NolpBall::FALLING});
    // Two ways to drop a finished effect: by a state change that stops its entry, or by leaving
    // the level while the ball still lists it.
    for (bool stopFirst : {true, false}) {
        SCOPED_TRACE(stopFirst);
        NolpBall* b = ball(t, 0, 100);
        ASSERT_EQ(NolpBall::FALLING, b->getState());
        SimpleParticleEffect* puff = effectOf(b, "puff");
        ASSERT_NE(nullptr, puff);
        step(2);
        ASSERT_EQ(NolpBall::FALLING, b->getState());
        EXPECT_EQ(nullptr, puff->getScene()) << "finished: out of the scene";
        EXPECT_EQ(puff, effectOf(b, "puff"));

        // An undo copy of the scene: the finished effect has no copy and the copy lists none;
        // the running one is copied, and the copy goes whole without deleting anything twice.
        TeskLib::CloneMap map;
        map[&level] = &level; // the scene's exit pointer names the level, as in a level copy
        // Cloning fills the map with pairs of original and copy, and remap() then turns the
        // pointers inside the copy over to the copies.
        std::unique_ptr<Tesk::Scene> copy(scene.clone(&map));
        copy->remap(map);
        NolpBall* c = TeskLib::Cloneable::remapped(map, b);
        EXPECT_EQ(nullptr, effectOf(c, "puff"));
        ASSERT_NE(nullptr, effectOf(c, "glow"));
        EXPECT_EQ(copy.get(), effectOf(c, "glow")->getScene());
        // The copied scene goes while the original ball and its effects are still in use, so
        // anything shared between the two would show up in the steps that follow.
        copy.reset();

        if (stopFirst) {
            b->setState(NolpBall::ATTACHED);
            EXPECT_EQ(nullptr, effectOf(b, "puff"));
        }
        level.removeBall(b);
        EXPECT_TRUE(b->getEffects().empty());
        NolpBall::destroy(b);
        step(60); // the stopped glow fades and its scene deletes it
    }
}

// --- thrust, fling, ghost, bounds, geometry ---

TEST_F(NolpBallBehaviourTest, SetThrustDirectionWithAZeroVectorGivesNoNaNAndNoForce) {
    BallTemplate* t = makeType();
    t->thrust = 50.0f;
    NolpBall* rocket = ball(t, 0, 100);
    NolpBall* anchor = ball(makeStaticType(), 0, 0);
    strand(t, rocket, anchor);
    rocket->setState(NolpBall::ATTACHED);
    rocket->setRotation(0.25f);
    // A vector of length 0 cannot be brought to length 1. The rotation stays as it was and the
    // thrust becomes zero.
    rocket->setThrustDirection(Vector2(0, 0));
    EXPECT_FLOAT_EQ(0.25f, rocket->getRotation()) << "no angle to turn to";
    step();
    EXPECT_TRUE(std::isfinite(rocket->getPosition().x));
    EXPECT_NEAR(0.0f, rocket->getLinearVelocity().length(), 1e-5f) << "no force";
    // Up and to the right: a = acos(0.6) - pi/2, and y > 0 turns it to -(pi - a).
    rocket->setThrustDirection(Vector2(3, 4));
    // (The body keeps its angle within one turn.)
    EXPECT_NEAR(
        0.0f,
        std::remainder(-(3.14159265f - (std::acos(0.6f) - 1.5707963f)) - rocket->getRotation(),
                       2.0f * 3.14159265f),
        1e-4f);
    step();
    const Vector2 v = rocket->getLinearVelocity();
    // The direction (3, 4) has length 5, so its unit vector is (0.6, 0.8). One tick from rest
    // gives 0.6 x 50 / 20 = 1.5 and 0.8 x 50 / 20 = 2. The tolerance leaves room for the pull of
    // the strand.
    EXPECT_NEAR(0.6f * 50.0f / 20.0f, v.x, 0.05f) << "unit direction x thrust, on mass 20";
    EXPECT_NEAR(0.8f * 50.0f / 20.0f, v.y, 0.05f);
    // To the right: a = -pi/2 and y is not above 0: the rotation is -a.
    rocket->setThrustDirection(Vector2(1, 0));
    EXPECT_NEAR(1.5707963f, rocket->getRotation(), 1e-4f);
}

TEST_F(NolpBallBehaviourTest, FlingGhostAndAutoAttachFollowTheStateAndTheClock) {
    BallTemplate* t = makeType();
    t->flingStrength = 1.0f;
    t->autoattach = true;
    NolpBall* b = ball(t, 0, 300);
    // Flinging and showing a ghost do not go together: a climber can be flung but shows no ghost,
    // and a falling ball has a ghost but cannot be flung.
    struct Case {
        int state;
        bool fling, ghost;
    } cases[] = {
        {NolpBall::WALKING, true, true},   {NolpBall::CLIMBING, true, false},
        {NolpBall::FALLING, false, true},  {NolpBall::DRAGGING, false, true},
        {NolpBall::STANDING, false, true}, {NolpBall::ATTACHED, false, false},
        {NolpBall::TANK, false, false},    {NolpBall::PIPE, false, false},
    };
    for (const Case& c : cases) {
        b->setState(c.state);
        EXPECT_EQ(c.fling, b->canFling()) << "state " << c.state << " (in the air)";
        EXPECT_EQ(c.ghost, b->canShowGhost()) << "state " << c.state;
    }
    b->setState(NolpBall::FALLING);
    // The clock is still at 0, so the delay ends at 0.5 s. The time spent falling counts from 0 as
    // well.
    b->setAttachDelay(0.5f);
    EXPECT_FALSE(b->canShowGhost()) << "attach delay";
    EXPECT_FALSE(b->isReadyToAutoAttach());
    step(15); // 0.3 s
    EXPECT_FALSE(b->isReadyToAutoAttach()) << "falling for 0.3 s is not more than 0.3 s";
    // 17 ticks make 0.34 s of falling, enough to attach by itself although the attach delay still
    // has time to run. That delay holds back the ghost, not the automatic attaching.
    step(2);
    EXPECT_TRUE(b->isReadyToAutoAttach());
    // 27 ticks make 0.54 s, which is past the end of the attach delay.
    step(10);
    EXPECT_TRUE(b->canShowGhost());
}

TEST_F(NolpBallBehaviourTest, CountsForAutoBounds) {
    // Two flags of the type share the decision: autobounds counts for a ball with a strand,
    // autoboundsunattached for one without. A ball asleep, being dragged, or stacking in the air
    // does not count, and a falling one only if it cannot be dragged.
    struct Case {
        int state;
        bool draggable, discovered, strand, autobounds, unattached, stacking;
        bool expected;
    } cases[] = {
        {NolpBall::WALKING, true, true, false, true, true, false, true},
        {NolpBall::DRAGGING, true, true, false, true, true, false, false},
        {NolpBall::FALLING, true, true, false, true, true, false, false},
        {NolpBall::FALLING, false, true, false, true, true, false, true},
        {NolpBall::WALKING, true, false, false, true, true, false, false},
        {NolpBall::WALKING, true, true, false, true, false, false, false},
        {NolpBall::ATTACHED, true, true, true, true, false, false, true},
        {NolpBall::ATTACHED, true, true, true, false, true, false, false},
        {NolpBall::WALKING, true, true, false, true, true, true, false}, // stacking, in the air
    };
    BallTemplate* peg = makeStaticType();
    NolpBall* post = ball(peg, 500, 500);
    for (const Case& c : cases) {
        BallTemplate* t = makeType();
        t->draggable = c.draggable;
        t->autobounds = c.autobounds;
        t->autoboundsunattached = c.unattached;
        t->stacking = c.stacking;
        NolpBall* b = ball(t, 0, 300);
        if (c.strand) {
            strand(peg, b, post);
        }
        b->setState(c.state);
        b->setDiscovered(c.discovered);
        EXPECT_EQ(c.expected, b->countsForAutoBounds()) << "state " << c.state;
    }
}

TEST_F(NolpBallBehaviourTest, ContainsPointAndGeometryScale) {
    BallTemplate* round = makeType();
    NolpBall* r = ball(round, 100, 100);
    // The ball has radius 15 and its centre at x = 100, so 114 is inside and 116 is not. The
    // margin of 2 widens the reach to 17.
    EXPECT_TRUE(r->containsPoint(Vector2(114, 100), 0.0f));
    EXPECT_FALSE(r->containsPoint(Vector2(116, 100), 0.0f));
    EXPECT_TRUE(r->containsPoint(Vector2(116, 100), 2.0f)) << "margin";
    BallTemplate* box = makeType("Brick");
    box->shapeType = BallTemplate::SHAPE_RECTANGLE;
    box->shapeWidth = 40;
    box->shapeHeight = 10;
    box->stacking = true;
    NolpBall* s = ball(box, 0, 0);
    // Half the box is 20 x 5, so 18 along its width is inside and 8 along its height is not. After
    // the quarter turn below, the two directions change places.
    EXPECT_TRUE(s->containsPoint(Vector2(18, 0), 0.0f));
    EXPECT_FALSE(s->containsPoint(Vector2(0, 8), 0.0f));
    s->setRotation(3.14159265f / 2.0f);
    EXPECT_TRUE(s->containsPoint(Vector2(0, 18), 0.0f)) << "turned with the ball";
    EXPECT_FALSE(s->containsPoint(Vector2(18, 0), 0.0f));

    // The scale belongs to the state the ball is in, which is FALLING. It multiplies with the
    // ball's own factor: 15 x 0.5 x 2 is 15 again.
    round->stateScales[NolpBall::FALLING] = 2.0f;
    r->setScaleFactor(0.5f);
    r->updateGeometryScale();
    EXPECT_NEAR(15.0f * 0.5f * 2.0f, dGeomSphereGetRadius(r->getGeom(0)), 1e-4f);
    s->setScaleFactor(0.5f);
    s->updateGeometryScale();
    dVector3 lengths;
    dGeomBoxGetLengths(s->getGeom(0), lengths);
    EXPECT_NEAR(20.0f, lengths[0], 1e-4f);
    EXPECT_NEAR(5.0f, lengths[1], 1e-4f);
    EXPECT_NEAR(20.0f, lengths[2], 1e-4f);
}

TEST_F(NolpBallBehaviourTest, ASizeCurveDrivesTheScaleAndEndsAtItsEndValue) {
    BallTemplate* t = makeType();
    // Three values make two segments, each 0.2 s of the 0.4 s: from 1 up to 2, then down to 0.5.
    // Halfway through them the scale is 1.5 and 1.25.
    const float values[] = {1.0f, 2.0f, 0.5f};
    AttenuationFunc curve(3, values, 0.4f);
    NolpBall* b = ball(t, 0, 300);
    b->startAttenuation(&curve);
    step(5); // 0.1 s: half way up the first segment
    EXPECT_NEAR(1.5f, b->getScaleFactor(), 0.01f);
    step(10); // 0.3 s: half way down the second
    EXPECT_NEAR(1.25f, b->getScaleFactor(), 0.01f);
    // 25 ticks are 0.5 s, past the end at 0.4 s. The last value stays, and the ball lets go of the
    // curve.
    step(10);
    EXPECT_FLOAT_EQ(0.5f, b->getScaleFactor());
    EXPECT_EQ(nullptr, b->getSizeCurve()) << "dropped once outside its domain";
}

// --- the pop ---

namespace {

// Balls with contained balls come from loaded types: the ball type kit writes them.
class BallPopTest : public BallTypeTest {
protected:
    void SetUp() override {
        BallTypeTest::SetUp();
        env.setSoundPlayer(&sounds);
        // Held by pointer so that TearDown() can delete the level, and the balls in it, at a
        // chosen moment before the base class clears up.
        mLevel = std::make_unique<LevelModel>();
        mLevel->setScene(&scene);
        game.setCurrentLevelModel(mLevel.get());
        // Written before any pod, because a pod's type names Dob as what it contains.
        writeType("Dob", typeXml("Dob"));
        // An empty table: the pops ask for their effect, which it lacks.
        EffectsFactory::create("no/such/table");
        env.clearLog();
        game.seedRandom(3);
    }
    void TearDown() override {
        // The level's balls go before their types.
        mLevel.reset();
        EffectsFactory::destroy();
        // The recorder is a member of this class and is destroyed before those of the base class,
        // so the environment must not keep pointing at it.
        env.setSoundPlayer(nullptr);
        BallTypeTest::TearDown();
    }
    LevelModel& level() { return *mLevel; }
    // A ball type holding four Dobs.
    NolpBall* pod(const std::string& name, const std::string& attributes) {
        writeType(name, typeXml(name, "contains=\"4,Dob\" popsound=\"SND_SNAP\" "
                                      "popparticles=\"pop\" " +
                                          attributes));
        NolpBall* b = factory()->createBall(name, 0, 100, 1, 0);
        EXPECT_NE(nullptr, b);
        if (b != nullptr) {
            level().addBall(b);
        }
        return b;
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            gameTime += 0.02f;
            game.setGameTime(gameTime);
            scene.tick(true, 1.0f);
        }
    }

    particletest::RecordingSoundPlayer sounds;
    FakeGameServices game;
    float gameTime = 5.0f;
    Tesk::Scene scene{"level", true};

private:
    std::unique_ptr<LevelModel> mLevel;
};

} // namespace

TEST_F(BallPopTest, PopReleasesItsFourBallsAsItShrinksAndThenDies) {
    game.setGameTime(gameTime);
    NolpBall* p = pod("Pod", "popduration=\"1\"");
    ASSERT_NE(nullptr, p);
    ASSERT_EQ(4u, p->getContainedBalls().size());
    const float popTime = gameTime;
    ASSERT_TRUE(p->pop(false));
    EXPECT_FALSE(p->pop(false)) << "already popping";
    std::vector<float> releasedAfter; // pop progress f of the tick that released each ball
    std::vector<float> previousF;     // and of the tick before
    float lastF = 1.0f;
    // The time limit is twice the pop duration, so a pop that does not finish fails the checks
    // below instead of looping on.
    while (p->getState() != NolpBall::DYING && gameTime < popTime + 2.0f) {
        const int before = level().getBallCount();
        step();
        // The progress runs from 1 down to 0 over the pop duration of 1 s: after 13 ticks, 0.26 s,
        // it is 0.74.
        const float f = std::max(0.0f, 1.0f - (gameTime - popTime));
        // Released balls are added at the end of the level's list, so those beyond the old count
        // came out in this tick.
        for (int i = before; i < level().getBallCount(); ++i) {
            releasedAfter.push_back(f);
            previousF.push_back(lastF);
            NolpBall* out = level().getBall(i);
            EXPECT_EQ(NolpBall::FALLING, out->getState());
            EXPECT_TRUE(out->isInWorld(scene.getWorld()));
            // Placed within the pod's radius (then pushed apart by one step of contacts).
            EXPECT_LE((out->getPosition() - p->getPosition()).length(), 15.0f + 5.0f);
        }
        // Once the last ball is out the pod is dying and no longer follows the pop's scale, so the
        // comparison stops there.
        if (!p->getContainedBalls().empty()) {
            EXPECT_NEAR(f, p->getScaleFactor(), 1e-4f) << "shrinks with the pop";
        }
        lastF = f;
    }
    ASSERT_EQ(4u, releasedAfter.size());
    EXPECT_EQ(NolpBall::DYING, p->getState()) << "once the last one is out";
    EXPECT_FLOAT_EQ(1.0f, previousF[0]) << "the first leaves at the first tick";
    // Ball k leaves when the progress falls below the share still held, (4 - k) / 4. The first is
    // due below 1, which the first tick reaches with 0.98; the second is due below 0.75.
    const float thresholds[] = {1.0f, 0.75f, 0.5f, 0.25f};
    for (int k = 0; k < 4; ++k) {
        EXPECT_LT(releasedAfter[k], thresholds[k]) << "ball " << k;
        EXPECT_GE(previousF[k], thresholds[k]) << "ball " << k;
    }
    int popSounds = 0;
    for (const std::string& call : sounds.calls) {
        popSounds += call.find("snap") != std::string::npos;
    }
    EXPECT_EQ(1, popSounds) << "the pop sound once";
}

TEST_F(BallPopTest, AKilledPopGivesItsBallsDeathTimesAndABallWithoutBallsDoesNotPop) {
    game.setGameTime(gameTime);
    NolpBall* p = pod("Pod", "popduration=\"1\"");
    ASSERT_NE(nullptr, p);
    NolpBall* dob = factory()->createBall("Dob", 100, 100, 0, 0);
    level().addBall(dob);
    EXPECT_FALSE(dob->pop(true)) << "holds no ball";
    EXPECT_FALSE(dob->isPopping());
    ASSERT_TRUE(p->pop(true));
    // A pop that kills gives the balls inside a time to die between 1.1 s and 1.6 s from now, each
    // drawn by itself, so they outlast the pop of 1 s.
    for (NolpBall* inner : p->getContainedBalls()) {
        EXPECT_GE(inner->getDeathTime(), gameTime + 1.1f);
        EXPECT_LT(inner->getDeathTime(), gameTime + 1.6f);
    }
    // A copy of the list, because the pod's own list empties as it lets the balls go.
    std::vector<NolpBall*> inner = p->getContainedBalls();
    // 100 ticks are 2 s, enough for the pop (1 s) and the latest death (under 1.6 s).
    step(100);
    for (NolpBall* b : inner) {
        EXPECT_EQ(NolpBall::DYING, b->getState()) << "released, then dead at its time";
    }
}

TEST_F(BallPopTest, PopDurationZeroOrBelowReleasesEverythingAtOnce) {
    // With 0 the progress would be a division by zero and with -1 it would run backwards. Both
    // have to count as a pop that is over with its first tick, and scale and positions must stay
    // finite.
    for (const char* duration : {"0", "-1"}) {
        game.setGameTime(gameTime);
        NolpBall* p = pod(std::string("Pod") + (duration[0] == '-' ? "Neg" : "Zero"),
                          std::string("popduration=\"") + duration + "\"");
        ASSERT_NE(nullptr, p);
        // The count already includes the pod, and a dying pod stays in the list, so exactly four
        // more are expected.
        const int before = level().getBallCount();
        ASSERT_TRUE(p->pop(false));
        step();
        EXPECT_EQ(before + 4, level().getBallCount()) << "popduration " << duration;
        EXPECT_EQ(NolpBall::DYING, p->getState());
        EXPECT_TRUE(std::isfinite(p->getScaleFactor()));
        for (int i = before; i < level().getBallCount(); ++i) {
            EXPECT_TRUE(std::isfinite(level().getBall(i)->getPosition().x));
        }
    }
}

TEST_F(BallPopTest, AnUndeletePillPopDisablesTheButtonsAndAsksForConfirmation) {
    game.setGameTime(gameTime);
    NolpBall* pill = pod("UndeletePill", "");
    ASSERT_NE(nullptr, pill);
    ASSERT_TRUE(pill->pop(false));
    // No tick has run yet: pop() itself switches the buttons off and puts both actions into the
    // queue, the pause ahead of the message.
    EXPECT_FALSE(level().getHud().getButtonsEnabled());
    ASSERT_EQ(2u, game.enqueued().size());
    Pause* pause = dynamic_cast<Pause*>(game.enqueued()[0]);
    ASSERT_NE(nullptr, pause);
    EXPECT_EQ(75, pause->getRemainingTicks()) << "1.5 s";
    MessageSender* sender = dynamic_cast<MessageSender*>(game.enqueued()[1]);
    ASSERT_NE(nullptr, sender);
}

namespace {

// Records fades and knows which sounds play (a fade-in starts one).
class FadeRecorder : public particletest::RecordingSoundPlayer {
public:
    void fadeIn(Tesk::Sound* sound, bool loop, float seconds) override {
        // Three characters of the number are enough for the times used here: 3 becomes "3.000000"
        // and is cut to "3.0".
        calls.push_back("fadeIn(" + sound->getPath() + (loop ? ", loop, " : ", once, ") +
                        std::to_string(seconds).substr(0, 3) + ")");
        playing.insert(sound);
    }
    // The sound stays in the playing set, so a sound that is fading out still counts as playing.
    void fadeOut(Tesk::Sound* sound, float seconds) override {
        calls.push_back("fadeOut(" + sound->getPath() + ", " +
                        std::to_string(seconds).substr(0, 3) + ")");
    }
    bool isPlaying(Tesk::Sound* sound) override { return playing.count(sound) != 0; }
    std::set<Tesk::Sound*> playing;
};

} // namespace

TEST_F(BallPopTest, TheBeautyPopChangesTheMusicOnceAndOnlyInItsLevel) {
    FadeRecorder player;
    env.setSoundPlayer(&player);
    // The prefix and the id join to the full sound id, and the default path and the file name to
    // the path seen in the recorded calls: "theme" becomes res/music/theme.
    writeEncrypted(
        "music.xml.bin",
        "<ResourceManifest><Resources id=\"scene_GeneticSortingMachine\">"
        "<SetDefaults path=\"res/music\" idprefix=\"SOUND_LEVEL_GENETICSORTINGMACHINE_\"/>"
        "<Sound id=\"TEMP_DWTD1\" path=\"theme\"/>"
        "<Sound id=\"ALTERNATE\" path=\"alternate\"/></Resources></ResourceManifest>");
    ASSERT_TRUE(manager()->parseResourceFile("music.xml", env.getEncryptionKey()));
    ASSERT_TRUE(manager()->loadResourceGroup("scene_GeneticSortingMachine"));
    LevelFactory::create();
    // The music cue depends on the name under which the level is registered, so the test level
    // gets the one that triggers it.
    LevelFactory::instance()->registerLevel("GeneticSortingMachine", &level());
    level().setMusicId("SOUND_LEVEL_GENETICSORTINGMACHINE_TEMP_DWTD1");
    game.setGameTime(gameTime);
    // Like the game's beauty it holds no balls: it never pops, yet a buster's touch (a pop
    // that was not a kill) is the music cue.
    writeType("Beauty", typeXml("Beauty"));
    Tesk::Sound* theme = manager()->getSound("SOUND_LEVEL_GENETICSORTINGMACHINE_TEMP_DWTD1");
    ASSERT_NE(nullptr, theme);
    // Marks the level's music as running, so that the cue has something to fade out.
    player.playing.insert(theme);
    NolpBall* beauty = factory()->createBall("Beauty", 50, 100, 0, 0);
    ASSERT_NE(nullptr, beauty);
    level().addBall(beauty);

    // Killed, it is no music cue.
    EXPECT_FALSE(beauty->pop(true));
    EXPECT_TRUE(player.calls.empty());

    const std::vector<std::string> expected = {"fadeOut(res/music/theme, 3.0)",
                                               "fadeIn(res/music/alternate, loop, 3.0)"};
    EXPECT_FALSE(beauty->pop(false)) << "nothing to release";
    EXPECT_EQ(expected, player.calls);
    EXPECT_FALSE(beauty->isPopping());

    // The buster touches it again next step, or a second beauty comes: no second loop or fade.
    EXPECT_FALSE(beauty->pop(false));
    EXPECT_EQ(expected, player.calls);

    // Elsewhere: nothing; with no level at all the cue still runs (no level music to fade).
    player.calls.clear();
    // The alternate track is taken off the set again. Otherwise the silence checked next could
    // come from it still playing instead of from the other level name.
    player.playing = {theme};
    LevelFactory::instance()->unregisterLevel(&level());
    LevelFactory::instance()->registerLevel("SomewhereElse", &level());
    NolpBall* elsewhere = factory()->createBall("Beauty", 150, 100, 0, 0);
    level().addBall(elsewhere);
    EXPECT_FALSE(elsewhere->pop(false));
    EXPECT_TRUE(player.calls.empty());
    game.setCurrentLevelModel(nullptr);
    NolpBall* loose = factory()->createBall("Beauty", 0, 0, 0, 0);
    EXPECT_FALSE(loose->pop(false));
    // Only the fade-in, the second of the expected calls, is left, since there is no level whose
    // music could fade out.
    EXPECT_EQ(std::vector<std::string>{expected[1]}, player.calls);
    // This ball was not added to a level, so the test has to delete it.
    delete loose;
    LevelFactory::instance()->unregisterLevel(&level());
    LevelFactory::destroy();
    // The recorder with the fades is local to this test, so the fixture's own player is put back
    // before it goes.
    env.setSoundPlayer(&sounds);
}
