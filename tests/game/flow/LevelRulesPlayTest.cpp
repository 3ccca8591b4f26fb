// Level rules that ask the game around the level, in a level entered as a player enters it: the
// program over an empty save folder, the world map, island 1 and a new player's name, then
// HelloWorld's button on the island map and its introduction let run.
#include "tests/game/flow/ProgramRunKit.h"

#include "engine/core/KeyboardListener.h"
#include "engine/core/ResourceManager.h"
#include "game/balls/BallFactory.h"
#include "game/balls/NolpBall.h"
#include "game/core/LevelExit.h"
#include "game/core/MaterialFactory.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/LabelGizmo.h"
#include "game/flow/GameScreenDialogs.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/SceneFactory.h"
#include "game/levels/SignPost.h"
#include "game/levels/TextEffect.h"
#include "game/meta/IslandFactory.h"
#include "game/meta/IslandLevelMarker.h"
#include "game/meta/IslandModel.h"
#include "game/meta/PlayerProfileFactory.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class LevelRulesPlayTest : public gameflow::ProgramRunTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpRunHeadless("res/levels/HelloWorld/HelloWorld.level.bin"));
        ASSERT_NO_FATAL_FAILURE(startRun());
        ASSERT_NO_FATAL_FAILURE(newPlayerOnIslandOne());
        ASSERT_NO_FATAL_FAILURE(clickObject(model->getIslandLevel()->getScene(), "lb_HelloWorld"));
        ASSERT_TRUE(settleIn(Model::LEVEL)) << env.logText();
        level = model->getLevel();
        ASSERT_NE(level, nullptr);
        ASSERT_EQ(level->getLevelName(), "HelloWorld");
    }

    // Free balls of the level (no strand, not held, discovered), in list order.
    std::vector<NolpBall*> freeBalls() {
        std::vector<NolpBall*> out;
        for (int i = 0; i < level->getBallCount(); ++i) {
            NolpBall* ball = level->getBall(i);
            if (!ball->hasStrands() && ball->isDiscovered() && ball->getState() != NolpBall::PIPE &&
                ball->getState() != NolpBall::DYING) {
                out.push_back(ball);
            }
        }
        return out;
    }
    TeskLib::Vector2 onScreen(const TeskLib::Vector2& world) {
        return level->getScene()->getCamera()->worldToScreen(world, 0.0f);
    }

    LevelModel* level = nullptr;
};

// Cursor 0 is white on the first island while two or more mice are connected, whatever the
// level's colour; with one mouse, or on another island, it has the level's colour.
TEST_F(LevelRulesPlayTest, TheFirstCursorIsWhiteOnTheFirstIslandWithSeveralMice) {
    const uint32_t own = 0xFF123456u;
    level->setCursorColor(0, own);
    struct Case {
        const char* what;
        int mice;
        uint32_t color;
    };
    for (const Case& c : {Case{"four mice", 4, 0xFFFFFFFFu}, Case{"two mice", 2, 0xFFFFFFFFu},
                          Case{"one mouse", 1, own}, Case{"four again", 4, 0xFFFFFFFFu}}) {
        SCOPED_TRACE(c.what);
        for (int i = 1; i < InputDriver::NUM_MICE; ++i) {
            input->mouse(i)->setConnected(i < c.mice);
        }
        update();
        EXPECT_EQ(level->getCursorColor(0), c.color);
        EXPECT_EQ(level->getCursorColor(1), 0xFFFF7E00u) << "the others keep their colours";
    }
    model->getIslandModel()->setIsland(IslandFactory::instance()->getIsland(1));
    EXPECT_EQ(level->getCursorColor(0), own) << "not the first island";
}

// A player who holds a ball and clicks a sign post reads it: the clicking hand lets go of its
// ball (dropped where it is, not attached) and the level pauses for the sign's dialog. While the
// left button holds the ball, the click is another button of the same mouse, or the left one
// again from a pointer that reports presses without their releases.
TEST_F(LevelRulesPlayTest, ClickingASignPostWhileHoldingABallDropsTheBallAndReadsTheSign) {
    SignPost* sign = nullptr;
    for (Tesk::SceneObject* object : level->getScene()->getObjects()) {
        if (auto* found = dynamic_cast<SignPost*>(object)) {
            sign = found;
        }
    }
    ASSERT_NE(sign, nullptr) << "HelloWorld has a sign post";
    ASSERT_FALSE(sign->isRead());
    // Each case drops its ball where the sign stands: at the level's far left, away from the
    // structure, the next case's pick is again a free ball and not one of the structure's.
    sign->setPosition(-520.0f, 60.0f);
    struct Case {
        int button;
        float depth; // signs stand before the balls (1) or behind them (-1)
    };
    for (const Case& c :
         {Case{Tesk::Mouse::BUTTON_RIGHT, 1.0f}, Case{Tesk::Mouse::BUTTON_LEFT, -1.0f},
          Case{Tesk::Mouse::BUTTON_MIDDLE, -1.0f}}) {
        SCOPED_TRACE(testing::Message() << "button " << c.button << " depth " << c.depth);
        const int button = c.button;
        sign->setDepth(c.depth);
        const std::vector<NolpBall*> balls = freeBalls();
        ASSERT_FALSE(balls.empty());
        const TeskLib::Vector2 at = onScreen(balls.front()->getPosition());
        input->move(0, at.x, at.y);
        update(3);
        input->press(0);
        update(3);
        // The hand takes the free ball nearest the pointer: this one or a neighbour.
        NolpBall* ball = level->getHeldBall(0);
        ASSERT_NE(ball, nullptr) << "mouse 0 holds a free ball";
        ASSERT_FALSE(ball->hasStrands());
        const TeskLib::Vector2 signAt =
            level->getScene()->getCamera()->worldToScreen(sign->getPosition(), sign->getDepth());
        input->move(0, signAt.x, signAt.y);
        update(3);
        ASSERT_EQ(level->getHeldBall(0), ball) << "still held over the sign";
        ASSERT_EQ(model->objectAt(input->mouse(0)->getPosition()), sign);
        input->press(0, button);
        update();
        EXPECT_EQ(level->getHeldBall(0), nullptr) << "the clicking hand let go";
        EXPECT_FALSE(ball->hasStrands()) << "dropped, not attached";
        EXPECT_TRUE(sign->isRead());
        EXPECT_FALSE(sign->isHovered()) << "a hand that held a ball does not light it up";
        EXPECT_TRUE(zav->isInputDisabled()) << "the dialog pauses the level";
        input->release(0, button);
        if (button != Tesk::Mouse::BUTTON_LEFT) {
            input->release(0);
        }
        // Every page waits for a click; the level resumes after the last.
        for (int i = 0; i < 40 && zav->isInputDisabled(); ++i) {
            update(20);
            input->click(0);
        }
        ASSERT_TRUE(settleIn(Model::LEVEL)) << env.logText();
    }
}

// The counter at the exit: each ball the open exit takes shows the collected count, except the
// one that meets the island entry's OCD balls goal (HelloWorld's is 9 on island 1), which shows the
// OCD text with its own animation and sound.
TEST_F(LevelRulesPlayTest, TheBallThatMeetsTheOcdGoalShowsTheOcdText) {
    const IslandLevelMarker* entry = model->getIslandModel()->getLevel("HelloWorld");
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->ocdBalls, 9);
    Tesk::ResourceManager* resources = env.getResourceManager();
    ASSERT_TRUE(resources->hasString("OCD_TEXT_EFFECT"));
    const Tesk::UString ocdText = resources->getString("OCD_TEXT_EFFECT");
    Tesk::Sound* ocdSound = resources->getSound("SOUND_GLOBAL_OCD_ACHEIVED");
    ASSERT_NE(ocdSound, nullptr);
    LevelExit* exit = level->getExit();
    ASSERT_NE(exit, nullptr);
    level->setExitOpen(true, true);
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        // The dummy audio device plays in real time, far slower than these updates: the sounds
        // of the ball before are stopped, or the channels would all still be taken.
        player->stopAll();
        NolpBall* ball = BallFactory::instance()->createBall("Dob", exit->getPosition().x,
                                                             exit->getPosition().y, 0.0f, 0.0f);
        ASSERT_NE(ball, nullptr);
        level->addBall(ball);
        for (int i = 0; i < 50 && level->getBallsCollected() < n; ++i) {
            update();
        }
        ASSERT_EQ(level->getBallsCollected(), n) << "the open exit takes the ball at its mouth";
        ASSERT_FALSE(level->getTextEffects().empty());
        const Tesk::UString shown = level->getTextEffects().back()->getLabel()->getText();
        if (n == entry->ocdBalls) {
            EXPECT_EQ(shown, ocdText);
            EXPECT_TRUE(player->isPlaying(ocdSound));
        } else {
            EXPECT_EQ(shown, Tesk::UString::format("%d", n));
            EXPECT_FALSE(player->isPlaying(ocdSound));
        }
    }
}

// The registries the program makes at start-up answer none once it has ended, as code that runs
// during and after the teardown expects (it asks, it is not stopped).
TEST_F(LevelRulesPlayTest, TheFactoriesAnswerNoneAfterTheProgramEnds) {
    EXPECT_NE(LevelFactory::instance(), nullptr);
    EXPECT_NE(SceneFactory::instance(), nullptr);
    EXPECT_NE(BallFactory::instance(), nullptr);
    EXPECT_NE(EffectsFactory::instance(), nullptr);
    EXPECT_NE(MaterialFactory::instance(), nullptr);
    stopRun();
    EXPECT_EQ(LevelFactory::instance(), nullptr);
    EXPECT_EQ(SceneFactory::instance(), nullptr);
    EXPECT_EQ(BallFactory::instance(), nullptr);
    EXPECT_EQ(EffectsFactory::instance(), nullptr);
    EXPECT_EQ(MaterialFactory::instance(), nullptr);
}

} // namespace
