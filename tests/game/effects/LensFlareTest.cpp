/*
 * Checks the life of a lens flare on the real clock: a delay, then a fixed time of shining, after
 * which tick returns true. The first tick fixes the start time, so each test ticks once before
 * moving the clock. Draws are compared with the formulas for alpha, size and spin, using the
 * transform and state recorded with the image.
 */
#include "game/effects/LensFlare.h"
#include "ParticleTestKit.h"

#include <cmath>

namespace {

using particletest::ParticleTest;

// Registers the flare image under the id the flare looks up. Its 200 pixel width is the divisor in
// the size checks.
class LensFlareTest : public ParticleTest {
protected:
    LensFlareTest() { flareImage = resources.addImage("IMAGE_GLOBAL_FLARE", 200, 200); }
    Tesk::Image* flareImage;
};

TEST_F(LensFlareTest, WaitsItsDelayThenShinesForItsDurationOnTheRealClock) {
    LensFlare flare("", 3.0f, 0.15f, 400.0f, 10.0f, 0.5f);
    EXPECT_TRUE(flare.isTransient());
    game.setRealTime(10.0f);
    game.setTimeScale(0.0f); // game time stopped: the flare runs on
    EXPECT_FALSE(flare.tick());
    EXPECT_FLOAT_EQ(flare.getStart(), 10.5f);
    flare.draw(&graphics, nullptr);
    EXPECT_EQ(graphics.count("drawImage"), 0); // still waiting
    game.setRealTime(13.4f);
    EXPECT_FALSE(flare.tick());
    // The start of 10.5 plus the duration of 3 is 13.5, and reaching that moment already counts as
    // finished.
    game.setRealTime(13.5f);
    EXPECT_TRUE(flare.tick());
}

TEST_F(LensFlareTest, AlphaFallsAndSizePeaksAtTwoThirds) {
    const float duration = 3.0f;
    const float size = 400.0f;
    for (float r : {0.01f, 0.5f, 2.0f / 3.0f, 0.9f}) {
        LensFlare flare("", duration, 0.25f, size, 10.0f, 0.0f);
        flare.setUseCamera(0);
        flare.setPosition(300.0f, 200.0f);
        game.setRealTime(1.0f);
        // With no delay, this tick puts the start at 1.0, so r is the elapsed fraction of the
        // duration.
        flare.tick();
        game.setRealTime(1.0f + r * duration);
        graphics.clear();
        flare.draw(&graphics, nullptr);
        ASSERT_EQ(graphics.count("drawImage"), 1);
        const RecordingGraphics::Call& call = *graphics.named("drawImage")[0];
        // Alpha begins near one half and falls with the square root of the time left: at r = 0.5
        // it is 0.5 * 0.707 * 255, cut to 90.
        EXPECT_EQ(call.color,
                  static_cast<uint32_t>(0.5f * std::sqrt(1.0f - r) * 255.0f) << 24 | 0xFFFFFFu);
        EXPECT_TRUE(call.colorization);
        EXPECT_EQ(call.drawMode, Tesk::Graphics::DRAW_MODE_ADDITIVE);
        const auto centre = call.transform.apply(0.0f, 0.0f);
        EXPECT_NEAR(centre.first, 300.0f, 1e-3f);
        EXPECT_NEAR(centre.second, 200.0f, 1e-3f);
        const auto edge = call.transform.apply(1.0f, 0.0f);
        // The sine peaks when its argument is a quarter turn, at r = 2/3. There the scale is 400 /
        // 200 = 2.
        const float k = size * std::sin(r * 3.1415927f * 0.75f) / 200.0f;
        EXPECT_NEAR(std::hypot(edge.first - centre.first, edge.second - centre.second), k, 1e-3f);
        // Spun by -e x spin x 360 degrees: clockwise on the screen as time runs.
        const float degrees = std::atan2(edge.second - centre.second, edge.first - centre.first) *
                              180.0f / 3.1415927f;
        // Both angles are reduced to within half a turn, so full turns and the jump at 180 degrees
        // do not matter.
        const float expected = std::remainder(-r * duration * 0.25f * 360.0f, 360.0f);
        EXPECT_NEAR(std::remainder(degrees + expected, 360.0f), 0.0f, 1e-2f) << r;
        EXPECT_EQ(graphics.getDrawMode(), Tesk::Graphics::DRAW_MODE_NORMAL);
        EXPECT_FALSE(graphics.isColorizationEnabled());
        EXPECT_EQ(graphics.getTransformDepth(), 0);
    }
}

TEST_F(LensFlareTest, AtTheEndItIsInvisibleAndGoneAtTheNextTick) {
    LensFlare flare("", 1.5f, 0.8f, 600.0f, 10.0f, 0.0f);
    flare.setUseCamera(0);
    game.setRealTime(0.0f);
    flare.tick();
    // Exactly at the end the flare is still drawn, with alpha 0. Only past the end does draw issue
    // no calls.
    game.setRealTime(1.5f);
    flare.draw(&graphics, nullptr);
    ASSERT_EQ(graphics.count("drawImage"), 1);
    EXPECT_EQ(graphics.named("drawImage")[0]->color >> 24, 0u);
    EXPECT_TRUE(flare.tick());
    game.setRealTime(1.6f);
    graphics.clear();
    flare.draw(&graphics, nullptr);
    EXPECT_TRUE(graphics.calls().empty());
}

// Uses the base fixture on purpose, because LensFlareTest would register the image.
TEST_F(ParticleTest, AFlareWithoutItsImageDrawsNothing) {
    LensFlare flare("", 1.0f, 0.0f, 100.0f, 0.0f, 0.0f);
    flare.setUseCamera(0);
    flare.tick();
    flare.draw(&graphics, nullptr);
    EXPECT_TRUE(graphics.calls().empty());
}

} // namespace
