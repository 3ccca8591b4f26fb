// Balls and strands on the real physics layer: states and their collision bits, mass while
// dragged, the body overrides, strand lists, climbing, the pipe, strand stiffness, overload,
// growing and shrinking, a standing structure and world copies.
#include "game/balls/NolpBall.h"
#include "engine/lib/Cloneable.h"
#include "game/balls/BallMotor.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpStrand.h"
#include "game/core/Pipe.h"
#include "physics/LinearForceField.h"
#include "physics/World.h"

#include "tests/game/balls/BallTestKit.h"
#include "tests/support/FakeGameServices.h"
#include "tests/support/OdeTestEnvironment.h"
#include "tests/support/TestAssert.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using TeskLib::Vector2;

namespace {

// The ground collides with nothing by its own mask (0). ODE tests a pair when either side's mask
// names the other's category, so a contact arises through the ball's mask holding 32: 224 (128 +
// 64 + 32) does, while the 192 of a stuck ball does not.
PhysTesk::Body* makeGround() {
    PhysTesk::Body* ground = new PhysTesk::Body("ground", 1);
    ground->setIsStatic(true);
    ground->addLineGeom(Vector2(0, 0), Vector2(0, 1));
    ground->setCategoryBits(32);
    ground->setCollideBits(0);
    return ground;
}

PhysTesk::LinearForceField* makeGravity() {
    return new PhysTesk::LinearForceField(PhysTesk::ForceField::GRAVITY, Vector2(0, -10), nullptr,
                                          0, 0);
}

// Members are destroyed in reverse order of declaration: the world goes before the game services
// and the types, and the factories go last. Keep that order when adding a member, since balls and
// strands hold pointers to their types.
class NolpBallTest : public ::testing::Test {
protected:
    balltest::FactoryScope factories;
    // Runs while the world and the types are still alive. A test that deletes a ball or strand
    // itself must also take it out of these two lists, or it is deleted a second time here.
    void TearDown() override { balltest::deleteInLevelOrder(strands, balls); }
    // Types outlive every ball and strand of the test (they are released after TearDown).
    BallTemplate* makeType(const char* name = "Blob") {
        // The list owns the type and hands out a raw pointer. The pointer stays valid as the list
        // grows, because a reallocation moves the unique_ptr and not the template it points to.
        types.push_back(balltest::springType(name));
        return types.back().get();
    }
    // Without inWorld the ball is not handed to the world, so world ticks do not move it and its
    // position stays where the test put it. Tests that need exact distances rely on this.
    NolpBall* ball(const BallTemplate* t, float x, float y, bool inWorld = false) {
        return balltest::newBall(balls, t, x, y, inWorld ? world.get() : nullptr);
    }
    NolpStrand* strand(const BallTemplate* t, NolpBall* a, NolpBall* b, bool inWorld = false) {
        return balltest::newStrand(strands, t, a, b, inWorld ? world.get() : nullptr);
    }
    struct Triangle {
        NolpBall *a, *b, *c;
        NolpStrand* ab;
    };
    // Ground and gravity, two balls on the ground 60 apart and one 52 above their middle,
    // joined by three strands (ab first).
    Triangle triangleOnGround(const BallTemplate* t) {
        // The base balls start with their centres at 15, the nominal radius, so they just touch
        // the ground line. The sides are nearly equal: 60 for the base and sqrt(30 * 30 + 52 * 52)
        // = 60.03 for the other two, so the strands start almost free of tension.
        world->add(makeGround());
        world->addForceField(makeGravity(), nullptr);
        Triangle tri{ball(t, -30, 15, true), ball(t, 30, 15, true), ball(t, 0, 15 + 52, true),
                     nullptr};
        // The first strand made, and so the first in the lists of both a and b; the world copy
        // test counts on finding it at index 0.
        tri.ab = strand(t, tri.a, tri.b, true);
        strand(t, tri.b, tri.c, true);
        strand(t, tri.c, tri.a, true);
        return tri;
    }

    std::vector<std::unique_ptr<BallTemplate>> types;
    FakeGameServices game;
    std::unique_ptr<PhysTesk::World> world = std::make_unique<PhysTesk::World>();
    std::vector<NolpBall*> balls;
    std::vector<NolpStrand*> strands;
};

} // namespace

TEST_F(NolpBallTest, NewBallFallsWithItsTypeSettings) {
    auto t = makeType();
    // The death time is the game time at creation plus the decay: 10 + 5 = 15. The clock must
    // therefore be set before the ball is made.
    t->decay = 5.0f;
    game.setGameTime(10.0f);
    NolpBall* b = ball(t, 0, 0);
    EXPECT_EQ(NolpBall::FALLING, b->getState());
    EXPECT_FLOAT_EQ(15.0f, b->getDeathTime());
    EXPECT_FLOAT_EQ(10.0f, b->getFallingSince());
    EXPECT_TRUE(b->hasProperty("unwalkable"));
    EXPECT_FALSE(b->canBeStuckTo());
    EXPECT_NE(nullptr, b->getMotor());
    EXPECT_FLOAT_EQ(15.0f, b->getNominalRadius());
    EXPECT_FLOAT_EQ(0.1f, b->getDrag());
    b->setDampingEnabled(false);
    EXPECT_FLOAT_EQ(0.0f, b->getDrag());
    b->setDampingEnabled(true);
    EXPECT_FLOAT_EQ(0.1f, b->getDrag()) << "the type's dampening comes back";
    EXPECT_EQ(1, b->getEyeMode());

    // A decay of 0 means no death time at all rather than death at once, which the NEVER value
    // expresses.
    t->decay = 0.0f;
    // A static ball gets no motor, and its bits stay 0 where a movable falling ball has 1 and 227.
    // The mass of 0 goes with being static.
    t->isStatic = true;
    t->mass = 0;
    NolpBall* s = ball(t, 0, 0);
    EXPECT_EQ(NolpBall::NEVER, s->getDeathTime());
    EXPECT_EQ(nullptr, s->getMotor());
    EXPECT_EQ(0u, s->getCategoryBits());
    EXPECT_EQ(0u, s->getCollideBits());
}

// Walks through the states with the type flags that alter their masks, comparing both bit fields
// with a fixed table. A changed mask silently changes what a ball passes through, so a row should
// be edited only together with the intended rule.
TEST_F(NolpBallTest, CollisionBitsFollowTheStateTable) {
    // The flags add single bits to a state's base mask. Walking has 482; collideWithAttached adds
    // 8, the category of attached balls, giving 490, and stacking adds 16, giving 498. Falling
    // with both goes from 227 to 251. collideAttached adds 8 to an attached ball (224 to 232) but
    // nothing to a detaching one, which stays at 224.
    struct Case {
        int state;
        bool collideWithAttached, stacking, collideAttached;
        unsigned long category, collide;
    } cases[] = {
        {NolpBall::WALKING, false, false, false, 2, 482},
        {NolpBall::STANDING, true, false, false, 2, 490},
        {NolpBall::WALKING, false, true, false, 2, 498},
        {NolpBall::CLIMBING, false, false, false, 4, 0},
        {NolpBall::FALLING, false, false, false, 1, 227},
        {NolpBall::FALLING, true, true, false, 1, 251},
        {NolpBall::DRAGGING, false, false, false, 16, 2288},
        {NolpBall::DETACHED, false, true, false, 16, 2299},
        {NolpBall::ATTACHED, false, false, false, 8, 224},
        {NolpBall::ATTACHED, false, false, true, 8, 232},
        {NolpBall::DETACHING, false, false, true, 8, 224},
        {NolpBall::STUCK, false, false, false, 8, 192},
        {NolpBall::STUCK_ATTACHED, false, false, false, 8, 192},
        {NolpBall::STUCK_DETACHING, false, false, false, 8, 192},
        {NolpBall::PIPE, false, false, false, 0, 0},
        {NolpBall::TANK, false, false, false, 1024, 1056},
        {NolpBall::DYING, false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh type per row keeps one row's flags out of the next. They are set before the ball
        // is made because a new ball is already falling: in the FALLING rows setState changes
        // nothing, so the bits checked there are those from creation.
        auto t = makeType();
        t->collidewithattached = c.collideWithAttached;
        t->stacking = c.stacking;
        t->collideattached = c.collideAttached;
        NolpBall* b = ball(t, 0, 0);
        b->setState(c.state);
        EXPECT_EQ(c.category, b->getCategoryBits()) << "state " << c.state;
        EXPECT_EQ(c.collide, b->getCollideBits()) << "state " << c.state;
        EXPECT_EQ(c.stacking, b->ignoresRadialForceFields());
        // The type is only read while the ball lives.
        for (NolpBall* x : balls) {
            delete x;
        }
        // The balls were just deleted. Clearing the list keeps the next row and TearDown from
        // deleting them again.
        balls.clear();
    }
}

// Goes in and out of dragging eight times to show that the mass change does not add up. With a
// drag ratio of 3 the mass is 20 * 3 = 60 in every round; a missed restore would show as 180 in
// the second one.
TEST_F(NolpBallTest, DraggingSwapsMassScalesInertiaAndSpinsEachTime) {
    auto t = makeType();
    // The ball is put into the world because the test also reads the mass from its ODE body.
    NolpBall* b = ball(t, 0, 100, true);
    double mass0 = b->getMassRecord().mass;
    // In ODE's inertia matrix each row takes four slots, so index 10 is row 2, column 2: the
    // moment about the z axis, the one that matters for turning in the plane.
    double inertia0 = b->getMassRecord().I[10];
    ASSERT_NEAR(20.0, mass0, 1e-6);
    bool sawPositive = false, sawNegative = false;
    // The direction of the spin is random. The fixed seed makes the run repeatable, and the test
    // needs both signs among the eight spins, so another seed might fail without any change in the
    // ball.
    srand(7);
    for (int i = 0; i < 8; ++i) {
        b->setState(NolpBall::DRAGGING);
        EXPECT_NEAR(60.0, b->getMassRecord().mass, 1e-4);
        EXPECT_NEAR(inertia0 * 3.0, b->getMassRecord().I[10], 1e-3);
        dMass odeMass;
        // Reads the mass back from ODE itself. Checking the ball's own record alone would miss a
        // change that never reached the simulated body.
        dBodyGetMass(b->getOdeId(), &odeMass);
        EXPECT_NEAR(60.0, odeMass.mass, 1e-4) << "ODE body";
        float spin = b->getAngularVelocity();
        EXPECT_NEAR(1200.0f, std::fabs(spin), 1e-2);
        (spin > 0 ? sawPositive : sawNegative) = true;
        EXPECT_FLOAT_EQ(0.0f, b->getFriction());
        EXPECT_FLOAT_EQ(0.0f, b->getDrag());
        EXPECT_EQ(2, b->getEyeMode());
        // Dragging has to be left before it can be entered again, since setting the current state
        // does nothing. Leaving it restores the original mass and inertia.
        b->setState(NolpBall::FALLING);
        EXPECT_NEAR(mass0, b->getMassRecord().mass, 1e-4);
        EXPECT_NEAR(inertia0, b->getMassRecord().I[10], 1e-3);
    }
    EXPECT_TRUE(sawPositive && sawNegative);
}

TEST_F(NolpBallTest, SetStateToTheSameStateOrOnADyingBallChangesNothing) {
    auto t = makeType();
    NolpBall* b = ball(t, 0, 100, true);
    b->setState(NolpBall::DRAGGING);
    // A marker value: entering the dragging state anew would overwrite it with a spin of 1200 one
    // way or the other.
    b->setAngularVelocity(0.5f);
    b->setState(NolpBall::DRAGGING);
    EXPECT_FLOAT_EQ(0.5f, b->getAngularVelocity()) << "no new spin";
    b->setState(NolpBall::DYING);
    EXPECT_EQ(0u, b->getCategoryBits());
    // Dying is final. Were the change accepted, the ball would get the falling bits 1 and 227 back
    // and would collide again.
    b->setState(NolpBall::FALLING);
    EXPECT_EQ(NolpBall::DYING, b->getState());
    EXPECT_EQ(0u, b->getCollideBits());
}

TEST_F(NolpBallTest, StickingRulesAndHosts) {
    auto t = makeType();
    NolpBall* b = ball(t, 0, 0);
    // Bare bodies serve as hosts. The two special ones are marked by a property set with a null
    // value, so it is the presence of the property that counts. The ball is merely asked about
    // them and never stuck to them, so they may go out of scope before it does.
    PhysTesk::Body deadly("deadly", 1);
    deadly.setProperty("mostlydeadly", nullptr);
    PhysTesk::Body detaching("d", 1);
    detaching.setProperty("detaching", nullptr);
    PhysTesk::Body plain("plain", 1);
    b->setState(NolpBall::ATTACHED);
    EXPECT_TRUE(b->canStick()) << "kept: true while attached";
    EXPECT_TRUE(b->canStickTo(&plain));
    EXPECT_FALSE(b->canStickTo(&deadly));
    EXPECT_FALSE(b->canStickTo(&detaching));
    // The type is read at the time of the question: changing it after the ball was made changes
    // the answer. Invulnerability lifts the refusal of a deadly host.
    t->invulnerable = true;
    EXPECT_TRUE(b->canStickTo(&deadly));
    b->setState(NolpBall::DRAGGING);
    EXPECT_FALSE(b->canStickTo(&plain));
    b->setState(NolpBall::WALKING);
    EXPECT_FALSE(b->canStick());
    // An attached ball may stick whatever this flag says, while a walking one needs it.
    t->stickyunattached = true;
    EXPECT_TRUE(b->canStick());
    EXPECT_FLOAT_EQ(999999.0f, b->getStickiness());
}

// Covers the mass a ball reports in three states (20 falling, 5 climbing, 20 * 3 = 60 dragging)
// and which side gives way when a dragged ball meets something.
TEST_F(NolpBallTest, MassByStateAndYielding) {
    auto t = makeType();
    NolpBall* a = ball(t, 0, 0);
    auto st = makeType("Stacker");
    st->stacking = true;
    NolpBall* s = ball(st, 0, 0);
    PhysTesk::Body ground("g", 1);
    EXPECT_FLOAT_EQ(20.0f, a->getMass());
    a->setState(NolpBall::CLIMBING);
    EXPECT_FLOAT_EQ(5.0f, a->getMass());
    a->setState(NolpBall::DRAGGING);
    EXPECT_FLOAT_EQ(60.0f, a->getMass());
    EXPECT_FLOAT_EQ(3.0f, a->getDragMassRatio());
    EXPECT_TRUE(a->yieldsTo(&ground));
    // Yielding is not symmetric and depends on the other body's type and state. A stacking ball
    // refuses to yield to another ball whether it is falling or dragged, and a plain falling ball
    // yields to it just while it is being dragged.
    EXPECT_FALSE(s->yieldsTo(a)) << "a stacking ball yields only to geometry";
    s->setState(NolpBall::DRAGGING);
    EXPECT_TRUE(s->yieldsTo(&ground));
    EXPECT_FALSE(s->yieldsTo(a));
    a->setState(NolpBall::FALLING);
    EXPECT_TRUE(a->yieldsTo(s)) << "a plain ball gives way to a dragged stacking ball";
    s->setState(NolpBall::FALLING);
    EXPECT_FALSE(a->yieldsTo(s));
}

TEST_F(NolpBallTest, StrandListDecidesTheState) {
    auto t = makeType();
    NolpBall* a = ball(t, 0, 0);
    NolpBall* b = ball(t, 50, 0);
    NolpBall* c = ball(t, 0, 50);
    NolpStrand* ab = strand(t, a, b);
    NolpStrand* ac = strand(t, a, c);
    EXPECT_EQ(NolpBall::FALLING, a->getState()) << "adding a strand does not attach";
    // Creating strands leaves a free ball falling, so the attached state has to be set by hand
    // before the test can show it being lost.
    a->setState(NolpBall::ATTACHED);
    EXPECT_TRUE(a->hasStrandTo(b));
    EXPECT_FALSE(b->hasStrandTo(c));
    // A disabled strand stays in the list. It no longer links the ball to its neighbour, but it
    // still counts towards the number of strands until it is removed.
    ab->setEnabled(false);
    EXPECT_FALSE(a->hasStrandTo(b));
    EXPECT_TRUE(a->hasDisabledStrand());
    ac->setEnabled(false);
    EXPECT_FALSE(a->hasEnabledStrand());
    EXPECT_FALSE(a->hasAtMostOneWalkableStrand()) << "disabled strands still count";
    a->removeStrand(ab);
    // The repeated removal is deliberate: removing a strand that is no longer listed must do
    // nothing. The count stays at 1 for the remaining strand.
    a->removeStrand(ab);
    EXPECT_EQ(1, a->getStrandCount());
    // The list becomes empty here, and that is what turns the attached ball back into a falling
    // one.
    a->removeStrand(ac);
    EXPECT_EQ(NolpBall::FALLING, a->getState());

    // While dragged the ball keeps its state; with a host it becomes stuck.
    b->setState(NolpBall::DRAGGING);
    // Takes the last strand from b. An attached ball would start to fall, but a dragged one is
    // held by the player, so its state must survive.
    ab->detachBalls();
    EXPECT_EQ(NolpBall::DRAGGING, b->getState());
    PhysTesk::Body host("host", 1);
    host.setIsStatic(true);
    c->stickTo(&host, nullptr);
    EXPECT_EQ(NolpBall::STUCK, c->getState());
    // Unlike a free ball, a stuck one changes state as soon as it gains a strand.
    NolpStrand* bc = strand(t, b, c);
    EXPECT_EQ(NolpBall::STUCK_ATTACHED, c->getState());
    bc->detachBalls();
    // Removing a strand from a's list released a's end only, so this one is still joined to c.
    // Both strands must go before c is merely stuck again.
    ac->detachBalls();
    EXPECT_EQ(NolpBall::STUCK, c->getState());
    // A null host means letting go; with no strands left the ball falls. It also drops the pointer
    // to the local host body, which is destroyed before TearDown deletes the ball.
    c->stickTo(nullptr, nullptr);
    EXPECT_EQ(NolpBall::FALLING, c->getState());
}

// A ball without strands accepts a new one only when the argument is true; having a strand makes
// the argument unnecessary. A grumpy type refuses despite its strand, and a static ball accepts
// without having any.
TEST_F(NolpBallTest, CanBeAttachedTo) {
    auto t = makeType();
    NolpBall* a = ball(t, 0, 0);
    NolpBall* b = ball(t, 50, 0);
    EXPECT_FALSE(a->canBeAttachedTo(false));
    EXPECT_TRUE(a->canBeAttachedTo(true));
    strand(t, a, b);
    EXPECT_TRUE(a->canBeAttachedTo(false));
    t->grumpy = true;
    EXPECT_FALSE(a->canBeAttachedTo(false));
    auto st = makeType("Post");
    st->isStatic = true;
    EXPECT_TRUE(ball(st, 0, 0)->canBeAttachedTo(false));
}

TEST_F(NolpBallTest, StrandStiffnessFollowsLength) {
    auto t = makeType();
    NolpBall* a = ball(t, 0, 0);
    NolpBall* b = ball(t, 80, 0);
    NolpStrand* s = strand(t, a, b);
    // Stiffness falls linearly from 9 at length 30 to 3 at length 130 and is held at those values
    // outside the range. Length 80 lies halfway, (80 - 30) / (130 - 30) = 0.5, which gives 9 - 0.5
    // * 6 = 6.
    struct Case {
        float length, k;
    } cases[] = {{80, 6}, {10, 9}, {30, 9}, {130, 3}, {500, 3}};
    for (const Case& c : cases) {
        s->setLength(c.length);
        EXPECT_FLOAT_EQ(c.k, s->getStretchConstant()) << c.length;
        EXPECT_FLOAT_EQ(c.k, s->getCompressConstant()) << c.length;
        EXPECT_FLOAT_EQ(c.length, s->getRestLength());
    }
    auto rope = makeType("Rope");
    rope->strandType = BallTemplate::STRAND_ROPE;
    NolpStrand* r = strand(rope, a, b);
    // A rope takes its stretch stiffness from the same length rule, 6 at a length of 80, but it
    // never pushes its balls apart, so its compress constant is 0.
    EXPECT_FLOAT_EQ(6.0f, r->getStretchConstant());
    EXPECT_FLOAT_EQ(0.0f, r->getCompressConstant());
}

TEST_F(NolpBallTest, StrandStiffnessWithEqualMinAndMaxLengthsIsTheMaximum) {
    auto t = makeType();
    // With equal limits the length ratio would be a division by a span of 0. The ratio must come
    // out as 0 instead, which selects the stiff end of the scale.
    t->strandMinLen = -1; // the defaults: no span
    t->strandMaxLen2 = -1;
    NolpBall* a = ball(t, 0, 0);
    NolpBall* b = ball(t, 80, 0);
    NolpStrand* s = strand(t, a, b);
    EXPECT_FLOAT_EQ(9.0f, s->getStretchConstant());
    EXPECT_FLOAT_EQ(0.0f, s->getLengthRatio());
    // Comparisons with NaN are false, so a range check alone can let it through. The stiffness
    // must still be a finite number, because it goes into the forces on both balls.
    s->setLength(std::nanf(""));
    EXPECT_FLOAT_EQ(9.0f, s->getStretchConstant());
}

TEST_F(NolpBallTest, OverloadBreaksOnThe51stTick) {
    auto t = makeType();
    t->strandMaxForce = 10.0f;
    t->strandMinLen = 0;
    t->strandShrinkLen = 0;
    auto st = makeType("Post");
    st->isStatic = true;
    NolpBall* a = ball(t, 0, 0, true);
    NolpBall* b = ball(t, 200, 0, true);
    NolpStrand* s = strand(t, a, b);
    s->setLength(100); // stretched by 100: far over the maximum
    // The force is applied by hand with no world tick, so the balls stay 200 apart and the
    // overload is the same on each call. Fifty overloaded calls are tolerated, and the next one
    // breaks the strand.
    for (int i = 0; i < 50; ++i) {
        s->applyForce();
    }
    EXPECT_EQ(50, s->getOverloadTicks());
    EXPECT_FALSE(s->isBroken());
    // Stress is capped at 1 however far the force exceeds the maximum.
    EXPECT_FLOAT_EQ(1.0f, s->getStress());
    s->applyForce();
    EXPECT_TRUE(s->isBroken());

    NolpStrand* u = strand(t, a, b);
    u->setLength(100);
    for (int i = 0; i < 40; ++i) {
        u->applyForce();
    }
    // The rest length now equals the distance of 200, so there is no stretch. One such call resets
    // the count from 40 to 0: the overloaded ticks must follow one another without a gap.
    u->setLength(200); // slack: below the maximum once
    u->applyForce();
    EXPECT_EQ(0, u->getOverloadTicks());

    auto rigid = makeType("Rigid");
    rigid->strandType = BallTemplate::STRAND_RIGID;
    NolpStrand* r = strand(rigid, a, b);
    r->setLength(1);
    // A rigid strand exerts no spring force, so it never counts as overloaded even at a rest
    // length of 1 and for longer than the 51 calls that break a spring.
    for (int i = 0; i < 80; ++i) {
        EXPECT_FLOAT_EQ(0.0f, r->applyForce());
    }
    EXPECT_FALSE(r->isBroken());
}

TEST_F(NolpBallTest, DefaultMaxForceBreaksAfter51Ticks) {
    auto t = makeType();
    // The strand is at rest, its length being the distance of 60, but even a force of 0 is above a
    // maximum of -1. Every call therefore counts as overloaded, and the strand breaks without
    // being stretched.
    t->strandMaxForce = -1.0f; // the type file's default
    NolpBall* a = ball(t, 0, 0, true);
    NolpBall* b = ball(t, 60, 0, true);
    NolpStrand* s = strand(t, a, b);
    for (int i = 0; i < 50; ++i) {
        s->applyForce();
    }
    EXPECT_FALSE(s->isBroken());
    s->applyForce();
    EXPECT_TRUE(s->isBroken());
}

// Follows the rest length towards the shrink length of 60 from above and towards the minimum of 30
// from below. The balls are outside the world and do not move, so only the strand's own tick
// changes the length.
TEST_F(NolpBallTest, StrandGrowsBeforeItShrinksAndSnaps) {
    auto t = makeType();
    NolpBall* a = ball(t, 0, 0);
    NolpBall* b = ball(t, 100, 0);
    NolpStrand* s = strand(t, a, b);
    world->add(s);
    ASSERT_FLOAT_EQ(100.0f, s->getRestLength());
    s->tick();
    EXPECT_FLOAT_EQ(99.5f, s->getRestLength()) << "0.5 per tick while 25 or more remain";
    // The step here is 0.02 * (80 - 60) = 0.4, hence 79.6. At 25 from the target both rules give
    // the same step, 0.02 * 25 = 0.5, so the speed has no jump there.
    s->setLength(80); // 20 over: 2 % of the difference
    s->tick();
    EXPECT_FLOAT_EQ(79.6f, s->getRestLength());
    s->setLength(60.5f);
    s->tick();
    EXPECT_FLOAT_EQ(60.0f, s->getRestLength()) << "snaps when less than 1 remains";

    // Below the minimum length it grows first, then shrinks from the grown length:
    // 20 + 0.2 = 20.2, then 20.2 - 0.404 (shrinking first would give 19.808).
    t->strandShrinkLen = 0;
    s->setLength(20);
    s->tick();
    EXPECT_NEAR(19.796f, s->getRestLength(), 1e-4);
    // Puts the shrink length back above the minimum. The strand of 29.5 then grows by its last
    // half and has nothing to shrink afterwards, so the snap can be seen by itself.
    t->strandShrinkLen = 60;
    s->setLength(29.5f);
    s->tick();
    EXPECT_FLOAT_EQ(30.0f, s->getRestLength()) << "grows and snaps to the minimum";

    // A strand that carries a ball grows but does not shrink.
    s->setCarriedBall(new NolpBall("", t));
    s->setLength(100);
    s->tick();
    EXPECT_FLOAT_EQ(100.0f, s->getRestLength());
    world->remove(s);
}

TEST_F(NolpBallTest, StrengthRampEasesBackToOne) {
    auto t = makeType();
    NolpBall* a = ball(t, 0, 0);
    NolpBall* b = ball(t, 60, 0);
    NolpStrand* s = strand(t, a, b, true);
    s->setStrengthRamp(0.0f);
    s->tick();
    EXPECT_FLOAT_EQ(0.03f, s->getStrengthRamp());
    int ticks = 1;
    // The limit ends the loop if the ramp stalls just below 1, so that the test fails instead of
    // hanging.
    while (s->getStrengthRamp() < 1.0f && ticks < 1000) {
        s->tick();
        ++ticks;
    }
    EXPECT_FLOAT_EQ(1.0f, s->getStrengthRamp());
    EXPECT_LT(ticks, 200);
    world->remove(s);
    EXPECT_FALSE(s->isEnabled()) << "leaving the world disables a strand";
}

TEST_F(NolpBallTest, ClimbingSplitsForcesAndCountsClimbers) {
    auto t = makeType();
    NolpBall* a = ball(t, 0, 0, true);
    NolpBall* b = ball(t, 100, 0, true);
    NolpBall* c = ball(t, 25, 0, true);
    NolpStrand* s = strand(t, a, b);
    // The flag tells which end the climber starts from: false is the strand's first ball, true its
    // second. At x = 25 on a strand from 0 to 100 the progress is 0.25.
    c->startClimbing(s, false);
    EXPECT_EQ(NolpBall::CLIMBING, c->getState());
    EXPECT_FLOAT_EQ(0.25f, c->getClimbProgress());
    EXPECT_EQ(1, s->getClimberCount());
    EXPECT_TRUE(c->isClimbing());
    EXPECT_TRUE(c->isClimbingBetween(b, a));
    // The climb direction is the full vector from the start ball to the end ball, not a unit
    // vector, so its length is that of the strand.
    EXPECT_FLOAT_EQ(100.0f, c->getClimbDirection().x);
    // A climber passes its forces on to the strand's balls, weighted by nearness: (1 - 0.25) * 100
    // = 75 to a and 0.25 * 100 = 25 to b. It keeps none, otherwise its weight would act twice.
    c->addForce(Vector2(0, 100));
    EXPECT_FLOAT_EQ(75.0f, a->getAccumulatedForce().y);
    EXPECT_FLOAT_EQ(25.0f, b->getAccumulatedForce().y);
    EXPECT_FLOAT_EQ(0.0f, c->getAccumulatedForce().y);
    // Leaving the climbing state by any state change must also take the ball off the strand, or
    // the strand's climber count would stay too high.
    c->setState(NolpBall::FALLING);
    EXPECT_FALSE(c->isClimbing());
    EXPECT_EQ(0, s->getClimberCount());
    EXPECT_EQ(nullptr, c->getClimbedStrand());

    // A strand whose ends coincide, with the ball on them: no division by zero.
    NolpBall* d = ball(t, 0, 0);
    NolpBall* e = ball(t, 0, 0);
    NolpStrand* z = strand(t, d, e);
    NolpBall* f = ball(t, 0, 0);
    f->startClimbing(z, true);
    EXPECT_FLOAT_EQ(0.0f, f->getClimbProgress());
    EXPECT_EQ(e, f->getClimbStartBall());
}

// A climber arriving at a ball picks its next strand in steps: one that leads closer to the exit,
// else any usable one including the way back, and a strand to a detaching ball as a last resort.
// Null means no enabled strand is left.
TEST_F(NolpBallTest, ChooseNextStrandPrefersTheExitAndAvoidsDetachingBalls) {
    auto t = makeType();
    NolpBall* start = ball(t, -100, 0);
    NolpBall* end = ball(t, 0, 0);
    NolpBall* near = ball(t, 100, 0);
    NolpBall* far = ball(t, 0, 100);
    NolpBall* detaching = ball(t, 0, -100);
    NolpStrand* climbed = strand(t, start, end);
    NolpStrand* toNear = strand(t, end, near);
    NolpStrand* toFar = strand(t, end, far);
    NolpStrand* toDetaching = strand(t, end, detaching);
    // The climber arrives at end, 100 from the exit. Only near (50) and detaching (10) are closer,
    // and the second is ruled out by its state although it has the smallest distance.
    end->setDistanceToExit(100);
    near->setDistanceToExit(50);
    far->setDistanceToExit(150);
    start->setDistanceToExit(200);
    detaching->setDistanceToExit(10);
    detaching->setState(NolpBall::DETACHING);
    NolpBall* climber = ball(t, -100, 0);
    climber->startClimbing(climbed, false);
    srand(3);
    // The choice may be random, so a single draw would prove little; repeated draws make a wrong
    // candidate likely to show up.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(toNear, climber->chooseNextStrand());
    }
    toNear->setEnabled(false);
    for (int i = 0; i < 20; ++i) {
        NolpStrand* n = climber->chooseNextStrand();
        EXPECT_TRUE(n == toFar || n == climbed) << "normal list";
    }
    toFar->setEnabled(false);
    climbed->setEnabled(false);
    EXPECT_EQ(toDetaching, climber->chooseNextStrand());
    toDetaching->setEnabled(false);
    EXPECT_EQ(nullptr, climber->chooseNextStrand());
}

TEST_F(NolpBallTest, StrandDistancesPropagate) {
    auto t = makeType();
    NolpBall* a = ball(t, 0, 0);
    NolpBall* b = ball(t, 30, 0);
    NolpBall* c = ball(t, 30, 40);
    strand(t, a, b);
    strand(t, b, c);
    // The distance spreads along the strands from the ball at 0: b gets 0 + 30 = 30 and hands on
    // 30 + 40 = 70 to c, the length of the path and not the straight line of 50.
    a->setDistanceToExit(0);
    b->propagateStrandDistance(1);
    EXPECT_FLOAT_EQ(30.0f, b->getDistanceToExit());
    EXPECT_FLOAT_EQ(70.0f, c->getDistanceToExit());
}

TEST_F(NolpBallTest, PipeTravel) {
    auto t = makeType();
    Pipe pipe("");
    pipe.addVertex(Vector2(0, 0));
    pipe.addVertex(Vector2(24, 0));
    pipe.addVertex(Vector2(24, 24));
    NolpBall* b = ball(t, 0, 0, true);
    b->setState(NolpBall::PIPE);
    EXPECT_EQ(0u, b->getCategoryBits());
    b->enterPipe(&pipe);
    // The ball covers 12 per tick at time scale 1 and the pipe is 24 + 24 = 48 long. Two ticks
    // reach the corner, three make 36, and the fourth arrives at the end.
    for (int i = 0; i < 3; ++i) {
        b->travelPipe(1.0f);
        EXPECT_FALSE(b->isAtPipeEnd()) << i;
    }
    b->travelPipe(1.0f);
    EXPECT_TRUE(b->isAtPipeEnd());
    EXPECT_FLOAT_EQ(24.0f, b->getPosition().y);
    // The ball comes out with the velocity of the last segment: 12 straight up, the speed it
    // travelled at.
    EXPECT_FLOAT_EQ(12.0f, b->getLinearVelocity().y);

    // A zero-length segment is passed at once; a pipe of one vertex has no travel at all.
    Pipe dot("");
    dot.addVertex(Vector2(5, 5));
    dot.addVertex(Vector2(5, 5));
    b->enterPipe(&dot);
    // A direction taken from two equal points would mean dividing by a length of 0, and the NaN
    // would end up in the ball's position. The segment has to be skipped instead.
    b->travelPipe(1.0f);
    EXPECT_TRUE(b->isAtPipeEnd());
    EXPECT_FALSE(std::isnan(b->getPosition().x));
    Pipe one("");
    one.addVertex(Vector2(1, 1));
    b->enterPipe(&one);
    b->travelPipe(1.0f);
    EXPECT_TRUE(b->isAtPipeEnd());
    // The pipes are local and are destroyed before TearDown deletes the ball, so the ball must not
    // keep a pointer to one.
    b->enterPipe(nullptr);
}

TEST_F(NolpBallTest, TriangleOnTheGroundStandsTenSeconds) {
    auto t = makeType();
    [[maybe_unused]] auto [a, b, c, ab] = triangleOnGround(t);
    for (NolpBall* x : {a, b, c}) {
        // Strands alone leave the balls falling, so the state is set by hand as it would be after
        // building.
        x->setState(NolpBall::ATTACHED);
    }
    // Ten seconds at 60 ticks each. The limits below leave room for sagging: the strands may
    // change by 6 from 60, and the top ball, which starts at 67, must stay above 55.
    for (int i = 0; i < 600; ++i) {
        world->tick(true, 1.0f);
    }
    for (NolpStrand* s : strands) {
        EXPECT_FALSE(s->isBroken());
        EXPECT_NEAR(60.0f, s->getLength(), 6.0f);
    }
    EXPECT_NEAR(0.0f, c->getPosition().x, 3.0f);
    EXPECT_GT(c->getPosition().y, 55.0f) << "the top ball still stands over the base";
    EXPECT_NEAR(15.0f, a->getPosition().y, 3.0f);
}

// Copies a world in mid-motion and steps both. The balls cover different links that a copy has to
// redirect: strands, a host, a climbed strand and a motor. State that was not copied shows up as
// drifting positions.
TEST_F(NolpBallTest, WorldCopyStepsInLockstep) {
    auto t = makeType();
    auto [a, b, c, ab] = triangleOnGround(t);
    for (NolpBall* x : {a, b, c}) {
        x->setState(NolpBall::ATTACHED);
    }
    PhysTesk::Body* post = new PhysTesk::Body("post", 1);
    post->setIsStatic(true);
    post->addCircleGeom(5, 0, 100, 50, 0);
    world->add(post);
    NolpBall* stuck = ball(t, 100, 50, true);
    stuck->stickTo(post, nullptr);
    NolpBall* climber = ball(t, 0, 15, true);
    climber->startClimbing(ab, false);
    NolpBall* falling = ball(t, 200, 100, true);
    // Fixes ODE's own random generator, which is separate from rand(), to make the run repeatable.
    dRandSetSeed(12345);
    for (int i = 0; i < 30; ++i) {
        world->tick(true, 1.0f);
    }

    // Cloning fills this map from each source object to its copy, and remapped looks up the
    // counterpart there. The map is needed for as long as the test compares the two worlds.
    TeskLib::CloneMap map;
    std::unique_ptr<PhysTesk::World> copy(world->clone(&map));
    auto copyOf = [&](NolpBall* x) { return TeskLib::Cloneable::remapped(map, x); };
    EXPECT_EQ(NolpBall::CLIMBING, copyOf(climber)->getState());
    EXPECT_EQ(TeskLib::Cloneable::remapped(map, ab), copyOf(climber)->getClimbedStrand());
    EXPECT_EQ(NolpBall::STUCK, copyOf(stuck)->getState());
    // Stuck with break force 0, the ball came off its host at the first force: the copy agrees.
    EXPECT_EQ(TeskLib::Cloneable::remapped(map, stuck->getHostBody()),
              copyOf(stuck)->getHostBody());
    ASSERT_NE(nullptr, copyOf(falling)->getMotor());
    // A shared motor would drive the wrong ball and be deleted twice, so the copy needs one of its
    // own that is bound to the copied ball.
    EXPECT_NE(falling->getMotor(), copyOf(falling)->getMotor());
    EXPECT_EQ(copyOf(falling), copyOf(falling)->getMotor()->getBody0());
    EXPECT_EQ(2, copyOf(a)->getStrandCount());
    // The order of the strand list is kept, not just its content.
    EXPECT_EQ(TeskLib::Cloneable::remapped(map, ab), copyOf(a)->getStrand(0));
    for (int i = 0; i < 120; ++i) {
        world->tick(true, 1.0f);
        copy->tick(true, 1.0f);
    }
    int index = 0;
    for (NolpBall* x : {a, b, c, stuck, climber, falling}) {
        // ODE's solver state is not part of a copy: copies agree within a tolerance, as the
        // physics layer's own copies do.
        EXPECT_NEAR(x->getPosition().x, copyOf(x)->getPosition().x, 0.01f) << index;
        EXPECT_NEAR(x->getPosition().y, copyOf(x)->getPosition().y, 0.01f) << index;
        ++index;
    }
    copy.reset(); // the copy's world deletes its own balls, strands and motors
    EXPECT_NE(nullptr, falling->getMotor());
}

TEST_F(NolpBallTest, BallCopyOutsideAWorldOwnsItsOwnMotor) {
    auto t = makeType();
    NolpBall* a = ball(t, 0, 0);
    TeskLib::CloneMap map;
    NolpBall* copy = a->clone(&map);
    // Copying takes two steps: clone makes the object and records it in the map, then remap points
    // its links at the copies. The motor must name the copied ball afterwards.
    copy->remap(map);
    balls.push_back(copy);
    ASSERT_NE(nullptr, copy->getMotor());
    EXPECT_NE(a->getMotor(), copy->getMotor());
    EXPECT_EQ(copy, copy->getMotor()->getBody0());
    EXPECT_EQ(NolpBall::FALLING, copy->getState());
    world->add(copy);
    world->tick(true, 1.0f);
}

TEST_F(NolpBallTest, BallRemovedWithItsStrandsLeavesTheWorldClean) {
    auto t = makeType();
    [[maybe_unused]] auto [a, b, c, ab] = triangleOnGround(t);
    world->tick(true, 1.0f);
    // The level's order: the dying ball's strands leave the world and their balls, are deleted,
    // then the ball goes; the world keeps stepping the rest.
    std::vector<NolpStrand*> keep;
    for (NolpStrand* s : strands) {
        if (s->getBall1() == c || s->getBall2() == c) {
            balltest::deleteStrand(s);
        } else {
            // The remaining strands are gathered in a new list, since the old one is being walked
            // while its entries are deleted. Replacing it afterwards keeps TearDown away from the
            // freed strands.
            keep.push_back(s);
        }
    }
    strands = keep;
    EXPECT_EQ(0, c->getStrandCount());
    EXPECT_EQ(1, a->getStrandCount());
    // The ball leaves the world before it is deleted, because the world would otherwise step a
    // freed body in the ticks that follow.
    world->remove(c);
    delete c;
    balls.erase(std::find(balls.begin(), balls.end(), c));
    for (int i = 0; i < 10; ++i) {
        world->tick(true, 1.0f);
    }
}

// A ball and a strand that name each other, one side letting go first: whichever of them their
// world deletes first, neither is told anything after it is freed (AddressSanitizer sees a stale
// read). Letting go: a ball removes a strand from its list (a-b from a, a-c staying), or a strand
// lets its climber go.
TEST_F(NolpBallTest, WhicheverSideLetsGoFirstTheWorldDeletesBothInEitherOrder) {
    auto t = makeType();
    for (const bool strandLetsGo : {false, true}) {
        for (const bool strandsFirst : {false, true}) {
            SCOPED_TRACE(std::string(strandLetsGo ? "the strand lets its climber go"
                                                  : "the ball removes its strand") +
                         (strandsFirst ? ", strands deleted first" : ", balls deleted first"));
            // This world deletes the balls and strands itself, so they are listed in local
            // vectors. In the fixture's lists they would be deleted again by TearDown.
            auto own = std::make_unique<PhysTesk::World>();
            std::vector<NolpBall*> made;
            std::vector<NolpStrand*> links;
            NolpBall* a = balltest::newBall(made, t, 0, 0);
            NolpBall* b = balltest::newBall(made, t, 100, 0);
            NolpBall* c = balltest::newBall(made, t, 0, 100);
            NolpBall* climber = balltest::newBall(made, t, 25, 0);
            NolpStrand* s1 = balltest::newStrand(links, t, a, b);
            balltest::newStrand(links, t, a, c);
            // A world deletes its bodies in the order they came in.
            for (int pass = 0; pass < 2; ++pass) {
                // With strandsFirst true, pass 0 adds the strands and pass 1 the balls; with false
                // it is the other way round.
                if ((pass == 0) == strandsFirst) {
                    for (NolpStrand* s : links) {
                        ASSERT_TRUE(own->add(s));
                    }
                } else {
                    for (NolpBall* x : made) {
                        ASSERT_TRUE(own->add(x));
                    }
                }
            }
            climber->startClimbing(s1, false);
            ASSERT_EQ(1, s1->getClimberCount());
            if (strandLetsGo) {
                s1->removeClimber(climber);
                EXPECT_EQ(0, s1->getClimberCount());
                EXPECT_EQ(nullptr, climber->getClimbedStrand());
                EXPECT_EQ(NolpBall::FALLING, climber->getState());
            } else {
                // Releases one end only: the strand forgets a but keeps b, and a keeps its other
                // strand.
                a->removeStrand(s1);
                EXPECT_EQ(1, a->getStrandCount());
                EXPECT_EQ(nullptr, s1->getBall1());
                EXPECT_EQ(b, s1->getBall2());
            }
            // The point of the test: the world frees both sides here, in the order they were
            // added.
            own.reset();
        }
    }
}

// A climbed strand deleted by a path that skipped detachBalls: its climber falls where it is,
// rather than climbing no strand.
TEST_F(NolpBallTest, AClimberWhoseStrandIsDeletedFalls) {
    auto t = makeType();
    NolpBall* a = ball(t, 0, 0, true);
    NolpBall* b = ball(t, 100, 0, true);
    NolpBall* c = ball(t, 25, 0, true);
    // Made with plain new and kept out of the fixture's list, because the test deletes it itself.
    NolpStrand* s = new NolpStrand(t, a, b);
    ASSERT_TRUE(world->add(s));
    c->startClimbing(s, false);
    ASSERT_EQ(NolpBall::CLIMBING, c->getState());
    world->remove(s);
    // The strand's destruction has to reach everyone who still points to it: the climber is
    // released and falls, and the strand vanishes from a's list. The tick at the end would run
    // into any pointer left behind.
    delete s;
    EXPECT_EQ(nullptr, c->getClimbedStrand());
    EXPECT_EQ(NolpBall::FALLING, c->getState());
    EXPECT_EQ(0, a->getStrandCount());
    world->tick(true, 1.0f);
}

// A copy of a climbing ball whose map holds no copy of its strand: a programming error where
// assertions are compiled in; elsewhere the copy falls instead of climbing nothing.
TEST_F(NolpBallTest, ACopyOfAClimberWithoutItsStrandsCopyFalls) {
    auto t = makeType();
    NolpBall* a = ball(t, 0, 0, true);
    NolpBall* b = ball(t, 100, 0, true);
    NolpBall* c = ball(t, 25, 0);
    NolpStrand* s = strand(t, a, b, true);
    c->startClimbing(s, false);
    TeskLib::CloneMap map;
    // Only the ball is cloned, so the map has no entry for the strand it climbs.
    NolpBall* copy = c->clone(&map);
    balls.push_back(copy);
#if defined(TESK_ASSERTS_ENABLED)
    ZV_EXPECT_ASSERT(copy->remap(map));
    // Remapped onto the source's strand here, the copy is taken down as any other ball.
    map[s] = s;
    copy->remap(map);
#else
    copy->remap(map);
    EXPECT_EQ(nullptr, copy->getClimbedStrand());
    EXPECT_EQ(NolpBall::FALLING, copy->getState());
    EXPECT_EQ(1, s->getClimberCount()) << "the source still climbs";
#endif
}
