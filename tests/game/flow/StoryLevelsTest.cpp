// The story's special levels played from the island maps through the input path, without a
// window, on the real game data: the program started over a save folder whose profile has won
// the chapters before, then each level entered by its button and won by its recorded moves
// (data/res/levels/<Level>/<Level>.moves).
// - Chapter 4: Deliverance is refused (its popup) until MOM's mail is read on the tower screen
//   and the terms are accepted; played then, its undelete pill asks to undelete, and the yes
//   rides up the shaft, breaks the corporation and ends the level back on the island map.
// - Chapter 5: the middle of the moon ("cotm") shows the island interface with only its way
//   back, is played with the player's tower in place of its own balls and has no menu button;
//   won, it breaks ("destroycotm") and its button plays the broken form ("cotmd").
#include "tests/game/flow/ProgramRunKit.h"

#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/LabelGizmo.h"
#include "game/core/GameRandom.h"
#include "game/flow/Controller.h"
#include "game/flow/LevelController.h"
#include "game/levels/LevelModel.h"
#include "game/meta/LevelInfoGizmo.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"
#include "game/meta/PopupGizmo.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#ifndef ZV_SOURCE_DIR
#error "the story levels are won by their moves (ZV_SOURCE_DIR)"
#endif

namespace {

using TeskLib::Vector2;

// The levels of the first three chapters, in play order.
const std::vector<std::string> kChaptersOneToThree = {
    "HelloWorld", "BulletinBoardSystem", "MillRace",   "StoneSteps", "WillowBend", "Sheepfold",
    "LockGate",   "FerryCrossing",       "RustyRidge", "WindPump",   "CopperSeam", "GongHill",
    "LanternRow", "HelterSkelter",       "Carousel",   "Fireworks"};
const std::vector<std::string> kChapterFourBeforeMom = {"Kiln", "MirrorHall", "CulletPit",
                                                        "QuenchTank"};

class StoryLevelsTest : public gameflow::ProgramRunTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpRunHeadless("res/levels/Deliverance/Deliverance.level.bin"));
    }

    // The save folder gets one profile that has won `won`; `change` sets its flags.
    template <class Change> void saveProfile(const std::vector<std::string>& won, Change change) {
        openStore();
        PlayerProfileFactory::create();
        PlayerProfile* made = PlayerProfileFactory::instance()->createProfile(0, "Wren");
        ASSERT_NE(made, nullptr);
        for (const std::string& id : won) {
            made->completeLevel(id);
        }
        made->setCorporationUnlocked();
        change(made);
        store->save();
        PlayerProfileFactory::destroy();
        closeStore();
    }

    // From the world map: the island's button, then its map.
    void enterIsland(int number) {
        ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
        ASSERT_NE(profile(), nullptr);
        ASSERT_NO_FATAL_FAILURE(
            clickObject(model->getWorldLevel()->getScene(), "island" + std::to_string(number)));
        ASSERT_TRUE(settleIn(Model::ISLAND_MAP)) << env.logText();
    }

    // From the island map: the level's button and its introduction; the level is current.
    void enterLevel(const std::string& button, const std::string& level) {
        ASSERT_NO_FATAL_FAILURE(clickObject(model->getIslandLevel()->getScene(), "lb_" + button));
        ASSERT_TRUE(settleIn(Model::LEVEL)) << button << "\n" << env.logText();
        ASSERT_EQ(model->getLevel()->getLevelName(), level);
        for (int i = 0; i < 1500 && !model->isScriptEmpty(); ++i) {
            update();
        }
        ASSERT_TRUE(model->isScriptEmpty()) << level << ": the introduction never ends";
    }
};

TEST_F(StoryLevelsTest,
       DeliveranceOpensOnceMomsTermsAreAcceptedAndItsUndeleteBreaksTheCorporation) {
    std::vector<std::string> won = kChaptersOneToThree;
    won.insert(won.end(), kChapterFourBeforeMom.begin(), kChapterFourBeforeMom.end());
    ASSERT_NO_FATAL_FAILURE(saveProfile(won, [](PlayerProfile*) {}));
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_NO_FATAL_FAILURE(enterIsland(4));
    EXPECT_FALSE(shown("lb_Deliverance")) << "MOM's yard comes first";
    EXPECT_FALSE(islandUiShows("newmail"));

    // MOM's yard, won: her mail waits at the corporation.
    ASSERT_NO_FATAL_FAILURE(playToGoal("MOM"));
    ASSERT_NO_FATAL_FAILURE(continueFromTank());
    ASSERT_NO_FATAL_FAILURE(flushTank());
    ASSERT_TRUE(settleIn(Model::ISLAND_MAP, 6000)) << env.logText();
    ASSERT_TRUE(shown("lb_Deliverance"));
    EXPECT_TRUE(islandUiShows("newmail"));
    EXPECT_TRUE(islandUiShows("gotoZorvaleCorp"));

    // Deliverance asked for before the terms: the popup, and the level is not started.
    ASSERT_NO_FATAL_FAILURE(clickObject(model->getIslandLevel()->getScene(), "lb_Deliverance"));
    update(20);
    auto* blocked = model->getIslandLevel()->getScene()->findAs<PopupGizmo>("deliverancepopup");
    ASSERT_NE(blocked, nullptr) << env.logText();
    EXPECT_EQ(model->getState(), Model::ISLAND_MAP);
    ASSERT_NO_FATAL_FAILURE(clickButton(blocked->getButton1()));
    EXPECT_EQ(model->getIslandLevel()->getScene()->find("deliverancepopup"), nullptr);
    ASSERT_TRUE(settleIn(Model::ISLAND_MAP)) << env.logText();

    // The tower screen of chapter 4: the mail pulses; a click on it shows the terms, accepted.
    // The mail on the island interface lies over the way to the corporation and leads there.
    ASSERT_NO_FATAL_FAILURE(acceptTermsThroughTheMail());

    // Deliverance now plays; its moves pop the pill, say yes and ride up to its end.
    ASSERT_NO_FATAL_FAILURE(enterLevel("Deliverance", "Deliverance"));
    bool askedToUndelete = false;
    ASSERT_NO_FATAL_FAILURE(playMovesToTheEnd("Deliverance", &askedToUndelete));
    EXPECT_TRUE(askedToUndelete);
    EXPECT_TRUE(profile()->isCorporationDestroyed());
    ASSERT_TRUE(settleIn(Model::ISLAND_MAP, 6000)) << env.logText();
    EXPECT_TRUE(profile()->isLevelCompleted("Deliverance"));
    EXPECT_TRUE(shown("lb_ShiftBell")) << "the chapter goes on";
    EXPECT_FALSE(islandUiShows("newmail"));

    // The world map shows the corporation broken.
    ASSERT_NO_FATAL_FAILURE(zoomOutToWorld());
    Tesk::Scene* world = model->getWorldLevel()->getScene();
    EXPECT_TRUE(world->find("zavcorp_destroyed")->isVisible());
    EXPECT_FALSE(world->find("zavcorp_intact")->isVisible());
    EXPECT_EQ(env.countLogLines("ERROR"), 0) << env.logText();
}

// The middle of the moon has no menu button; its way back holds the corner where the skip of
// the dialog that its retry button asks stands: the skip stands above it, not on it.
TEST_F(StoryLevelsTest, TheMiddleOfTheMoonsSkipStandsClearOfItsWayBack) {
    std::vector<std::string> won = kChaptersOneToThree;
    won.insert(won.end(), kChapterFourBeforeMom.begin(), kChapterFourBeforeMom.end());
    for (const char* id :
         {"MOM", "Deliverance", "ShiftBell", "Driftwood", "TidePool", "BellBuoy"}) {
        won.push_back(id);
    }
    ASSERT_NO_FATAL_FAILURE(saveProfile(won, [](PlayerProfile* made) {
        made->setAcceptedTerms();
        made->setCorporationDestroyed();
    }));
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_NO_FATAL_FAILURE(enterIsland(5));
    ASSERT_NO_FATAL_FAILURE(enterLevel("cotm", "cotm"));
    LevelModel* level = model->getLevel();
    ASSERT_NO_FATAL_FAILURE(clickButton(level->getHud().getRetryButton()));
    auto* dialogs = dynamic_cast<GameScreenDialogs*>(model->getDialogs());
    ASSERT_NE(dialogs, nullptr);
    ASSERT_TRUE(dialogs->isSkipLevelDialogShown()) << env.logText();
    Tesk::ButtonGizmo* skip = dialogs->getSkipButton();
    auto* wayBack = level->getScene()->findAs<Tesk::ButtonGizmo>("zoomout");
    ASSERT_NE(wayBack, nullptr);
    ASSERT_TRUE(skip->isVisible());
    const Vector2 a = skip->getPosition();
    const Vector2 b = wayBack->getPosition();
    const bool meet = std::abs(a.x - b.x) < float(skip->getWidth() + wayBack->getWidth()) / 2 &&
                      std::abs(a.y - b.y) < float(skip->getHeight() + wayBack->getHeight()) / 2;
    EXPECT_FALSE(meet) << "the skip at " << a.x << "," << a.y << " lies on the way back at " << b.x
                       << "," << b.y;
}

TEST_F(StoryLevelsTest, TheMiddleOfTheMoonHoldsTheTowerAndOnceWonIsPlayedBroken) {
    std::vector<std::string> won = kChaptersOneToThree;
    won.insert(won.end(), kChapterFourBeforeMom.begin(), kChapterFourBeforeMom.end());
    for (const char* id :
         {"MOM", "Deliverance", "ShiftBell", "Driftwood", "TidePool", "BellBuoy"}) {
        won.push_back(id);
    }
    ASSERT_NO_FATAL_FAILURE(saveProfile(won, [](PlayerProfile* made) {
        made->setAcceptedTerms();
        made->setCorporationDestroyed();
        // The tower of a player who never built one: the extra balls of the levels won.
        GameRandom random;
        for (int i = 0; i < 16; ++i) {
            made->addRandomTowerBall("Drained", random);
        }
    }));
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_NO_FATAL_FAILURE(enterIsland(5));
    EXPECT_TRUE(islandUiShows("zoomout"));
    for (const char* id : {"gotoZorvaleCorp", "newballs", "newmail"}) {
        EXPECT_FALSE(islandUiShows(id)) << id << " on the island of the middle of the moon";
    }

    ASSERT_NO_FATAL_FAILURE(enterLevel("cotm", "cotm"));
    LevelModel* level = model->getLevel();
    EXPECT_NE(level->getScene()->find("nukegizmo"), nullptr);
    EXPECT_EQ(level->getHud().getMenuButton(), nullptr);
    int towerBalls = 0;
    for (int i = 0; i < level->getBallCount(); ++i) {
        towerBalls += level->getBall(i)->getType()->name == "Drained" ? 1 : 0;
    }
    EXPECT_EQ(towerBalls, 16) << "the player's tower is rebuilt, in place of the level's balls";
    // Won by its moves: the middle breaks, and its button now plays the broken form.
    ASSERT_NO_FATAL_FAILURE(playMovesToTheEnd("cotm"));
    ASSERT_NO_FATAL_FAILURE(continueFromTank());
    ASSERT_NO_FATAL_FAILURE(flushTank());
    ASSERT_TRUE(settleIn(Model::ISLAND_MAP, 6000)) << env.logText();
    EXPECT_TRUE(profile()->isCotmDestroyed());

    EXPECT_EQ(
        levelInfoTitle("cotm"),
        Tesk::Environment::instance()->getResourceManager()->getString("CENTER_OF_MOON_D_NAME"));
    ASSERT_NO_FATAL_FAILURE(enterLevel("cotm", "cotmd"));
    EXPECT_EQ(model->getLevel()->getHud().getMenuButton(), nullptr);
    EXPECT_NE(model->getLevel()->getScene()->find("nukegizmo"), nullptr);
    EXPECT_EQ(env.countLogLines("ERROR"), 0) << env.logText();
    // Both forms lay out their way back and look for no tower statistics they do not show.
    EXPECT_EQ(env.countLogLines("WARNING: LevelLoader"), 0) << env.logText();
}

} // namespace
