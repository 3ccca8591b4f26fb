// Our first level, HelloWorld, played through the real input path without a window: the input
// driver feeds the mice as the platform does, the game's controller queues and routes the events
// to the level handler, and every step is one fixed update of the main game object (controller
// drain, model update, level tick). Covered: a ball picked up, dragged over the structure with
// its strand previews and attached; a second mouse taking over a held ball; a recorded play
// replayed twice from its text form on fresh games to the same bits; undoing two of three moves
// by clicking time bugs; a ball pulled off the structure and thrown into the ground let go.
#include "tests/game/flow/GameFlowKit.h"

#include "game/levels/TimeBug.h"
#include "support/SolutionFile.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using brookside::Snapshot;
using TeskLib::Vector2;

class ScriptedPlayTest : public gameflow::GameFlowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startGame());
        ASSERT_NO_FATAL_FAILURE(startLevel("HelloWorld"));
        calmMeadow();
    }

    // A game as new as the first: everything torn down and built again.
    void freshGame() {
        stopGame();
        ASSERT_NO_FATAL_FAILURE(startGame());
        ASSERT_NO_FATAL_FAILURE(startLevel("HelloWorld"));
        calmMeadow();
    }
    // Every free ball of the meadow put to sleep before the first tick: only the balls a test
    // wakes walk, so each move finds the structure as the test left it.
    void calmMeadow() {
        for (int i = 0; i < level()->getBallCount(); ++i) {
            if (!level()->getBall(i)->hasStrands()) {
                level()->getBall(i)->setDiscovered(false);
            }
        }
    }

    LevelModel* level() { return model->getLevel(); }
    Vector2 toScreen(const Vector2& world, float depth = 0.0f) {
        return level()->getScene()->getCamera()->worldToScreen(world, depth);
    }
    void pointAt(int mouse, const Vector2& world) {
        const Vector2 s = toScreen(world);
        input->move(mouse, s.x, s.y);
    }
    // One fixed update: 20 ms of real time, the controller's drain, the model's update and tick.
    void update(int count = 1) {
        for (int i = 0; i < count; ++i) {
            env.advanceTimeMs(20);
            zav->update();
            if (recorder) {
                recorder->setTick(recorder->getTick() + 1);
            }
        }
    }
    // The free balls sleep until something wakes them; the mice do not. The `skip`th free ball
    // nearest the structure (some lie off the screen) is woken and returned.
    NolpBall* freeBall(int skip = 0) {
        std::vector<NolpBall*> free;
        for (int i = 0; i < level()->getBallCount(); ++i) {
            NolpBall* ball = level()->getBall(i);
            if (!ball->hasStrands() && ball->getState() != NolpBall::DRAGGING) {
                free.push_back(ball);
            }
        }
        std::stable_sort(free.begin(), free.end(), [](NolpBall* a, NolpBall* b) {
            return std::fabs(a->getPosition().x) < std::fabs(b->getPosition().x);
        });
        if (skip >= int(free.size())) {
            return nullptr;
        }
        level()->wakeBall(free[size_t(skip)]);
        return free[size_t(skip)];
    }
    // A point above the highest attached ball, leaning towards the second highest: over the
    // top of the structure, within reach of both for the previews.
    Vector2 overTheTop() {
        NolpBall* first = nullptr;
        NolpBall* second = nullptr;
        for (int i = 0; i < level()->getBallCount(); ++i) {
            NolpBall* ball = level()->getBall(i);
            if (!ball->hasStrands() || ball->getState() == NolpBall::DRAGGING) {
                continue;
            }
            if (first == nullptr || ball->getPosition().y > first->getPosition().y) {
                second = first;
                first = ball;
            } else if (second == nullptr || ball->getPosition().y > second->getPosition().y) {
                second = ball;
            }
        }
        if (second == nullptr) {
            ADD_FAILURE() << "no structure";
            return Vector2();
        }
        const float toSecond = second->getPosition().x < first->getPosition().x ? -45.0f : 45.0f;
        return first->getPosition() + Vector2(toSecond, 55.0f);
    }
    // Mouse `mouse` presses on the ball and drags it in `steps` updates to `target`, keeping the
    // button down; the ball is then held. Another free ball may lie nearer the mouse: the one the
    // mouse took is returned.
    NolpBall* grabAndDrag(int mouse, NolpBall* ball, const Vector2& target, int steps = 100) {
        pointAt(mouse, ball->getPosition());
        update(2); // the level's hover step finds the ball under the mouse
        input->press(mouse);
        update();
        ball = level()->getHeldBall(mouse);
        if (ball == nullptr) {
            ADD_FAILURE() << "mouse " << mouse << " took nothing";
            return nullptr;
        }
        const Vector2 start = ball->getPosition();
        for (int i = 1; i <= steps; ++i) {
            pointAt(mouse, start + (target - start) * (float(i) / float(steps)));
            update();
        }
        update(60);
        return ball;
    }
    // One move: a free ball dragged to just above the top of the structure and let go there.
    NolpBall* buildMove(int mouse, float side) {
        NolpBall* ball = freeBall();
        if (ball == nullptr) {
            return nullptr;
        }
        update(30);
        const Vector2 target = overTheTop() + Vector2(side, 0.0f);
        // Lifted first, then carried across: a straight line from the grass on the far side
        // would push the ball through the structure.
        ball = grabAndDrag(mouse, ball, Vector2(ball->getPosition().x, target.y + 40.0f), 60);
        if (ball == nullptr) {
            return nullptr;
        }
        const Vector2 lifted = ball->getPosition();
        for (int i = 1; i <= 60; ++i) {
            pointAt(mouse, lifted + (target - lifted) * (float(i) / 60.0f));
            update();
        }
        update(60);
        input->release(mouse);
        update(50);
        return ball;
    }

    std::unique_ptr<SolutionRecorder> recorder;
};

TEST_F(ScriptedPlayTest, ABallDraggedOverTheTopShowsPreviewsAndAttachesWithItsStrands) {
    const int strandsBefore = level()->getStrandCount();
    NolpBall* ball = freeBall();
    ASSERT_NE(ball, nullptr);
    update(30);
    const Vector2 target = overTheTop();
    ASSERT_EQ(grabAndDrag(0, ball, target), ball);
    EXPECT_EQ(ball->getState(), NolpBall::DRAGGING);
    EXPECT_LT((ball->getPosition() - target).length(), 25.0f)
        << ball->getPosition().x << "," << ball->getPosition().y;
    ASSERT_EQ(level()->getHand().getPreviewCount(0), ball->getType()->strands);
    for (int i = 0; i < level()->getHand().getPreviewCount(0); ++i) {
        EXPECT_FALSE(level()->getHand().getPreviewStrand(0, i)->isEnabled());
    }
    input->release(0);
    update();
    EXPECT_EQ(level()->getHeldBall(0), nullptr);
    EXPECT_EQ(level()->getHand().getPreviewCount(0), 0);
    EXPECT_EQ(ball->getState(), NolpBall::ATTACHED);
    ASSERT_EQ(ball->getStrandCount(), ball->getType()->strands);
    for (int i = 0; i < ball->getStrandCount(); ++i) {
        EXPECT_TRUE(ball->getStrand(i)->isEnabled());
    }
    EXPECT_EQ(level()->getStrandCount(), strandsBefore + ball->getType()->strands);
    update(100);
    EXPECT_EQ(ball->getStrandCount(), ball->getType()->strands); // the structure carries it
}

// A ball is held by one cursor at a time: a second mouse pressing on it takes it, and the first
// lets go without building (its previews go, nothing attaches).
TEST_F(ScriptedPlayTest, ASecondMouseTakesTheHeldBallAndTheFirstLetsGoWithoutBuilding) {
    const int strandsBefore = level()->getStrandCount();
    NolpBall* ball = freeBall();
    ASSERT_NE(ball, nullptr);
    update(30);
    const Vector2 target = overTheTop();
    ASSERT_EQ(grabAndDrag(0, ball, target), ball);
    ASSERT_GT(level()->getHand().getPreviewCount(0), 0);
    pointAt(1, ball->getPosition());
    update(2);
    input->press(1);
    update();
    EXPECT_EQ(level()->getHeldBall(1), ball);
    EXPECT_EQ(level()->getHeldBall(0), nullptr);
    EXPECT_EQ(level()->getHand().getPreviewCount(0), 0);
    EXPECT_EQ(ball->getState(), NolpBall::DRAGGING);
    // Mouse 0's release finds nothing in its hand.
    input->release(0);
    update();
    EXPECT_EQ(level()->getHeldBall(1), ball);
    EXPECT_EQ(level()->getStrandCount() - level()->getHand().getPreviewCount(1), strandsBefore);
    // Mouse 1 drags it away from the structure and drops it: still free.
    const Vector2 away = ball->getPosition() + Vector2(-150.0f, 0.0f);
    for (int i = 1; i <= 40; ++i) {
        pointAt(1, ball->getPosition() + (away - ball->getPosition()) * (1.0f / float(41 - i)));
        update();
    }
    input->release(1);
    update();
    EXPECT_EQ(level()->getHeldBall(1), nullptr);
    EXPECT_FALSE(ball->hasStrands());
    EXPECT_EQ(level()->getStrandCount(), strandsBefore);
}

// A ball pulled off the structure follows the hand halfway each update, so a hand thrown down
// through the ground carries it there within one update. The hand lets go of it where its sweep
// through the ground began, at most at the drop's speed (20 units an update), as the level's
// step left it: it was once moved back before the step and stepped with the contacts of where it
// had gone, which flung it up (in the middle of the moon, out of the world).
TEST_F(ScriptedPlayTest, ABallPulledOffAndThrownIntoTheGroundIsLetGoWhereItWas) {
    update(30);
    // The structure's ball on the left above its base: room to swing it out beside the tower.
    NolpBall* ball = nullptr;
    for (int i = 0; i < level()->getBallCount(); ++i) {
        NolpBall* b = level()->getBall(i);
        if (b->hasStrands() && b->getPosition().y > 50.0f &&
            (ball == nullptr || b->getPosition().x < ball->getPosition().x)) {
            ball = b;
        }
    }
    ASSERT_NE(ball, nullptr);
    pointAt(0, ball->getPosition());
    for (int i = 0; i < 10 && level()->getHoveredBall(0) != ball; ++i) {
        update();
    }
    ASSERT_EQ(level()->getHoveredBall(0), ball);
    input->press(0);
    update();
    ASSERT_EQ(level()->getHeldBall(0), ball);
    const Vector2 from = ball->getPosition();
    for (int i = 0; i < 100 && ball->getState() != NolpBall::DETACHED; ++i) {
        pointAt(0, from + Vector2(0.0f, 5.0f * float(i)));
        update();
    }
    ASSERT_EQ(ball->getState(), NolpBall::DETACHED);
    // Swung out to the left, low over the grass (the ground's line is y = 0).
    pointAt(0, Vector2(from.x - 160.0f, -20.0f));
    update();
    ASSERT_EQ(level()->getHeldBall(0), ball);
    ASSERT_EQ(ball->getState(), NolpBall::DETACHED);
    const Vector2 before = ball->getPosition();
    ASSERT_GT(before.y, 0.0f);
    // Thrown straight down: the ball's next halfway point lies a hundred units in the ground.
    pointAt(0, Vector2(before.x, -260.0f));
    update();
    EXPECT_EQ(level()->getHeldBall(0), nullptr) << "the sweep met the ground: the hand lets go";
    EXPECT_LT((ball->getPosition() - before).length(), 5.0f)
        << "let go at " << ball->getPosition().x << "," << ball->getPosition().y << ", it was at "
        << before.x << "," << before.y;
    input->release(0);
    for (int i = 0; i < 5; ++i) { // rising: gravity only slows it
        EXPECT_LE(ball->getLinearVelocity().length(), 20.0f + 1e-3f) << "update " << i;
        update();
    }
    EXPECT_EQ(env.countLogLines("flew out of the world"), 0) << env.logText();
}

std::vector<Vector2> positions(LevelModel* level) {
    std::vector<Vector2> out;
    for (int i = 0; i < level->getBallCount(); ++i) {
        out.push_back(level->getBall(i)->getPosition());
    }
    return out;
}

TEST_F(ScriptedPlayTest, ARecordedPlayReplaysFromItsTextToTheSameBitsTwice) {
    SolutionFile recorded;
    ASSERT_TRUE(recorded.setLevel("HelloWorld"));
    recorder = std::make_unique<SolutionRecorder>(*input, recorded);
    // The free balls are woken before the first tick in every run, so each starts the same.
    ASSERT_NE(freeBall(0), nullptr);
    ASSERT_NE(freeBall(1), nullptr);
    update(30);
    NolpBall* ball = level()->getBall(level()->getBallCount() - 1);
    for (int i = 0; i < level()->getBallCount(); ++i) {
        if (level()->getBall(i)->getState() != NolpBall::ATTACHED &&
            !level()->getBall(i)->hasStrands() && level()->getBall(i)->isDiscovered()) {
            ball = level()->getBall(i);
            break;
        }
    }
    const Vector2 target = overTheTop();
    ball = grabAndDrag(0, ball, target, 60);
    ASSERT_NE(ball, nullptr);
    pointAt(1, ball->getPosition());
    update(2);
    input->press(1); // the takeover
    update(20);
    input->release(0);
    update(5);
    input->release(1);
    update(100);
    const int lastTick = recorder->getTick();
    recorder.reset();
    const std::string text = recorded.format();
    ASSERT_GT(recorded.getEvents().size(), 50u);

    std::vector<std::vector<Vector2>> runs;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_NO_FATAL_FAILURE(freshGame());
        SolutionFile solution;
        std::string error;
        ASSERT_TRUE(solution.parse(text, &error)) << error;
        EXPECT_EQ(solution.getLevel(), "HelloWorld");
        ASSERT_NE(freeBall(0), nullptr);
        ASSERT_NE(freeBall(1), nullptr);
        for (int tick = 0; tick <= lastTick; ++tick) {
            solution.replayTick(tick, *input);
            update();
        }
        runs.push_back(positions(level()));
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i) {
        EXPECT_EQ(runs[0][i], runs[1][i]) << "ball " << i;
    }
}

TEST_F(ScriptedPlayTest, ClickingTwoTimeBugsUndoesTheLastTwoOfThreeMoves) {
    level()->setTimeBugProbability(1.0f);
    auto attached = [&](NolpBall* ball) {
        return ball != nullptr && ball->getState() == NolpBall::ATTACHED;
    };
    // Built leaning left, away from the pipe's mouth up to the right of the top.
    ASSERT_TRUE(attached(buildMove(0, 0.0f)));
    const int ballsAfterOne = level()->getBallCount();
    const int strandsAfterOne = level()->getStrandCount();
    const std::vector<std::pair<int, int>> afterOne = Snapshot::of(level()).strands;
    ASSERT_TRUE(attached(buildMove(0, 0.0f)));
    ASSERT_TRUE(attached(buildMove(0, 0.0f)));
    ASSERT_GT(level()->getStrandCount(), strandsAfterOne);
    ASSERT_EQ(model->getUndoPointCount(), 3);
    for (int undo = 0; undo < 2; ++undo) {
        SCOPED_TRACE(undo);
        ASSERT_GT(level()->getTimeBugCount(), 0);
        update(80); // more than the bugs' 1.5 s of real time
        TimeBug* bug = level()->getTimeBug(level()->getTimeBugCount() - 1);
        LevelModel* before = level();
        const Vector2 s = toScreen(bug->getPosition(), bug->getDepth());
        input->move(0, s.x, s.y); // only the controlling mouse undoes
        input->click(0);
        update();
        // The clicked bug went with the replaced level: the mouse is over nothing of it.
        EXPECT_EQ(zav->getController()->getHoverObject(0), nullptr);
        update(70); // the overlay's ramp
        EXPECT_NE(level(), before);
        EXPECT_FALSE(model->isUndoEffectRunning());
    }
    EXPECT_EQ(model->getUndoPointCount(), 1);
    EXPECT_EQ(level()->getBallCount(), ballsAfterOne);
    EXPECT_EQ(level()->getStrandCount(), strandsAfterOne);
    EXPECT_EQ(Snapshot::of(level()).strands, afterOne);
}

} // namespace
