// The ball tank as a player sees it: Brookside drawn by the OpenGL renderer on a real window
// (Xvfb, 800 by 600) with its tank slid in at the right edge, eight balls sucked down the pipe
// floating in the liquid (with the meadow's six sleepers). The frame is saved as
// level-tank-800x600.png in the build folder.
#include "engine/platform/LinuxGraphics.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallFactory.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/balls/RendererFactory.h"
#include "game/core/GameState.h"
#include "game/core/MaterialFactory.h"
#include "game/effects/EffectsFactory.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "game/levels/SceneFactory.h"
#include "game/levels/TankGizmo.h"
#include "tests/engine/platform/LinuxGraphicsFixture.h"

#include "support/FakeGameServices.h"
#include "support/GameFolderTest.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <ode/ode.h>
#include <string>

#ifndef ZV_GAME_DIR
#error "the tank window test loads the game directory's first level (ZV_GAME_DIR)"
#endif

namespace {

class TankWindowTest : public GameFolderTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(initTestVideo()) << "no X display (run under xvfb-run): " << SDL_GetError();
        graphics = std::make_unique<Tesk::LinuxGraphics>(800, 600, true, 0);
        env.setGraphics(graphics.get());
        ASSERT_NO_FATAL_FAILURE(
            enterGameFolder(ZV_GAME_DIR, "res/levels/Brookside/Brookside.level.bin"));
        ASSERT_NO_FATAL_FAILURE(openSound());
        openResources();
        ASSERT_NO_FATAL_FAILURE(loadGroups({"init", "common"}));
        MaterialFactory::init("properties/materials.xml");
        EffectsFactory::init("properties/fx.xml");
        BallFactory::init();
        RendererFactory::create();
        SceneFactory::init();
        LevelFactory::create();
        std::srand(2);
        dRandSetSeed(2);
        game.setState(GameState::LEVEL);
    }
    void TearDown() override {
        game.setCurrentLevelModel(nullptr);
        if (level != nullptr) {
            LevelFactory::instance()->destroyLevel(level);
        }
        LevelFactory::destroy();
        SceneFactory::destroy();
        RendererFactory::destroy();
        BallFactory::destroy();
        EffectsFactory::destroy();
        MaterialFactory::destroy();
        GameFolderTest::TearDown();
        graphics.reset();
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
        Tesk::Scene* scene = level->getScene();
        graphics->setClearColor(scene->getBackgroundColor());
        graphics->beginFrame();
        Tesk::Camera* camera = scene->getCamera();
        scene->draw(graphics.get(), true, -1e9f, 0.5f);
        for (int i = 0; i < level->getStrandCount(); ++i) {
            NolpStrand* s = level->getStrand(i);
            s->getRenderer()->draw(graphics.get(), camera, s);
        }
        for (int i = 0; i < level->getBallCount(); ++i) {
            level->getBall(i)->draw(graphics.get(), camera, 0, 0);
        }
        scene->draw(graphics.get(), false, 0.5f, 1e9f);
        level->getTankScene()->draw(graphics.get(), true, -1e9f, 1e9f);
        graphics->endFrame();
    }

    uint32_t pixel(float x, float y) {
        const float kx = float(graphics->getSurfaceWidth()) / float(graphics->getWidth());
        const float ky = float(graphics->getSurfaceHeight()) / float(graphics->getHeight());
        return readPixel(*graphics, int(x * kx), int(y * ky));
    }

    FakeGameServices game;
    std::unique_ptr<Tesk::LinuxGraphics> graphics;
    LevelModel* level = nullptr;
    float clock = 0.0f;
};

TEST_F(TankWindowTest, TheTankShowsItsBallsInTheLiquid) {
    level = LevelFactory::instance()->loadLevel("Brookside", false);
    ASSERT_NE(level, nullptr) << env.logText();
    game.setCurrentLevelModel(level);
    level->setBallsRequired(20);
    tick(1);
    level->getScene()->getCamera()->setPosition(300, 330);
    level->getScene()->getCamera()->setZoom(0.8f);
    level->setExitOpen(true, true);
    for (int i = 0; i < 8; ++i) {
        NolpBall* ball = BallFactory::instance()->createBall("Dob");
        ASSERT_NE(ball, nullptr);
        ball->setPosition(560, 380);
        level->addBall(ball);
        ball->setState(NolpBall::FALLING);
        tick(15);
    }
    tick(300);
    // The open exit pulls every free ball of the meadow in: the six sleepers follow the eight.
    ASSERT_EQ(level->getTankBallCount(), 14);
    TankGizmo* tank = level->getTankGizmo();
    ASSERT_TRUE(tank->isShown());
    EXPECT_FALSE(tank->isSliding());
    EXPECT_EQ(tank->getPosition(), TeskLib::Vector2(770, 300));
    frame();
    const std::string name = std::string(ZV_BINARY_DIR) + "/level-tank-800x600.png";
    EXPECT_TRUE(
        saveFrame(*graphics, name, graphics->getSurfaceWidth(), graphics->getSurfaceHeight()));
    // The liquid stands 14 / 20 of 142 high on the tank's floor (y 371 on the screen): green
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
