// What ran before a level cannot steer it: its gameplay draws and the physics solver's start from
// the same seeds at every load, apart from the draws of particles, sounds and other looks. A
// level played twice in one game, with more looks drawn before the second load, must go exactly
// the same way.
#include "tests/game/flow/GameFlowKit.h"

#include "game/balls/NolpBall.h"
#include "game/effects/ParticleRandom.h"
#include "game/levels/LevelModel.h"

#include "support/MoveScript.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

#ifndef ZV_SOURCE_DIR
#error "the replays read the level sources (ZV_SOURCE_DIR)"
#endif

namespace {

class GameplayRandomTest : public gameflow::GameFlowTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startGame()); }

    // Every ball's state and position after each update of the level's solution; the extra
    // looks draws are made before the level loads.
    std::string play(const std::string& name, int extraLooksDraws) {
        MoveScript script;
        std::string error;
        EXPECT_TRUE(script.load(gameflow::movesOf(name).string(), &error)) << error;
        for (int i = 0; i < extraLooksDraws; ++i) {
            ParticleRandom::next();
        }
        startLevel(name);
        std::ostringstream trace;
        gameflow::MovePlayer player(*input, *model, [&] {
            update();
            LevelModel* level = model->getLevel();
            trace << player.getTick() << ":";
            for (int b = 0; b < level->getBallCount(); ++b) {
                NolpBall* ball = level->getBall(b);
                trace << " " << ball->getState() << "@" << ball->getPosition().x << ","
                      << ball->getPosition().y;
            }
            trace << "\n";
        });
        for (const MoveScript::Move& move : script.getMoves()) {
            EXPECT_TRUE(player.play(move, &error)) << error;
            if (model->getLevel()->isGoalReached()) {
                break;
            }
        }
        trace << "collected " << model->getLevel()->getBallsCollected();
        return trace.str();
    }
};

TEST_F(GameplayRandomTest, ALevelPlaysTheSameWhenMoreLooksAreDrawn) {
    const std::string first = play("HelloWorld", 0);
    const std::string second = play("HelloWorld", 7);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

} // namespace
