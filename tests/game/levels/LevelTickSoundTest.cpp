// A level whose game data has none of the sounds its rules name (pipe hits, pipe activation,
// suction loop, strand break, OCD) still opens its exit, sucks, fills its tank and ticks: a
// missing sound is silence and never reaches the sound player (whose recorder would fail on a
// null sound).
#include "LevelObjectTestKit.h"

#include "engine/scene/Scene.h"
#include "game/balls/BallTestKit.h"
#include "game/balls/NolpBall.h"
#include "game/core/GameState.h"
#include "game/core/LevelExit.h"
#include "game/levels/LevelModel.h"

namespace {

class LevelTickSoundTest : public levelobjtest::LevelObjectTest {
protected:
    void SetUp() override {
        LevelObjectTest::SetUp();
        world.loadGroup("res/tick.resrc",
                        "<m><Resources id='tick'><Font id='FONT_INGAME36' path='fonts/test'/>"
                        "</Resources></m>",
                        "tick");
    }
    void TearDown() override {
        world.resources->unloadResourceGroup("tick");
        LevelObjectTest::TearDown();
    }
    balltest::FactoryScope factories;
};

TEST_F(LevelTickSoundTest, MissingSoundsNeverReachTheSoundPlayer) {
    auto type = balltest::springType();
    Tesk::Scene scene("level", true);
    {
        LevelModel model;
        model.setScene(&scene);
        world.game.setCurrentLevelModel(&model);
        world.game.setState(GameState::LEVEL);
        model.setBallsRequired(1);
        model.setExit(new LevelExit(0.0f, 0.0f, 100.0f));
        NolpBall* first = new NolpBall("a", type.get());
        NolpBall* second = new NolpBall("b", type.get());
        model.addBall(first);
        model.addBall(second);
        first->setState(NolpBall::FALLING);
        second->setState(NolpBall::FALLING);
        model.tick();
        model.setExitOpen(true, false);
        EXPECT_TRUE(model.suckBall(first));
        EXPECT_TRUE(model.suckBall(second)); // beyond the requirement: its own sound as well
        model.setExitOpen(false, false);
        model.moveAllPipeBallsToTank();
        EXPECT_EQ(model.getTankBallCount(), 2);
        for (int i = 0; i < 5; ++i) {
            model.tick();
        }
        world.game.setCurrentLevelModel(&level);
    }
    EXPECT_TRUE(world.sounds.played.empty());
}

} // namespace
