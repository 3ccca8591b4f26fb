// Level rules that ask the game around the level, in a level entered as a player enters it: the
// program over an empty save folder, the world map, island 1 and a new player's name, then
// Brookside's button on the island map and its introduction let run. The island's entry for
// Brookside sets a balls goal of 9; the level has a sign post and free balls.
#include "tests/game/flow/ProgramRunKit.h"

#include "engine/core/KeyboardListener.h"
#include "engine/core/ResourceManager.h"
#include "game/balls/NolpBall.h"
#include "game/core/LevelExit.h"
#include "game/effects/LabelGizmo.h"
#include "game/flow/GameScreenDialogs.h"
#include "game/levels/SignPost.h"
#include "game/levels/TextEffect.h"
#include "game/meta/IslandFactory.h"
#include "game/meta/IslandModel.h"
#include "game/meta/PlayerProfileFactory.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class LevelRulesPlayTest : public gameflow::ProgramRunTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpRunHeadless("res/levels/Brookside/Brookside.level.bin"));
        ASSERT_NO_FATAL_FAILURE(startRun());
        ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
        ASSERT_NO_FATAL_FAILURE(clickObject(model->getWorldLevel()->getScene(), "island1"));
        auto* dialogs = dynamic_cast<GameScreenDialogs*>(model->getDialogs());
        ASSERT_NE(dialogs, nullptr);
        ASSERT_TRUE(dialogs->isNewProfileDialogShown());
        for (char c : std::string("Wren")) {
            input->key(static_cast<unsigned char>(c));
        }
        update();
        input->key(0, Tesk::KeyboardListener::KEY_RETURN);
        update(2);
        ASSERT_TRUE(settleIn(Model::ISLAND_MAP)) << env.logText();
        ASSERT_NO_FATAL_FAILURE(clickObject(model->getIslandLevel()->getScene(), "lb_Brookside"));
        ASSERT_TRUE(settleIn(Model::LEVEL)) << env.logText();
        level = model->getLevel();
        ASSERT_NE(level, nullptr);
        ASSERT_EQ(level->getLevelName(), "Brookside");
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

// The ninth ball into the exit meets the island's goal: the OCD text instead of the count, on
// that ball only.
TEST_F(LevelRulesPlayTest, TheIslandsBallsGoalShowsTheOcdTextAtItsBall) {
    ASSERT_NE(level->getExit(), nullptr);
    std::vector<NolpBall*> balls = freeBalls();
    ASSERT_GE(balls.size(), 10u);
    Tesk::ResourceManager* resources = env.getResourceManager();
    ASSERT_TRUE(resources->hasString("OCD_TEXT_EFFECT"));
    const Tesk::UString ocd = resources->getString("OCD_TEXT_EFFECT");
    level->setExitOpen(true, true);
    for (int i = 1; i <= 10; ++i) {
        NolpBall* ball = balls[size_t(i - 1)];
        ball->setPosition(level->getExit()->getPosition().x, level->getExit()->getPosition().y);
        ball->setState(NolpBall::FALLING);
        ASSERT_TRUE(level->suckBall(ball)) << i;
        ASSERT_EQ(level->getBallsCollected(), i);
        ASSERT_FALSE(level->getTextEffects().empty());
        const Tesk::UString shown = level->getTextEffects().back()->getLabel()->getText();
        EXPECT_EQ(shown == ocd, i == 9) << i;
    }
}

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

// A free ball held by mouse 0 is let go when that mouse clicks the sign post; the dialog then
// opens as for an empty hand.
TEST_F(LevelRulesPlayTest, AClickOnASignPostLetsGoOfTheHeldBall) {
    SignPost* sign = nullptr;
    for (Tesk::SceneObject* object : level->getScene()->getObjects()) {
        if (object->getId().compare(0, 8, "signpost") == 0) {
            sign = dynamic_cast<SignPost*>(object);
        }
    }
    ASSERT_NE(sign, nullptr);
    NolpBall* ball = nullptr;
    for (NolpBall* candidate : freeBalls()) {
        const TeskLib::Vector2 s = onScreen(candidate->getPosition());
        if (ball == nullptr && s.x > 20 && s.x < 780 && s.y > 20 && s.y < 580) {
            ball = candidate;
        }
    }
    ASSERT_NE(ball, nullptr) << "no free ball in view";
    const TeskLib::Vector2 at = onScreen(ball->getPosition());
    input->move(0, at.x, at.y);
    update(2);
    input->press(0);
    update();
    NolpBall* held = level->getHeldBall(0);
    ASSERT_NE(held, nullptr);
    const TeskLib::Vector2 signAt = onScreen(sign->getPosition());
    input->move(0, signAt.x, signAt.y);
    update(3);
    ASSERT_EQ(level->getHeldBall(0), held);
    ASSERT_EQ(model->objectAt(input->mouse(0)->getPosition()), sign);
    input->press(0, Tesk::Mouse::BUTTON_RIGHT);
    update();
    EXPECT_EQ(level->getHeldBall(0), nullptr);
    EXPECT_TRUE(sign->isRead());
    EXPECT_NE(held->getState(), NolpBall::DRAGGING);
}

} // namespace
