// Undo copies of our first level (HelloWorld, from the game directory): a copy runs on its own,
// side by side with its source and after the source is gone, carries a ball through the pipe,
// lets go of held balls, drops preview and detachment strands, copies its time bugs, and has a
// heads-up display and hands of its own.
#include "HelloWorldKit.h"

#include "engine/core/Mouse.h"
#include "game/balls/DetachmentStrand.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/ButtonGroup.h"
#include "game/core/Pipe.h"
#include "game/levels/CollectedGizmo.h"
#include "game/levels/TimeBug.h"
#include "physics/World.h"

#include "support/FakeGameServices.h"

#include <gtest/gtest.h>

namespace {

using brookside::HelloWorldTest;
using brookside::Snapshot;
using TeskLib::Vector2;

// Positions within the physics tests' tolerance for copied worlds.
const float kTolerance = 1e-3f;

class LevelCopyTest : public HelloWorldTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HelloWorldTest::SetUp());
        level = loadHelloWorld();
        ASSERT_NE(level, nullptr) << env.logText();
        ASSERT_GT(level->getBallCount(), 5);
        game.setCurrentLevelModel(level);
    }
    // Both levels draw the same random numbers in their step.
    static void stepBoth(LevelModel* a, LevelModel* b, unsigned seed) {
        std::srand(seed);
        step(a);
        std::srand(seed);
        step(b);
    }

    FakeGameServices game;
    LevelModel* level = nullptr;
};

TEST_F(LevelCopyTest, ACopyRunsLikeItsSourceAndGoesOnWithoutIt) {
    for (int i = 0; i < 50; ++i) {
        step(level); // the structure settles and the balls walk
    }
    LevelModel* copy = copyOf(level);
    ASSERT_EQ(copy->getBallCount(), level->getBallCount());
    ASSERT_EQ(copy->getStrandCount(), level->getStrandCount());
    EXPECT_NE(copy->getScene(), level->getScene());
    EXPECT_NE(copy->getScene()->getWorld(), level->getScene()->getWorld());
    for (int i = 0; i < copy->getBallCount(); ++i) {
        EXPECT_NE(copy->getBall(i), level->getBall(i));
        EXPECT_TRUE(copy->getBall(i)->isInWorld(copy->getScene()->getWorld())) << i;
    }
    for (int i = 0; i < 300; ++i) {
        stepBoth(level, copy, 1000u + unsigned(i));
    }
    // The structure (the balls with strands) is compared: the awake free balls walk and bump
    // into one another, and those contacts part them from their sources beyond the tolerance.
    bool moved = false;
    for (int i = 0; i < copy->getBallCount(); ++i) {
        moved = moved || level->getBall(i)->getLinearVelocity().length() > 0.01f;
        if (!level->getBall(i)->hasStrands()) {
            continue;
        }
        const Vector2 a = level->getBall(i)->getPosition();
        const Vector2 b = copy->getBall(i)->getPosition();
        EXPECT_NEAR(a.x, b.x, kTolerance) << "ball " << i;
        EXPECT_NEAR(a.y, b.y, kTolerance) << "ball " << i;
    }
    EXPECT_TRUE(moved); // the comparison was of a running level
    // The copy shares nothing with the source (ASan watches).
    const Snapshot before = Snapshot::of(copy);
    LevelFactory::instance()->destroyLevel(level);
    game.setCurrentLevelModel(copy);
    for (int i = 0; i < 50; ++i) {
        step(copy);
    }
    EXPECT_EQ(int(before.positions.size()), copy->getBallCount());
    EXPECT_EQ(before.strands, Snapshot::of(copy).strands);
}

TEST_F(LevelCopyTest, ABallInThePipeTravelsOnInTheCopy) {
    ASSERT_NE(level->getPipe(), nullptr);
    NolpBall* ball = level->getBall(level->getBallCount() - 1);
    ball->getWorld()->remove(ball);
    ball->setState(NolpBall::PIPE);
    ball->enterPipe(level->getPipe());
    for (int i = 0; i < 3; ++i) {
        ball->tick();
    }
    LevelModel* copy = copyOf(level);
    NolpBall* copied = copy->getBall(copy->getBallCount() - 1);
    ASSERT_NE(copied, ball);
    EXPECT_EQ(copied->getState(), NolpBall::PIPE);
    EXPECT_FALSE(copied->isInWorld());
    EXPECT_EQ(copied->getPipeProgress(), ball->getPipeProgress());
    const Vector2 start = copied->getPosition();
    for (int i = 0; i < 5; ++i) {
        ball->tick();
        copied->tick();
    }
    EXPECT_GT((copied->getPosition() - start).length(), 1.0f);
    EXPECT_NEAR(copied->getPosition().x, ball->getPosition().x, kTolerance);
    EXPECT_NEAR(copied->getPosition().y, ball->getPosition().y, kTolerance);
    LevelFactory::instance()->destroyLevel(level); // the copy's ball follows its own pipe
    copied->tick();
    EXPECT_EQ(copied->getState(), NolpBall::PIPE);
}

TEST_F(LevelCopyTest, TheCopyLetsGoAndDropsPreviewsAndDetachmentStrands) {
    struct Case {
        int held;
        int released;
    } cases[] = {{NolpBall::DRAGGING, NolpBall::FALLING},
                 {NolpBall::DETACHED, NolpBall::FALLING},
                 {NolpBall::DETACHING, NolpBall::ATTACHED},
                 {NolpBall::STUCK_DETACHING, NolpBall::STUCK},
                 {NolpBall::WALKING, NolpBall::WALKING}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        NolpBall* held = level->getBall(0);
        held->setState(c.held);
        level->getHand().setHeldBall(1, held);
        level->getHand().createDetachmentStrand(2, level->getBall(1));
        ASSERT_GT(level->getStrandCount(), 1);
        NolpStrand* preview = level->getStrand(0);
        preview->setEnabled(false);
        LevelModel* copy = copyOf(level);
        EXPECT_EQ(copy->getHeldBall(1), nullptr);
        EXPECT_EQ(copy->getBall(0)->getState(), c.released);
        EXPECT_NE(copy->getBall(0)->getSizeCurve(), nullptr); // the release curve runs
        EXPECT_EQ(copy->getHand().getDetachmentStrand(2), nullptr);
        EXPECT_EQ(copy->getStrandCount(), level->getStrandCount() - 1);
        for (int i = 0; i < copy->getStrandCount(); ++i) {
            EXPECT_TRUE(copy->getStrand(i)->isEnabled());
        }
        // The source keeps its hand.
        EXPECT_EQ(level->getHeldBall(1), held);
        EXPECT_NE(level->getHand().getDetachmentStrand(2), nullptr);
        for (int i = 0; i < 20; ++i) {
            step(copy);
        }
        preview->setEnabled(true);
        level->getHand().setHeldBall(1, nullptr);
        level->getHand().removeDetachmentStrand(2);
        LevelFactory::instance()->destroyLevel(copy);
    }
}

TEST_F(LevelCopyTest, TheCopyKeepsTheGoalTheCountsAndItsOwnTimeBugs) {
    level->setGoalReached(true);
    TimeBug* bug = level->addTimeBug(Vector2(30, 40));
    ASSERT_NE(bug, nullptr) << env.logText();
    bug->setTarget(Vector2(5, 6));
    LevelModel* copy = copyOf(level);
    EXPECT_TRUE(copy->isGoalReached());
    EXPECT_EQ(copy->getBallsRequired(), level->getBallsRequired());
    EXPECT_EQ(copy->getStartTime(), level->getStartTime());
    ASSERT_EQ(copy->getTimeBugCount(), 1);
    TimeBug* copied = copy->getTimeBug(0);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, bug);
    EXPECT_EQ(copied->getScene(), copy->getScene());
    EXPECT_EQ(copied->getTarget(), Vector2(5, 6));
    EXPECT_EQ(copied->getPosition(), Vector2(30, 40));
    EXPECT_NE(copied->getBall(), bug->getBall());
    EXPECT_EQ(copied->getBall()->getParent(), copied);
    EXPECT_NE(copied->getFizz(), nullptr); // made when the copy joined its scene
    LevelFactory::instance()->destroyLevel(level);
    game.setCurrentLevelModel(copy);
    step(copy);
    EXPECT_FALSE(copied->isActive()); // the goal: it flies off
}

TEST_F(LevelCopyTest, TheCopyHasItsOwnHeadsUpDisplayInItsScene) {
    level->createMenuButton();
    level->createRetryButton();
    level->setLetterboxed(true, true);
    ASSERT_NE(level->getHud().getCollectedGizmo(), nullptr);
    LevelModel* copy = copyOf(level);
    EXPECT_TRUE(copy->isLetterboxShown());
    EXPECT_EQ(copy->getHud().getLetterboxFactor(), 1.0f);
    EXPECT_EQ(copy->getLetterboxRect().getHeight(), level->getLetterboxRect().getHeight());
    EXPECT_FALSE(copy->getHud().getButtonsEnabled());
    const struct {
        const char* name;
        Tesk::SceneObject* mine;
        Tesk::SceneObject* theirs;
    } objects[] = {
        {"counter", copy->getHud().getCollectedGizmo(), level->getHud().getCollectedGizmo()},
        {"menu button", copy->getHud().getMenuButton(), level->getHud().getMenuButton()},
        {"retry button", copy->getHud().getRetryButton(), level->getHud().getRetryButton()},
        {"restart group", copy->getRestartGroup(), level->getRestartGroup()},
    };
    for (const auto& object : objects) {
        ASSERT_NE(object.mine, nullptr) << object.name;
        EXPECT_NE(object.mine, object.theirs) << object.name;
        EXPECT_EQ(object.mine->getScene(), copy->getScene()) << object.name;
    }
    // The copy's switch reaches its own buttons, also once the source is gone.
    LevelFactory::instance()->destroyLevel(level);
    game.setCurrentLevelModel(copy);
    copy->setLetterboxed(false, true);
    EXPECT_TRUE(copy->getHud().getMenuButton()->isEnabled());
    EXPECT_TRUE(copy->getHud().getRetryButton()->isEnabled());
    step(copy);
}

TEST_F(LevelCopyTest, TheCopysHandPointsIntoTheCopyAndWorksOnIt) {
    int loose = -1;
    int attached = -1;
    for (int i = 0; i < level->getBallCount(); ++i) {
        NolpBall* ball = level->getBall(i);
        if (loose < 0 && !ball->hasStrands() && ball->isDraggable()) {
            loose = i;
        }
        if (attached < 0 && ball->hasEnabledStrand()) {
            attached = i;
        }
    }
    ASSERT_GE(loose, 0);
    ASSERT_GE(attached, 0);
    NolpBall* held = level->getBall(loose);
    level->getHand().setHoveredBall(0, level->getBall(attached));
    level->getHand().pickUpBall(1, held, false);
    level->getHand().setHoveredBall(1, held);
    ASSERT_EQ(held->getState(), NolpBall::DRAGGING);
    LevelModel* copy = copyOf(level);
    NolpBall* mine = copy->getBall(loose);
    ASSERT_NE(mine, held);
    EXPECT_EQ(copy->getHoveredBall(0), copy->getBall(attached));
    EXPECT_EQ(copy->getHoveredBall(1), mine);
    EXPECT_EQ(copy->getHeldBall(1), nullptr);
    EXPECT_EQ(mine->getState(), NolpBall::FALLING);
    EXPECT_EQ(level->getHeldBall(1), held); // the source's hand is its own
    EXPECT_EQ(held->getState(), NolpBall::DRAGGING);
    // Without its source the copy's hand picks up, drags and lets go of the copy's balls.
    LevelFactory::instance()->destroyLevel(level);
    game.setCurrentLevelModel(copy);
    copy->getHand().pickUpBall(2, mine, false);
    EXPECT_EQ(copy->getHeldBall(2), mine);
    EXPECT_EQ(mine->getState(), NolpBall::DRAGGING);
    step(copy);
    copy->releaseBall(2, mine->getPosition(), false);
    EXPECT_EQ(copy->getHeldBall(2), nullptr);
    EXPECT_NE(mine->getState(), NolpBall::DRAGGING);
    step(copy);
}

} // namespace
