// BulletinBoardSystem's losing recording, replayed through the real input path as the level solutions are:
// data/res/levels/BulletinBoardSystem/BulletinBoardSystemSpikes.moves lets balls the structure woke go over the spike
// bed, out of the structure's reach. Each ball let go there dies and nothing else does; the
// structure does not grow and the pipe never opens. (BulletinBoardSystem.moves, the winning one, is played
// by the solution replay test.)
#include "tests/game/flow/GameFlowKit.h"

#include "support/MoveScript.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#ifndef ZV_SOURCE_DIR
#error "the BulletinBoardSystem replays read the level sources (ZV_SOURCE_DIR)"
#endif

namespace {

const std::string MOVES =
    std::string(ZV_SOURCE_DIR) + "/data/res/levels/BulletinBoardSystem/BulletinBoardSystemSpikes.moves";

class BulletinBoardSystemSpikesTest : public gameflow::GameFlowTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startGame()); }
};

bool contains(LevelModel* level, const NolpBall* ball) {
    for (int i = 0; i < level->getBallCount(); ++i) {
        if (level->getBall(i) == ball) {
            return true;
        }
    }
    return false;
}

TEST_F(BulletinBoardSystemSpikesTest, BallsLetGoOverTheSpikesDieAndTheLevelIsNotWon) {
    MoveScript script;
    std::string error;
    ASSERT_TRUE(script.load(MOVES, &error)) << error;
    ASSERT_EQ(script.getLevel(), "BulletinBoardSystem");
    ASSERT_NO_FATAL_FAILURE(startLevel("BulletinBoardSystem"));
    LevelModel* level = model->getLevel();
    const int balls = level->getBallCount();
    const int strands = level->getStrandCount();
    gameflow::MovePlayer player(*input, *model, [this] { update(); });
    std::vector<const NolpBall*> dropped; // compared, never followed: they are gone
    bool everOpen = false;
    for (const MoveScript::Move& move : script.getMoves()) {
        ASSERT_TRUE(player.play(move, &error))
            << "line " << move.line << ": " << error << " at tick " << player.getTick();
        if (move.kind == MoveScript::Move::DRAG) {
            dropped.push_back(player.getLastTaken());
        }
        everOpen = everOpen || level->getExitSuction().isOpen();
    }
    ASSERT_EQ(dropped.size(), 3u);
    for (size_t i = 0; i < dropped.size(); ++i) {
        EXPECT_FALSE(contains(level, dropped[i])) << "dropped ball " << i << " lives";
    }
    EXPECT_EQ(level->getBallCount(), balls - int(dropped.size())); // and nobody else died
    EXPECT_EQ(level->getStrandCount(), strands);
    EXPECT_FALSE(everOpen);
    EXPECT_FALSE(level->isGoalReached());
    EXPECT_EQ(level->getBallsCollected(), 0);
}

} // namespace
