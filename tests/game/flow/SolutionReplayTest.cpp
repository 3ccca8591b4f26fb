// Every level's solution replayed through the real input path without a window: the moves
// written beside the level's sources (data/res/levels/<Level>/<Level>.moves) are played by mouse
// 0 through the input driver into the game's controller, one fixed update of the main game
// object at a time, on the real level of the game directory. Each must end through the pipe
// with at least the required balls collected; a failure names the level, the tick and how far
// it got.
#include "tests/game/levels/BrooksideKit.h"

#include "engine/core/Mouse.h"
#include "engine/scene/Camera.h"
#include "game/flow/Controller.h"
#include "game/flow/Model.h"
#include "game/flow/Zav.h"
#include "support/InputDriver.h"
#include "support/MoveScript.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifndef ZV_SOURCE_DIR
#error "the solution replays read the level sources (ZV_SOURCE_DIR)"
#endif

namespace {

using TeskLib::Vector2;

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

// Plays a move script on the current level: each move becomes mouse 0's events, decided from
// the level as it is when the move starts (which balls are free, where they lie now).
class MovePlayer {
public:
    MovePlayer(InputDriver& input, Model& model, std::function<void()> update)
        : mInput(input), mModel(model), mUpdate(std::move(update)) {}

    int getTick() const { return mTick; }

    // False with the reason when a move cannot be made (no free ball of the type, the mouse
    // took nothing).
    bool play(const MoveScript::Move& move, std::string* error) {
        switch (move.kind) {
        case MoveScript::Move::WAIT:
            step(move.ticks);
            return true;
        case MoveScript::Move::CLICK:
            pointAt(Vector2(move.x, move.y));
            step(2);
            mInput.click(0);
            step(1);
            return true;
        case MoveScript::Move::DRAG:
            return drag(move, error);
        }
        return false;
    }

private:
    LevelModel* level() { return mModel.getLevel(); }

    void step(int count) {
        for (int i = 0; i < count; ++i) {
            mUpdate();
            ++mTick;
        }
    }
    void pointAt(const Vector2& world) {
        const Vector2 s = level()->getScene()->getCamera()->worldToScreen(world, 0.0f);
        mInput.move(0, s.x, s.y);
    }
    NolpBall* nearestFree(const std::string& type, const Vector2& point) {
        NolpBall* best = nullptr;
        float bestDistance = 0.0f;
        for (int i = 0; i < level()->getBallCount(); ++i) {
            NolpBall* ball = level()->getBall(i);
            const int state = ball->getState();
            if (ball->getType()->name != type || ball->hasStrands() || !ball->isDiscovered() ||
                state == NolpBall::DRAGGING || state == NolpBall::PIPE ||
                state == NolpBall::TANK || state == NolpBall::DYING) {
                continue;
            }
            const float distance = (ball->getPosition() - point).length();
            if (best == nullptr || distance < bestDistance) {
                best = ball;
                bestDistance = distance;
            }
        }
        return best;
    }
    bool drag(const MoveScript::Move& move, std::string* error) {
        const Vector2 target(move.x, move.y);
        NolpBall* ball = nearestFree(move.type, target);
        if (ball == nullptr) {
            *error = "no free ball of type " + move.type;
            return false;
        }
        pointAt(ball->getPosition());
        step(2); // the level's hover step finds the ball under the mouse
        mInput.press(0);
        step(1);
        if (level()->getHeldBall(0) == nullptr) {
            mInput.release(0);
            *error = "the mouse took no ball";
            return false;
        }
        const Vector2 start = level()->getHeldBall(0)->getPosition();
        for (int i = 1; i <= move.ticks; ++i) {
            pointAt(start + (target - start) * (float(i) / float(move.ticks)));
            step(1);
        }
        step(30); // the previews settle on the structure
        mInput.release(0);
        step(30);
        return true;
    }

    InputDriver& mInput;
    Model& mModel;
    std::function<void()> mUpdate;
    int mTick = 0;
};

class SolutionReplayTest : public brookside::BrooksideTest,
                           public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(BrooksideTest::SetUp());
        input = std::make_unique<InputDriver>(env);
        Zav::create();
        zav = Zav::instance();
        model = zav->getModel();
        model->setControllingMouse(0);
        for (int i = 0; i < InputDriver::NUM_MICE; ++i) {
            input->mouse(i)->addListener(zav->getController());
        }
        running = true;
    }
    void TearDown() override {
        if (running) {
            for (int i = 0; i < InputDriver::NUM_MICE; ++i) {
                input->mouse(i)->removeListener(zav->getController());
            }
            Zav::destroy();
            input.reset();
        }
        GameFolderTest::TearDown();
    }
    void startLevel(const std::string& name) {
        LevelModel* level = LevelFactory::instance()->loadLevel(name, false);
        ASSERT_NE(level, nullptr) << env.logText();
        // The introduction is skipped: the solution starts where the player takes over.
        delete level->takeIntroCamera();
        model->setNextLevel(level);
        model->setState(Model::LEVEL);
        ASSERT_EQ(model->getLevel(), level);
        model->clearScript();
        env.setTimeMs(1000);
    }
    // One fixed update: 20 ms of real time, the controller's drain, the model's update and tick.
    void update() {
        env.advanceTimeMs(20);
        zav->update();
    }
    std::string progress(const std::string& name, int tick) {
        LevelModel* level = model->getLevel();
        std::ostringstream out;
        out << name << " at tick " << tick << ": " << level->getBallsCollected() << " of "
            << level->getBallsRequired() << " balls collected, exit "
            << (level->isExitOpen() || level->isExitLatched() ? "opened" : "never opened");
        return out.str();
    }

    std::unique_ptr<InputDriver> input;
    Zav* zav = nullptr;
    Model* model = nullptr;
    bool running = false;
};

TEST_P(SolutionReplayTest, TheSolutionEndsThroughThePipeWithTheRequiredBalls) {
    const std::string name = GetParam();
    MoveScript script;
    std::string error;
    ASSERT_TRUE(script.load((LEVEL_SOURCES / name / (name + ".moves")).string(), &error))
        << name << ": " << error;
    ASSERT_EQ(script.getLevel(), name);
    ASSERT_NO_FATAL_FAILURE(startLevel(name));
    MovePlayer player(*input, *model, [this] { update(); });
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
