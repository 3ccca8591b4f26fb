// The level's heads-up on a real window (Xvfb) at the five window sizes players use: our first
// level loaded through the level factory, entered by the game model and drawn by the game's
// renderer, with its menu button, retry button and collected counter, then with the retry
// confirmation's skip part open over it. What each element paints is measured in the window's
// pixels (ScreenInk.h): wholly inside the viewport, no two overlapping, and a button's word
// inside its own art. A click on the menu button through the input path opens the game menu.
// Frames are saved as hud-<w>x<h>-<what>.png in the build folder for a look.
#include "engine/core/Mouse.h"
#include "engine/lib/Messenger.h"
#include "engine/platform/LinuxGraphics.h"
#include "engine/scene/Camera.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/flow/Controller.h"
#include "game/flow/GameScreenDialogs.h"
#include "game/flow/Model.h"
#include "game/flow/Zav.h"
#include "game/flow/ZavRenderer.h"
#include "game/levels/CollectedGizmo.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelLoader.h"
#include "game/levels/LevelModel.h"
#include "game/meta/MetaTestKit.h"
#include "game/meta/PlayerProfileFactory.h"
#include "support/InputDriver.h"
#include "tests/game/flow/GameWindowKit.h"
#include "tests/game/flow/ScreenInk.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <algorithm>
#include <cmath>

using screenink::Box;

namespace {

class HudWindowTest : public gamewindow::GameWindowTest,
                      public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    virtual const char* levelName() const { return "HelloWorld"; }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openGameWindow(GetParam().first, GetParam().second,
                                               "res/levels/HelloWorld/HelloWorld.level.bin"));
        input = std::make_unique<InputDriver>(env);
        env.setPersistenceLayer(&store);
        PlayerProfileFactory::create();
        Zav::create();
        Zav::createFactories(false);
        // As the program's load completion does: the game hears the mice.
        for (int i = 0; i < InputDriver::NUM_MICE; ++i) {
            input->mouse(i)->addListener(Zav::instance()->getController());
        }
        renderer = std::make_unique<ZavRenderer>();
        model()->setControllingMouse(0);
        model()->setDisplayScale();
        PlayerProfileFactory::instance()->createProfile(0, "Ann");
        PlayerProfileFactory::instance()->setCurrentProfile(0);
        level = LevelFactory::instance()->loadLevel(levelName(), false).release();
        ASSERT_NE(nullptr, level) << env.logText();
        delete level->takeIntroCamera();
        model()->setNextLevel(LevelModelPtr(level));
        model()->setState(Model::LEVEL);
        LevelLoader::setUpLoadedLevel(levelName(), level, env.getUiInset());
        level->setLetterboxed(false, true); // as in play, after the introduction
        // The level's script (the game menu allowed among its steps) runs.
        for (int i = 0; i < 50; ++i) {
            Zav::instance()->update();
        }
        meter = std::make_unique<screenink::InkMeter>(*graphics, [this] {
            for (int i = 0; i < 3; ++i) {
                level->getScene()->tick(false, 0.0f);
            }
            graphics->beginFrame();
            renderer->draw(graphics.get());
            graphics->endFrame();
        });
    }
    void TearDown() override {
        meter.reset();
        renderer.reset();
        Zav::destroy();
        PlayerProfileFactory::destroy();
        input.reset();
        GameWindowTest::TearDown();
    }

    static Model* model() { return Zav::instance()->getModel(); }
    GameScreenDialogs* dialogs() { return dynamic_cast<GameScreenDialogs*>(model()->getDialogs()); }
    std::string size() const {
        return std::to_string(GetParam().first) + "x" + std::to_string(GetParam().second);
    }
    void save(const std::string& what) {
        EXPECT_TRUE(saveFrame(*graphics, std::string(ZV_BINARY_DIR) + "/hud-" + size() + "-" +
                                             what + ".png",
                              graphics->getSurfaceWidth(), graphics->getSurfaceHeight()));
    }
    Box inkOf(Tesk::SceneObject* object) {
        return meter->measure([object] { object->setVisible(false); },
                              [object] { object->setVisible(true); });
    }
    // The button's word, and its art without the word, from the reference frame, the frame
    // without the button (`without`) and one more frame drawn without its word.
    std::pair<Box, Box> wordAndArt(Tesk::ButtonGizmo* button,
                                   const std::vector<uint32_t>& without) {
        const Tesk::UString text = button->getText();
        const std::vector<uint32_t> wordless =
            meter->frameWithout([button] { button->setText(Tesk::UString("")); },
                                [button, text] { button->setText(text); });
        return {meter->changed(meter->frame(), wordless), meter->changed(wordless, without)};
    }
    // The word of a round button inside its disc, clear of the rim: each corner of the word's
    // box lies within nine tenths of the radius of the circle inscribed in the art's box.
    static bool clearOfRim(const Box& word, const Box& art) {
        const float centreX = 0.5f * float(art.l + art.r);
        const float centreY = 0.5f * float(art.t + art.b);
        const float radius = 0.5f * float(std::min(art.r - art.l, art.b - art.t));
        for (const int x : {word.l, word.r}) {
            for (const int y : {word.t, word.b}) {
                if (std::hypot(float(x) - centreX, float(y) - centreY) > 0.9f * radius) {
                    return false;
                }
            }
        }
        return true;
    }
    // Every element wholly on screen, and no two of them overlapping.
    void expectApart(const std::vector<std::pair<std::string, Box>>& parts) {
        const Box viewport = screenink::viewportOf(*graphics);
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_TRUE(screenink::wellInside(parts[i].second, viewport))
                << parts[i].first << " " << parts[i].second << " is not wholly inside "
                << viewport;
            for (size_t j = i + 1; j < parts.size(); ++j) {
                EXPECT_FALSE(parts[i].second.overlaps(parts[j].second))
                    << parts[i].first << " " << parts[i].second << " overlaps " << parts[j].first
                    << " " << parts[j].second;
            }
        }
    }

    metatest::RecordingStore store;
    std::unique_ptr<InputDriver> input;
    std::unique_ptr<ZavRenderer> renderer;
    std::unique_ptr<screenink::InkMeter> meter;
    LevelModel* level = nullptr;
};

TEST_P(HudWindowTest, TheButtonsAndTheCounterFitTheScreenApart) {
    Tesk::ButtonGizmo* menu = level->getHud().getMenuButton();
    ASSERT_NE(nullptr, menu) << "a level loaded by the factory has no menu button";
    EXPECT_EQ("menuButton", menu->getId());
    EXPECT_EQ(level->getScene(), menu->getScene());
    EXPECT_TRUE(menu->isEnabled());
    Tesk::ButtonGizmo* retry = level->getHud().getRetryButton();
    ASSERT_NE(nullptr, retry);
    CollectedGizmo* counter = level->getHud().getCollectedGizmo();
    ASSERT_NE(nullptr, counter);

    meter->capture();
    save("level");
    const Box viewport = screenink::viewportOf(*graphics);
    // Frames are what this test costs (the emulated i386 build draws a large one slowly): the
    // frames without each button serve both the layout and the word-in-its-art checks.
    auto hide = [](Tesk::SceneObject* object) { return [object] { object->setVisible(false); }; };
    auto show = [](Tesk::SceneObject* object) { return [object] { object->setVisible(true); }; };
    const std::vector<uint32_t> withoutMenu = meter->frameWithout(hide(menu), show(menu));
    const std::vector<uint32_t> withoutRetry = meter->frameWithout(hide(retry), show(retry));
    const Box menuInk = meter->changed(meter->frame(), withoutMenu);
    // The menu button's corner: the bottom right.
    EXPECT_GT(menuInk.l, (viewport.l + viewport.r) / 2) << menuInk;
    EXPECT_GT(menuInk.t, (viewport.t + viewport.b) / 2) << menuInk;
    expectApart({{"menu button", menuInk},
                 {"retry button", meter->changed(meter->frame(), withoutRetry)},
                 {"collected counter", inkOf(counter)}});
    for (const auto& [button, without] :
         {std::make_pair(menu, &withoutMenu), std::make_pair(retry, &withoutRetry)}) {
        const std::pair<Box, Box> parts = wordAndArt(button, *without);
        EXPECT_FALSE(parts.first.empty()) << button->getText().toUtf8() << " is not drawn";
        EXPECT_TRUE(parts.first.inside(parts.second))
            << "\"" << button->getText().toUtf8() << "\" " << parts.first
            << " overflows its button " << parts.second;
        if (button == retry) {
            EXPECT_TRUE(clearOfRim(parts.first, parts.second))
                << "\"" << button->getText().toUtf8() << "\" " << parts.first
                << " touches the rim of its round button " << parts.second;
        }
    }

    TeskLib::Messenger::instance()->send("restartlevel");
    ASSERT_TRUE(dialogs()->isSkipLevelDialogShown());
    meter->capture();
    save("retry");
    ASSERT_NE(nullptr, dialogs()->getSkipsLabel());
    // The menu button stays drawn, dimmed, under the dialog: nothing of the skip part on it.
    expectApart({{"skips left", inkOf(dialogs()->getSkipsLabel())},
                 {"skip button", inkOf(dialogs()->getSkipButton())},
                 {"collected counter", inkOf(counter)},
                 {"dimmed menu button", inkOf(menu)}});
}

TEST_P(HudWindowTest, AClickOnTheMenuButtonOpensTheGameMenu) {
    Tesk::ButtonGizmo* menu = level->getHud().getMenuButton();
    ASSERT_NE(nullptr, menu);
    ASSERT_FALSE(model()->isGameMenuShown());
    const TeskLib::Vector2 at = menu->getPosition();
    input->move(0, at.x, at.y);
    Zav::instance()->update();
    ASSERT_EQ(menu, model()->objectAt(input->mouse(0)->getPosition()))
        << "the menu button is not under the mouse at " << at.x << "," << at.y;
    input->click(0);
    Zav::instance()->update();
    EXPECT_TRUE(model()->isGameMenuShown()) << env.logText();
    meter->capture();
    save("menu");
}

// After the goal the end-of-level tank hangs its continue button on a chain that drops in from
// above the screen and swings: once in, the button stays wholly on screen through its swing.
TEST_P(HudWindowTest, TheTanksContinueButtonSwingsOnScreen) {
    level->ensureTankScene();
    Zav::instance()->buildEolTank(); // as the level's goal does
    Tesk::Scene* tank = level->getTankScene();
    ASSERT_NE(nullptr, tank);
    auto* button = tank->findAs<Tesk::ButtonGizmo>("continue_button");
    ASSERT_NE(nullptr, button) << env.logText();
    const float w = float(graphics->getWidth()), h = float(graphics->getHeight());
    float lowest = -1e9f, leftmost = 1e9f, rightmost = -1e9f;
    for (int n = 1; n <= 900; ++n) {
        env.advanceTimeMs(20);
        Zav::instance()->update();
        if (n < 150 || n % 10 != 0) {
            continue;
        }
        const TeskLib::Vector2 c =
            tank->getCamera()->worldToScreen(button->getPosition(), button->getDepth());
        const float hw = 0.5f * float(button->getWidth()), hh = 0.5f * float(button->getHeight());
        EXPECT_TRUE(c.x - hw >= 0 && c.x + hw <= w && c.y - hh >= 0 && c.y + hh <= h)
            << "update " << n << ": the button's box " << c.x - hw << "," << c.y - hh << " "
            << c.x + hw << "," << c.y + hh << " leaves the " << w << " by " << h << " screen";
        lowest = std::max(lowest, c.y);
        leftmost = std::min(leftmost, c.x);
        rightmost = std::max(rightmost, c.x);
        if (n == 400) {
            meter->capture();
            save("tank");
        }
    }
    RecordProperty("swing", std::to_string(leftmost) + ".." + std::to_string(rightmost));
}

INSTANTIATE_TEST_SUITE_P(Sizes, HudWindowTest,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(1024, 768),
                                           std::make_pair(1280, 720), std::make_pair(1280, 800),
                                           std::make_pair(1920, 1080)));

} // namespace

namespace {

// The tower level: its corner texts, the way back and the connection line and button.
class TowerHudWindowTest : public HudWindowTest {
protected:
    const char* levelName() const override { return "tolv"; }
};

TEST_P(TowerHudWindowTest, TheCornerTextsAndButtonsFitTheScreenApart) {
    Zav::instance()->updateTowerHud(); // the figures and the connection line, as each tick
    meter->capture();
    save("tower");
    Tesk::Scene* scene = level->getScene();
    std::vector<std::pair<std::string, Box>> parts;
    const Box viewport = screenink::viewportOf(*graphics);
    for (const char* id : {"metershigh", "height", "ballsused", "name", "zoomout", "connect",
                           "linetext_disconnected"}) {
        Tesk::SceneObject* object = scene->find(id);
        ASSERT_NE(nullptr, object) << id;
        ASSERT_TRUE(object->isVisible()) << id;
        const Box ink = inkOf(object);
        parts.emplace_back(id, ink);
        EXPECT_TRUE(!ink.empty() && ink.inside(viewport)) << id << " " << ink;
        // The corner texts (aligned right) keep clear of the right edge, rim and all.
        auto* label = dynamic_cast<Tesk::LabelGizmo*>(object);
        if (label != nullptr && label->getHAlign() == Tesk::LabelGizmo::ALIGN_RIGHT) {
            EXPECT_LE(ink.r, viewport.r - 4 * graphics->getSurfaceHeight() / 600)
                << id << " " << ink << " touches the right edge";
            EXPECT_GE(label->getPosition().x - float(label->getWidth()), 0.0f) << id;
        }
        for (size_t j = 0; j + 1 < parts.size(); ++j) {
            EXPECT_FALSE(ink.overlaps(parts[j].second))
                << id << " " << ink << " overlaps " << parts[j].first << " " << parts[j].second;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TowerHudWindowTest,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(1024, 768),
                                           std::make_pair(1280, 720), std::make_pair(1280, 800),
                                           std::make_pair(1920, 1080)));

} // namespace
