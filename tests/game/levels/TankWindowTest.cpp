// The ball tank as a player sees it: HelloWorld drawn by the OpenGL renderer on a real window
// (Xvfb, 800 by 600) with its tank slid in at the right edge, eight balls sucked down the pipe
// floating in the liquid (with the meadow's six sleepers). The frame is saved as
// level-tank-800x600.png in the build folder.
#include "tests/game/levels/LevelWindowKit.h"

#include "game/core/GameState.h"
#include "game/levels/TankGizmo.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class TankWindowTest : public LevelWindowKit {
protected:
    void SetUp() override {
        options.marker = "res/levels/HelloWorld/HelloWorld.level.bin";
        options.groups = {"init", "common"};
        options.materialTable = true;
        options.seed = 2;
        options.seedOde = true;
        ASSERT_NO_FATAL_FAILURE(LevelWindowKit::SetUp());
        game.setState(GameState::LEVEL);
    }

    void tick(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            clock += 0.02f;
            game.setGameTime(clock);
            game.setRealTime(clock);
            level->tick();
            if (level->getTankGizmo() != nullptr) {
                level->getTankGizmo()->updateSlide();
            }
        }
    }

    // The level's scene with its strands and balls, then the tank scene over it.
    void frame() {
        beginLevelFrame();
        level->getTankScene()->draw(graphics.get(), true, -1e9f, 1e9f);
        endLevelFrame();
    }

    uint32_t pixel(float x, float y) {
        const float kx = float(graphics->getSurfaceWidth()) / float(graphics->getWidth());
        const float ky = float(graphics->getSurfaceHeight()) / float(graphics->getHeight());
        return readPixel(*graphics, int(x * kx), int(y * ky));
    }

    float clock = 0.0f;
};

TEST_F(TankWindowTest, TheTankShowsItsBallsInTheLiquid) {
    level = LevelFactory::instance()->loadLevel("HelloWorld", false).release();
    ASSERT_NE(level, nullptr) << env.logText();
    game.setCurrentLevelModel(level);
    level->setBallsRequired(30);
    tick(1);
    level->getScene()->getCamera()->setPosition(300, 330);
    level->getScene()->getCamera()->setZoom(0.8f);
    level->setExitOpen(true, true);
    for (int i = 0; i < 8; ++i) {
        NolpBall* ball = BallFactory::instance()->createBall("Dob");
        ASSERT_NE(ball, nullptr);
        ball->setPosition(140, 320);
        level->addBall(ball);
        ball->setState(NolpBall::FALLING);
        tick(15);
    }
    tick(300);
    // The open exit pulls the free balls of the meadow in: thirteen of its fourteen follow the
    // eight; one, come to rest inside the structure's top triangle, stays there.
    ASSERT_EQ(level->getTankBallCount(), 21);
    TankGizmo* tank = level->getTankGizmo();
    ASSERT_TRUE(tank->isShown());
    EXPECT_FALSE(tank->isSliding());
    EXPECT_EQ(tank->getPosition(), TeskLib::Vector2(770, 300));
    frame();
    saveLevelFrame("level-tank-800x600.png");
    // The liquid stands 22 / 30 of 142 high on the tank's floor (y 371 on the screen): green
    // somewhere along a row under its surface (balls cover much of it), bluish glass above it.
    int green = 0;
    for (int x = 742; x < 798; x += 4) {
        const uint32_t p = pixel(float(x), 371.0f - 80.0f);
        green += int(p >> 8 & 0xFF) > int(p >> 16 & 0xFF) + 30 ? 1 : 0;
    }
    EXPECT_GT(green, 0);
    const uint32_t glass = pixel(780, 371 - 130);
    EXPECT_GE(int(glass & 0xFF), int(glass >> 8 & 0xFF)) << std::hex << glass;
}

} // namespace
