// Strands on the real physics layer: fire running along a strand to the far ball, putting it
// out, strands that cannot burn, strands without length, solid strands with a box that follows
// their balls and meets geometry, copies of burning strands, and the collision pass.
#include "game/balls/NolpStrand.h"
#include "engine/lib/Cloneable.h"
#include "game/balls/BallMotor.h"
#include "game/effects/SimpleParticleEffect.h"
#include "physics/CollisionListener.h"
#include "physics/LinearForceField.h"
#include "tests/game/balls/StrandTestKit.h"
#include "tests/support/TestAssert.h"

#include <cmath>
#include <set>

using TeskLib::Vector2;

namespace {

// Adds two helpers to the strand fixture. Keeping the balls out of the world fixes the strand's
// length, so the burn progress per tick can be calculated exactly.
class NolpStrandTest : public StrandWorldTest {
protected:
    // Two balls outside the world (they stay put) joined by a strand in the world.
    NolpStrand* strandBetween(BallTemplate* t, Vector2 p1, Vector2 p2) {
        NolpBall* a = ball(t, p1.x, p1.y);
        NolpBall* b = ball(t, p2.x, p2.y);
        return strand(t, a, b, true);
    }
    // Ticks until the fading fire effect is gone; false when it outlives `limit` ticks.
    bool tickUntilFireIsGone(NolpStrand* s, int limit = 500) {
        // The clock has to be moved by hand before each tick, otherwise the particles do not age
        // and the effect never ends. The limit turns a fire that does not fade into a failed
        // expectation instead of an endless loop.
        for (int i = 0; i < limit && s->getFireEffect() != nullptr; ++i) {
            // Particles live by the game clock.
            game.setGameTime(game.getGameTime() + 0.02f);
            world->tick(true, 1.0f);
        }
        return s->getFireEffect() == nullptr;
    }
};

// Category 128 is part of the mask 224 of a solid strand, so the two can meet. The caller owns the
// box until the world has taken it.
PhysTesk::Body* dynamicBox(float x, float y) {
    PhysTesk::Body* box = new PhysTesk::Body("box", 1);
    box->addRectangleGeom(20, 20, 20, 10, 0, 0, 0);
    box->setPosition(x, y);
    box->setCategoryBits(128);
    return box;
}

} // namespace

TEST_F(NolpStrandTest, FireRunsAlongTheStrandAndReachesTheFarBall) {
    // Each tick the fire moves by burn speed / length * time scale: 30 / 100 = 0.3, or 0.15 at
    // half speed. From the second ball progress runs down from 1, so the first tick leaves 0.7.
    // Arrival takes 4 ticks (4 * 0.3 = 1.2) or 7 (7 * 0.15 = 1.05), as one tick fewer reaches just
    // 0.9.
    struct Case {
        bool fromSecond;
        float timeScale;
        float afterFirstTick;
        int ticksToArrive;
    } cases[] = {
        {true, 1.0f, 0.7f, 4},
        {false, 1.0f, 0.3f, 4},
        {false, 0.5f, 0.15f, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "from second " << c.fromSecond << ", time scale " << c.timeScale);
        BallTemplate* t = burningType();
        t->strandBurnSpeed = 30.0f; // over a length of 100
        game.setTimeScale(c.timeScale);
        NolpStrand* s = strandBetween(t, Vector2(0, 0), Vector2(100, 0));
        NolpBall* from = c.fromSecond ? s->getBall2() : s->getBall1();
        s->ignite(true, from);
        ASSERT_TRUE(s->isBurning());
        EXPECT_EQ(c.fromSecond, s->isBurningFromSecond());
        EXPECT_FLOAT_EQ(c.fromSecond ? 1.0f : 0.0f, s->getBurnProgress());
        // Lighting a burning strand again, from either end, changes nothing.
        s->ignite(true, c.fromSecond ? s->getBall1() : s->getBall2());
        EXPECT_EQ(c.fromSecond, s->isBurningFromSecond());

        world->tick(true, 1.0f);
        EXPECT_NEAR(c.afterFirstTick, s->getBurnProgress(), 1e-5f);
        const Vector2 fire = s->getFireEffect()->getPosition();
        EXPECT_NEAR(100.0f * c.afterFirstTick, fire.x, 1e-3f);
        EXPECT_NEAR(0.0f, fire.y, 1e-3f);
        // One tick has been done already. For an arrival at tick 4 this adds two more, which
        // leaves the fire at 0.9 of the way, just short of the far ball.
        for (int i = 1; i < c.ticksToArrive - 1; ++i) {
            world->tick(true, 1.0f);
        }
        NolpBall* reached = c.fromSecond ? s->getBall1() : s->getBall2();
        EXPECT_FALSE(s->isBurnt()) << "one tick before arriving";
        EXPECT_FALSE(reached->isOnFire());
        EXPECT_TRUE(s->getFireEffect()->isEmitting());
        world->tick(true, 1.0f);
        EXPECT_TRUE(reached->isOnFire()) << "the far ball catches fire";
        EXPECT_FALSE(from->isOnFire());
        EXPECT_TRUE(s->isBurnt());
        // The last step overshoots, 1.2 in the first case, so the progress is held at the end of
        // its range.
        EXPECT_FLOAT_EQ(c.fromSecond ? 0.0f : 1.0f, s->getBurnProgress());
        // Arriving stops the emission but keeps the effect, so that particles already in the air
        // can live out their time.
        ASSERT_NE(nullptr, s->getFireEffect()) << "the fire fades out";
        EXPECT_FALSE(s->getFireEffect()->isEmitting());

        // The burnt strand's fire fades away, and the strand cannot be lit again.
        EXPECT_TRUE(tickUntilFireIsGone(s));
        s->ignite(true, s->getBall1());
        s->ignite(true, s->getBall2());
        EXPECT_FALSE(s->isBurning());
        EXPECT_TRUE(s->isBurnt());
    }
}

// Burnt is for good: once its fire has faded (no fire effect left) a burnt strand is still no
// way for climbers, neither to choose next nor to stay on.
TEST_F(NolpStrandTest, ABurntStrandStaysUnclimbableAfterItsFireFades) {
    BallTemplate* t = burningType();
    t->strandWalkable = true;
    BallTemplate* fireproof = burningType();
    fireproof->burntime = 0.0f; // the far ball does not catch fire
    NolpBall* x = ball(t, -100, 0);
    NolpBall* a = ball(t, 0, 0);
    NolpBall* b = ball(fireproof, 100, 0);
    NolpStrand* toA = strand(t, x, a, true);
    NolpStrand* burnt = strand(t, a, b, true);
    burnt->ignite(true, a);
    // Runs the burning as well as the fading: the ticks first carry the fire to the far ball and
    // then go on until the last particle is gone.
    EXPECT_TRUE(tickUntilFireIsGone(burnt));
    ASSERT_TRUE(burnt->isBurnt());
    ASSERT_FALSE(burnt->isBurning());
    ASSERT_FALSE(b->isOnFire());

    NolpBall* climber = ball(t, -100, 0);
    // The climber is heading for a, where it can go on over the burnt strand or turn back. Turning
    // back is the only acceptable answer.
    climber->startClimbing(toA, false);
    // The choice is random, so a burnt strand wrongly left among the candidates could be missed by
    // one draw. Twenty seeds make that unlikely.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        srand(seed);
        EXPECT_EQ(toA, climber->chooseNextStrand()) << "seed " << seed;
    }
    climber->startClimbing(burnt, false);
    // The climber is outside the world and has to be ticked by hand. Being put on a burnt strand
    // is possible, but the first tick drops it.
    climber->tick();
    EXPECT_EQ(NolpBall::FALLING, climber->getState());
}

TEST_F(NolpStrandTest, PutOutFireStopsWhereItIsFadesAndMayBeLitAgain) {
    BallTemplate* t = burningType();
    NolpStrand* s = strandBetween(t, Vector2(0, 0), Vector2(100, 0));
    s->ignite(true, s->getBall1());
    world->tick(true, 1.0f);
    world->tick(true, 1.0f);
    const float progress = s->getBurnProgress();
    // The burn speed here moves the fire by 0.1 per tick over a length of 100, so two ticks make
    // 0.2.
    EXPECT_NEAR(0.2f, progress, 1e-5f);
    // Putting a fire out needs no ball, since the direction matters only for lighting.
    s->ignite(false, nullptr);
    ASSERT_NE(nullptr, s->getFireEffect());
    EXPECT_FALSE(s->getFireEffect()->isEmitting());
    EXPECT_TRUE(tickUntilFireIsGone(s));
    EXPECT_FLOAT_EQ(progress, s->getBurnProgress()) << "a put-out fire does not move";
    EXPECT_FALSE(s->isBurnt());

    // A new fire starts from the ball it is lit at, with progress 1 for the second one, and does
    // not resume at the 0.2 where the old one stopped.
    s->ignite(true, s->getBall2());
    EXPECT_TRUE(s->isBurning());
    EXPECT_TRUE(s->isBurningFromSecond());
    EXPECT_FLOAT_EQ(1.0f, s->getBurnProgress());
}

// Progress per tick is divided by the strand's length, which is 0 here. The fire must arrive in
// the first tick and its position must stay a proper number, the point shared by both balls.
TEST_F(NolpStrandTest, StrandBurningOverLengthZeroArrivesAtOnce) {
    for (bool fromSecond : {false, true}) {
        NolpStrand* s = strandBetween(burningType(), Vector2(10, 20), Vector2(10, 20));
        s->ignite(true, fromSecond ? s->getBall2() : s->getBall1());
        world->tick(true, 1.0f);
        EXPECT_TRUE(s->isBurnt());
        EXPECT_FLOAT_EQ(fromSecond ? 0.0f : 1.0f, s->getBurnProgress());
        ASSERT_NE(nullptr, s->getFireEffect());
        const Vector2 fire = s->getFireEffect()->getPosition();
        EXPECT_FLOAT_EQ(10.0f, fire.x);
        EXPECT_FLOAT_EQ(20.0f, fire.y);
    }
}

TEST_F(NolpStrandTest, StrandsThatCannotBurnStayUnlit) {
    // A burn speed of 0 or less quietly makes the strand fireproof, whereas a fire effect that
    // does not exist or cannot emit is a mistake in the data and is logged.
    struct Case {
        const char* burntImage;
        float burnSpeed;
        const char* fire;
        bool warns;
    } cases[] = {
        {"", 10.0f, "testfire", false},        {"IMAGE_B", 0.0f, "testfire", false},
        {"IMAGE_B", -1.0f, "testfire", false}, {"IMAGE_B", 10.0f, "nosuchfire", true},
        {"IMAGE_B", 10.0f, "testmist", true}, // not an emitter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fire);
        BallTemplate* t = burningType();
        t->strandBurntImage = c.burntImage;
        t->strandBurnSpeed = c.burnSpeed;
        t->strandFireParticles = c.fire;
        NolpStrand* s = strandBetween(t, Vector2(0, 0), Vector2(100, 0));
        // Drops earlier messages, so that a warning from the row before does not count for this
        // one.
        env.clearLog();
        s->ignite(true, s->getBall1());
        EXPECT_FALSE(s->isBurning());
        EXPECT_EQ(c.warns, env.logContains("WARNING: NolpStrand::ignite")) << env.logText();
        world->tick(true, 1.0f);
        EXPECT_FALSE(s->isBurnt());
    }
}

TEST_F(NolpStrandTest, SolidStrandBoxLiesAlongItsBalls) {
    // The angle is atan(dy / dx), which stays between -90 and 90 degrees: for (-60, 80) it is
    // about -0.93, not 2.21. A box looks the same after half a turn, so it still lies along the
    // strand. Where dx is 0 the angle is a quarter turn and nothing is divided.
    struct Case {
        Vector2 p1, p2;
        float length, angle;
    } cases[] = {
        {{0, 0}, {100, 0}, 100, 0},
        {{0, 0}, {60, 80}, 100, std::atan(80.0f / 60.0f)},
        {{0, 0}, {-60, 80}, 100, std::atan(80.0f / -60.0f)},
        {{20, 0}, {20, 50}, 50, 1.5707963f},
        {{5, 5}, {5, 5}, 1, 1.5707963f}, // no length: a unit box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p2.x << "," << c.p2.y);
        NolpBall* a = ball(burningType(), 0, 0);
        NolpBall* b = ball(burningType(), 30, 0);
        NolpStrand* s = strand(burningType(), a, b);
        s->setSolid(true);
        EXPECT_EQ(0, s->getGeomCount()) << "made when added";
        // The balls are moved after the strand was made, so the box must be measured from where
        // they are when it enters the world, not from the distance of 30 at creation.
        a->setPosition(c.p1.x, c.p1.y);
        b->setPosition(c.p2.x, c.p2.y);
        for (int step = 0; step < 2; ++step) {
            if (step == 0) {
                ASSERT_TRUE(world->add(s)); // placed at once
            } else {
                // Moved by 40 both: the next tick moves the box along.
                a->setPosition(c.p1.x + 40, c.p1.y);
                b->setPosition(c.p2.x + 40, c.p2.y);
                world->tick(true, 1.0f);
            }
            ASSERT_NE(nullptr, s->getOdeId());
            ASSERT_EQ(1, s->getGeomCount());
            // No ball state has 512 in its mask, and the strand's mask 224 (128 + 64 + 32) holds
            // no ball category, so neither side asks for a contact between them.
            EXPECT_EQ(512u, s->getCategoryBits());
            EXPECT_EQ(224u, s->getCollideBits());
            dVector3 lengths;
            dGeomBoxGetLengths(s->getGeom(0), lengths);
            EXPECT_NEAR(c.length, lengths[0], 1e-3);
            EXPECT_NEAR(10.0, lengths[1], 1e-6);
            EXPECT_NEAR(1.0, lengths[2], 1e-6);
            EXPECT_NEAR(c.angle, s->getRotation(), 1e-4f);
            const float shift = step == 0 ? 0.0f : 40.0f;
            EXPECT_NEAR((c.p1.x + c.p2.x) / 2 + shift, s->getPosition().x, 1e-3f);
            EXPECT_NEAR((c.p1.y + c.p2.y) / 2, s->getPosition().y, 1e-3f);
            // The box is placed anew at each tick and not pushed there. A velocity would make the
            // physics step carry it off its balls.
            EXPECT_FLOAT_EQ(0.0f, s->getLinearVelocity().length());
        }
        world->remove(s);
        EXPECT_EQ(nullptr, s->getOdeId());
        EXPECT_EQ(0, s->getGeomCount());
        EXPECT_FALSE(s->isEnabled());
        EXPECT_FLOAT_EQ(0.0f, s->getMass()) << "the box's mass goes with it";
    }
}

namespace {

// Records the bodies the strand meets in the collision pass and vetoes those contacts, as the
// level does with strand geometry.
class StrandContacts : public PhysTesk::CollisionListener {
public:
    explicit StrandContacts(PhysTesk::Body* strand) : mStrand(strand) {}
    // Returning false drops the contact, so the strand reports what it touches without being
    // pushed; contacts between other bodies are let through. The strand may come as either
    // argument, hence the check of both.
    bool collision(PhysTesk::World*, PhysTesk::Body* a, PhysTesk::Body* b, const Vector2&,
                   const Vector2&, float) override {
        if (a != mStrand && b != mStrand) {
            return true;
        }
        met.insert(a == mStrand ? b : a);
        return false;
    }
    void postCollision(PhysTesk::World*) override {}
    std::set<PhysTesk::Body*> met;

private:
    PhysTesk::Body* mStrand;
};

} // namespace

TEST_F(NolpStrandTest, SolidStrandMeetsGeometryButNotBalls) {
    for (bool solid : {true, false}) {
        SCOPED_TRACE(solid ? "solid" : "not solid");
        NolpStrand* s =
            strand(burningType(), ball(burningType(), -100, 0), ball(burningType(), 100, 0));
        s->setSolid(solid);
        ASSERT_TRUE(world->add(s));
        // The box is 20 high and centred 8 above the strand's line, so its lower edge at -2 is
        // well inside the strand, which reaches 5 up. The ball beside it is just as close, at 10
        // above the line, so it is the collision bits that keep it out of the list.
        PhysTesk::Body* box = dynamicBox(-50, 8);
        ASSERT_TRUE(world->add(box));
        NolpBall* falling = ball(burningType(), 50, 10, true);
        StrandContacts contacts(s);
        world->addCollisionListener(&contacts);
        world->tick(true, 1.0f);
        // The listener is local to this round, so the world must forget it before it goes out of
        // scope.
        world->removeCollisionListener(&contacts);
        EXPECT_EQ(solid ? 1u : 0u, contacts.met.count(box));
        EXPECT_EQ(0u, contacts.met.count(falling));
        world->remove(box);
        delete box;
        world->remove(s);
    }
}

TEST_F(NolpStrandTest, WorldCopyOfABurningStrandHasItsOwnFireAndRemapsItsBalls) {
    BallTemplate* t = burningType();
    NolpBall* a = ball(t, 0, 0, true);
    NolpBall* b = ball(t, 100, 0, true);
    NolpStrand* s = strand(t, a, b);
    // Must come before the strand is added, because the box is made on entering the world.
    s->setSolid(true);
    ASSERT_TRUE(world->add(s));
    NolpBall* carried = new NolpBall("", t);
    s->setCarriedBall(carried);
    NolpStrand* burnt = strand(t, b, ball(t, 100, 30, true), true);
    burnt->ignite(true, b);
    // The strand is 30 long and burns through in a few ticks; ten leave a margin. The world then
    // holds a burnt strand and, after the next lines, a burning one.
    for (int i = 0; i < 10; ++i) {
        world->tick(true, 1.0f);
    }
    ASSERT_TRUE(burnt->isBurnt());
    s->ignite(true, b);
    world->tick(true, 1.0f);
    world->tick(true, 1.0f);
    ASSERT_TRUE(s->isBurning());

    TeskLib::CloneMap map;
    std::unique_ptr<PhysTesk::World> copy(world->clone(&map));
    auto* c = TeskLib::Cloneable::remapped(map, s);
    EXPECT_EQ(TeskLib::Cloneable::remapped(map, a), c->getBall1());
    EXPECT_EQ(TeskLib::Cloneable::remapped(map, b), c->getBall2());
    ASSERT_NE(nullptr, c->getCarriedBall());
    EXPECT_EQ(TeskLib::Cloneable::remapped(map, carried), c->getCarriedBall());
    ASSERT_NE(nullptr, c->getCarriedBall()->getMotor());
    EXPECT_EQ(c->getCarriedBall(), c->getCarriedBall()->getMotor()->getBody0());
    // The solid copy made a box of its own when the copy world took it.
    EXPECT_EQ(1, c->getGeomCount());
    EXPECT_NE(nullptr, c->getOdeId());
    // The mass of one box: the copy must not add its new box on top of a mass taken over from the
    // source.
    EXPECT_NEAR(1.0f, c->getMass(), 1e-6f);
    ASSERT_NE(nullptr, c->getFireEffect());
    EXPECT_NE(s->getFireEffect(), c->getFireEffect());
    EXPECT_EQ(s->getFireEffect()->getParticleCount(), c->getFireEffect()->getParticleCount());
    EXPECT_TRUE(c->isBurningFromSecond());
    EXPECT_FLOAT_EQ(s->getBurnProgress(), c->getBurnProgress());
    auto* burntCopy = TeskLib::Cloneable::remapped(map, burnt);
    EXPECT_TRUE(burntCopy->isBurnt());
    burntCopy->ignite(true, burntCopy->getBall1());
    // The clock stands still here, so the old fire may still be fading on the copy. What must not
    // happen is that it emits again.
    EXPECT_FALSE(burntCopy->isBurning() && burntCopy->getFireEffect()->isEmitting());

    for (int i = 0; i < 3; ++i) {
        world->tick(true, 1.0f);
        copy->tick(true, 1.0f);
    }
    EXPECT_NEAR(s->getBurnProgress(), c->getBurnProgress(), 1e-4f);
    // Five ticks from the second ball at 0.1 each leave 0.5. Together with the comparison above
    // this shows that the copy burned on by itself instead of standing still.
    EXPECT_LT(c->getBurnProgress(), 0.6f);

    // The source goes first: the copy's fire and carried ball are its own.
    for (NolpStrand* x : strands) {
        world->remove(x);
        x->detachBalls();
        delete x;
    }
    strands.clear();
    for (int i = 0; i < 3; ++i) {
        copy->tick(true, 1.0f);
    }
    EXPECT_TRUE(c->isBurning());
    EXPECT_LT(c->getFireEffect()->getPosition().x, 100.0f);
}

TEST_F(NolpStrandTest, CopyRemappedWithoutItsBallsFailsLoudly) {
    ZV_REQUIRE_ASSERTS();
    NolpStrand* s = strandBetween(burningType(), Vector2(0, 0), Vector2(100, 0));
    s->ignite(true, s->getBall1());
    TeskLib::CloneMap map;
    NolpStrand* copy = s->clone(&map);
    // The map has no copies of the two balls, so the remap must stop the program. EXPECT_DEATH
    // runs it in a child process; the copy here is untouched by it and still has to be deleted
    // below.
    EXPECT_DEATH(copy->remap(map), "Assertion");
    delete copy;
}

namespace {

// Inside the collision pass it sets a strand solid, lights it and puts it out: none of it may
// touch the world while the space is being collided.
class MeddlingListener : public PhysTesk::CollisionListener {
public:
    explicit MeddlingListener(NolpStrand* strand) : mStrand(strand) {}
    // Odd contacts light the strand and even ones put it out, while solidity flips at every call.
    // Returning true keeps the contact, so the box goes on resting on the ground and the calls
    // keep coming.
    bool collision(PhysTesk::World*, PhysTesk::Body*, PhysTesk::Body*, const Vector2&,
                   const Vector2&, float) override {
        ++contacts;
        mStrand->setSolid(!mStrand->isSolid());
        mStrand->ignite(contacts % 2 == 1, mStrand->getBall1());
        return true;
    }
    void postCollision(PhysTesk::World*) override {}
    int contacts = 0;

private:
    NolpStrand* mStrand;
};

} // namespace

TEST_F(NolpStrandTest, NeverChangesTheWorldDuringTheCollisionPass) {
    world->addForceField(new PhysTesk::LinearForceField(PhysTesk::ForceField::GRAVITY,
                                                        Vector2(0, -1), nullptr, 0, 0),
                         nullptr);
    NolpStrand* s = strandBetween(burningType(), Vector2(-100, 0), Vector2(100, 0));
    PhysTesk::Body* ground = new PhysTesk::Body("ground", 1);
    ground->setIsStatic(true);
    ground->addLineGeom(Vector2(0, -50), Vector2(0, 1));
    ground->setCategoryBits(32);
    world->add(ground);
    // The box reaches 10 below its centre at -40 and so touches the ground line at -50 from the
    // start. Gravity holds it there, which yields contacts throughout the loop.
    world->add(dynamicBox(0, -40));
    MeddlingListener listener(s);
    world->addCollisionListener(&listener);
    for (int i = 0; i < 20; ++i) {
        world->tick(true, 1.0f);
    }
    world->removeCollisionListener(&listener);
    // Without this check the test would also pass if the listener had never been called.
    EXPECT_GT(listener.contacts, 0);
    EXPECT_EQ(0, s->getGeomCount()) << "the box waits for the next time it is added";
    // The listener flipped the flag an unknown number of times, so it is set outright before the
    // strand is added again to get its box.
    s->setSolid(true);
    world->remove(s);
    world->add(s);
    EXPECT_EQ(1, s->getGeomCount());
    world->tick(true, 1.0f);
}
