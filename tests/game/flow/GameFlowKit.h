#pragma once
// The game-flow tests' common ground: the main game object (Zav) over the built game folder with
// the input driver's four mice listening to its controller, a level started where the player
// takes over, and a level's move script (data/res/levels/<Level>/<Level>.moves) played through
// mouse 0.
//
// Rules of use: startGame in SetUp (wrapped in ASSERT_NO_FATAL_FAILURE), then startLevel as the
// test needs; stopGame (also the kit's TearDown) may be called any number of times, and startGame
// again after it gives a game as new as the first. A fixture that needs more before the game is
// made (a window, the cut-scene factory) does it in beforeGame, and undoes in afterGame what must
// go back before the folder closes (a stand-in sound player). Zav destroys the factories the
// folder fixture made, so the folder steps are closed here, not by HelloWorldTest::TearDown.
#include "tests/game/levels/HelloWorldKit.h"

#include "engine/core/Mouse.h"
#include "engine/scene/Camera.h"
#include "game/core/LevelExit.h"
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
#include <string>
#include <utility>
#include <vector>

namespace gameflow {

#ifdef ZV_SOURCE_DIR
// Where the levels' sources and their solutions (<Level>/<Level>.moves) are.
inline std::filesystem::path levelSources() {
    return std::filesystem::path(ZV_SOURCE_DIR) / "data/res/levels";
}
inline std::filesystem::path movesOf(const std::string& level) {
    return levelSources() / level / (level + ".moves");
}
#endif

class GameFlowTest : public brookside::HelloWorldTest {
protected:
    void TearDown() override { stopGame(); }

    // The folder and the factories, beforeGame, the input driver, then Zav with mouse 0 in
    // control and every mouse of the driver listening to its controller.
    void startGame() {
        ASSERT_NO_FATAL_FAILURE(HelloWorldTest::SetUp());
        beforeGame();
        input = std::make_unique<InputDriver>(env);
        Zav::create();
        zav = Zav::instance();
        model = zav->getModel();
        running = true;
        model->setControllingMouse(0);
        for (int i = 0; i < InputDriver::NUM_MICE; ++i) {
            input->mouse(i)->addListener(zav->getController());
        }
    }
    virtual void beforeGame() {}

    // The named level as the current one, its introduction skipped (play starts where the
    // player takes over), the clock at 1 s.
    void startLevel(const std::string& name) {
        LevelModel* level = LevelFactory::instance()->loadLevel(name, false).release();
        ASSERT_NE(level, nullptr) << name << "\n" << env.logText();
        // The intro camera queue is not flagged delete-when-finished: the script would drop it.
        delete level->takeIntroCamera();
        model->setNextLevel(LevelModelPtr(level));
        model->setState(Model::LEVEL);
        ASSERT_EQ(model->getLevel(), level);
        model->clearScript();
        env.setTimeMs(1000);
    }

    // Zav (the model's levels, then the factories) and the driver, afterGame, then the folder
    // steps.
    void stopGame() {
        if (running) {
            running = false;
            for (int i = 0; i < InputDriver::NUM_MICE; ++i) {
                input->mouse(i)->removeListener(zav->getController());
            }
            Zav::destroy();
            zav = nullptr;
            model = nullptr;
            input.reset();
        }
        afterGame();
        GameFolderTest::TearDown();
    }
    // What beforeGame changed in the environment goes back here, before the folder steps close.
    virtual void afterGame() {}

    // One fixed update: 20 ms of real time, the controller's drain, the model's update and tick.
    void update(int count = 1) {
        for (int i = 0; i < count; ++i) {
            env.advanceTimeMs(20);
            zav->update();
        }
    }

    std::unique_ptr<InputDriver> input;
    Zav* zav = nullptr;
    Model* model = nullptr;
    bool running = false;
};

// Plays a move script on the current level: each move becomes mouse 0's events, decided from
// the level as it is when the move starts (which balls are free, where they lie now). After a
// drag the hand leaves the ball it placed for the open sky, as a player's does: a hand left
// resting there would hover that ball, and the next press could take it off the structure.
class MovePlayer {
public:
    MovePlayer(InputDriver& input, Model& model, std::function<void()> update)
        : mInput(input), mModel(model), mUpdate(std::move(update)) {}

    int getTick() const { return mTick; }
    // The ball the last drag took (compare it, never follow it: it may have died since), or null.
    const NolpBall* getLastTaken() const { return mLastTaken; }

    // False with the reason when a move cannot be made (no free ball of the type, the mouse
    // took nothing or a ball that is no free ball of the type).
    bool play(const MoveScript::Move& move, std::string* error) {
        switch (move.kind) {
        case MoveScript::Move::WAIT:
            step(move.ticks);
            return true;
        case MoveScript::Move::CLICK:
            pointAt(TeskLib::Vector2(move.x, move.y));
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
    void pointAt(const TeskLib::Vector2& world) {
        const TeskLib::Vector2 s = level()->getScene()->getCamera()->worldToScreen(world, 0.0f);
        mInput.move(0, s.x, s.y);
    }
    // `passed`: balls the hand gave up on (none can be taken from where they lie).
    NolpBall* nearestFree(const std::string& type, const TeskLib::Vector2& point,
                          const std::vector<const NolpBall*>& passed = {}) {
        NolpBall* best = nullptr;
        float bestDistance = 0.0f;
        LevelExit* exit = level()->getExit();
        for (int i = 0; i < level()->getBallCount(); ++i) {
            NolpBall* ball = level()->getBall(i);
            const int state = ball->getState();
            if (ball->getType()->name != type || ball->hasStrands() || !ball->isDiscovered() ||
                state == NolpBall::DRAGGING || state == NolpBall::PIPE || state == NolpBall::TANK ||
                state == NolpBall::DYING ||
                std::find(passed.begin(), passed.end(), ball) != passed.end()) {
                continue;
            }
            // The open pipe draws in the balls within its reach: no hand can take those.
            if (exit != nullptr && level()->getExitSuction().isOpen() &&
                exit->isInRange(ball->getPosition())) {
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
        const TeskLib::Vector2 target(move.x, move.y);
        NolpBall* ball = nearestFree(move.type, target);
        if (ball == nullptr) {
            *error = "no free ball of type " + move.type;
            return false;
        }
        pointAt(ball->getPosition());
        step(2); // the level's hover step finds the ball under the mouse
        // Where the hand would take a ball of the structure, or nothing (a ball climbing a
        // strand moved on while the hand came, a ball wedged between balls of the structure),
        // it follows that ball a little, then tries the next nearest, as a player's does. A
        // press that would take a free ball at once is made as before. A ball may leave the
        // level during any update (the pipe, the world's edge): it is never followed then.
        std::vector<const NolpBall*> passed;
        for (int i = 0; !hoversFree(move.type) && i < FOLLOW_UPDATES * MAX_PASSED; ++i) {
            if (!inLevel(ball) || (i > 0 && i % FOLLOW_UPDATES == 0)) {
                passed.push_back(ball);
                NolpBall* next = nearestFree(move.type, target, passed);
                if (next == nullptr && !inLevel(ball)) {
                    *error = "the free balls of type " + move.type + " left the level";
                    return false;
                }
                ball = next != nullptr ? next : ball;
            }
            pointAt(ball->getPosition());
            step(1);
        }
        if (!inLevel(ball)) {
            *error = "the ball aimed at left the level";
            return false;
        }
        const TeskLib::Vector2 aimedAt = ball->getPosition();
        const int aimedState = ball->getState();
        mInput.press(0);
        step(1);
        NolpBall* held = level()->getHeldBall(0);
        // A held ball near the structure may already show its preview strands (disabled):
        // only an enabled strand makes it part of the structure.
        if (held == nullptr || held->hasEnabledStrand() || held->getType()->name != move.type) {
            mInput.release(0);
            *error = held == nullptr ? "the mouse took no ball"
                                     : "the mouse took " + held->getType()->name +
                                           (held->hasEnabledStrand() ? " of the structure" : "") +
                                           ", not a free " + move.type;
            *error += " (aimed at the ball at " + std::to_string(aimedAt.x) + "," +
                      std::to_string(aimedAt.y) + ", state " + std::to_string(aimedState) + ")";
            return false;
        }
        mLastTaken = held;
        const TeskLib::Vector2 start = held->getPosition();
        for (int i = 1; i <= move.ticks; ++i) {
            pointAt(start + (target - start) * (float(i) / float(move.ticks)));
            step(1);
        }
        step(30); // the previews settle on the structure
        mInput.release(0);
        step(30);
        pointAt(openSky());
        step(1);
        return true;
    }
    // Of a 7 x 5 grid over the whole view, the point farthest from every ball (the first such
    // point on ties, so a replay is the same every time). A hand resting near the view's edge
    // pans the view, as a player's looking around does; the moves are in world units and mean
    // the same wherever the view has gone.
    TeskLib::Vector2 openSky() {
        Tesk::Camera* camera = level()->getScene()->getCamera();
        const TeskLib::Vector2 centre = camera->getPosition();
        const float width = camera->getVisibleWidth();
        const float height = camera->getVisibleHeight();
        TeskLib::Vector2 best = centre;
        float bestClearance = -1.0f;
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 7; ++column) {
                const TeskLib::Vector2 point(centre.x + width * (float(column) - 3.0f) / 7.0f,
                                             centre.y + height * (float(row) - 2.0f) / 5.0f);
                float clearance = 1e9f;
                for (int i = 0; i < level()->getBallCount(); ++i) {
                    clearance = std::min(clearance,
                                         (level()->getBall(i)->getPosition() - point).length());
                }
                if (clearance > bestClearance) {
                    best = point;
                    bestClearance = clearance;
                }
            }
        }
        return best;
    }

    // Whether the ball is still one of the level's (compared, never followed).
    bool inLevel(const NolpBall* ball) {
        for (int i = 0; i < level()->getBallCount(); ++i) {
            if (level()->getBall(i) == ball) {
                return true;
            }
        }
        return false;
    }
    // Whether the hand hovers a ball that a press would take as a free ball of the type.
    bool hoversFree(const std::string& type) {
        NolpBall* hovered = level()->getHoveredBall(0);
        return hovered != nullptr && !hovered->hasEnabledStrand() &&
               hovered->getType()->name == type;
    }
    static constexpr int FOLLOW_UPDATES = 10;
    static constexpr int MAX_PASSED = 4;

    InputDriver& mInput;
    Model& mModel;
    std::function<void()> mUpdate;
    int mTick = 0;
    const NolpBall* mLastTaken = nullptr;
};

} // namespace gameflow
