#include "game/levels/LevelModel.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Scene.h"
#include "game/core/LevelExit.h"
#include "game/core/Pipe.h"
#include "game/effects/Fire.h"
#include "game/levels/LevelFactory.h"
#include "support/FakeEnvironment.h"
#include "support/FakeGameServices.h"
#include "support/RecordingGraphics.h"
#include "support/TestAssert.h"

#include <gtest/gtest.h>

namespace {

NolpBall* fakeBall(int n) {
    // Only compared, never used.
    return reinterpret_cast<NolpBall*>(static_cast<uintptr_t>(0x1000 + 16 * n));
}

class LevelModelTest : public ::testing::Test {
protected:
    LevelModelTest() { env.setGraphics(&graphics); }
    FakeEnvironment env;
    RecordingGraphics graphics;
    FakeGameServices game;
};

TEST_F(LevelModelTest, StartsEmptyWithNormalSpeed) {
    LevelModel level;
    EXPECT_EQ(level.getScene(), nullptr);
    EXPECT_EQ(level.getTankScene(), nullptr);
    EXPECT_EQ(level.getExit(), nullptr);
    EXPECT_EQ(level.getPipe(), nullptr);
    EXPECT_FALSE(level.getStrandGeometry());
    EXPECT_FLOAT_EQ(level.getBallSpeedFactor(), 1.0f);
    for (int cursor = 0; cursor < LevelServices::NUM_CURSORS; ++cursor) {
        EXPECT_EQ(level.getHeldBall(cursor), nullptr);
        EXPECT_EQ(level.getHoveredBall(cursor), nullptr);
    }
}

TEST_F(LevelModelTest, CursorSlotsHoldTheirOwnBalls) {
    LevelModel level;
    level.setHeldBall(2, fakeBall(1));
    level.setHoveredBall(3, fakeBall(2));
    EXPECT_EQ(level.getHeldBall(2), fakeBall(1));
    EXPECT_EQ(level.getHoveredBall(2), nullptr);
    EXPECT_EQ(level.getHoveredBall(3), fakeBall(2));
}

TEST_F(LevelModelTest, CursorOutsideTheFourIsAProgrammingError) {
    ZV_REQUIRE_ASSERTS();
    LevelModel level;
    ZV_EXPECT_ASSERT(level.getHeldBall(4));
    ZV_EXPECT_ASSERT(level.getHoveredBall(-1));
}

TEST_F(LevelModelTest, FindClosestBallsClearsTheOutListAndFindsNoneYet) {
    LevelModel level;
    NolpBall* out[3] = {fakeBall(1), fakeBall(2), fakeBall(3)};
    EXPECT_EQ(level.findClosestBalls(TeskLib::Vector2(0, 0), out, 2, false, false, -1.0f, nullptr),
              0);
    EXPECT_EQ(out[0], nullptr);
    EXPECT_EQ(out[1], nullptr);
    EXPECT_EQ(out[2], fakeBall(3)); // beyond the count: untouched
}

TEST_F(LevelModelTest, OwnsExitPipeFiresAndTankSceneAndTakesThemOutOfTheScene) {
    Tesk::Scene scene("level", false);
    {
        LevelModel level;
        level.setScene(&scene);
        level.setExit(new LevelExit(10, 20, 30));
        level.setTankScene(new Tesk::Scene("tank", false));
        Pipe* pipe = new Pipe("NORMAL");
        level.setPipe(pipe);
        Fire* fire = new Fire("", "", 40.0f, 0.0f);
        level.addFire(fire);
        EXPECT_EQ(level.getPipe(), pipe);
        EXPECT_TRUE(scene.hasObject(pipe));
        EXPECT_TRUE(scene.hasObject(fire));
        EXPECT_FLOAT_EQ(level.getExit()->getRadius(), 30.0f);
    }
    EXPECT_TRUE(scene.getObjects().empty()); // and ASan finds nothing left over
}

TEST_F(LevelModelTest, ButtonsSwitchTheTerminalButton) {
    Tesk::Scene scene("level", false);
    LevelModel level;
    level.setScene(&scene);
    Tesk::ButtonGizmo* button =
        new Tesk::ButtonGizmo("pterminalbutton", nullptr, nullptr, nullptr, nullptr, 1.0f);
    scene.addObject(button);
    level.setButtonsEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(level.getButtonsEnabled());
    level.setButtonsEnabled(true);
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(LevelModelTest, LevelNameComesFromTheRegistry) {
    LevelFactory::create();
    LevelModel level;
    LevelModel other;
    LevelFactory::instance()->registerLevel("GoingUp", &level);
    LevelFactory::instance()->registerLevel("Tumbler", &other);
    EXPECT_EQ(level.getLevelName(), "GoingUp");
    EXPECT_EQ(LevelFactory::instance()->getLevelName(&other), "Tumbler");
    EXPECT_EQ(LevelFactory::instance()->getLevel("Tumbler"), &other);
    LevelFactory::instance()->unregisterLevel("Tumbler");
    EXPECT_EQ(LevelFactory::instance()->getLevel("Tumbler"), nullptr);
    LevelFactory::destroy();
}

TEST_F(LevelModelTest, NameOfALevelTheRegistryDoesNotHoldIsAProgrammingError) {
    ZV_REQUIRE_ASSERTS();
    LevelFactory::create();
    LevelModel level;
    ZV_EXPECT_ASSERT(level.getLevelName());
    LevelFactory::destroy();
}

} // namespace
