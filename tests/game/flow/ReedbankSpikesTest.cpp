// Reedbank's losing recording, replayed through the real input path as the level solutions are:
// data/res/levels/Reedbank/ReedbankSpikes.moves drags balls the structure woke down onto the
// spike bed. Every ball let go there dies, the structure does not grow and the pipe never
// opens. (The winning moves, Reedbank.moves, are played by the solution replay test.)
#include "tests/game/levels/BrooksideKit.h"

#include "engine/core/Mouse.h"
#include "engine/scene/Camera.h"
#include "game/flow/Controller.h"
#include "game/flow/Model.h"
#include "game/flow/Zav.h"
#include "support/InputDriver.h"
#include "support/MoveScript.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#ifndef ZV_SOURCE_DIR
#error "the Reedbank replays read the level sources (ZV_SOURCE_DIR)"
#endif

namespace {

using TeskLib::Vector2;

const std::string LEVEL_DIR = std::string(ZV_SOURCE_DIR) + "/data/res/levels/Reedbank/";

class ReedbankSpikesTest : public brookside::BrooksideTest {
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
        LevelModel* loaded = LevelFactory::instance()->loadLevel("Reedbank", false);
        ASSERT_NE(loaded, nullptr) << env.logText();
        // The introduction is skipped: the recording starts where the player takes over.
        delete loaded->takeIntroCamera();
        model->setNextLevel(loaded);
        model->setState(Model::LEVEL);
        ASSERT_EQ(model->getLevel(), loaded);
        model->clearScript();
        env.setTimeMs(1000);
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

    LevelModel* level() { return model->getLevel(); }
    void step(int count) {
        for (int i = 0; i < count; ++i) {
            env.advanceTimeMs(20);
            zav->update();
            ++tick;
        }
    }
    void pointAt(const Vector2& world) {
        const Vector2 s = level()->getScene()->getCamera()->worldToScreen(world, 0.0f);
        input->move(0, s.x, s.y);
    }
    // The free ball of a type nearest a point, as the solution replays choose it.
    NolpBall* nearestFree(const std::string& type, const Vector2& point) {
        NolpBall* best = nullptr;
        for (int i = 0; i < level()->getBallCount(); ++i) {
            NolpBall* ball = level()->getBall(i);
            const int state = ball->getState();
            if (ball->getType()->name != type || ball->hasStrands() || !ball->isDiscovered() ||
                state == NolpBall::DRAGGING || state == NolpBall::PIPE ||
                state == NolpBall::TANK || state == NolpBall::DYING) {
                continue;
            }
            if (best == nullptr || (ball->getPosition() - point).length() <
                                       (best->getPosition() - point).length()) {
                best = ball;
            }
        }
        return best;
    }
    // One move of the script by mouse 0; the ball a drag took, or null.
    NolpBall* play(const MoveScript::Move& move, std::string* error) {
        if (move.kind == MoveScript::Move::WAIT) {
            step(move.ticks);
            return nullptr;
        }
        if (move.kind == MoveScript::Move::CLICK) {
            pointAt(Vector2(move.x, move.y));
            step(2);
            input->click(0);
            step(1);
            return nullptr;
        }
        const Vector2 target(move.x, move.y);
        // Climbers crowd the structure: when another ball lies over the chosen one the press
        // takes nothing, so the hand lets go and tries again a few updates later.
        NolpBall* held = nullptr;
        for (int attempt = 0; attempt < 20 && held == nullptr; ++attempt) {
            NolpBall* ball = nearestFree(move.type, target);
            if (ball == nullptr) {
                *error = "no free ball of type " + move.type;
                return nullptr;
            }
            pointAt(ball->getPosition());
            step(2);
            input->press(0);
            step(1);
            held = level()->getHeldBall(0);
            if (held == nullptr) {
                input->release(0);
                step(5);
            }
        }
        if (held == nullptr) {
            *error = "the mouse took no ball";
            return nullptr;
        }
        const Vector2 start = held->getPosition();
        for (int i = 1; i <= move.ticks; ++i) {
            pointAt(start + (target - start) * (float(i) / float(move.ticks)));
            step(1);
        }
        step(30);
        input->release(0);
        step(30);
        return held;
    }

    std::unique_ptr<InputDriver> input;
    Zav* zav = nullptr;
    Model* model = nullptr;
    bool running = false;
    int tick = 0;
};

bool contains(LevelModel* level, const NolpBall* ball) {
    for (int i = 0; i < level->getBallCount(); ++i) {
        if (level->getBall(i) == ball) {
            return true;
        }
    }
    return false;
}

TEST_F(ReedbankSpikesTest, BallsLetGoOverTheSpikesDieAndTheLevelIsNotWon) {
    const std::string path = LEVEL_DIR + "ReedbankSpikes.moves";
    MoveScript script;
    std::string error;
    ASSERT_TRUE(script.load(path, &error)) << error;
    ASSERT_EQ(script.getLevel(), "Reedbank");
    const int balls = level()->getBallCount();
    std::vector<const NolpBall*> dropped; // compared, never followed: they may be gone
    bool everOpen = false;
    for (const MoveScript::Move& move : script.getMoves()) {
        NolpBall* held = play(move, &error);
        ASSERT_TRUE(error.empty()) << "line " << move.line << ": " << error << " at tick " << tick;
        if (held != nullptr) {
            dropped.push_back(held);
        }
        everOpen = everOpen || level()->isExitOpen();
    }
    ASSERT_GE(dropped.size(), 3u);
    for (size_t i = 0; i < dropped.size(); ++i) {
        EXPECT_FALSE(contains(level(), dropped[i])) << "dropped ball " << i << " lives";
    }
    EXPECT_EQ(level()->getBallCount(), balls - int(dropped.size()));
    EXPECT_FALSE(everOpen);
    EXPECT_FALSE(level()->isGoalReached());
    EXPECT_EQ(level()->getBallsCollected(), 0);
}

} // namespace
