// A level's heads-up display as a player meets it, played through the input path on a real
// window (Xvfb) in a run started as the program starts, by a new player on island 1's first
// level with its recorded moves:
// - the ball tank slides in at the right edge within about a second of the first ball going down
//   the pipe, its lift field follows the fill, and it slides out again once the level is won;
//   the end-of-level tank's continue button, clicked, falls out of sight with its chain;
// - a change of the window's size (and the full-screen toggle) lays out again what the screen
//   shows: the buttons, the collected counter and the tank stay wholly on the new screen at
//   their edges (the tank against the right edge, not cut by it), and the in-game menu opens
//   in its middle;
// - the in-game menu's "extra goal" button shows the level's OCD goal in a dialog whose OK
//   closes it, also for a level started from the command line, with no island behind it.
// - at 800 by 600 and at 1280 by 720: Escape leaves each page of a sign post's board as a click
//   does, the hidden tank lifts nothing, neither before its first ball nor after a skip, and
//   in our first two levels no ball lies under the buttons and the bombs lie apart.
// Frames are saved as hudplay-<what>.png in the build folder for a look.
#include "tests/game/flow/ProgramRunKit.h"
#include "tests/game/flow/ScreenInk.h"

#include "engine/core/KeyboardListener.h"
#include "engine/lib/Rect.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Camera.h"
#include "engine/scene/LabelGizmo.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/effects/MoviePlayer.h"
#include "game/flow/GameScreenDialogs.h"
#include "game/levels/CollectedGizmo.h"
#include "game/levels/SignPost.h"
#include "game/levels/TankGizmo.h"
#include "physics/LinearForceField.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#ifndef ZV_SOURCE_DIR
#error "the level is played by its recorded moves (ZV_SOURCE_DIR)"
#endif

// Not in the i386 build: there the game renderer's first frame of the intro ends the emulated
// program (llvmpipe under qemu-user), as for the journey.
#if !defined(ZV_32BIT)

namespace {

using screenink::Box;
using Keys = Tesk::KeyboardListener;

class HudPlayWindowTest : public gameflow::ProgramRunTest {
protected:
    void open(int width, int height) {
        ASSERT_NO_FATAL_FAILURE(
            setUpRun("res/levels/HelloWorld/HelloWorld.level.bin", "hudplay-", width, height));
    }

    // A new player in HelloWorld, its introduction over, the moves loaded.
    void enterHelloWorld() {
        ASSERT_NO_FATAL_FAILURE(startRun());
        ASSERT_NO_FATAL_FAILURE(newPlayerOnIslandOne());
        ASSERT_NO_FATAL_FAILURE(clickObject(model->getIslandLevel()->getScene(), "lb_HelloWorld"));
        ASSERT_NO_FATAL_FAILURE(settleIntoLevel());
    }
    void settleIntoLevel() {
        ASSERT_TRUE(settleIn(Model::LEVEL)) << env.logText();
        for (int i = 0; i < 1500 && !model->isScriptEmpty(); ++i) {
            update();
        }
        ASSERT_TRUE(model->isScriptEmpty()) << "the introduction never ends";
        update(30); // its letterbox bars slide away (the buttons are off under them)
        ASSERT_EQ(level()->getHud().getLetterboxFactor(), 0.0f);
        std::string error;
        ASSERT_TRUE(moves.load(gameflow::movesOf("HelloWorld").string(), &error)) << error;
    }
    // Plays the recorded moves, `step` after each update, until `done` (or the moves end).
    void playUntil(const std::function<bool()>& done, const std::function<void()>& step) {
        gameflow::MovePlayer mover(*input, *model, [&] {
            update();
            step();
        });
        std::string error;
        for (const MoveScript::Move& move : moves.getMoves()) {
            if (done()) {
                return;
            }
            ASSERT_TRUE(mover.play(move, &error)) << "line " << move.line << ": " << error;
        }
    }
    LevelModel* level() { return model->getLevel(); }
    TankGizmo* tank() { return level()->getTankGizmo(); }
    float width() { return float(window->getWidth()); }
    float height() { return float(window->getHeight()); }

    // What an element paints in the current frame, measured by hiding it.
    Box inkOf(Tesk::SceneObject* object) {
        screenink::InkMeter meter(*window, [this] {
            window->beginFrame();
            zav->draw(window.get());
            window->endFrame();
        });
        meter.capture();
        return meter.measure([object] { object->setVisible(false); },
                             [object] { object->setVisible(true); });
    }
    // Every element paints wholly inside the viewport.
    void expectOnScreen(const std::vector<std::pair<std::string, Tesk::SceneObject*>>& parts,
                        const std::string& when) {
        const Box viewport = screenink::viewportOf(*window);
        for (const auto& [name, object] : parts) {
            ASSERT_NE(object, nullptr) << name;
            const Box ink = inkOf(object);
            EXPECT_TRUE(screenink::wellInside(ink, viewport))
                << when << ": " << name << " paints " << ink << ", not wholly inside " << viewport;
        }
    }
    // The tank hangs at the right edge, whole: its glass ends against the edge (within a few
    // pixels) without being cut by it.
    void expectTankAtTheRightEdge(const std::string& when) {
        const Box viewport = screenink::viewportOf(*window);
        const Box ink = inkOf(tank());
        const int pixels = std::max(window->getSurfaceHeight() / window->getHeight(), 1);
        EXPECT_TRUE(screenink::wellInside(ink, viewport) && viewport.r - ink.r <= 4 * pixels &&
                    ink.r - ink.l >= 60 * pixels)
            << when << ": the tank paints " << ink << " in the viewport " << viewport;
    }

    // The window as the platform leaves it after a new video mode, then the game's notice.
    void resizeTo(int w, int h) {
        const int oldWidth = window->getWidth();
        const int oldHeight = window->getHeight();
        auto resized = std::make_unique<Tesk::LinuxGraphics>(w, h, true, 0);
        resized->setClearZ(0.0f); // as the game's start-up set it on the window
        env.setGraphics(resized.get());
        window = std::move(resized);
        zav->resize(oldWidth, oldHeight, window->getWidth(), window->getHeight());
        update(2);
    }

    // The skip-level dialog's visible label and button in the level's scene with that text and
    // that message.
    Tesk::LabelGizmo* dialogLabel(const std::string& text) {
        for (Tesk::SceneObject* object : model->getLevel()->getScene()->getObjects()) {
            auto* label = dynamic_cast<Tesk::LabelGizmo*>(object);
            if (label != nullptr && label->isVisible() && label->getText().toUtf8() == text) {
                return label;
            }
        }
        return nullptr;
    }
    Tesk::ButtonGizmo* dialogButton(const std::string& message) {
        for (Tesk::SceneObject* object : model->getLevel()->getScene()->getObjects()) {
            auto* button = dynamic_cast<Tesk::ButtonGizmo*>(object);
            if (button != nullptr && button->isVisible() && button->getClickMessage() == message) {
                return button;
            }
        }
        return nullptr;
    }
    GameScreenDialogs* dialogs() { return dynamic_cast<GameScreenDialogs*>(model->getDialogs()); }
    // Mouse 0 points at a screen-space object and clicks it.
    void clickAt(Tesk::SceneObject* object) {
        ASSERT_NE(object, nullptr);
        input->move(0, object->getPosition().x, object->getPosition().y);
        update(3);
        ASSERT_EQ(model->objectAt(input->mouse(0)->getPosition()), object) << object->getId();
        input->click(0);
        update(2);
    }
    // Escape opens the menu; its "extra goal" button shows the dialog with the goal, whose OK
    // closes it and gives the level the input back.
    void askForTheGoal(const std::string& goal) {
        input->key(0, Keys::KEY_ESCAPE);
        update(5);
        ASSERT_TRUE(model->isGameMenuShown());
        Tesk::SceneObject* button = model->getGameMenuScene()->find("showocdcriteria");
        ASSERT_NO_FATAL_FAILURE(clickAt(button));
        EXPECT_FALSE(model->isGameMenuShown());
        ASSERT_TRUE(dialogs()->isSkipLevelDialogShown());
        EXPECT_TRUE(zav->isInputDisabled());
        EXPECT_NE(dialogLabel("Going the extra mile"), nullptr);
        EXPECT_NE(dialogLabel(goal), nullptr) << "the dialog does not state \"" << goal << "\"";
        frame("goal");
        ASSERT_NO_FATAL_FAILURE(clickAt(dialogButton("hideocdcriteria")));
        EXPECT_FALSE(dialogs()->isSkipLevelDialogShown());
        EXPECT_FALSE(zav->isInputDisabled());
    }

    MoveScript moves;
};

TEST_F(HudPlayWindowTest, TheTankSlidesInWithTheFirstBallAndOutWhenTheLevelIsWon) {
    ASSERT_NO_FATAL_FAILURE(open(800, 600));
    ASSERT_NO_FATAL_FAILURE(enterHelloWorld());
    ASSERT_NE(tank(), nullptr);
    const float in = width() - TankGizmo::SHOWN_INSET;
    const float out = width() + TankGizmo::HIDDEN_OUTSET;
    EXPECT_FLOAT_EQ(tank()->getPosition().x, out) << "hidden before any ball is collected";
    int tick = 0, firstBall = -1, arrived = -1;
    LevelModel* level = model->getLevel();
    ASSERT_NO_FATAL_FAILURE(playUntil([&] { return level->isGoalReached(); },
                                      [&] {
                                          ++tick;
                                          if (firstBall < 0 && level->getBallsCollected() > 0) {
                                              firstBall = tick;
                                          }
                                          if (firstBall >= 0 && arrived < 0 &&
                                              std::fabs(tank()->getPosition().x - in) < 0.5f) {
                                              arrived = tick;
                                          }
                                      }));
    ASSERT_TRUE(level->isGoalReached()) << env.logText();
    ASSERT_GE(firstBall, 0);
    ASSERT_GE(arrived, 0) << "the tank stays at x = " << tank()->getPosition().x;
    EXPECT_GE(arrived - firstBall, 45) << "a slide of one second";
    EXPECT_LE(arrived - firstBall, 52) << "a slide of one second";
    frame("tank-in");
    // The liquid's lift acts up to the fill of the collected balls that reached the tank.
    ASSERT_GT(level->getTankBallCount(), 0);
    const auto* lift = dynamic_cast<const TeskLib::Rect*>(tank()->getLiftField()->getBoundary());
    ASSERT_NE(lift, nullptr);
    EXPECT_GT(TankGizmo::getFillHeight(), 0.0f);
    EXPECT_FLOAT_EQ(lift->getHeight(), TankGizmo::getFillHeight());

    // Won: the tank's continue ends the level, and the little tank slides away.
    ASSERT_NO_FATAL_FAILURE(continueFromTank());
    int gone = -1;
    for (int i = 1; i <= 100 && gone < 0; ++i) {
        update();
        if (std::fabs(tank()->getPosition().x - out) < 0.5f) {
            gone = i;
        }
    }
    EXPECT_GE(gone, 45) << "a slide of one second";
    EXPECT_LE(gone, 52) << "the tank stays at x = " << tank()->getPosition().x;
    // Clicked, the continue button has done its part: it falls away with its chain, out of
    // sight within three seconds, leaving the flush handle as the one thing to click.
    auto* next = level->getTankScene()->findAs<Tesk::ButtonGizmo>("continue_button");
    ASSERT_NE(next, nullptr);
    update(150 - gone);
    const Box ink = inkOf(next);
    EXPECT_TRUE(ink.empty()) << "three seconds after its click the continue button still paints "
                             << ink;
}

TEST_F(HudPlayWindowTest, AResizeAndTheFullScreenToggleKeepTheHudOnTheScreen) {
    ASSERT_NO_FATAL_FAILURE(open(1280, 720));
    ASSERT_NO_FATAL_FAILURE(enterHelloWorld());
    LevelModel* level = model->getLevel();
    const std::vector<std::pair<std::string, Tesk::SceneObject*>> hud = {
        {"menu button", level->getHud().getMenuButton()},
        {"retry button", level->getHud().getRetryButton()},
        {"collected counter", level->getHud().getCollectedGizmo()}};
    ASSERT_NO_FATAL_FAILURE(expectOnScreen(hud, "1280x720"));

    // While the level is played: its buttons and counter, the hidden tank and the menu.
    for (const auto& [w, h] : {std::make_pair(800, 600), std::make_pair(1280, 720)}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        ASSERT_NO_FATAL_FAILURE(resizeTo(w, h));
        frame("resized-" + size);
        ASSERT_NO_FATAL_FAILURE(expectOnScreen(hud, "resized to " + size));
        // At their edges of the new screen.
        const float inset = float(env.getUiInset());
        EXPECT_FLOAT_EQ(level->getHud().getMenuButton()->getPosition().x, width() - 40.0f - inset);
        EXPECT_FLOAT_EQ(tank()->getPosition().x, width() + TankGizmo::HIDDEN_OUTSET);
        EXPECT_FLOAT_EQ(level->getLetterboxRect().getWidth(), width());
        auto* corp = model->getIslandUiScene()->findAs<Tesk::ButtonGizmo>("gotoZorvaleCorp");
        ASSERT_NE(corp, nullptr);
        EXPECT_FLOAT_EQ(corp->getPosition().x, width() - 100.0f) << "the island interface";

        // The full-screen toggle hands the display scale to the cameras and moves nothing.
        level->getScene()->getCamera()->setBaseZoom(0.5f);
        zav->fullScreenToggled(false);
        update(2);
        EXPECT_FLOAT_EQ(level->getScene()->getCamera()->getBaseZoom(), model->getDisplayScale());
        ASSERT_NO_FATAL_FAILURE(expectOnScreen(hud, "toggled at " + size));

        // The menu opens in the middle of the new screen with all its buttons on it.
        input->key(0, Keys::KEY_ESCAPE);
        update(5);
        ASSERT_TRUE(model->isGameMenuShown());
        frame("menu-" + size);
        Tesk::Scene* menu = model->getGameMenuScene();
        EXPECT_FLOAT_EQ(menu->find("menupanel")->getPosition().x, float(window->getWidth() / 2));
        std::vector<std::pair<std::string, Tesk::SceneObject*>> menuParts;
        for (const char* id : {"menupanel", "resumegame", "showocdcriteria", "restartlevel",
                               "backtoisland", "quit"}) {
            menuParts.emplace_back(id, menu->find(id));
        }
        ASSERT_NO_FATAL_FAILURE(expectOnScreen(menuParts, "menu at " + size));
        ASSERT_NO_FATAL_FAILURE(clickAt(menu->find("resumegame")));
        ASSERT_FALSE(model->isGameMenuShown());
    }

    // Won, with the tank in: the tank and the counter follow the size too.
    ASSERT_NO_FATAL_FAILURE(playUntil([&] { return level->isGoalReached(); }, [] {}));
    ASSERT_TRUE(level->isGoalReached());
    update(60); // the tank has slid in
    ASSERT_TRUE(tank()->isShown());
    expectTankAtTheRightEdge("won at 1280x720");
    for (const auto& [w, h] : {std::make_pair(800, 600), std::make_pair(1280, 720)}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        ASSERT_NO_FATAL_FAILURE(resizeTo(w, h));
        frame("won-" + size);
        EXPECT_FLOAT_EQ(tank()->getPosition().x, width() - TankGizmo::SHOWN_INSET);
        expectTankAtTheRightEdge("won, resized to " + size);
        ASSERT_NO_FATAL_FAILURE(expectOnScreen(
            {{"collected counter", level->getHud().getCollectedGizmo()}}, "won at " + size));
    }
}

// The goal shown by the menu's button: the level's own from its island entry, whether the level
// was entered from its island map or started on its own from the command line.
TEST_F(HudPlayWindowTest, TheMenusExtraGoalButtonShowsTheLevelsOcdGoal) {
    ASSERT_NO_FATAL_FAILURE(open(800, 600));
    ASSERT_NO_FATAL_FAILURE(enterHelloWorld());
    ASSERT_NO_FATAL_FAILURE(askForTheGoal("Collect 9 balls or more."));
    stopRun();

    startLevel = "HelloWorld";
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_NO_FATAL_FAILURE(settleIntoLevel());
    ASSERT_EQ(model->getIslandModel()->getLevels().size(), 0u) << "no island behind the level";
    ASSERT_NO_FATAL_FAILURE(askForTheGoal("Collect 9 balls or more."));
}

class HudPlaySizesWindowTest : public HudPlayWindowTest,
                               public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(open(GetParam().first, GetParam().second)); }
    std::string size() const {
        return std::to_string(GetParam().first) + "x" + std::to_string(GetParam().second);
    }
    bool playing(const std::string& movie) {
        for (MoviePlayer* player : model->getMoviePlayers()) {
            if (player->getName() == movie) {
                return true;
            }
        }
        return false;
    }
};

// The board a sign shows waits for a click on each page; Escape leaves each page as the click
// does, the last one closing the board, and the level plays on.
TEST_P(HudPlaySizesWindowTest, EscapeClosesASignPostsBoard) {
    ASSERT_NO_FATAL_FAILURE(enterHelloWorld());
    SignPost* sign = nullptr;
    for (Tesk::SceneObject* object : level()->getScene()->getObjects()) {
        sign = sign != nullptr ? sign : dynamic_cast<SignPost*>(object);
    }
    ASSERT_NE(sign, nullptr) << "HelloWorld has a sign post";
    const size_t pages = sign->getPages().size();
    ASSERT_GE(pages, 1u);
    const TeskLib::Vector2 at =
        level()->getScene()->getCamera()->worldToScreen(sign->getPosition(), sign->getDepth());
    input->move(0, at.x, at.y);
    update(3);
    ASSERT_EQ(model->objectAt(input->mouse(0)->getPosition()), sign);
    input->click(0);
    for (size_t page = 0; page < pages; ++page) {
        bool waiting = false;
        for (int i = 0; i < 250 && !waiting; ++i) {
            update();
            waiting = playing("signpostDlg_loop") || playing("signpostDlgIsh_loop");
        }
        ASSERT_TRUE(waiting) << "page " << page << " never waits\n" << env.logText();
        ASSERT_TRUE(zav->isInputDisabled());
        frame(size() + "-sign-page" + std::to_string(page));
        input->key(0, Keys::KEY_ESCAPE);
        update();
    }
    EXPECT_TRUE(settleIn(Model::LEVEL, 250)) << "the board stays after Escape on every page";
    EXPECT_EQ(model->getMoviePlayerCount(), 0);
    EXPECT_FALSE(model->isGameMenuShown()) << "the key closed the board and did no more";
    frame(size() + "-sign-closed");
}

// A tank that is not shown lifts nothing: from the level's start, before any ball came down the
// pipe, and after a skip (the level ended with the tank never shown).
TEST_P(HudPlaySizesWindowTest, AHiddenTankLiftsNothingBeforeItsFirstBallNorAfterASkip) {
    ASSERT_NO_FATAL_FAILURE(enterHelloWorld());
    ASSERT_NE(tank(), nullptr);
    ASSERT_NE(tank()->getLiftField(), nullptr);
    ASSERT_FALSE(tank()->isShown());
    EXPECT_FALSE(tank()->getLiftField()->isEnabled()) << "at the start";
    ASSERT_NO_FATAL_FAILURE(clickAt(level()->getHud().getRetryButton()));
    ASSERT_TRUE(dialogs()->isSkipLevelDialogShown());
    ASSERT_NO_FATAL_FAILURE(clickAt(dialogs()->getSkipButton()));
    ASSERT_TRUE(level()->isLevelEnding()) << env.logText();
    ASSERT_NE(tank(), nullptr);
    ASSERT_FALSE(tank()->isShown());
    EXPECT_FALSE(tank()->getLiftField()->isEnabled()) << "after the skip";
    frame(size() + "-skipped");
}

// Our first levels, started as the command line starts them, in the view their introduction
// ends on once the balls have settled: no ball on the screen (asleep or awake) lies under the
// round retry button or the menu button, so what a player must reach or build towards is never
// hidden by them. In the second level each bomb also lies out of every other ball's hover reach
// (a hovered ball keeps the hand while the cursor is within its shape plus 60): a cursor on a
// bomb takes the bomb, whatever ball it passed on the way.
TEST_P(HudPlaySizesWindowTest, TheFirstLevelsBallsLieClearOfTheButtons) {
    for (const char* name : {"HelloWorld", "BulletinBoardSystem"}) {
        SCOPED_TRACE(name);
        startLevel = name;
        ASSERT_NO_FATAL_FAILURE(startRun());
        ASSERT_NO_FATAL_FAILURE(settleIntoLevel());
        update(100);
        frame(size() + "-" + name + "-settled");
        const Box retry = inkOf(level()->getHud().getRetryButton());
        const Box menu = inkOf(level()->getHud().getMenuButton());
        ASSERT_FALSE(retry.empty());
        ASSERT_FALSE(menu.empty());
        const float roundX = 0.5f * float(retry.l + retry.r);
        const float roundY = 0.5f * float(retry.t + retry.b);
        const float roundR = 0.5f * float(std::min(retry.r - retry.l, retry.b - retry.t));
        const Box viewport = screenink::viewportOf(*window);
        const float s = float(viewport.b - viewport.t) / height();
        Tesk::Camera* camera = level()->getScene()->getCamera();
        int seen = 0, bombs = 0;
        for (int i = 0; i < level()->getBallCount(); ++i) {
            NolpBall* ball = level()->getBall(i);
            const TeskLib::Vector2 c = camera->worldToScreen(ball->getPosition(), 0.0f);
            const TeskLib::Vector2 edge = camera->worldToScreen(
                ball->getPosition() + TeskLib::Vector2(ball->getNominalRadius(), 0.0f), 0.0f);
            const float x = float(viewport.l) + c.x * s, y = float(viewport.t) + c.y * s;
            const float r = (edge.x - c.x) * s;
            const Box box{int(x - r), int(y - r), int(x + r) + 1, int(y + r) + 1};
            const std::string what = ball->getType()->name + " ball " + std::to_string(i) +
                                     " at " + std::to_string(int(x)) + "," +
                                     std::to_string(int(y));
            if (box.overlaps(viewport)) { // one off the screen the player pans to
                ++seen;
                EXPECT_GT(std::hypot(x - roundX, y - roundY), r + roundR)
                    << what << " lies under the retry button " << retry;
                EXPECT_FALSE(box.overlaps(menu)) << what << " lies under the menu button " << menu;
            }
            if (ball->getType()->name != "Kaboom") {
                continue;
            }
            ++bombs;
            for (int j = 0; j < level()->getBallCount(); ++j) {
                NolpBall* other = level()->getBall(j);
                if (other->getType()->name != "Kaboom") {
                    EXPECT_GT((other->getPosition() - ball->getPosition()).length(),
                              other->getNominalRadius() + 60.0f)
                        << "a cursor on the bomb " << what << " is within the hover reach of "
                        << other->getType()->name << " ball " << j;
                }
            }
        }
        EXPECT_GT(seen, 10) << "the view shows too few of the level's balls";
        EXPECT_EQ(bombs, std::string(name) == "BulletinBoardSystem" ? 2 : 0);
        stopRun();
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, HudPlaySizesWindowTest,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(1280, 720)));

} // namespace

#endif // !ZV_32BIT
