// Every level's solution replayed through the real input path without a window: the moves
// written beside the level's sources (data/res/levels/<Level>/<Level>.moves) are played by mouse
// 0 through the input driver into the game's controller, one fixed update of the main game
// object at a time, on the real level of the game directory. Each must end through the pipe
// with at least the required balls collected; a failure names the level, the tick and how far
// it got.
#include "tests/game/flow/GameFlowKit.h"

#include "support/MoveScript.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifndef ZV_SOURCE_DIR
#error "the solution replays read the level sources (ZV_SOURCE_DIR)"
#endif

namespace {

const std::filesystem::path LEVEL_SOURCES = std::filesystem::path(ZV_SOURCE_DIR) / "data/res/levels";

// The levels with a solution, in name order.
std::vector<std::string> levelsWithSolutions() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(LEVEL_SOURCES, error)) {
        const std::string name = entry.path().filename().string();
        if (std::filesystem::is_regular_file(entry.path() / (name + ".moves"))) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

class SolutionReplayTest : public gameflow::GameFlowTest,
                           public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startGame()); }
    std::string progress(const std::string& name, int tick) {
        LevelModel* level = model->getLevel();
        std::ostringstream out;
        out << name << " at tick " << tick << ": " << level->getBallsCollected() << " of "
            << level->getBallsRequired() << " balls collected, exit "
            << (level->isExitOpen() || level->isExitLatched() ? "opened" : "never opened");
        return out.str();
    }
};

TEST_P(SolutionReplayTest, TheSolutionEndsThroughThePipeWithTheRequiredBalls) {
    const std::string name = GetParam();
    MoveScript script;
    std::string error;
    ASSERT_TRUE(script.load((LEVEL_SOURCES / name / (name + ".moves")).string(), &error))
        << name << ": " << error;
    ASSERT_EQ(script.getLevel(), name);
    ASSERT_NO_FATAL_FAILURE(startLevel(name));
    gameflow::MovePlayer player(*input, *model, [this] { update(); });
    bool everOpen = false;
    for (const MoveScript::Move& move : script.getMoves()) {
        ASSERT_TRUE(player.play(move, &error))
            << "line " << move.line << ": " << error << "; " << progress(name, player.getTick());
        everOpen = everOpen || model->getLevel()->isExitOpen();
        if (model->getLevel()->isGoalReached()) {
            break;
        }
    }
    LevelModel* level = model->getLevel();
    EXPECT_TRUE(level->isGoalReached()) << progress(name, player.getTick());
    EXPECT_GE(level->getBallsCollected(), level->getBallsRequired())
        << progress(name, player.getTick());
    EXPECT_TRUE(everOpen || level->isExitLatched()) << progress(name, player.getTick());
}

INSTANTIATE_TEST_SUITE_P(Levels, SolutionReplayTest, ::testing::ValuesIn(levelsWithSolutions()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

} // namespace
