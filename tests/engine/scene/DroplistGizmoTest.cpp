/*
 * Drives a drop-down list through opening, selecting, layout, drawing and moves between scenes.
 * The fixture places one list with three entries in a scene, and the entries are scene objects of
 * their own that enter and leave with the list. Tests set the clock by hand, because a press on an
 * entry counts only once enough time has passed since the list was opened or last pressed. A
 * selection closes the list and sends the message "askmom" before the press returns, so a listener
 * can change the list in the middle of that call. Drawing is checked through the recorded graphics
 * calls.
 */
#include "engine/scene/DroplistGizmo.h"

#include "SceneTestKit.h"
#include "engine/lib/Rect.h"
#include "engine/scene/DroplistItem.h"
#include "engine/scene/Scene.h"
#include "support/TestAssert.h"

using scenetest::MessageLog;
using TeskLib::Vector2;

namespace {

class DroplistGizmoTest : public scenetest::SceneTest {
protected:
    DroplistGizmoTest() : scene("mom", false) {
        normal = image(90, 60, "list/normal");
        over = image(90, 60, "list/over");
        caret = image(4, 20, "list/caret");
        list = new Tesk::DroplistGizmo("questions", normal, over, caret, 10.0f, 5.0f);
        list->setUseCamera(0);
        list->setPosition(100.0f, 100.0f);
        // The boundary gives the list and its entries their width of 300, while the height follows
        // from the content.
        list->setBoundary(new TeskLib::Rect(false, 0.0f, 0.0f, 300.0f, 40.0f));
        list->setSelectionMessage("askmom");
        scene.addObject(list);
        for (const char* text : {"first", "second", "third"}) {
            list->addItem(text, text, font.get(), 1.0f);
        }
    }
    // Gives the top of each entry relative to the list's y of 100. Entries are marked dirty first
    // because the tests change the open mode between calls, and positions from the earlier layout
    // must not be read.
    std::vector<float> itemYs() {
        std::vector<float> ys;
        for (Tesk::DroplistItem* item : list->getItems()) {
            item->markDirty();
            ys.push_back(item->getPosition().y - 100.0f);
        }
        return ys;
    }
    // Counts draws by image identity. The recorded calls accumulate, so a test that draws twice
    // has to clear the graphics in between.
    int drawsOf(const Tesk::Image* image) {
        int n = 0;
        for (const RecordingGraphics::Call* call : graphics.named("drawImage")) {
            n += call->object == image ? 1 : 0;
        }
        return n;
    }
    // Presses the entry directly, bypassing the scene's picking, so the press arrives whatever the
    // entry's position or enabled state. Refusing it is then up to the list's timing.
    void clickItem(int index) { list->getItems()[index]->mouseDown(mice[0].get(), Vector2(), 0); }

    Tesk::Scene scene;
    Tesk::DroplistGizmo* list;
    Tesk::Image* normal;
    Tesk::Image* over;
    Tesk::Image* caret;
};

TEST_F(DroplistGizmoTest, EntriesJoinTheSceneWithTheList) {
    ASSERT_EQ(list->getItems().size(), 3u);
    for (Tesk::DroplistItem* item : list->getItems()) {
        EXPECT_TRUE(scene.hasObject(item));
        EXPECT_EQ(item->getParent(), list);
        EXPECT_FALSE(item->isVisible());
    }
    // Removing the list detaches its entries from the scene but leaves them in the list, so adding
    // it again brings back four objects: the list and three entries.
    scene.removeObject(list);
    for (Tesk::DroplistItem* item : list->getItems()) {
        EXPECT_FALSE(scene.hasObject(item));
    }
    scene.addObject(list);
    EXPECT_EQ(scene.getObjects().size(), 4u);
    list->clearItems();
    EXPECT_EQ(scene.getObjects().size(), 1u);
    EXPECT_EQ(list->getSelectedItem(), nullptr);
}

TEST_F(DroplistGizmoTest, OpeningPressNeverSelectsInTheSameInstant) {
    MessageLog log;
    env.setTimeMs(10000);
    list->mouseDown(mice[0].get(), Vector2(), 0);
    EXPECT_TRUE(list->isOpen());
    // No time has passed since the opening press. Even with the default delay this has to be
    // ignored, or a single press could open the list and choose an entry at once; one millisecond
    // later the press counts.
    clickItem(1);
    EXPECT_EQ(list->getSelectedIndex(), -1);
    env.setTimeMs(10001);
    clickItem(1);
    EXPECT_EQ(list->getSelectedIndex(), 1);
    EXPECT_FALSE(list->isOpen());
    ASSERT_EQ(log.count("askmom"), 1);
    EXPECT_EQ(log.entries[0].source, nullptr);
}

// The delay is in seconds and the clock in milliseconds, so 0.5 means 500. The list opens at
// 20000, and the press on an entry at 20400 comes 100 too early.
TEST_F(DroplistGizmoTest, ClicksWithinTheDelayAreIgnored) {
    list->setClickDelay(0.5f);
    env.setTimeMs(20000);
    list->mouseDown(mice[0].get(), Vector2(), 0);
    env.setTimeMs(20400);
    clickItem(2);
    EXPECT_TRUE(list->isOpen());
    EXPECT_EQ(list->getSelectedIndex(), -1);
    // A press on the open list only restarts its clock.
    list->mouseDown(mice[0].get(), Vector2(), 0);
    // This is 800 after opening but only 400 after the last press on the list, so it is still
    // refused. At 20950 the gap is 550 and the selection goes through.
    env.setTimeMs(20800);
    clickItem(2);
    EXPECT_TRUE(list->isOpen());
    env.setTimeMs(20950);
    clickItem(2);
    EXPECT_FALSE(list->isOpen());
    EXPECT_EQ(list->getSelectedItem(), list->getItems()[2]);
    // A release over an entry does nothing.
    list->getItems()[0]->mouseUp(mice[0].get(), Vector2(), 0);
    EXPECT_EQ(list->getSelectedIndex(), 2);
}

// Replaces the list's entries when it hears the selection, as a question list does that offers
// new questions after each answer.
class Refresher : public TeskLib::MessageListener {
public:
    explicit Refresher(Tesk::DroplistGizmo* list, Tesk::Font* font) : mList(list), mFont(font) {
        TeskLib::Messenger::instance()->addListener(this);
    }
    // Runs inside the entry's own mouseDown. clearItems deletes that entry, so neither it nor the
    // list may use the entry or its old index once the message has been sent.
    void handleMessage(const std::string& message, TeskLib::MessageSource*, void*) override {
        if (message == "askmom") {
            mList->clearItems();
            mList->addItem("next", "next", mFont, 1.0f);
        }
    }

private:
    Tesk::DroplistGizmo* mList;
    Tesk::Font* mFont;
};

TEST_F(DroplistGizmoTest, RegressionSelectionHandlerMayReplaceTheEntries) {
    Refresher refresher(list, font.get());
    env.setTimeMs(3000);
    list->setOpen(true);
    env.setTimeMs(4000);
    clickItem(1); // the entry is deleted while its press is handled
    EXPECT_FALSE(list->isOpen());
    ASSERT_EQ(list->getItems().size(), 1u);
    // The chosen index belonged to the deleted entries, so the selection must be empty rather than
    // refer to the new one.
    EXPECT_EQ(list->getSelectedIndex(), -1);
    EXPECT_TRUE(scene.hasObject(list->getItems()[0]));
}

TEST_F(DroplistGizmoTest, LaysEntriesOutByOpenMode) {
    // Each entry is its text height (20) plus 15; together 105.
    list->setOpen(true);
    EXPECT_EQ(itemYs(), (std::vector<float>{0.0f, 35.0f, 70.0f}));
    for (Tesk::DroplistItem* item : list->getItems()) {
        EXPECT_TRUE(item->isVisible());
        EXPECT_TRUE(item->isEnabled());
        EXPECT_EQ(item->getWidth(), 300);
        EXPECT_EQ(item->getHeight(), 35);
    }
    list->setOpen(false);
    // The mode is changed while the list is closed and shows in the next opening. Opening up puts
    // the last entry at the list's own y, so the first starts at 35 - 105 = -70.
    list->setOpenMode(Tesk::DroplistGizmo::OPEN_UP);
    list->setOpen(true);
    EXPECT_EQ(itemYs(), (std::vector<float>{-70.0f, -35.0f, 0.0f}));
    list->setOpen(false);
    list->setOpenMode(Tesk::DroplistGizmo::OPEN_CENTERED);
    list->setOpen(true);
    // Centring moves the entries up by half their total of 105, and the 52.5 is cut to the whole
    // number 52; the following entries are 35 apart.
    EXPECT_EQ(itemYs(), (std::vector<float>{-52.0f, -17.0f, 18.0f}));
}

// With no text only the fixed 15 remains. The entry follows three of 35, so it starts at 105.
TEST_F(DroplistGizmoTest, EmptyEntryIsFifteenHigh) {
    list->addItem("blank", "", font.get(), 1.0f);
    list->setOpen(true);
    EXPECT_EQ(list->getItems()[3]->getHeight(), 15);
    EXPECT_EQ(itemYs().back(), 105.0f);
}

TEST_F(DroplistGizmoTest, ClosedListShowsTheSelectionEvenTheFirstEntry) {
    env.setTimeMs(5000);
    list->setOpen(true);
    env.setTimeMs(6000);
    clickItem(0);
    ASSERT_EQ(list->getSelectedIndex(), 0);
    Tesk::DroplistItem* first = list->getItems()[0];
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(list->getItems()[1]->isVisible());
    // The closed list takes the height of the selected entry, 35, instead of the 40 it has while
    // nothing is selected.
    EXPECT_FLOAT_EQ(list->getHeight(), 35.0f);
    EXPECT_EQ(itemYs()[0], 0.0f);
    // Clicks on the closed list reach the list, not the disabled entry.
    EXPECT_EQ(scene.pick(Vector2(150.0f, 110.0f)), list);

    scene.draw(&graphics, true, -1e9f, 1e9f);
    // Frame (nine cells), then the selection over it, then the selection again as an object
    // of the scene; no caret.
    EXPECT_EQ(drawsOf(normal), 9);
    EXPECT_EQ(drawsOf(caret), 0);
    std::vector<const RecordingGraphics::Call*> draws = graphics.named("drawImage");
    // The frame takes nine draws, and the word "first" takes five, one per letter, each time it is
    // drawn. Index 9 is therefore the first letter over the frame.
    ASSERT_EQ(draws.size(), 9u + 5u + 5u);
    EXPECT_EQ(draws[9]->color, Tesk::DroplistItem::COLOR_NORMAL);
}

// The caret stands in for a missing selection. It is drawn at 200 ms and left out at 700 ms, so
// the clock is set before each draw.
TEST_F(DroplistGizmoTest, EmptyClosedListBlinksItsCaret) {
    EXPECT_FLOAT_EQ(list->getHeight(), 40.0f); // background 60 less twice the margin
    env.setTimeMs(200);
    list->draw(&graphics, nullptr);
    EXPECT_EQ(drawsOf(caret), 1);
    const RecordingGraphics::Call* caretDraw = graphics.named("drawImage").back();
    EXPECT_FLOAT_EQ(caretDraw->transform.apply(0, 0).first, 105.0f);
    EXPECT_FLOAT_EQ(caretDraw->transform.apply(0, 0).second, 118.0f);
    graphics.clear();
    env.setTimeMs(700);
    list->draw(&graphics, nullptr);
    EXPECT_EQ(drawsOf(caret), 0);
}

// The 90 by 60 image is cut into nine cells of 30 by 20, drawn row by row: 0 is the top left, 4
// the centre and 8 the bottom right. Cells are drawn around their middle, so (-15, -10) and (15,
// 10) are opposite corners. The frame is 320 wide, so the centre cell stretches to 320 - 2 * 30 =
// 260, from x 120 to 380. Its height stays 20 because the frame is exactly as high as the image.
TEST_F(DroplistGizmoTest, FrameStretchesTheMiddleAndKeepsTheCorners) {
    list->draw(&graphics, nullptr);
    std::vector<const RecordingGraphics::Call*> cells = graphics.named("drawImage");
    // At least nine, since the blinking caret may add a draw after the frame.
    ASSERT_GE(cells.size(), 9u);
    // The frame covers the list grown by the margin: x 90 to 410, y 90 to 150.
    const RecordingGraphics::Call* topLeft = cells[0];
    EXPECT_EQ(topLeft->args, (std::vector<double>{0, 0, 30, 20}));
    EXPECT_FLOAT_EQ(topLeft->transform.apply(-15, -10).first, 90.0f);
    EXPECT_FLOAT_EQ(topLeft->transform.apply(-15, -10).second, 90.0f);
    const RecordingGraphics::Call* centre = cells[4];
    EXPECT_EQ(centre->args, (std::vector<double>{30, 20, 30, 20}));
    EXPECT_FLOAT_EQ(centre->transform.apply(-15, -10).first, 120.0f);
    EXPECT_FLOAT_EQ(centre->transform.apply(15, 10).first, 380.0f);
    EXPECT_FLOAT_EQ(centre->transform.apply(15, 10).second, 130.0f);
    const RecordingGraphics::Call* bottomRight = cells[8];
    EXPECT_FLOAT_EQ(bottomRight->transform.apply(15, 10).first, 410.0f);
    EXPECT_FLOAT_EQ(bottomRight->transform.apply(15, 10).second, 150.0f);

    graphics.clear();
    list->mouseEnter(mice[0].get());
    list->draw(&graphics, nullptr);
    EXPECT_EQ(drawsOf(over), 9);
    list->mouseLeave(mice[0].get());
    EXPECT_FALSE(list->isHovered());
}

// The area is the same as the frame's, x 90 to 410 and y 90 to 150, and its far corner still
// counts as inside.
TEST_F(DroplistGizmoTest, HitAreaIncludesTheMargin) {
    EXPECT_TRUE(list->contains(Vector2(91.0f, 91.0f)));
    EXPECT_TRUE(list->contains(Vector2(410.0f, 150.0f)));
    EXPECT_FALSE(list->contains(Vector2(89.0f, 100.0f)));
}

TEST_F(DroplistGizmoTest, RegressionMergeMovesAListWhoseEntriesComeBeforeIt) {
    // Moved nearer the camera after its entries were made, the list follows them in its scene,
    // so a merge moves the entries on their own before the list brings them along.
    list->setDepth(10.0f);
    Tesk::Scene from("from", true);
    Tesk::Scene into("into", true);
    scene.removeObject(list);
    from.addObject(list);
    // Guards the setup: if the list did not come last, the merge would reach it before its entries
    // and the order under test would not arise.
    ASSERT_EQ(from.getObjects().back(), list);
    EXPECT_TRUE(into.merge(&from));
    EXPECT_TRUE(from.getObjects().empty());
    // The list and its three entries, so no entry was lost or added a second time when the list
    // followed.
    EXPECT_EQ(into.getObjects().size(), 4u);
    EXPECT_EQ(list->getScene(), &into);
    for (Tesk::DroplistItem* item : list->getItems()) {
        EXPECT_EQ(item->getScene(), &into);
    }
}

// Only the list is marked transient, yet its entries have to stay out of the copy too; otherwise
// they would arrive there without their list.
TEST_F(DroplistGizmoTest, TransientListStaysOutOfSceneCopiesWithItsEntries) {
    list->setTransient(true);
    scene.addObject(new Tesk::SceneObject("other", 0.0f));
    TeskLib::CloneMap map;
    std::unique_ptr<Tesk::Scene> copy(scene.clone(&map));
    copy->remap(map);
    ASSERT_EQ(copy->getObjects().size(), 1u);
    EXPECT_EQ(copy->getObjects()[0]->getId(), "other");
}

// What is checked depends on the build. With asserts on, cloning an entry is caught at once. With
// them off, the scene has to finish its copy and skip the objects that yield none.
TEST_F(DroplistGizmoTest, RegressionEntriesAreNotCopiedAsPlainButtons) {
#if defined(TESK_ASSERTS_ENABLED)
    ZV_EXPECT_ASSERT(list->getItems()[0]->clone(nullptr));
#else
    // A list left non-transient by mistake: its scene's copy gets neither the list nor stray
    // buttons made from its entries.
    TeskLib::CloneMap map;
    std::unique_ptr<Tesk::Scene> copy(scene.clone(&map));
    copy->remap(map);
    EXPECT_TRUE(copy->getObjects().empty());
#endif
}

TEST_F(DroplistGizmoTest, CopyingAListIsCaught) {
    ZV_REQUIRE_ASSERTS();
    // Copying a list is not supported, which is why one in a scene that gets copied has to be
    // transient.
    ZV_EXPECT_ASSERT(list->clone(nullptr));
}

} // namespace
