// Our second level, BulletinBoardSystem, drawn by the OpenGL renderer on a real window (Xvfb) as it plays:
// its first frame, a Kaboom exploding beside the sluice gate after the brazier lit it, and the
// shattered gate. Each frame is saved as reedbank-<what>.png in the build folder for a look.
#include "tests/game/levels/LevelWindowKit.h"

#include "game/core/GameState.h"
#include "physics/Body.h"
#include "physics/World.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class BulletinBoardSystemWindowTest : public LevelWindowKit {
protected:
    void SetUp() override {
        options.marker = "res/levels/BulletinBoardSystem/BulletinBoardSystem.level.bin";
        options.groups = {"init", "common"};
        options.materialTable = true;
        options.seedOde = true;
        ASSERT_NO_FATAL_FAILURE(LevelWindowKit::SetUp());
        game.setState(GameState::LEVEL);
    }

    void tick(int ticks = 1) {
        for (int i = 0; i < ticks; ++i) {
            clock += 0.02f;
            game.setGameTime(clock);
            game.setRealTime(clock);
            level->tick();
        }
    }
    // The level as the game shows it with the gate's shards on top, saved under the build folder.
    void frame(const std::string& what) {
        beginLevelFrame();
        level->getScene()->drawTopLayer(graphics.get());
        endLevelFrame();
        saveLevelFrame("reedbank-" + what + ".png");
    }
    PhysTesk::Body* gate() { return level->getScene()->getWorld()->getBodyById("gate"); }

    float clock = 0.0f;
};

TEST_F(BulletinBoardSystemWindowTest, FirstFrameExplosionAndShatteredGate) {
    level = LevelFactory::instance()->loadLevel("BulletinBoardSystem", false).release();
    ASSERT_NE(nullptr, level) << env.logText();
    game.setCurrentLevelModel(level);
    EXPECT_EQ(0, env.countLogLines("ERROR")) << env.logText();
    frame("first");

    // Over the brazier and the gate: a bomb dropped into the fire burns and blows up.
    Tesk::Camera* camera = level->getScene()->getCamera();
    camera->setPosition(200, 220);
    camera->setZoom(1.0f);
    NolpBall* bomb = BallFactory::instance()->createBall("Kaboom");
    ASSERT_NE(nullptr, bomb);
    bomb->setPosition(160, 70);
    level->addBall(bomb);
    bomb->setState(NolpBall::FALLING);
    const int balls = level->getBallCount();
    int t = 0;
    for (; t < 400 && level->getBallCount() == balls; ++t) {
        camera->setPosition(200, 220);
        tick();
    }
    ASSERT_LT(level->getBallCount(), balls) << "the bomb never went off";
    camera->setPosition(200, 220);
    tick(2);
    frame("explosion");
    for (int i = 0; i < 200 && gate() != nullptr; ++i) {
        camera->setPosition(200, 220);
        tick();
    }
    EXPECT_EQ(nullptr, gate());
    camera->setPosition(200, 220);
    tick(4);
    frame("gate-shattered");
}

} // namespace
