// The level's dialogs on a real window (Xvfb) at 800 x 600 and 1920 x 1080 over our first level,
// each opened the way the level controller opens it and drawn by the game's renderer: the retry
// confirmation with its skip part, the same with no skips left, the completion goal, the
// undelete dialog, a two-button popup and a tooltip. Every frame is saved as
// dialogs-<size>-<what>.png in the build folder for a look; the test checks that the texts lie
// inside the screen and that the dialog's parts do not overlap.
#include "engine/core/Font.h"
#include "engine/core/Mouse.h"
#include "engine/platform/LinuxGraphics.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Camera.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/flow/GameScreenDialogs.h"
#include "game/flow/LevelController.h"
#include "game/flow/Model.h"
#include "game/flow/Zav.h"
#include "game/flow/ZavLevelFlow.h"
#include "game/flow/ZavRenderer.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"
#include "game/meta/PopupGizmo.h"
#include "game/meta/ProfileGizmo.h"
#include "game/meta/ToolTip.h"
#include "tests/game/flow/GameWindowKit.h"

#include "game/meta/MetaTestKit.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// A screen rectangle: left, top, right, bottom.
struct Box {
    float l, t, r, b;
    // The comparisons are strict, so boxes that only share an edge do not overlap: spans 0 to 10
    // and 10 to 20 fail at 10 < 10.
    bool overlaps(const Box& o) const { return l < o.r && o.l < r && t < o.b && o.t < b; }
};

// Runs its tests once per window size; the parameter pair is width, then height. SetUp builds the
// game from the window up to the controller. The tests drive dialogs through messages or direct
// calls, then collect the visible parts as boxes for expectLaidOut.
class DialogsWindowTest : public gamewindow::GameWindowTest,
                          public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    // The wrapper makes a fatal failure in the helper end SetUp here, so nothing below runs
    // without the window and the level's resources.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openGameWindow(GetParam().first, GetParam().second,
                                               "res/levels/HelloWorld/HelloWorld.level.bin"));
        // The environment gets raw pointers while the fixture keeps ownership, which is why
        // TearDown sets them back to null.
        for (int i = 0; i < 4; ++i) {
            mice[i] = std::make_unique<Tesk::Mouse>(i);
            env.setMouse(i, mice[i].get());
        }
        // Set before the profile factory exists, so that profile work from its creation on finds
        // this store.
        env.setPersistenceLayer(&store);
        PlayerProfileFactory::create();
        Zav::create();
        Zav::createFactories(false);
        renderer = std::make_unique<ZavRenderer>();
        model()->setControllingMouse(0);
        model()->setDisplayScale();
        // The first test later takes the current profile and uses up its skips, so one must exist
        // and be selected before a dialog opens.
        PlayerProfileFactory::instance()->createProfile(0, "Ann");
        PlayerProfileFactory::instance()->setCurrentProfile(0);
        // The loader's owning pointer is released into a plain one, so that the fixture can go on
        // using the level after the model takes it over.
        level = LevelFactory::instance()->loadLevel("HelloWorld", false).release();
        ASSERT_NE(nullptr, level) << env.logText();
        delete level->takeIntroCamera();
        // Ownership passes to the model here. From now on the level is borrowed and must not be
        // deleted by the fixture.
        model()->setNextLevel(LevelModelPtr(level));
        model()->setState(Model::LEVEL);
        level->setAllowSkip(true);
        level->setLetterboxed(false, true); // as in play, after the intro
        // Made last, when the model already has its level and its LEVEL state.
        controller = std::make_unique<LevelController>(std::make_unique<ZavLevelFlow>());
    }
    // Takes things down in reverse: the controller and renderer go while Zav still exists, then
    // Zav, then the profile factory, and the base class comes last because it opened the window.
    void TearDown() override {
        controller.reset();
        renderer.reset();
        Zav::destroy();
        PlayerProfileFactory::destroy();
        for (int i = 0; i < 4; ++i) {
            env.setMouse(i, nullptr);
        }
        GameWindowTest::TearDown();
    }

    static Model* model() { return Zav::instance()->getModel(); }
    // The cast gives null if the model holds another kind of dialogs object; the tests use the
    // result unchecked.
    GameScreenDialogs* dialogs() { return dynamic_cast<GameScreenDialogs*>(model()->getDialogs()); }
    void send(const std::string& message) { controller->messageReceived(message, nullptr, nullptr); }

    // Call it before collecting label boxes: its ticks lay the labels out, and boxes measured
    // earlier could hold stale sizes. It ticks only the level's scene, not the world map's.
    void frame(const std::string& what) {
        // Scene ticks lay out the labels and let tooltips grow.
        for (int i = 0; i < 25; ++i) {
            level->getScene()->tick(false, 0.0f);
        }
        graphics->beginFrame();
        renderer->draw(graphics.get());
        graphics->endFrame();
        // For example, "retry" at 800 by 600 gives dialogs-800x600-retry.png, so the two sizes do
        // not overwrite each other's pictures.
        const std::string name = std::string(ZV_BINARY_DIR) + "/dialogs-" +
                                 std::to_string(GetParam().first) + "x" +
                                 std::to_string(GetParam().second) + "-" + what + ".png";
        EXPECT_TRUE(
            saveFrame(*graphics, name, graphics->getSurfaceWidth(), graphics->getSurfaceHeight()));
    }

    Box boxOf(Tesk::LabelGizmo* label) {
        const TeskLib::Vector2 p = label->getPosition();
        const float w = static_cast<float>(label->getWidth());
        const float h = static_cast<float>(label->getHeight());
        // Alignment 0 puts the position at the left edge, 1 at the centre, anything else at the
        // right edge. With x = 400 and a width of 100 the left edge is 400, 350 or 300. The next
        // line does the same from top to bottom.
        const float l = label->getHAlign() == 0 ? p.x : (label->getHAlign() == 1 ? p.x - w / 2 : p.x - w);
        const float t = label->getVAlign() == 0 ? p.y : (label->getVAlign() == 1 ? p.y - h / 2 : p.y - h);
        return {l, t, l + w, t + h};
    }
    // A button's position is its centre: at (400, 300) and 200 by 60 it covers 300 to 500 across
    // and 270 to 330 down.
    Box boxOf(Tesk::ButtonGizmo* button) {
        const TeskLib::Vector2 p = button->getPosition();
        const float w = static_cast<float>(button->getWidth());
        const float h = static_cast<float>(button->getHeight());
        return {p.x - w / 2, p.y - h / 2, p.x + w / 2, p.y + h / 2};
    }
    // Every visible part inside the screen, and no two of them overlapping.
    void expectLaidOut(const std::vector<Box>& parts, const std::string& what) {
        const float w = static_cast<float>(graphics->getWidth());
        const float h = static_cast<float>(graphics->getHeight());
        for (size_t i = 0; i < parts.size(); ++i) {
            const Box& a = parts[i];
            // A part may touch the screen's edge exactly. These are non-fatal checks, so one run
            // reports each bad part and pair; an empty list passes unnoticed.
            EXPECT_TRUE(a.l >= 0 && a.t >= 0 && a.r <= w && a.b <= h)
                << what << " part " << i << " leaves the screen: " << a.l << "," << a.t << " "
                << a.r << "," << a.b;
            // Starting at i + 1 compares each pair once and no part with itself.
            for (size_t j = i + 1; j < parts.size(); ++j) {
                EXPECT_FALSE(a.overlaps(parts[j])) << what << " parts " << i << " and " << j;
            }
        }
    }
    // What a label paints: its glyphs' pictures reach past the advance widths it measures by
    // their margins (an outlined face's rim, a "?" or "y" that overhangs), half on each side.
    Box inkOf(Tesk::LabelGizmo* label) {
        Box box = boxOf(label);
        const Tesk::Font* font = label->getFont();
        float over = 0.0f;
        for (const Tesk::UString& line : label->getLines()) {
            for (int32_t i = 0; i < line.length(); ++i) {
                if (const Tesk::Font::Glyph* glyph = font->getGlyph(line[i])) {
                    // Keeps the widest overhang of all lines and starts from zero, so glyphs
                    // narrower than their advance never shrink the box. A picture 26 wide with an
                    // advance of 20 gives 3 per side.
                    over = std::max(over, 0.5f * (glyph->subrect.getWidth() -
                                                  static_cast<float>(glyph->width)));
                }
            }
        }
        // Glyph sizes are in font units, so both scales apply: 3 at label scale 0.5 and font scale
        // 1 widens the box by 1.5 on each side. Top and bottom stay as measured.
        over *= label->getScale() * font->getScale();
        box.l -= over;
        box.r += over;
        return box;
    }
    void addIfShown(std::vector<Box>* parts, Tesk::LabelGizmo* label) {
        // Parts that are missing, outside a scene, hidden or without text are left out, so callers
        // can offer alternatives that are not shown together.
        if (label != nullptr && label->getScene() != nullptr && label->isVisible() &&
            !label->getLines().empty()) {
            parts->push_back(inkOf(label));
        }
    }
    void addIfShown(std::vector<Box>* parts, Tesk::ButtonGizmo* button) {
        if (button != nullptr && button->getScene() != nullptr && button->isVisible()) {
            parts->push_back(boxOf(button));
        }
    }

    metatest::RecordingStore store;
    std::unique_ptr<Tesk::Mouse> mice[4];
    std::unique_ptr<ZavRenderer> renderer;
    std::unique_ptr<LevelController> controller;
    LevelModel* level = nullptr;
};

TEST_P(DialogsWindowTest, EachDialogFitsTheScreen) {
    send("restartlevel");
    ASSERT_TRUE(dialogs()->isSkipLevelDialogShown());
    frame("retry");
    std::vector<Box> retry;
    addIfShown(&retry, dialogs()->getSkipsLabel());
    addIfShown(&retry, dialogs()->getNoSkipsLabel());
    addIfShown(&retry, dialogs()->getSkipButton());
    expectLaidOut(retry, "retry's skip part");
    send("restartlevelno");

    PlayerProfile* profile = PlayerProfileFactory::instance()->getCurrentProfile();
    // Three different skipped levels are expected to use up the profile's skips. The dialog is
    // opened again afterwards, and the checks below confirm the change.
    for (const char* id : {"A1", "A2", "A3"}) {
        profile->skipLevel(id);
    }
    send("restartlevel");
    EXPECT_TRUE(dialogs()->getNoSkipsLabel()->isVisible());
    EXPECT_FALSE(dialogs()->getSkipButton()->isVisible());
    frame("retry-no-skips");
    std::vector<Box> noSkips;
    addIfShown(&noSkips, dialogs()->getSkipsLabel());
    addIfShown(&noSkips, dialogs()->getNoSkipsLabel());
    expectLaidOut(noSkips, "no skips");
    send("restartlevelno");

    // The goal is only drawn and saved; its layout is left to the eye.
    send("showocdcriteria");
    frame("goal");
    send("hideocdcriteria");

    send("undeleteconfirm");
    ASSERT_TRUE(dialogs()->isUndeleteDialogShown());
    frame("undelete");
    std::vector<Box> undelete;
    addIfShown(&undelete, dialogs()->getUndeleteButton(0));
    addIfShown(&undelete, dialogs()->getUndeleteButton(1));
    expectLaidOut(undelete, "undelete");
    dialogs()->closeUndeleteDialog();
    // The dialog was closed by a direct call, not a message. Input is switched on here so that the
    // check after the popup starts from a known state.
    Zav::instance()->enableInput();

    // The same id shows, finds and removes the popup. After title and body, each button has its
    // text followed by its message.
    model()->getDialogs()->showPopup("termsandconditionspopup", "TERMS_AND_CONDITIONS_TITLE",
                                     "TERMS_AND_CONDITIONS_BODY",
                                     "TERMS_AND_CONDITIONS_BUTTON1_TEXT", "accept",
                                     "TERMS_AND_CONDITIONS_BUTTON2_TEXT", "hidetolvpopup");
    auto* popup = level->getScene()->findAs<PopupGizmo>("termsandconditionspopup");
    ASSERT_NE(popup, nullptr);
    frame("popup");
    std::vector<Box> popupParts;
    addIfShown(&popupParts, popup->getTitle());
    addIfShown(&popupParts, popup->getBody());
    addIfShown(&popupParts, popup->getButton1());
    addIfShown(&popupParts, popup->getButton2());
    expectLaidOut(popupParts, "popup");
    model()->getDialogs()->removePopup("termsandconditionspopup");
    EXPECT_FALSE(Zav::instance()->isInputDisabled());

    Tesk::ButtonGizmo* retryButton = level->getHud().getRetryButton();
    // The tooltip step is skipped when the level has no retry button or the button has no id.
    if (retryButton != nullptr && !retryButton->getId().empty()) {
        retryButton->setTooltip(Tesk::UString("Start again"));
        dialogs()->showToolTip(retryButton);
        frame("tooltip");
    }
}

// The world map's profile selection: its title in the screen's corner, the slots and their
// delete buttons. Its look at 800 x 600 is profiles-selection.png of the profile window test.
TEST_P(DialogsWindowTest, TheProfileSelectionFitsTheScreen) {
    LevelModel* world = LevelFactory::instance()->loadLevel("MapWorldView", false).release();
    ASSERT_NE(nullptr, world) << env.logText();
    // The world map is handed over before the selection opens; as with the level, the plain
    // pointer is only borrowed afterwards.
    model()->setWorldLevel(LevelModelPtr(world));
    dialogs()->showProfileSelection();
    ASSERT_TRUE(dialogs()->isProfileSelectionShown());
    // Ticks the world's scene directly, since frame() would tick the level's.
    world->getScene()->tick(false, 0.0f);
    std::vector<Box> parts;
    ASSERT_NE(nullptr, dialogs()->getSelectionLabel());
    addIfShown(&parts, dialogs()->getSelectionLabel());
    // addIfShown drops a hidden title silently, and the layout check would then pass without it.
    ASSERT_EQ(parts.size(), 1u) << "the title is not shown";
    // A delete button stands on its slot's edge, drawn over it.
    std::vector<Box> deletes;
    // Slots are checked together with the title, delete buttons only among themselves, because the
    // overlap of a slot and its delete button is intended.
    for (int slot = 0; slot < PlayerProfileFactory::SLOT_COUNT; ++slot) {
        addIfShown(&parts, dialogs()->getSlotButton(slot));
        addIfShown(&deletes, dialogs()->getDeleteButton(slot));
    }
    expectLaidOut(parts, "profile selection");
    expectLaidOut(deletes, "profile delete buttons");
    dialogs()->closeProfileSelection();
}

INSTANTIATE_TEST_SUITE_P(Sizes, DialogsWindowTest,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(1920, 1080)));

} // namespace
