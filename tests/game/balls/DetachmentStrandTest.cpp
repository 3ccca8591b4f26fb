// The detachment strand on the real physics layer: its pull towards the cursor point, growing
// with the square of the distance; the fling steps and their sounds; the clamping of the step
// for distances and lengths that do not fit; when it is active or overstretched; world copies.
#include "game/balls/DetachmentStrand.h"
#include "engine/lib/Cloneable.h"
#include "tests/game/balls/StrandTestKit.h"
#include "tests/support/TestAssert.h"

#include <cmath>
#include <limits>

using TeskLib::Vector2;

namespace {

// Checks a strand that pulls one ball towards a point the test sets. A test makes a ball, calls
// pulled() to hang a strand on it in the shared world, moves the point with setPullPoint() and
// reads back force, fling step or activity. The strands belong to mDetachments, whose unique_ptrs
// delete them when the fixture goes. flingSounds() turns the recorded player calls into sound ids,
// so that a run of steps can be compared by name.
class DetachmentStrandTest : public StrandWorldTest {
protected:
    // A detachment strand in the world on a ball in the world; the test deletes neither.
    DetachmentStrand* pulled(NolpBall* b) {
        auto* d = new DetachmentStrand(b);
        mDetachments.emplace_back(d);
        EXPECT_TRUE(world->add(d));
        return d;
    }
    // Runs before the fixture's members are destroyed, so no strand is deleted while the world
    // still holds it. One that has already left the world is skipped.
    void TearDown() override {
        for (auto& d : mDetachments) {
            if (d->isInWorld()) {
                world->remove(d.get());
            }
        }
    }
    std::vector<std::string> flingSounds() const {
        std::vector<std::string> played;
        for (const std::string& call : sounds.calls) {
            // "play(" is 5 characters, so the id runs from index 5 to the first comma:
            // "play(SOUND_GLOBAL_FLING9, once, 1.0)" has its comma at 24, which leaves 19
            // characters.
            played.push_back(call.substr(5, call.find(',') - 5));
        }
        return played;
    }

private:
    std::vector<std::unique_ptr<DetachmentStrand>> mDetachments;
};

} // namespace

TEST_F(DetachmentStrandTest, PullGrowsWithTheSquareOfTheDistance) {
    struct Case {
        Vector2 pull;
        Vector2 force;
    } cases[] = {
        {{100, 0}, {2, 0}},           // 0.0002 x 100 x 100
        {{0, -50}, {0, -0.5f}},       // a quarter at half the distance
        {{-120, 160}, {-4.8f, 6.4f}}, // 0.0002 x 200 x (-120, 160)
        {{0, 0}, {0, 0}},             // at the ball: no pull
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pull.x << "," << c.pull.y);
        NolpBall* b = ball(burningType(), 0, 0, true);
        DetachmentStrand* d = pulled(b);
        EXPECT_EQ(d->getPullPoint(), Vector2(0, 0)) << "starts at the ball";
        d->setPullPoint(c.pull, 0.0f);
        EXPECT_FLOAT_EQ(c.pull.length(), d->getLength());
        // Start from an empty accumulator, so that the force read below comes from this one
        // applyForce() call.
        b->resetAccumulatedForce();
        EXPECT_FLOAT_EQ(0.0f, d->applyForce());
        EXPECT_NEAR(c.force.x, b->getAccumulatedForce().x, 1e-4f);
        EXPECT_NEAR(c.force.y, b->getAccumulatedForce().y, 1e-4f);
    }
    // One world tick moves the ball towards the point (force 2 on mass 20).
    NolpBall* b = ball(burningType(), 500, 0, true);
    pulled(b)->setPullPoint(Vector2(600, 0), 0.0f);
    world->tick(true, 1.0f);
    EXPECT_NEAR(0.1f, b->getLinearVelocity().x, 1e-4f);
}

TEST_F(DetachmentStrandTest, FlingAndThrustTypesAreNotPulled) {
    BallTemplate* fling = burningType();
    fling->flingStrength = 5.0f;
    BallTemplate* thrust = burningType();
    thrust->thrust = -3.0f;
    // Each type sets just one of the two fields, so either alone must switch the pull off, the
    // thrust even with a negative value. At this distance of 100 an ordinary type would feel a
    // force of 2.
    for (BallTemplate* t : {fling, thrust}) {
        NolpBall* b = ball(t, 0, 0, true);
        DetachmentStrand* d = pulled(b);
        d->setPullPoint(Vector2(100, 0), 0.0f);
        b->resetAccumulatedForce();
        d->applyForce();
        EXPECT_EQ(Vector2(0, 0), b->getAccumulatedForce());
    }
}

TEST_F(DetachmentStrandTest, FlingStepMovesOneStepPerCallWithItsSound) {
    NolpBall* b = ball(burningType(), 0, 0, true);
    DetachmentStrand* d = pulled(b);
    // The point is already at full stretch (200 of 200), yet one call takes the step only from 0
    // to 1.
    d->setPullPoint(Vector2(200, 0), 200.0f);
    EXPECT_EQ(1, d->getFlingStep());
    EXPECT_EQ(std::vector<std::string>{"SOUND_GLOBAL_FLING1"}, flingSounds());
    // With the call above this makes 13. The ninth reaches step 9, and the last four change
    // nothing and play nothing.
    for (int i = 0; i < 12; ++i) {
        d->setPullPoint(Vector2(200, 0), 200.0f);
    }
    EXPECT_EQ(9, d->getFlingStep());
    std::vector<std::string> expected;
    for (int step = 1; step <= 9; ++step) {
        expected.push_back("SOUND_GLOBAL_FLING" + std::to_string(step));
    }
    EXPECT_EQ(expected, flingSounds()) << "one sound per step, none while it stays";
    EXPECT_EQ("play(SOUND_GLOBAL_FLING9, once, 1.0)", sounds.calls.back());

    // Half way back (target 5): down one step per call, to 5.
    sounds.calls.clear();
    // Four calls go 8, 7, 6, 5 and the last two stay. On the way down too, the sound is that of
    // the step reached, not of the step left.
    for (int i = 0; i < 6; ++i) {
        d->setPullPoint(Vector2(100, 0), 200.0f);
    }
    EXPECT_EQ(5, d->getFlingStep());
    EXPECT_EQ((std::vector<std::string>{"SOUND_GLOBAL_FLING8", "SOUND_GLOBAL_FLING7",
                                        "SOUND_GLOBAL_FLING6", "SOUND_GLOBAL_FLING5"}),
              flingSounds());
}

TEST_F(DetachmentStrandTest, SetPullPointClampsTheStepInFloatingPointBeforeTheInt) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // From step 3 a call can end at 2, 3 or 4. A ratio too large for an int goes up (100 / 1e-30
    // is 1e32), the ratio 0 of an infinite maximum goes down, and a NaN or a maximum not above 0
    // stays. C++ leaves the conversion of an out-of-range float or a NaN to int undefined, so the
    // clamp has to come first.
    struct Case {
        const char* what;
        Vector2 pull;
        float maxLength;
        int step; // from 3
    } cases[] = {
        {"huge distance", {3e38f, 3e38f}, 200.0f, 4},
        {"infinite distance", {inf, 0}, 200.0f, 4},
        {"NaN distance", {nan, 0}, 200.0f, 3},
        {"tiny maximum", {100, 0}, 1e-30f, 4},
        {"maximum length 0", {100, 0}, 0.0f, 3},
        {"negative maximum", {100, 0}, -200.0f, 3},
        {"NaN maximum", {100, 0}, nan, 3},
        {"infinite maximum", {100, 0}, inf, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NolpBall* b = ball(burningType(), 0, 0, true);
        DetachmentStrand* d = pulled(b);
        // Three calls at full stretch lead from 0 to 3, which leaves room to move either way.
        for (int i = 0; i < 3; ++i) {
            d->setPullPoint(Vector2(200, 0), 200.0f);
        }
        ASSERT_EQ(3, d->getFlingStep());
        d->setPullPoint(c.pull, c.maxLength);
        EXPECT_EQ(c.step, d->getFlingStep());
        // NaN is unequal even to itself, so that case needs isnan() where the others compare
        // directly.
        EXPECT_TRUE(std::isnan(c.pull.x) ? std::isnan(d->getPullPoint().x)
                                         : c.pull.x == d->getPullPoint().x)
            << "the point is taken whatever the step";
        // Whatever the point, nothing that is not a number reaches the ball.
        world->tick(true, 1.0f);
        EXPECT_TRUE(std::isfinite(b->getPosition().x) && std::isfinite(b->getPosition().y));
        world->remove(b);
    }
}

TEST_F(DetachmentStrandTest, ActiveUnlessComingOffAndOverstretchedBeyondTheTypeLength) {
    struct Case {
        int state;
        bool heldForFling;
        bool active;
    } cases[] = {
        {NolpBall::ATTACHED, false, true},  {NolpBall::STUCK_ATTACHED, false, true},
        {NolpBall::DRAGGING, false, true},  {NolpBall::DETACHING, false, false},
        {NolpBall::DETACHED, false, false}, {NolpBall::STUCK_DETACHING, false, false},
        {NolpBall::ATTACHED, true, false},
    };
    // The first and last cases differ only in the held flag: an attached ball's strand is active
    // until the ball is held for a fling.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        NolpBall* b = ball(burningType(), 0, 0, true);
        DetachmentStrand* d = pulled(b);
        b->setState(c.state);
        b->setHeldForFling(c.heldForFling);
        EXPECT_EQ(c.active, d->isActive());
    }
    // The type's detach strand is 60 long.
    NolpBall* b = ball(burningType(), 10, 10, true);
    DetachmentStrand* d = pulled(b);
    d->setPullPoint(Vector2(70, 10), 0.0f);
    EXPECT_FALSE(d->isOverstretched());
    // The ball is at x = 10, so 70 is exactly 60 away and still fits, while 70.01 is just beyond.
    // The limit comes from the type; the 0 passed here plays no part in it.
    d->setPullPoint(Vector2(70.01f, 10), 0.0f);
    EXPECT_TRUE(d->isOverstretched());
}

TEST_F(DetachmentStrandTest, WorldCopyPullsTheCopyOfTheBall) {
    NolpBall* b = ball(burningType(), 0, 0, true);
    DetachmentStrand* d = pulled(b);
    d->setPullPoint(Vector2(100, 50), 60.0f);
    // The second call brings the fling step to 2, a value the copy can only show if the step was
    // copied.
    d->setPullPoint(Vector2(100, 50), 60.0f);
    world->tick(true, 1.0f);

    TeskLib::CloneMap map;
    std::unique_ptr<PhysTesk::World> copy(world->clone(&map));
    // The map leads from an original to its copy. The strand must already point at the copied ball
    // here, as the test makes no remap() call of its own after world->clone().
    auto* c = TeskLib::Cloneable::remapped(map, d);
    auto* cb = TeskLib::Cloneable::remapped(map, b);
    EXPECT_EQ(cb, c->getBall());
    EXPECT_EQ(cb, c->getBody0());
    EXPECT_EQ(nullptr, c->getBody1());
    EXPECT_EQ(d->getPullPoint(), c->getPullPoint());
    EXPECT_EQ(2, c->getFlingStep());
    EXPECT_TRUE(c->isInWorld(copy.get()));
    // The two worlds run side by side without sharing a body. If the copied strand still pulled
    // the original ball, the copied ball would get no force and the positions would drift apart.
    for (int i = 0; i < 20; ++i) {
        world->tick(true, 1.0f);
        copy->tick(true, 1.0f);
    }
    EXPECT_GT(b->getPosition().x, 1.0f);
    EXPECT_NEAR(b->getPosition().x, cb->getPosition().x, 0.01f);
    EXPECT_NEAR(b->getPosition().y, cb->getPosition().y, 0.01f);
}

TEST_F(DetachmentStrandTest, CopyRemappedWithoutItsBallFailsLoudly) {
    ZV_REQUIRE_ASSERTS();
    NolpBall* b = ball(burningType(), 0, 0, true);
    DetachmentStrand* d = pulled(b);
    TeskLib::CloneMap map;
    // The strand is cloned alone, so the map has no entry for its ball and remap() cannot find a
    // copy to point at.
    std::unique_ptr<DetachmentStrand> copy(d->clone(&map));
    EXPECT_DEATH(copy->remap(map), "Assertion");
}
