// The HUD on its own, over a bare scene of the test world (no level): the letterbox's curve, lock
// and the map screens' whole viewport, the buttons at their corners and the group that lists
// them, the retry highlight, the texts it looks up, and that it takes everything it made out of
// the scene when it goes.
#include "game/levels/LevelHud.h"

#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/ButtonGroup.h"
#include "engine/scene/Scene.h"
#include "game/core/GameState.h"

#include "game/effects/AnimTestWorld.h"

#include <cmath>
#include <gtest/gtest.h>

using TeskLib::Vector2;

namespace {

// Gives each test the fonts, images and texts the HUD looks up, and a scene that holds nothing
// else, so whatever is found in it was put there by the HUD.
class LevelHudTest : public ::testing::Test {
protected:
    void SetUp() override {
        // MENU_BUTTON_TEXT is left out: the id stands in for it.
        world.storage.addFile("properties/text.xml",
                              "<strings><string id='X_METERS_TO_GO' text='%0.1f m to go'/>"
                              "<string id='X_METERS' text='%s metres'/>"
                              "<string id='MADE_IT' text='Made it!'/>"
                              "<string id='PERCENT' text='100%% and %0.2f'/>"
                              "<string id='TWO' text='%0.1f of %0.1f'/>"
                              "<string id='STAR' text='%*f'/>"
                              "<string id='RETRY_BUTTON_TEXT' text='Retry'/></strings>");
        // Reads the text file just written; without this the ids above would not be found.
        world.reloadResources();
        world.addFont("fonts/test");
        // The sizes matter to the corner test: buttons are placed by their centres, so half of 80
        // x 38 gives its 40 and 19, and half of 100 x 40 its 50 and 20.
        world.setImageSize("menu", 80, 38);
        world.setImageSize("retry", 100, 40);
        world.loadGroup("res/hud.resrc",
                        "<m><Resources id='hud'><Font id='FONT_OUTLINE_18' path='fonts/test'/>"
                        "<Image id='IMAGE_GLOBAL_MENU_BUTTON_UP' path='menu'/>"
                        "<Image id='IMAGE_GLOBAL_UI_RETRY_UP_TRANSPARENT' path='retry'/>"
                        "<Image id='IMAGE_GLOBAL_UI_RETRY_OVER' path='retry'/></Resources></m>",
                        "hud");
        // The letterbox depends on the game state: on the map states it covers nothing.
        world.game.setState(GameState::LEVEL);
    }
    // The corner test ends at 1920 x 1080 with an inset of 12. Resetting here rather than in the
    // test also works when an assertion ends that test early.
    void TearDown() override {
        world.graphics.setSize(800, 600);
        world.env.setUiInset(0);
        world.resources->unloadResourceGroup("hud");
    }

    animtest::AnimTestWorld world;
    Tesk::Scene scene{"level", true};
};

TEST_F(LevelHudTest, ItsEndTakesButtonsAndGroupOutOfTheScene) {
    {
        // The HUD lives in this inner block so that its destructor runs before the scene is looked
        // at again.
        LevelHud hud;
        hud.createMenuButton(&scene);
        hud.createMenuButton(&scene); // one only: the group lists it
        hud.createRetryButton(&scene);
        ASSERT_NE(nullptr, hud.getMenuButton());
        ASSERT_NE(nullptr, hud.getRetryButton());
        EXPECT_EQ(hud.getRestartGroup(&scene), scene.find("restartlevelgroup"));
        // Menu button, retry button and the group: the second createMenuButton added nothing.
        EXPECT_EQ(3u, scene.getObjects().size());
    }
    EXPECT_TRUE(scene.getObjects().empty());
}

TEST_F(LevelHudTest, LetterboxEasesToThirtyFivePercentInSteps) {
    // The factor grows by 0.04 an update: 12 give 0.48, 25 reach 1, and the 26th shows that it
    // stops there. A top of 0 means that no fixed number is checked for that row, not that the bar
    // is expected at 0.
    struct Case {
        int updates;
        float factor, top;
    } cases[] = {{1, 0.04f, 0.0f}, {12, 0.48f, 0.0f}, {25, 1.0f, 105.0f}, {26, 1.0f, 105.0f}};
    for (const Case& c : cases) {
        LevelHud hud;
        // The last argument asks for the change at once; false leaves it to the updates below.
        hud.setLetterboxed(&scene, true, false);
        for (int i = 0; i < c.updates; ++i) {
            hud.updateLetterbox(false);
        }
        EXPECT_NEAR(c.factor, hud.getLetterboxFactor(), 1e-5f);
        // Cosine ease of the factor to 0.35 of 600, half of it at the top.
        const float covered = 0.35f * (1 - std::cos(float(M_PI) * hud.getLetterboxFactor())) / 2;
        // At factor 0.48 the cosine is about 0.063, so 0.164 of the height is covered and the top
        // bar is 0.164 x 300, about 49.2 high. At factor 1 it is 0.35 x 300 = 105.
        EXPECT_NEAR(covered * 300, hud.getLetterboxRect().top, 1e-3f) << c.updates;
        if (c.top > 0) {
            EXPECT_NEAR(c.top, hud.getLetterboxRect().top, 1e-3f);
        }
        // The buttons are off from the start of the slide, after a single update too.
        EXPECT_FALSE(hud.getButtonsEnabled());
    }
}

TEST_F(LevelHudTest, TheLetterboxDisablesTheButtonsAndItsLockKeepsItShown) {
    LevelHud hud;
    hud.createMenuButton(&scene);
    // Taken before any bar is shown, as the measure for the bars coming and going.
    const TeskLib::Rect whole = hud.getLetterboxRect();
    hud.setLetterboxed(&scene, true, true);
    EXPECT_FALSE(hud.getButtonsEnabled());
    EXPECT_FALSE(hud.getMenuButton()->isEnabled());
    EXPECT_EQ(1.0f, hud.getLetterboxFactor());
    EXPECT_LT(hud.getLetterboxRect().getHeight(), whole.getHeight());

    // Without the jump the factor is still 1 here, yet the buttons work again at once: they follow
    // the request, not the bars.
    hud.setLetterboxed(&scene, false, false);
    EXPECT_TRUE(hud.getButtonsEnabled());
    EXPECT_TRUE(hud.getMenuButton()->isEnabled());
    // From 1 down by 0.04 takes 25 ticks; the other five show that the factor does not fall below
    // 0.
    for (int tick = 0; tick < 30; ++tick) {
        hud.updateLetterbox(false);
    }
    EXPECT_EQ(0.0f, hud.getLetterboxFactor()) << "slides away by 0.04 a tick, down to none";
    EXPECT_EQ(whole.getHeight(), hud.getLetterboxRect().getHeight());

    hud.setLetterboxLocked(&scene, true);
    EXPECT_TRUE(hud.isLetterboxShown()) << "the lock shows the bars at once";
    EXPECT_EQ(1.0f, hud.getLetterboxFactor());
    // Asks for the bars to go at once, which would succeed without the lock.
    hud.setLetterboxed(&scene, false, true);
    EXPECT_TRUE(hud.isLetterboxShown()) << "locked";
    EXPECT_EQ(1.0f, hud.getLetterboxFactor());
    EXPECT_FALSE(hud.getMenuButton()->isEnabled());
}

TEST_F(LevelHudTest, TheMapScreensShowTheWholeViewportWhateverTheBars) {
    // Every level file shows the bars at load; the maps never run a camera introduction.
    const struct {
        int state;
        float top;
    } cases[] = {{GameState::WORLD, 0.0f},
                 {GameState::ISLAND_MAP, 0.0f},
                 {GameState::ISLAND_MAP_UNLOCKING, 0.0f},
                 {GameState::LEVEL, 105.0f},
                 {GameState::CUTSCENE, 105.0f}};
    for (const auto& c : cases) {
        world.game.setState(c.state);
        LevelHud map;
        // Shown at once, so the factor is 1 in each row and the game state alone makes the
        // difference.
        map.setLetterboxed(&scene, true, true);
        EXPECT_NEAR(c.top, map.getLetterboxRect().top, 1e-3f) << GameState::getName(c.state);
        // Both bars come off the height: 600 - 2 x 105 = 390 in a level, the full 600 on a map.
        EXPECT_NEAR(600.0f - 2 * c.top, map.getLetterboxRect().getHeight(), 1e-3f);
    }
}

TEST_F(LevelHudTest, ButtonsSitAtTheirCornersAtEachScreenSize) {
    struct Case {
        int w, h, inset;
    } cases[] = {{800, 600, 0}, {1920, 1080, 0}, {1920, 1080, 12}};
    for (const Case& c : cases) {
        // Size and inset are set before the buttons are made, because creating them is what places
        // them here.
        world.graphics.setSize(c.w, c.h);
        world.env.setUiInset(c.inset);
        LevelHud hud;
        hud.createMenuButton(&scene);
        hud.createRetryButton(&scene);
        const Vector2 menu = hud.getMenuButton()->getPosition();
        // For 1920 x 1080 with an inset of 12 the menu button is centred at (1868, 1049) and the
        // retry button at (62, 1048): each keeps the inset between its edge and the screen's.
        EXPECT_EQ(Vector2(c.w - 40 - c.inset, c.h - 19 - c.inset), menu) << c.w;
        const Vector2 retry = hud.getRetryButton()->getPosition();
        EXPECT_EQ(Vector2(c.inset + 50, c.h - c.inset - 20), retry) << c.w;
        EXPECT_EQ("toggle_game_menu", hud.getMenuButton()->getClickMessage());
        EXPECT_EQ("restartlevel", hud.getRetryButton()->getClickMessage());
        hud.setLetterboxed(&scene, true, true);
        EXPECT_FALSE(hud.getMenuButton()->isEnabled());
        EXPECT_FALSE(hud.getRetryButton()->isEnabled());
    }
    // SetUp gives no text for this id. The button is made all the same, and the log tells of the
    // gap.
    EXPECT_TRUE(world.env.logContains("WARNING: LevelModel: no string MENU_BUTTON_TEXT"));
}

TEST_F(LevelHudTest, TheRetryHighlightMakesItsTextOpaqueAndHidingIsOnce) {
    LevelHud hud;
    hud.highlightRetryButton(); // no button yet: nothing
    EXPECT_FALSE(hud.hideRetryButton());
    hud.createRetryButton(&scene);
    Tesk::ButtonGizmo* retry = hud.getRetryButton();
    // The top byte is the alpha: 0x40 is 64 of 255. The highlight changes that byte alone, the
    // colour stays white.
    EXPECT_EQ(0x40FFFFFFu, retry->getCurrentTextColor()) << "translucent until the hint";
    hud.highlightRetryButton();
    EXPECT_EQ(0xFFFFFFFFu, retry->getCurrentTextColor());

    // True means that this call hid the button. A missing button and one hidden before both give
    // false, so a caller can act on the change just once.
    EXPECT_TRUE(hud.hideRetryButton());
    EXPECT_FALSE(retry->isVisible());
    EXPECT_FALSE(retry->isEnabled());
    EXPECT_FALSE(hud.hideRetryButton()) << "hidden already";
}

// The "f" promises one floating-point argument. A text with another number or kind of conversions
// is shown unformatted with a warning, and an unknown id is shown as itself. "%%" is no
// conversion, so PERCENT passes, while the star in "%*f" would take an int that nobody passed.
TEST_F(LevelHudTest, StringFormatsMustHoldExactlyTheConversionsPassed) {
    struct Case {
        const char* id;
        const char* shown;
        bool warned;
    } cases[] = {
        {"X_METERS_TO_GO", "1.5 m to go", false},
        {"PERCENT", "100% and 1.50", false},
        {"X_METERS", "%s metres", true}, // a %s would read a pointer from a double
        {"TWO", "%0.1f of %0.1f", true},
        {"STAR", "%*f", true},
        {"MADE_IT", "Made it!", true},
        {"NO_SUCH_TEXT", "NO_SUCH_TEXT", true},
    };
    for (const Case& c : cases) {
        // Cleared for each row, or the warning of an earlier row would count for this one.
        world.env.clearLog();
        EXPECT_STREQ(c.shown, LevelHud::formatString(c.id, "f", 1.5).toUtf8()) << c.id;
        EXPECT_EQ(c.warned, world.env.logContains("WARNING: ")) << c.id;
    }
}

} // namespace
