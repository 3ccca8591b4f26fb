// The test scene drawn through the OpenGL renderer on a real window (Xvfb), balls of the game's
// types in it: the pool's water must show in its colour over the sky from its moving surface
// down, and its surface must move from frame to frame. The last frame is saved as
// water-scene.png in the build folder for a look.
#include "SamplerSceneKit.h"

#include "engine/platform/LinuxGraphics.h"
#include "engine/platform/LinuxTriStrip.h"
#include "engine/scene/Camera.h"
#include "tests/engine/platform/LinuxGraphicsFixture.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using samplertest::SamplerSceneTest;
using TeskLib::Vector2;

int red(uint32_t p) {
    return int(p >> 16 & 0xFF);
}
int green(uint32_t p) {
    return int(p >> 8 & 0xFF);
}
int blue(uint32_t p) {
    return int(p & 0xFF);
}
int distance(uint32_t p, int r, int g, int b) {
    return std::abs(red(p) - r) + std::abs(green(p) - g) + std::abs(blue(p) - b);
}

class WaterWindowTest : public SamplerSceneTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(initTestVideo()) << "no X display (run under xvfb-run): " << SDL_GetError();
        graphics = std::make_unique<Tesk::LinuxGraphics>(800, 600, true, 0);
        env.setGraphics(graphics.get());
        env.setTriStripFactory([](int n) { return new Tesk::LinuxTriStrip(n); });
        ASSERT_NO_FATAL_FAILURE(openSampler());
        camera()->setPosition(0, 300);
        camera()->setZoom(0.45f);
    }
    void TearDown() override {
        // Images (and their textures) go while the context exists.
        SamplerSceneTest::TearDown();
        graphics.reset();
    }

    Tesk::Camera* camera() { return scene->getCamera(); }

    void frame() {
        graphics->setClearColor(scene->getBackgroundColor());
        graphics->beginFrame();
        scene->draw(graphics.get(), true, -1e9f, 1e9f);
        for (NolpBall* b : balls) {
            b->draw(graphics.get(), camera(), 0, 0);
        }
        EXPECT_EQ(graphics->getTransformDepth(), 0);
        graphics->endFrame();
    }

    // The screen point of a point of the water's plane.
    Vector2 screenOf(const Vector2& world) {
        return camera()->worldToScreen(world, water()->getDepth());
    }

    // The first row from the top, within 40 rows of `row`, of the water's colour in a column.
    int waterTop(int column, int row) {
        for (int y = std::max(0, row - 40); y < std::min(600, row + 40); ++y) {
            if (isWater(readPixel(*graphics, column, y))) {
                return y;
            }
        }
        return -1;
    }

    // The water's colour (alpha 150 of 40, 110, 200) over the sky (156, 196, 228).
    static bool isWater(uint32_t p) { return distance(p, 88, 145, 212) < 40; }

    std::unique_ptr<Tesk::LinuxGraphics> graphics;
};

TEST_F(WaterWindowTest, TheWaterIsDrawnFromItsMovingSurfaceDown) {
    ASSERT_NE(water(), nullptr);
    ASSERT_NE(ball("Dob", 520, 260), nullptr);
    ASSERT_NE(ball("Dob", -560, 200), nullptr);
    ASSERT_NE(ball("Ember", -20, 260), nullptr);
    ASSERT_NE(ball("Pod", 150, 300), nullptr);
    tick(40);

    // Samples 1 to 3 stand clear of the ball and its splashes.
    std::vector<std::vector<float>> heights(2);
    std::vector<std::vector<int>> tops(2);
    for (int f = 0; f < 2; ++f) {
        if (f == 1) {
            tick(12);
        }
        frame();
        for (int k = 1; k <= 3; ++k) {
            const TeskLib::HeightBoundary& surface = water()->getSurface();
            const Vector2 top = screenOf(Vector2(surface.getX(k), surface.getHeight(k)));
            heights[f].push_back(top.y);
            tops[f].push_back(waterTop(int(std::lround(top.x)), int(top.y)));
            SCOPED_TRACE(k);
            EXPECT_NEAR(tops[f].back(), top.y, 2.5f) << "the drawn surface follows the sample";
        }
        // Deep inside the pool: the water's colour; above it: the sky.
        EXPECT_TRUE(isWater(readPixel(*graphics, int(screenOf(Vector2(330, 30)).x),
                                      int(screenOf(Vector2(330, 30)).y))));
        const uint32_t sky = readPixel(*graphics, int(screenOf(Vector2(330, 170)).x),
                                       int(screenOf(Vector2(330, 170)).y));
        EXPECT_LT(distance(sky, 156, 196, 228), 12);
    }
    int moved = 0;
    for (size_t k = 0; k < tops[0].size(); ++k) {
        moved += std::abs(tops[1][k] - tops[0][k]) >= 2 ? 1 : 0;
    }
    EXPECT_GE(moved, 1) << "the surface moves between frames";
    EXPECT_TRUE(saveFrame(*graphics, std::string(ZV_BINARY_DIR) + "/water-scene.png", 800, 600));
}

} // namespace
