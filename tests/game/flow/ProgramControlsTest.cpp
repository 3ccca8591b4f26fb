// The program's menus, dialogs, keys and view driven as a player drives them, without a window:
// the program started over an empty save folder (on our first level, as its command line names
// it, or on the world map), mouse 0 and the keyboard fed through the input driver. Covered: the
// in-game menu's "Start over"; Escape opening and closing the menu and leaving the retry dialog
// and the Players dialog; the view holding still while the pointer rests on a button inside the
// band where it otherwise pans; the island map without a menu button; and "Back to the island"
// from a level started without a profile.
#include "tests/game/flow/ProgramRunKit.h"

#include "engine/core/KeyboardListener.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Camera.h"
#include "game/flow/GameScreenDialogs.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using TeskLib::Vector2;

class ProgramControlsTest : public gameflow::ProgramRunTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpRunHeadless("res/levels/HelloWorld/HelloWorld.level.bin"));
    }

    // The program started on HelloWorld (no profile), its introduction let run.
    void startOnHelloWorld() {
        startLevel = "HelloWorld";
        ASSERT_NO_FATAL_FAILURE(startRun());
        ASSERT_TRUE(settleIn(Model::LEVEL)) << env.logText();
        ASSERT_TRUE(model->getLevel()->getScene() != nullptr);
        for (int i = 0; i < 1500 && (!model->isScriptEmpty() || !menuButton()->isEnabled()); ++i) {
            update();
        }
        ASSERT_TRUE(menuButton()->isEnabled()) << "the introduction never ends";
    }
    Tesk::ButtonGizmo* menuButton() { return model->getLevel()->getHud().getMenuButton(); }
    GameScreenDialogs* dialogs() { return dynamic_cast<GameScreenDialogs*>(model->getDialogs()); }

    void escape() {
        input->key(0, Tesk::KeyboardListener::KEY_ESCAPE);
        update();
    }
    // Mouse 0 moves onto the object where it is drawn and clicks it.
    void click(Tesk::SceneObject* object) {
        ASSERT_NE(object, nullptr);
        const Vector2 at = object->usesCamera() ? object->getScene()->getCamera()->worldToScreen(
                                                      object->getPosition(), object->getDepth())
                                                : object->getPosition();
        input->move(0, at.x, at.y);
        update(2);
        ASSERT_EQ(model->objectAt(input->mouse(0)->getPosition()), object)
            << object->getId() << " is not under the mouse at " << at.x << "," << at.y;
        input->click(0);
        update();
    }
    Tesk::SceneObject* menuItem(const std::string& id) {
        return model->getGameMenuScene()->find(id);
    }
};

TEST_F(ProgramControlsTest, EscapeOpensAndClosesTheMenuWhoseStartOverRestartsTheLevel) {
    ASSERT_NO_FATAL_FAILURE(startOnHelloWorld());
    escape();
    ASSERT_TRUE(model->isGameMenuShown());
    escape();
    EXPECT_FALSE(model->isGameMenuShown());
    EXPECT_FALSE(zav->isInputDisabled());
    escape();
    ASSERT_TRUE(model->isGameMenuShown());
    env.clearLog();
    ASSERT_NO_FATAL_FAILURE(click(menuItem("restartlevel")));
    EXPECT_FALSE(model->isGameMenuShown());
    ASSERT_TRUE(settleIn(Model::LEVEL)) << env.logText();
    // The new level is told by the log, not by its address: without the sanitizers' quarantine
    // the restarted level may well take the freed one's place.
    EXPECT_NE(env.logText().find("restarting level 'HelloWorld'"), std::string::npos)
        << env.logText();
    EXPECT_FALSE(zav->isInputDisabled());
}

TEST_F(ProgramControlsTest, EscapeLeavesTheRetryDialogAsItsCancelDoes) {
    ASSERT_NO_FATAL_FAILURE(startOnHelloWorld());
    ASSERT_NO_FATAL_FAILURE(click(model->getLevel()->getHud().getRetryButton()));
    ASSERT_TRUE(dialogs()->isSkipLevelDialogShown());
    ASSERT_TRUE(zav->isInputDisabled());
    const LevelModel* level = model->getLevel();
    escape();
    EXPECT_FALSE(dialogs()->isSkipLevelDialogShown());
    EXPECT_FALSE(zav->isInputDisabled());
    EXPECT_FALSE(model->isGameMenuShown());
    update(100);
    EXPECT_EQ(model->getLevel(), level); // cancelled, not retried
    EXPECT_EQ(model->getState(), Model::LEVEL);
}

// The band along the screen's edges pans the view; a pointer resting there on a button points
// at the button. The menu button sits in the corner band of the level, where the view can pan.
TEST_F(ProgramControlsTest, APointerRestingOnAButtonInThePanBandHoldsTheView) {
    ASSERT_NO_FATAL_FAILURE(startOnHelloWorld());
    frameStep = PROGRAM_FRAME_STEP;
    Tesk::Camera* camera = model->getLevel()->getScene()->getCamera();
    const Vector2 corner = menuButton()->getPosition();
    const Vector2 start = camera->getPositionWithoutOffset();
    // Beside the button, as deep in the band, over nothing: the view pans.
    input->move(0, corner.x, corner.y - 70.0f);
    update(60);
    ASSERT_EQ(model->objectAt(input->mouse(0)->getPosition()), nullptr);
    ASSERT_GT((camera->getPositionWithoutOffset() - start).length(), 20.0f)
        << "the view does not pan at this corner";
    // On the button itself: after the step it takes to reach it, the view holds still.
    input->move(0, corner.x, corner.y);
    update(2);
    ASSERT_EQ(model->objectAt(input->mouse(0)->getPosition()), menuButton());
    const Vector2 resting = camera->getPositionWithoutOffset();
    update(60);
    EXPECT_EQ(camera->getPositionWithoutOffset(), resting);
    EXPECT_EQ(model->objectAt(input->mouse(0)->getPosition()), menuButton());
}

// A run started on a level and never given a profile: the island map behind the level would
// show nothing to play; the way back leads to the world map, where a profile is made.
TEST_F(ProgramControlsTest, BackToTheIslandWithoutAProfileLeadsToTheWorldMap) {
    ASSERT_NO_FATAL_FAILURE(startOnHelloWorld());
    ASSERT_EQ(profile(), nullptr);
    escape();
    ASSERT_TRUE(model->isGameMenuShown());
    ASSERT_NO_FATAL_FAILURE(click(menuItem("backtoisland")));
    ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
    EXPECT_FALSE(model->isIslandUiShown());
    // The island interface, whenever it shows without a profile, shows no count and no
    // corporation.
    model->updateIslandUiBadges();
    for (const char* id : {"newballs", "newmail", "gotoZorvaleCorp"}) {
        Tesk::SceneObject* badge = model->getIslandUiScene()->find(id);
        ASSERT_NE(badge, nullptr) << id;
        EXPECT_FALSE(badge->isVisible()) << id;
    }
    // The first island clicked asks for a name, then opens with its first level to play.
    ASSERT_NO_FATAL_FAILURE(clickObject(model->getWorldLevel()->getScene(), "island1"));
    ASSERT_TRUE(dialogs()->isNewProfileDialogShown());
}

TEST_F(ProgramControlsTest, TheIslandMapHasNoMenuButtonAndEscapeLeavesThePlayersDialog) {
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_NO_FATAL_FAILURE(newPlayerOnIslandOne());
    ASSERT_TRUE(shown("lb_HelloWorld"));
    Tesk::ButtonGizmo* menu = model->getIslandLevel()->getHud().getMenuButton();
    if (menu != nullptr) {
        EXPECT_FALSE(menu->isVisible());
        EXPECT_NE(model->objectAt(menu->getPosition()), menu);
    }
    ASSERT_NO_FATAL_FAILURE(zoomOutToWorld());
    ASSERT_NO_FATAL_FAILURE(click(model->getWorldLevel()->getScene()->find("changename")));
    ASSERT_TRUE(dialogs()->isProfileSelectionShown());
    escape();
    EXPECT_FALSE(dialogs()->isProfileSelectionShown());
    EXPECT_EQ(model->getState(), Model::WORLD);
    // The world map answers again: its islands are there to click.
    ASSERT_NO_FATAL_FAILURE(clickObject(model->getWorldLevel()->getScene(), "island1"));
    EXPECT_TRUE(settleIn(Model::ISLAND_MAP)) << env.logText();
}

} // namespace
