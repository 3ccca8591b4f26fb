// The game's balls dropped onto the test scene's geometry, with the game's materials, in real
// physics (no window): they rest on a shelf, roll down a slope, bounce as their surface's
// material says, land on a nogeomcollisions shelf that loose geometry falls through, and float
// in the pool.
#include "SamplerSceneKit.h"

#include "game/effects/SimpleParticleEffect.h"
#include "physics/Body.h"
#include "physics/Material.h"

#include <algorithm>
#include <cmath>

namespace {

using samplertest::SamplerSceneTest;

class SceneBallPhysicsTest : public SamplerSceneTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(openSampler()); }

    static float radius(NolpBall* b) { return b->getNominalRadius() * b->getSizeVariance(); }
    PhysTesk::Material* material(const char* id) {
        return MaterialFactory::instance()->getMaterial(id);
    }
};

TEST_F(SceneBallPhysicsTest, TheSceneHoldsEveryElementKindWithTheTablesMaterials) {
    EXPECT_FALSE(env.logContains("WARNING: SceneFactory")) << env.logText();
    for (const char* id : {"cloudfar", "bedrock", "title", "ok", "skip", "cancel", "corner", "fire",
                           "motes", "pool"}) {
        EXPECT_NE(scene->find(id), nullptr) << id;
    }
    for (const char* id :
         {"shelf", "ghostshelf", "crate", "boulder", "slope", "pad", "lift", "wheel"}) {
        EXPECT_NE(body(id), nullptr) << id;
    }
    for (const char* id : {"axle", "liftrail", "drive"}) {
        EXPECT_NE(scene->getWorld()->getJointById(id), nullptr) << id;
    }
    for (const char* id : {"gravity", "pull", "wind"}) {
        EXPECT_NE(scene->getWorld()->getForceFieldById(id), nullptr) << id;
    }
    ASSERT_NE(water(), nullptr);
    EXPECT_NE(water()->getForceField(), nullptr);
    EXPECT_EQ(water()->getSampleCount(), 9); // 260 wide: 8 intervals
    EXPECT_EQ(body("pad")->getMaterial(), material("rubber"));
    EXPECT_EQ(body("crate")->getMaterial(), material("wood"));
    EXPECT_EQ(body("shelf")->getMaterial(), material("rock")); // the default
}

TEST_F(SceneBallPhysicsTest, ABallComesToRestOnAStaticRectangle) {
    NolpBall* b = ball("Dob", -560, 200);
    tick(150);
    EXPECT_NEAR(b->getPosition().y, 110.0f + radius(b), 1.5f); // the shelf's top is at 110
    EXPECT_NEAR(b->getPosition().x, -560.0f, 5.0f);
    EXPECT_LT(std::fabs(b->getLinearVelocity().y), 0.1f);
}

TEST_F(SceneBallPhysicsTest, ABallRollsDownTheSlope) {
    NolpBall* b = ball("Dob", -20, 260);
    tick(40); // landed on the slope's upper part
    const float x0 = b->getPosition().x;
    const float y0 = b->getPosition().y;
    tick(40);
    EXPECT_LT(b->getPosition().x, x0 - 60.0f);
    EXPECT_LT(b->getPosition().y, y0 - 25.0f);
    // Rolling, not sliding: the spin matches the speed along the slope (ω r = -vx / cos).
    const float along = b->getLinearVelocity().x / std::cos(0.4f);
    EXPECT_LT(along, -1.0f);
    EXPECT_NEAR(b->getAngularVelocity() * radius(b), -along, 0.25f * std::fabs(along));
}

// Dropped from 250 onto the rubber pad and onto the rocky ground beside it: the contact takes
// the lower bounce of ball and surface.
TEST_F(SceneBallPhysicsTest, ABallBouncesAsTheSurfacesMaterialSays) {
    struct Case {
        float x, top;
        float minRebound, maxRebound;
    };
    const Case cases[] = {
        {150, 20, 10.0f, 100.0f}, // rubber: back up by about a ball's radius or more
        {50, 0, -1.0f, 3.0f},     // rock: a dull thud
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        NolpBall* b = ball("Dob", c.x, 250);
        float apex = -1e9f;
        bool landed = false;
        for (int t = 0; t < 150; ++t) {
            tick(1);
            landed = landed || b->getLinearVelocity().y > 0.0f;
            if (landed) {
                apex = std::max(apex, b->getPosition().y);
            }
        }
        const float rest = c.top + radius(b);
        EXPECT_NEAR(b->getPosition().y, rest, 1.5f);
        if (c.minRebound > 0.0f) {
            EXPECT_TRUE(landed);
            EXPECT_GE(apex - rest, c.minRebound);
        }
        EXPECT_LE(std::max(apex, rest) - rest, c.maxRebound);
    }
}

// A ball of a structure (attached) that lands on the slime-coated ramp (0.5 radians steep)
// stays where it lands, held by the ramp; the rock slope never holds it.
TEST_F(SceneBallPhysicsTest, AnAttachedBallSticksToSlimeButNotToRock) {
    struct Case {
        const char* surface;
        float x, y;
        bool sticks;
    };
    const Case cases[] = {{"slime", 150, 500, true}, {"slope", -20, 260, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.surface);
        NolpBall* b = ball("Dob", c.x, c.y);
        b->setState(NolpBall::ATTACHED);
        tick(40);
        const TeskLib::Vector2 landed = b->getPosition();
        tick(100);
        if (c.sticks) {
            EXPECT_EQ(b->getHostBody(), body(c.surface));
            EXPECT_NEAR(b->getPosition().x, landed.x, 2.0f);
            EXPECT_NEAR(b->getPosition().y, landed.y, 2.0f);
        } else {
            EXPECT_EQ(b->getHostBody(), nullptr);
        }
    }
}

// The ghost shelf (nogeomcollisions: category 64, collide bits 27) holds balls but lets
// loose geometry (category 128) through: the crate lands on the shelf below it.
TEST_F(SceneBallPhysicsTest, LooseGeometryFallsThroughANogeomcollisionsShelfThatHoldsBalls) {
    NolpBall* b = ball("Dob", -560, 380);
    tick(150);
    EXPECT_NEAR(b->getPosition().y, 310.0f + radius(b), 1.5f);
    EXPECT_NEAR(body("crate")->getPosition().y, 110.0f + 20.0f, 1.5f);
}

TEST_F(SceneBallPhysicsTest, ABallDroppedIntoThePoolFloatsAndSplashes) {
    ASSERT_NE(water(), nullptr);
    NolpBall* b = ball("Dob", 430, 250);
    tick(60); // in the water
    bool splashed = false;
    for (Tesk::SceneObject* object : scene->getObjects()) {
        splashed = splashed || (object->isTransient() &&
                                dynamic_cast<SimpleParticleEffect*>(object) != nullptr);
    }
    EXPECT_TRUE(splashed);
    tick(140);
    // Afloat from then on: bobbing with the waves (the surface never quite rests) around the
    // surface at 120, never near the pool's floor at 0.
    float low = 1e9f, high = -1e9f, sum = 0.0f;
    const int samples = 300;
    for (int t = 0; t < samples; ++t) {
        tick(1);
        low = std::min(low, b->getPosition().y);
        high = std::max(high, b->getPosition().y);
        sum += b->getPosition().y;
    }
    EXPECT_GT(low, 120.0f - 1.5f * radius(b));
    EXPECT_LT(high, 120.0f + radius(b));
    EXPECT_NEAR(sum / samples, 120.0f, 8.0f);
    EXPECT_NEAR(b->getPosition().x, 430.0f, 120.0f);
}

} // namespace
