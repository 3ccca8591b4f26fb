// Every level's solution replayed through the real input path without a window: the moves
// written beside the level's sources (data/res/levels/<Level>/<Level>.moves) are played by mouse
// 0 through the input driver into the game's controller, one fixed update of the main game
// object at a time, on the real level of the game directory. Each must end through the pipe
// with at least the required balls collected; a level without a pipe must instead be ended by
// one of its own end criteria (a height, a message, a collision, no geometry). A failure names
// the level, the tick and how far it got; the same moves started later must win too. The same
// levels left alone must not win by themselves.
#include "tests/game/flow/GameFlowKit.h"

#include "game/flow/Controller.h"
#include "game/flow/LevelController.h"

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

// The levels with a solution, in name order.
std::vector<std::string> levelsWithSolutions() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(gameflow::levelSources(), error)) {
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
            << (level->getExitSuction().isOpen() || level->getExitSuction().isLatched()
                    ? "opened"
                    : "never opened");
        return out.str();
    }
    // The controller of the current level, which knows when the level starts ending.
    LevelController* levelHandler() {
        return dynamic_cast<LevelController*>(zav->getController()->getLevelHandler());
    }
    // A level without a pipe: the moves must end it through one of its end criteria (its
    // handler starts ending it). The updates stop there, so the level stays the current one.
    void expectEndByCriteria(const std::string& name, const MoveScript& script) {
        ASSERT_GT(model->getLevel()->getEndCriteriaCount(), 0) << name << " has no way to end";
        LevelController* handler = levelHandler();
        ASSERT_NE(handler, nullptr);
        gameflow::MovePlayer player(*input, *model, [this, handler] {
            if (!handler->isEnding()) {
                update();
            }
        });
        std::string error;
        for (const MoveScript::Move& move : script.getMoves()) {
            if (handler->isEnding()) {
                break;
            }
            ASSERT_TRUE(player.play(move, &error)) << "line " << move.line << ": " << error << "; "
                                                   << progress(name, player.getTick());
        }
        EXPECT_TRUE(handler->isEnding())
            << name << " at tick " << player.getTick() << ": no end criterion was met";
    }
    // The level's moves played after the given number of updates without input; the level must
    // end through the pipe with the required balls, or by an end criterion where it has no pipe.
    void replay(const std::string& name, int idleUpdates) {
        MoveScript script;
        std::string error;
        ASSERT_TRUE(script.load(gameflow::movesOf(name).string(), &error)) << name << ": " << error;
        ASSERT_EQ(script.getLevel(), name);
        ASSERT_NO_FATAL_FAILURE(startLevel(name));
        update(idleUpdates);
        if (model->getLevel()->getExit() == nullptr) {
            ASSERT_NO_FATAL_FAILURE(expectEndByCriteria(name, script));
            return;
        }
        // Watched every update: within a long wait the exit can open and shut again.
        bool everOpen = false;
        gameflow::MovePlayer player(*input, *model, [this, &everOpen] {
            update();
            everOpen = everOpen || model->getLevel()->getExitSuction().isOpen();
        });
        for (const MoveScript::Move& move : script.getMoves()) {
            ASSERT_TRUE(player.play(move, &error)) << "line " << move.line << ": " << error << "; "
                                                   << progress(name, player.getTick());
            if (model->getLevel()->isGoalReached()) {
                break;
            }
        }
        LevelModel* level = model->getLevel();
        EXPECT_TRUE(level->isGoalReached()) << progress(name, player.getTick());
        EXPECT_GE(level->getBallsCollected(), level->getBallsRequired())
            << progress(name, player.getTick());
        EXPECT_TRUE(everOpen || level->getExitSuction().isLatched())
            << progress(name, player.getTick());
    }
};

TEST_P(SolutionReplayTest, TheSolutionEndsThroughThePipeWithTheRequiredBalls) {
    ASSERT_NO_FATAL_FAILURE(replay(GetParam(), 0));
}

// A player looks around before the first move: the same moves started 3 s later, when the free
// balls have wandered elsewhere and the structure has settled further, must win as well. A
// solution that only wins from one tick wins by luck, and would lose on the other build too.
TEST_P(SolutionReplayTest, TheSolutionAlsoWinsFromALaterStart) {
    const int LATER_START_UPDATES = 150;
    ASSERT_NO_FATAL_FAILURE(replay(GetParam(), LATER_START_UPDATES));
}

// The same levels left alone: no input for 1500 fixed updates (30 s, longer than any of the
// solutions runs). A starting structure that drifts or topples to the pipe by itself wins the
// level for the player; the exit must not even open.
TEST_P(SolutionReplayTest, LeftAloneTheLevelIsNotWonAndItsExitStaysShut) {
    const std::string name = GetParam();
    ASSERT_NO_FATAL_FAILURE(startLevel(name));
    LevelController* handler = levelHandler();
    ASSERT_NE(handler, nullptr);
    const int IDLE_UPDATES = 1500;
    for (int tick = 1; tick <= IDLE_UPDATES; ++tick) {
        update();
        LevelModel* level = model->getLevel();
        ASSERT_FALSE(level->getExitSuction().isOpen() || level->getExitSuction().isLatched() ||
                     level->isGoalReached() || level->getBallsCollected() > 0 ||
                     handler->isEnding())
            << progress(name, tick);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, SolutionReplayTest, ::testing::ValuesIn(levelsWithSolutions()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

} // namespace
