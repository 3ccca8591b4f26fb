/*
 * Checks one particle on its own: the starting values it draws from a template, its motion, angle,
 * fade and scale over time, its drawing and its copy. The random values are drawn in the
 * constructor, so the test that predicts them reseeds rand() just before it. Later results follow
 * from the game clock, which is set before the tick or getter that reads it. The last test needs
 * no fixture and checks the random source.
 */
#include "game/effects/Particle.h"
#include "ParticleTestKit.h"
#include "engine/lib/Rect.h"
#include "game/effects/ParticleRandom.h"

#include <climits>
#include <cmath>

namespace {

using particletest::ParticleTest;
using particletest::plainTemplate;
using particletest::randSequence;
using particletest::rangeOf;

const float PI = 3.1415927f;

TEST_F(ParticleTest, DrawsItsStartingValuesInOrderFromTheirRanges) {
    // The arguments, as the checks below bear out: images, directed, additive, fade, direction and
    // its spread in degrees, the two ends of speed, rotation speed, start rotation and start
    // scale, then final scale, dampening, acceleration x and y, and the two ends of the lifespan.
    ParticleTemplate source({"IMAGE_A", "IMAGE_B"}, false, true, true, 30.0f, 10.0f, 2.0f, 4.0f,
                            0.5f, 1.5f, 0.0f, 6.0f, 1.0f, 3.0f, 0.25f, 0.9f, 0.1f, -0.2f, 2.0f,
                            1.0f); // lifespan given high-to-low
    source.addAxialSinOffset(true, 5.0f, 10.0f, 1.0f, 2.0f, 0.0f, 0.5f);
    game.setGameTime(7.0f);
    // Reseeds rand(), so nothing may draw between this line and the constructor. Seven values are
    // the particle's own and three the offset's.
    const std::vector<int> v = randSequence(1234, 10);
    Particle particle(source, 0.0f);

    EXPECT_EQ(particle.getImage(), resources.getImage(v[0] % 2 == 0 ? "IMAGE_A" : "IMAGE_B"));
    // A range given high to low is not swapped: it runs from 2 down towards 1.
    EXPECT_FLOAT_EQ(particle.getLifespan(), rangeOf(v[1], 2.0f, 1.0f));
    EXPECT_FLOAT_EQ(particle.getDeathTime(), 7.0f + rangeOf(v[1], 2.0f, 1.0f));
    EXPECT_FLOAT_EQ(particle.getInitialRotation(), rangeOf(v[2], 0.0f, 6.0f));
    EXPECT_FLOAT_EQ(particle.getRotationSpeed(), rangeOf(v[3], 0.5f, 1.5f));
    EXPECT_FLOAT_EQ(particle.getInitialScale(), rangeOf(v[4], 1.0f, 3.0f));
    const float speed = rangeOf(v[5], 2.0f, 4.0f);
    const float direction = (30.0f + rangeOf(v[6], -10.0f, 10.0f)) * PI / 180.0f;
    EXPECT_FLOAT_EQ(particle.getVelocity().x, speed * std::cos(direction));
    EXPECT_FLOAT_EQ(particle.getVelocity().y, speed * std::sin(direction));
    EXPECT_EQ(particle.getAcceleration(), TeskLib::Vector2(0.1f, -0.2f));
    EXPECT_FLOAT_EQ(particle.getDampening(), 0.9f);
    EXPECT_TRUE(particle.isAdditive());
    EXPECT_TRUE(particle.isFade());
    EXPECT_FALSE(particle.isDirected());
    EXPECT_FLOAT_EQ(particle.getFinalScale(), 0.25f);
    ASSERT_EQ(particle.getOffsetCount(), 1);
    // The offset's three draws came last: the next rand() is the eleventh value.
    const int next = std::rand();
    // randSequence reseeds, so the next value had to be taken before this call.
    EXPECT_EQ(next, randSequence(1234, 11)[10]);
    // The wobble is added by tick, so none shows yet.
    EXPECT_EQ(particle.getPosition(), TeskLib::Vector2(0.0f, 0.0f));
}

TEST_F(ParticleTest, OffsetWobblesTheDrawnPositionByTheGameTime) {
    ParticleTemplate source = plainTemplate();
    // Equal ends leave nothing to chance: amplitude 4, frequency 2, phase a quarter turn, on the y
    // axis. At 0.5 s the sine is of 1 + pi, so y = 20 - 3.37 = 16.63.
    source.addAxialSinOffset(true, 4.0f, 4.0f, 2.0f, 2.0f, 0.25f, 0.25f);
    Particle particle(source, 0.0f);
    particle.moveTo(10.0f, 20.0f);
    game.setGameTime(0.5f);
    particle.tick();
    // 4 sin((0.5 + 2 pi 0.25) 2) on y only.
    EXPECT_NEAR(particle.getPosition().y, 20.0f + 4.0f * std::sin((0.5f + 2 * PI * 0.25f) * 2.0f),
                1e-4f);
    EXPECT_FLOAT_EQ(particle.getPosition().x, 10.0f);
    EXPECT_EQ(particle.getLocalPosition(), TeskLib::Vector2(10.0f, 20.0f)); // not moved itself
}

TEST_F(ParticleTest, MovesWithAccelerationDampeningAndTimeScale) {
    // Speeds and factors are chosen to stay exact in floats, which lets the checks use EXPECT_EQ.
    ParticleTemplate source({"IMAGE_A"}, false, false, false, 0.0f, 0.0f, 2.0f, 2.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f, -1.0f, -1.0f, -1.0f);
    Particle particle(source, 0.0f);
    particle.moveTo(100.0f, 100.0f);
    EXPECT_FALSE(particle.tick());
    // v = ((2, 0) + (0, -1)) x 0.5 = (1, -0.5), moved by v.
    EXPECT_EQ(particle.getVelocity(), TeskLib::Vector2(1.0f, -0.5f));
    EXPECT_EQ(particle.getPosition(), TeskLib::Vector2(101.0f, 99.5f));

    game.setTimeScale(0.0f); // no motion, no acceleration, but dampening still applies
    particle.tick();
    EXPECT_EQ(particle.getVelocity(), TeskLib::Vector2(0.5f, -0.25f));
    EXPECT_EQ(particle.getPosition(), TeskLib::Vector2(101.0f, 99.5f));

    game.setTimeScale(0.5f);
    env.setUpdatesPerSecond(25); // each tick covers two of the game's 20 ms steps
    particle.tick();
    // v = ((0.5, -0.25) + 0.5 (0, -1)) x 0.5 = (0.25, -0.375); moved by v x 0.5 x 50 / 25.
    EXPECT_EQ(particle.getVelocity(), TeskLib::Vector2(0.25f, -0.375f));
    // The time scale of 0.5 and the step factor of 2 cancel out, so the position moves by the
    // whole v. The step factor does not reach acceleration or dampening, which are applied once a
    // tick.
    EXPECT_EQ(particle.getPosition(), TeskLib::Vector2(101.25f, 99.125f));
}

TEST_F(ParticleTest, EmitterAngleTurnsVelocityAndAcceleration) {
    ParticleTemplate source({"IMAGE_A"}, false, false, false, 0.0f, 0.0f, 3.0f, 3.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, -1.0f, -1.0f);
    // The emitter angle is in radians, unlike the template's direction. A quarter turn takes the
    // velocity (3, 0) to (0, 3) and the acceleration (1, 0) to (0, 1).
    Particle particle(source, PI / 2.0f);
    EXPECT_NEAR(particle.getVelocity().x, 0.0f, 1e-5f);
    EXPECT_NEAR(particle.getVelocity().y, 3.0f, 1e-5f);
    EXPECT_NEAR(particle.getAcceleration().x, 0.0f, 1e-5f);
    EXPECT_NEAR(particle.getAcceleration().y, 1.0f, 1e-5f);
}

TEST_F(ParticleTest, DirectedAngleFollowsTheMotion) {
    struct Case {
        float moveDir;
        float speed;
        float angle;
    };
    // The angle is the direction less 90 degrees: 0 gives -PI / 2 and 89 gives -1 degree. Without
    // motion there is no direction and the angle is 0.
    for (const Case& c : {Case{0.0f, 1.0f, -PI / 2}, Case{180.0f, 1.0f, PI / 2},
                          Case{89.0f, 1.0f, -0.0174533f}, Case{0.0f, 0.0f, 0.0f}}) {
        // Rotation speed 5 and start rotation 1 must be ignored; a particle that used them would
        // show 1 at time 0.
        ParticleTemplate source({"IMAGE_A"}, true, false, false, c.moveDir, 0.0f, c.speed, c.speed,
                                5.0f, 5.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, -1.0f,
                                -1.0f);
        Particle particle(source, 0.0f);
        EXPECT_NEAR(particle.getAngle(), c.angle, 1e-4f) << c.moveDir << " at " << c.speed;
    }
}

TEST_F(ParticleTest, RotationFollowsTheGameClockOnlyWithARotationSpeed) {
    // The start rotation is drawn from 0 to 6.28, but with rotation speed 0 it is left out of the
    // angle.
    ParticleTemplate still({"IMAGE_A"}, false, false, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                           0.0f, 6.28f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, -1.0f, -1.0f);
    ParticleTemplate spinning({"IMAGE_A"}, false, false, false, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f,
                              0.5f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, -1.0f, -1.0f);
    Particle a(still, 0.0f);
    Particle b(spinning, 0.0f);
    game.setGameTime(3.0f);
    EXPECT_FLOAT_EQ(a.getAngle(), 0.0f);
    EXPECT_FLOAT_EQ(b.getAngle(), 2.0f * 3.0f + 0.5f);
}

TEST_F(ParticleTest, FadesAndScalesOverItsLifeAndDiesAtItsTime) {
    ParticleTemplate source({"IMAGE_A"}, false, false, true, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, 1.0f, 1.0f, 3.0f, 1.0f, 0.0f, 0.0f, 2.0f, 2.0f);
    game.setGameTime(10.0f);
    Particle particle(source, 0.0f);
    EXPECT_FLOAT_EQ(particle.getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(particle.getScale(), 1.0f);
    // A quarter of the 2 s life is over: alpha 1 - 0.25 = 0.75, scale 1 + 0.25 x (3 - 1) = 1.5.
    game.setGameTime(10.5f);
    EXPECT_FLOAT_EQ(particle.getAlpha(), 0.75f);
    EXPECT_FLOAT_EQ(particle.getScale(), 1.5f);
    EXPECT_FALSE(particle.tick());
    game.setGameTime(12.0f);
    EXPECT_TRUE(particle.tick());
}

TEST_F(ParticleTest, WithoutATimeLimitItNeverDiesFadesOrScales) {
    // Fade is on and the final scale is 0, so a life fraction worked out from the lifespan of -1
    // would show in alpha or scale.
    ParticleTemplate source({"IMAGE_A"}, false, false, true, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, 2.0f, 2.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1.0f, -1.0f);
    game.setGameTime(5.0f);
    Particle particle(source, 0.0f);
    for (float t : {5.0f, 3.0f, 1000.0f}) { // 3: the clock taken back by an undo
        game.setGameTime(t);
        EXPECT_FALSE(particle.tick());
        EXPECT_FLOAT_EQ(particle.getAlpha(), 1.0f);
        EXPECT_FLOAT_EQ(particle.getScale(), 2.0f);
    }
}

TEST_F(ParticleTest, DrawsCentredOnItsScreenPointTurnedScaledAndFaded) {
    ParticleTemplate source({"IMAGE_A"}, false, true, true, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f,
                            0.0f, 0.0f, 2.0f, 2.0f, 2.0f, 1.0f, 0.0f, 0.0f, 4.0f, 4.0f);
    Particle particle(source, 0.0f);
    Tesk::Camera camera("camera");
    particle.moveTo(50.0f, 20.0f);
    game.setGameTime(1.0f);
    particle.draw(&graphics, &camera, 0.0f);
    ASSERT_EQ(graphics.count("drawImage"), 1);
    const RecordingGraphics::Call& call = *graphics.named("drawImage")[0];
    const TeskLib::Vector2 screen = camera.worldToScreen(TeskLib::Vector2(50.0f, 20.0f), 0.0f);
    const auto centre = call.transform.apply(0.0f, 0.0f);
    EXPECT_NEAR(centre.first, screen.x, 1e-3f);
    EXPECT_NEAR(centre.second, screen.y, 1e-3f);
    // Angle 1 radian: the image's x axis turns by 1 radian on the screen; scale 2 x zoom.
    const auto unit = call.transform.apply(1.0f, 0.0f);
    // A turn keeps distances, so the distance between the two mapped points is the scale alone.
    EXPECT_NEAR(std::hypot(unit.first - centre.first, unit.second - centre.second),
                2.0f * camera.getScale(), 1e-4f);
    // One of 4 s has passed, so the alpha is 0.75, and 191.25 is cut to 191.
    EXPECT_EQ(call.color >> 24, static_cast<uint32_t>(0.75f * 255.0f));
    EXPECT_TRUE(call.colorization);
    EXPECT_EQ(call.drawMode, Tesk::Graphics::DRAW_MODE_ADDITIVE);
    // Mode, colorization and transform must not outlive the draw, or they would change whatever is
    // drawn next.
    EXPECT_EQ(graphics.getDrawMode(), Tesk::Graphics::DRAW_MODE_NORMAL);
    EXPECT_FALSE(graphics.isColorizationEnabled());
    EXPECT_EQ(graphics.getTransformDepth(), 0);
}

TEST_F(ParticleTest, ARegionIsDrawnWithItsEdgesTruncated) {
    Particle particle(plainTemplate(), 0.0f);
    Tesk::Camera camera("camera");
    TeskLib::Rect source;
    source.left = 10.7f;
    source.top = 6.2f;
    source.right = 20.9f;
    source.bottom = 12.5f;
    // The edges become 10, 6, 20 and 12, so the call gets width 20 - 10 and height 12 - 6.
    particle.drawRegion(&graphics, &camera, &source, 0.0f);
    EXPECT_EQ(graphics.texts("drawImage"),
              std::vector<std::string>{"drawImage(IMAGE_A, 10, 6, 10, 6)"});
}

TEST_F(ParticleTest, AMissingImageDrawsNothing) {
    ParticleTemplate source({"IMAGE_NOT_THERE"}, false, false, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, -1.0f, -1.0f);
    Particle particle(source, 0.0f);
    Tesk::Camera camera("camera");
    particle.draw(&graphics, &camera, 0.0f);
    EXPECT_TRUE(graphics.calls().empty());
}

// An unknown id of the effects table logged one WARNING for every particle made.
TEST_F(ParticleTest, RegressionAnUnknownImageIsLoggedOncePerId) {
    // The fixture's own resources return null without a log line, so a plain manager with nothing
    // in it takes their place.
    Tesk::ResourceManager empty(nullptr, nullptr, "", "");
    env.setResourceManager(&empty);
    ParticleTemplate source({"IMAGE_GONE", "IMAGE_LOST"}, false, false, false, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, -1.0f,
                            -1.0f);
    const ParticleTemplate copy(source); // an effect's own copy of the table's entry
    for (int i = 0; i < 20; ++i) {
        // Taking turns between the two templates shows that a logged id is remembered across
        // copies, not in each one alone.
        Particle particle(i % 2 == 0 ? source : copy, 0.0f);
        EXPECT_EQ(particle.getImage(), nullptr);
    }
    EXPECT_EQ(env.countLogLines("WARNING"), 2);
    EXPECT_EQ(env.countLogLines("\"IMAGE_GONE\""), 1);
    EXPECT_EQ(env.countLogLines("\"IMAGE_LOST\""), 1);
    // Put back before empty goes out of scope, since env outlives it and was given its address.
    env.setResourceManager(&resources);
}

TEST_F(ParticleTest, CopySharesTheImageAndDiesAtTheSameTime) {
    ParticleTemplate source = plainTemplate(1.0f, 0.0f, 3.0f);
    source.addAxialSinOffset(false, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f);
    Particle particle(source, 0.0f);
    particle.moveTo(5.0f, 6.0f);
    // The image belongs to the resource manager, so the copy shares the pointer. The death time is
    // carried over as a moment, not started again.
    std::unique_ptr<Particle> copy(particle.clone());
    EXPECT_EQ(copy->getImage(), particle.getImage());
    EXPECT_FLOAT_EQ(copy->getDeathTime(), particle.getDeathTime());
    EXPECT_EQ(copy->getOffsetCount(), 1);
    EXPECT_EQ(copy->getPosition(), TeskLib::Vector2(5.0f, 6.0f));
}

int topOfRand() {
    return RAND_MAX;
}

TEST(ParticleRandom, TheTopRandomValueStaysBelowOne) {
    // RAND_MAX x 2^-31 rounds to exactly 1 in floats; a draw must stay inside [0, 1).
    ParticleRandom::setSource(topOfRand);
    EXPECT_LT(ParticleRandom::unit(), 1.0f);
    EXPECT_LT(ParticleRandom::range(0.0f, 3.0f), 3.0f);
    // An index into three choices: a unit of exactly 1 would give 3, one past the end.
    EXPECT_LT(static_cast<int>(ParticleRandom::unit() * 3.0f), 3);
    // Goes back to rand(), or later tests would go on drawing RAND_MAX. Seeding twice with 5 shows
    // that next() passes rand() on unchanged.
    ParticleRandom::setSource(nullptr);
    std::srand(5);
    const int expected = std::rand();
    std::srand(5);
    EXPECT_EQ(ParticleRandom::next(), expected);
}

} // namespace
