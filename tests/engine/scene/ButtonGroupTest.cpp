/*
 * Exercises a button group that enlarges and highlights its buttons as a mouse comes near, and
 * that passes enabling and visibility on to them. The fixture puts one group and two buttons into
 * a scene. A test sets the magnification, moves a mouse and ticks the scene before it reads the
 * scales, because the tick is what updates them. The copy tests rely on two steps in order: clone
 * fills a map from originals to copies, then remap redirects the copied pointers through that map.
 */
#include "engine/scene/ButtonGroup.h"

#include "SceneTestKit.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "support/TestAssert.h"

using TeskLib::Vector2;

namespace {

class ButtonGroupTest : public scenetest::SceneTest {
protected:
    ButtonGroupTest() : scene("menu", false) {
        group = new Tesk::ButtonGroup("group");
        scene.addObject(group);
        for (int i = 0; i < 2; ++i) {
            buttons[i] = new Tesk::ButtonGizmo(i == 0 ? "left" : "right", image(40, 40), nullptr,
                                               nullptr, nullptr, 1.0f);
            // Without the camera, button positions are in the same screen coordinates as the
            // mouse, so the tests can compare the two directly.
            buttons[i]->setUseCamera(0);
            // The centres are (100, 100) and (400, 100). At 300 apart they are too far from each
            // other for one mouse to affect both with the ranges of 50 and 100 used here.
            buttons[i]->setPosition(100.0f + 300.0f * i, 100.0f);
            scene.addObject(buttons[i]);
            group->addButton(buttons[i]);
        }
    }
    void moveMouse(int index, int x, int y) { mice[index]->move(x, y); }

    Tesk::Scene scene;
    Tesk::ButtonGroup* group;
    Tesk::ButtonGizmo* buttons[2];
};

// Both effects fall off linearly with distance d: highlight is 1 - d / range and scale is 1 +
// (maximum - 1) * highlight. With range 100 and maximum 2, a mouse at x 150 is 50 from the left
// button, giving highlight 0.5 and scale 1.5. At 100 and beyond both stay at their resting values
// instead of going below them.
TEST_F(ButtonGroupTest, MagnifiesByTheDistanceToTheMouse) {
    group->setOsxParams(100.0f, 2.0f);
    struct Case {
        int mouseX;
        float scale;
        float highlight;
    };
    const Case cases[] = {
        {100, 2.0f, 1.0f},
        {150, 1.5f, 0.5f},
        {200, 1.0f, 0.0f},
        {250, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        moveMouse(0, c.mouseX, 100);
        scene.tick(true, 1.0f);
        EXPECT_NEAR(buttons[0]->getGroupScaleX(), c.scale, 1e-5f) << c.mouseX;
        EXPECT_NEAR(buttons[0]->getGroupScaleY(), c.scale, 1e-5f) << c.mouseX;
        EXPECT_NEAR(buttons[0]->getHighlight(), c.highlight, 1e-5f) << c.mouseX;
    }
}

TEST_F(ButtonGroupTest, TheNearestActiveMouseCounts) {
    group->setOsxParams(100.0f, 3.0f);
    // Mouse 0 is 500 away from the right button, well outside the range of 100, so any
    // magnification seen there must come from mouse 1.
    moveMouse(0, 700, 500);
    moveMouse(1, 400, 100); // on the right button, but not connected yet
    scene.tick(true, 1.0f);
    EXPECT_FLOAT_EQ(buttons[1]->getGroupScaleX(), 1.0f);
    mice[1]->setConnected(true);
    scene.tick(true, 1.0f);
    EXPECT_FLOAT_EQ(buttons[1]->getGroupScaleX(), 3.0f);
    EXPECT_FLOAT_EQ(buttons[0]->getGroupScaleX(), 1.0f);
    mice[0]->setConnected(false);
    // Now one mouse is disconnected and the other disabled. Either state alone takes a mouse out
    // of the search, and with none left the button has to return to rest although mouse 1 still
    // lies on it.
    mice[1]->setEnabled(false);
    scene.tick(true, 1.0f);
    EXPECT_FLOAT_EQ(buttons[1]->getGroupScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(buttons[1]->getHighlight(), 0.0f);
}

TEST_F(ButtonGroupTest, MaximumScaleOneMeansNoMagnification) {
    group->setOsxParams(100.0f, 1.0f);
    EXPECT_FALSE(group->hasMagnification());
    moveMouse(0, 100, 100);
    scene.tick(true, 1.0f);
    EXPECT_FLOAT_EQ(buttons[0]->getGroupScaleX(), 1.0f);
    // A maximum of 1 does not count as a magnification being set, so this later call is accepted;
    // after a real one it would trip the assert tested below.
    group->setOsxParams(100.0f, 1.5f); // still allowed
    EXPECT_TRUE(group->hasMagnification());
    scene.tick(true, 1.0f);
    EXPECT_FLOAT_EQ(buttons[0]->getGroupScaleX(), 1.5f);
}

TEST_F(ButtonGroupTest, SecondMagnificationIsCaught) {
    ZV_REQUIRE_ASSERTS();
    group->setOsxParams(100.0f, 1.5f);
    ZV_EXPECT_ASSERT(group->setOsxParams(50.0f, 2.0f));
}

TEST_F(ButtonGroupTest, InvalidMagnificationFromAFileIsRefused) {
    // A negative range is reported in the log and leaves the group unmagnified, rather than
    // raising an assert.
    group->setOsxParams(-10.0f, 2.0f);
    EXPECT_FALSE(group->hasMagnification());
    EXPECT_TRUE(env.logContains("WARNING: ButtonGroup::setOsxParams"));
}

TEST_F(ButtonGroupTest, DisablingDisablesMembersAndEndsMagnification) {
    group->setOsxParams(100.0f, 2.0f);
    moveMouse(0, 100, 100);
    scene.tick(true, 1.0f);
    ASSERT_FLOAT_EQ(buttons[0]->getGroupScaleX(), 2.0f);
    group->setEnabled(false);
    EXPECT_FALSE(buttons[0]->isEnabled());
    EXPECT_FALSE(buttons[1]->isEnabled());
    // The mouse has not moved, so the drop from 2 to 1 can only come from the group being
    // disabled.
    scene.tick(true, 1.0f);
    EXPECT_FLOAT_EQ(buttons[0]->getGroupScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(buttons[0]->getHighlight(), 0.0f);
    group->setEnabled(true);
    EXPECT_TRUE(buttons[1]->isEnabled());
}

TEST_F(ButtonGroupTest, ShowsAndHidesItsMembers) {
    group->setVisible(false);
    EXPECT_FALSE(group->isVisible());
    EXPECT_FALSE(buttons[0]->isVisible());
    EXPECT_FALSE(buttons[1]->isVisible());
    group->removeButton(buttons[1]);
    group->removeButton(buttons[1]); // absent: ignored
    // The removed button keeps the hidden state it had on leaving, since the group no longer
    // passes changes on to it.
    group->setVisible(true);
    EXPECT_TRUE(buttons[0]->isVisible());
    EXPECT_FALSE(buttons[1]->isVisible());
}

// The button's world x is 200 and the mouse's screen x is 600. Compared without conversion they
// would be 400 apart, far outside the range of 50, and the scale would stay 1.
TEST_F(ButtonGroupTest, WorldButtonsMeasureInTheWorld) {
    group->setOsxParams(50.0f, 2.0f);
    buttons[0]->setUseCamera(1);
    buttons[0]->setPosition(200.0f, 0.0f); // depth 1: screen x about 600.25
    scene.getCamera()->setPosition(0.0f, 0.0f);
    moveMouse(0, 600, 300);
    scene.tick(true, 1.0f);
    EXPECT_NEAR(buttons[0]->getGroupScaleX(), 2.0f, 1e-3f);
}

TEST_F(ButtonGroupTest, SceneCopyCarriesTheGroupWithItsButtons) {
    group->setOsxParams(100.0f, 2.0f);
    TeskLib::CloneMap map;
    std::unique_ptr<Tesk::Scene> copy(scene.clone(&map));
    copy->remap(map);
    Tesk::ButtonGroup* groupCopy = dynamic_cast<Tesk::ButtonGroup*>(copy->find("group"));
    ASSERT_NE(groupCopy, nullptr);
    ASSERT_EQ(groupCopy->getButtons().size(), 2u);
    // The copied group has to point at the buttons of the copied scene; pointers left on the
    // originals would make the copy magnify the wrong scene.
    EXPECT_EQ(groupCopy->getButtons()[0], copy->find("left"));
    EXPECT_EQ(groupCopy->getButtons()[1], copy->find("right"));
    EXPECT_TRUE(groupCopy->hasMagnification());
    moveMouse(0, 100, 100);
    copy->tick(true, 1.0f);
    EXPECT_FLOAT_EQ(static_cast<Tesk::ButtonGizmo*>(copy->find("left"))->getGroupScaleX(), 2.0f);
    // Only the copy was ticked, so the original button must still be at rest.
    EXPECT_FLOAT_EQ(buttons[0]->getGroupScaleX(), 1.0f);
}

TEST_F(ButtonGroupTest, CopyRemappedWithoutItsButtonsIsCaught) {
    ZV_REQUIRE_ASSERTS();
    TeskLib::CloneMap map;
    // Cloning the group alone puts no buttons in the map, so remap finds no replacement for its
    // members.
    std::unique_ptr<Tesk::ButtonGroup> copy(group->clone(&map));
    ZV_EXPECT_ASSERT(copy->remap(map));
}

} // namespace
