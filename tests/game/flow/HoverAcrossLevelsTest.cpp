// A level replaced while mice rest on its objects: the objects go with the level, and no mouse of
// the game's input front end may keep one as its hover object (the next transition sends every
// hover object a leave, the next move compares against it). Mouse 1 rests on a time bug, mouse 2
// on the level's menu button, while mouse 0 replaces the level as a player does (the retry
// dialog, a time bug's undo) or the game enters the next level over it. Under the sanitizers a
// pointer kept into the old level fails the run at the first use.
#include "tests/game/flow/ProgramRunKit.h"

#include "engine/scene/ButtonGizmo.h"
#include "game/flow/GameScreenDialogs.h"
#include "game/levels/TimeBug.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using TeskLib::Vector2;

class HoverAcrossLevelsTest : public gameflow::ProgramRunTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpRunHeadless("res/levels/HelloWorld/HelloWorld.level.bin"));
        startLevel = "HelloWorld"; // as the command line names it
        ASSERT_NO_FATAL_FAILURE(startRun());
        ASSERT_NO_FATAL_FAILURE(untilPlayable());
    }

    // The current level's introduction has run: its buttons answer.
    void untilPlayable() {
        ASSERT_TRUE(settleIn(Model::LEVEL)) << env.logText();
        for (int i = 0; i < 1500 && !level()->getHud().getMenuButton()->isEnabled(); ++i) {
            update();
        }
        ASSERT_TRUE(level()->getHud().getMenuButton()->isEnabled())
            << "the introduction never ends";
    }
    // A level entered over the current one, its introduction skipped, as the game model enters
    // whatever level is next.
    void enterOver(const std::string& name) {
        LevelModelPtr loaded = LevelFactory::instance()->loadLevel(name, false);
        ASSERT_NE(loaded, nullptr);
        LevelModel* next = loaded.get();
        delete next->takeIntroCamera();
        model->setNextLevel(std::move(loaded));
        model->setState(Model::LEVEL);
        ASSERT_EQ(level(), next);
        next->setLetterboxed(false, true);
    }

    LevelModel* level() { return model->getLevel(); }
    Vector2 screenOf(Tesk::SceneObject* object) {
        if (!object->usesCamera()) {
            return object->getPosition();
        }
        return object->getScene()->getCamera()->worldToScreen(object->getPosition(),
                                                              object->getDepth());
    }
    // The mouse moves onto the object and stays there as its hover object.
    void restOn(int mouse, Tesk::SceneObject* object) {
        const Vector2 at = screenOf(object);
        input->move(mouse, at.x, at.y);
        update();
        Tesk::SceneObject* hover = zav->getController()->getHoverObject(mouse);
        ASSERT_EQ(hover, object) << "mouse " << mouse << " at " << at.x << "," << at.y << " hovers "
                                 << (hover != nullptr ? hover->getId() : "nothing");
    }
    // Mouse 0 clicks the object where it is drawn.
    void click(Tesk::SceneObject* object) {
        const Vector2 at = screenOf(object);
        input->move(0, at.x, at.y);
        update(2);
        ASSERT_EQ(model->objectAt(input->mouse(0)->getPosition()), object) << object->getId();
        input->click(0);
        update();
    }
    // Every hover object is one the current screen shows (reading it is the check: a freed one
    // fails under the sanitizers).
    void expectHoversOnScreen(const std::string& how) {
        std::vector<Tesk::Scene*> scenes = {model->getGameMenuScene(), model->getIslandUiScene()};
        if (LevelModel* current = model->getCurrentLevelModel()) {
            scenes.push_back(current->getScene());
            scenes.push_back(current->getTankScene());
        }
        for (int i = 0; i < InputDriver::NUM_MICE; ++i) {
            Tesk::SceneObject* hover = zav->getController()->getHoverObject(i);
            if (hover != nullptr) {
                EXPECT_NE(std::find(scenes.begin(), scenes.end(), hover->getScene()), scenes.end())
                    << how << ": mouse " << i << " hovers " << hover->getId();
            }
        }
    }
};

TEST_F(HoverAcrossLevelsTest, NoMouseKeepsAnObjectOfTheLevelItReplaces) {
    struct Case {
        const char* how;
        std::function<void()> replace;
    };
    const std::vector<Case> cases = {
        {"the next level entered over it",
         [this] { ASSERT_NO_FATAL_FAILURE(enterOver("HelloWorld")); }},
        {"a retry through its dialog",
         [this] {
             Tesk::ButtonGizmo* retry = level()->getHud().getRetryButton();
             ASSERT_NE(retry, nullptr);
             ASSERT_NO_FATAL_FAILURE(click(retry));
             auto* dialogs = dynamic_cast<GameScreenDialogs*>(model->getDialogs());
             ASSERT_NE(dialogs, nullptr);
             ASSERT_TRUE(dialogs->isSkipLevelDialogShown());
             env.clearLog();
             ASSERT_NO_FATAL_FAILURE(click(dialogs->getSkipOkButton()));
             ASSERT_TRUE(settleIn(Model::LEVEL)) << env.logText();
             // Told by the log, not by the address: without the sanitizers' quarantine the new
             // level may well take the freed one's place.
             ASSERT_NE(env.logText().find("restarting level '"), std::string::npos)
                 << env.logText();
             ASSERT_NO_FATAL_FAILURE(untilPlayable());
         }},
        {"an undo by a time bug's click",
         [this] {
             model->captureUndoPoint(0);
             model->keepUndoPoint(0, nullptr);
             ASSERT_EQ(model->getUndoPointCount(), 1);
             TimeBug* other = level()->addTimeBug(Vector2(-200.0f, 250.0f));
             ASSERT_NE(other, nullptr);
             update(80); // past the bugs' first 1.5 s of real time
             const LevelModel* old = level();
             ASSERT_NO_FATAL_FAILURE(click(other));
             update(70); // the overlay's ramp
             ASSERT_NE(level(), old);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TimeBug* bug = level()->addTimeBug(Vector2(150.0f, 250.0f));
        ASSERT_NE(bug, nullptr);
        ASSERT_NO_FATAL_FAILURE(restOn(1, bug));
        ASSERT_NE(level()->getHud().getMenuButton(), nullptr);
        ASSERT_NO_FATAL_FAILURE(restOn(2, level()->getHud().getMenuButton()));
        ASSERT_NO_FATAL_FAILURE(c.replace());
        expectHoversOnScreen(c.how);
        // The resting mice move again and the mouse that replaced the level clicks into the new
        // one: whatever they hovered before hears nothing more.
        input->move(1, 10.0f, 300.0f);
        input->move(2, 400.0f, 10.0f);
        input->click(0);
        update(3);
        expectHoversOnScreen(c.how);
    }
}

} // namespace
