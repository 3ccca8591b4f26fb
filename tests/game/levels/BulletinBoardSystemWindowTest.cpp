// Our second level, BulletinBoardSystem, drawn by the OpenGL renderer on a real window (Xvfb) as it
// plays: its first frame, a Kaboom exploding beside the sluice gate after the brazier lit it, and
// the shattered gate. Each frame is saved as reedbank-<what>.png in the build folder for a look.
#include "tests/game/levels/LevelWindowKit.h"

#include "engine/core/ResourceManager.h"
#include "game/core/GameState.h"
#include "game/levels/SignPost.h"
#include "physics/Body.h"
#include "physics/World.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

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

// A new player is told what the bombs are for: a sign post in the view the introduction leaves,
// saying that a bomb in the brazier's fire breaks the gate, clear of the balls to be picked up.
TEST_F(BulletinBoardSystemWindowTest, ASignPostInTheFirstViewTellsOfTheBombAndTheGate) {
    level = LevelFactory::instance()->loadLevel("BulletinBoardSystem", false).release();
    ASSERT_NE(nullptr, level) << env.logText();
    EXPECT_EQ(0, env.countLogLines("WARNING")) << env.logText();
    Tesk::Scene* scene = level->getScene();
    Tesk::Camera* camera = scene->getCamera();
    ASSERT_NE(nullptr, level->getCameraEnd());
    camera->setPosition(*level->getCameraEnd());
    scene->updateCamera(false);
    std::vector<SignPost*> signs;
    for (Tesk::SceneObject* object : scene->getObjects()) {
        if (auto* sign = dynamic_cast<SignPost*>(object)) {
            signs.push_back(sign);
        }
    }
    ASSERT_EQ(1u, signs.size());
    SignPost* sign = signs.front();
    ASSERT_FALSE(sign->getPages().empty());
    const Tesk::UString text = Tesk::Environment::instance()->getResourceManager()->getString(
        "SIGN_BULLETINBOARDSYSTEM_1");
    std::string pages;
    for (const Tesk::UString& page : sign->getPages()) {
        pages += (pages.empty() ? "" : "|") + std::string(page.toUtf8());
    }
    EXPECT_EQ(pages, std::string(text.toUtf8()));
    const TeskLib::Vector2 at = camera->worldToScreen(sign->getPosition(), sign->getDepth());
    const float margin = SignPost::HIT_RADIUS;
    EXPECT_TRUE(at.x > margin && at.x < float(graphics->getWidth()) - margin && at.y > margin &&
                at.y < float(graphics->getHeight()) - margin)
        << "the sign is at " << at.x << "," << at.y << ", off the view";
    for (int i = 0; i < level->getBallCount(); ++i) {
        NolpBall* ball = level->getBall(i);
        EXPECT_GT((ball->getPosition() - sign->getPosition()).length(),
                  SignPost::HIT_RADIUS + ball->getNominalRadius())
            << "the sign lies over a ball at " << ball->getPosition().x << ","
            << ball->getPosition().y;
    }
    frame("sign");
}

} // namespace
