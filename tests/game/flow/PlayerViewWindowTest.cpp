// What a player sees at the end of a level and of the last level, on the tower screen, in a level
// that fits one screen and after a skip, played as the program runs (ProgramRunKit: init,
// systems, loading, the input driver's mice) on a real window (Xvfb) at the window sizes players
// use. What is on the screen
// is measured in the window's pixels (ScreenInk.h). Frames are saved as view-<w>x<h>-<what>.png
// in the build folder for a look.
#include "tests/game/flow/ProgramRunKit.h"
#include "tests/game/flow/ScreenInk.h"

#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/NolpBall.h"
#include "game/core/LevelExit.h"
#include "game/effects/Actor.h"
#include "game/effects/LabelGizmo.h"
#include "game/effects/Movie.h"
#include "game/effects/MoviePlayer.h"
#include "game/levels/CollectedGizmo.h"
#include "game/levels/LevelModel.h"
#include "game/meta/Island.h"
#include "game/meta/IslandFactory.h"
#include "game/meta/IslandLevelMarker.h"
#include "game/meta/PlayerProfile.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Not in the i386 build: emulated, the levels played here outlast the suite's time limit.
#if !defined(ZV_32BIT)

namespace {

using screenink::Box;
using TeskLib::Vector2;

class PlayerViewWindowTest : public gameflow::ProgramRunTest,
                             public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override {
        const std::string size =
            std::to_string(GetParam().first) + "x" + std::to_string(GetParam().second);
        ASSERT_NO_FATAL_FAILURE(setUpRun("res/levels/HelloWorld/HelloWorld.level.bin",
                                         "view-" + size + "-", GetParam().first,
                                         GetParam().second));
        meter = std::make_unique<screenink::InkMeter>(*window, [this] {
            window->beginFrame();
            zav->draw(window.get());
            window->endFrame();
        });
    }

    // A virtual screen point in the window's pixels.
    Vector2 pixelOf(const Vector2& p) const {
        const Box v = screenink::viewportOf(*window);
        const float s = float(v.b - v.t) / float(window->getHeight());
        return Vector2(float(v.l) + p.x * s, float(v.t) + p.y * s);
    }

    // A new player named on the world map: island 1's map settled.
    void newPlayer() {
        ASSERT_NO_FATAL_FAILURE(startRun());
        ASSERT_NO_FATAL_FAILURE(newPlayerOnIslandOne());
    }

    std::unique_ptr<screenink::InkMeter> meter;
};

// The balls collected fall into the end-of-level tank and are seen there; the tally beside it
// is whole on the screen and clear of the glass; the glass stays below the letterbox's top bar.
TEST_P(PlayerViewWindowTest, TheCollectedBallsFillTheTankBesideAWholeTally) {
    ASSERT_NO_FATAL_FAILURE(newPlayer());
    onlySavedFramesInTheWindow = true; // the level's frames cost much and show nothing here
    ASSERT_NO_FATAL_FAILURE(playToGoal("HelloWorld"));
    onlySavedFramesInTheWindow = false;
    ASSERT_NO_FATAL_FAILURE(continueFromTank());
    ASSERT_NO_FATAL_FAILURE(waitUntilFlushable());
    update(100); // the balls settle in the liquid
    frame("tank");
    LevelModel* level = model->getLevel();
    ASSERT_GE(level->getTankBallCount(), level->getBallsRequired());
    meter->capture();

    // In the window's pixels: the tank's inner walls, 115 design pixels either side of the
    // middle, and the glass the cut-scenes draw round them (280 wide, in the middle of the
    // 1095-wide design area).
    float scale = 1.0f, xOffset = 0.0f, yOffset = 0.0f;
    zav->getScreenMapping(&scale, &xOffset, &yOffset);
    const float middle = float(window->getWidth() / 2);
    const Vector2 left = pixelOf(Vector2(middle - 115.0f * scale, 0.0f));
    const Vector2 right = pixelOf(Vector2(middle + 115.0f * scale, 0.0f));
    const Vector2 glass = pixelOf(Vector2(xOffset + (1095.0f - 280.0f) / 2.0f * scale, 0.0f));

    // The tank's balls: what changes while they are out of sight.
    std::vector<Vector2> at;
    const Box balls = meter->measure(
        [&] {
            for (int i = 0; i < level->getTankBallCount(); ++i) {
                at.push_back(level->getTankBall(i)->getPosition());
                level->getTankBall(i)->setPosition(5000.0f, 5000.0f);
            }
        },
        [&] {
            for (int i = 0; i < level->getTankBallCount(); ++i) {
                level->getTankBall(i)->setPosition(at[size_t(i)]);
            }
        });
    EXPECT_FALSE(balls.empty()) << "the tank shows none of its balls";
    // A ball against a wall draws its rim up to the wall's face: the glass is 4 pixels thick.
    const float rim = 4.0f * float(window->getSurfaceHeight()) / 600.0f;
    EXPECT_TRUE(balls.l > left.x - rim && balls.r < right.x + rim)
        << "the balls " << balls << " are not in the glass between " << left.x << " and "
        << right.x;

    // The tally: what changes while the cut-scenes' texts say nothing.
    std::vector<std::pair<::LabelGizmo*, Tesk::UString>> texts;
    for (MoviePlayer* player : model->getMoviePlayers()) {
        Movie* movie = player->getMovie();
        for (int i = 0; movie != nullptr && i < movie->getActorCount(); ++i) {
            if (::LabelGizmo* label = movie->getActor(i)->getLabel()) {
                texts.emplace_back(label, label->getText());
            }
        }
    }
    ASSERT_FALSE(texts.empty()) << "no tally on the screen";
    const Box tally = meter->measure(
        [&] {
            for (auto& text : texts) {
                text.first->setText(Tesk::UString(""));
            }
        },
        [&] {
            for (auto& text : texts) {
                text.first->setText(text.second);
            }
        });
    const Box viewport = screenink::viewportOf(*window);
    EXPECT_TRUE(screenink::wellInside(tally, viewport))
        << "the tally " << tally << " is cut by the edge of " << viewport;
    EXPECT_LT(tally.r, glass.x) << "the tally " << tally << " runs into the glass";

    // The glass, lid and all, lies below the top letterbox bar: drawn alone, as its cut-scene
    // draws it now, and measured.
    MoviePlayer* shows = nullptr;
    Actor* art = nullptr;
    for (MoviePlayer* player : model->getMoviePlayers()) {
        Movie* movie = player->getMovie();
        for (int i = 0; movie != nullptr && i < movie->getActorCount(); ++i) {
            const std::string& id = movie->getActor(i)->getRecord()->imageId;
            if (id.size() > 5 && id.compare(id.size() - 5, 5, "_TANK") == 0) {
                shows = player;
                art = movie->getActor(i);
            }
        }
    }
    ASSERT_NE(art, nullptr) << "no cut-scene draws the glass";
    const float now = shows->usesRealClock() ? zav->getRealTime() : zav->getGameTime();
    auto alone = [&](Actor* actor) {
        window->beginFrame();
        if (actor != nullptr) {
            actor->draw(window.get(), shows->getMovieTime(now), scale, xOffset, yOffset);
        }
        window->endFrame();
        return readFrame(*window, window->getSurfaceWidth(), window->getSurfaceHeight());
    };
    const Box lid = meter->changed(alone(nullptr), alone(art));
    const float bar = pixelOf(Vector2(0.0f, level->getLetterboxRect().top)).y;
    EXPECT_FALSE(lid.empty());
    EXPECT_GE(float(lid.t), bar) << "the glass " << lid << " reaches into the top bar, which ends at "
                                 << bar;
}

// The tower screen opens on the tower and stays there while the pointer rests where it took
// the click that opened it: the corporation's button of the island map, in the corner where
// the hand pans the view.
TEST_P(PlayerViewWindowTest, TheTowerScreenOpensOnTheTower) {
    openStore();
    PlayerProfileFactory::create();
    PlayerProfile* player = PlayerProfileFactory::instance()->createProfile(0, "Wren");
    ASSERT_NE(player, nullptr);
    player->setCorporationUnlocked();
    // The base and three earned balls lying about.
    ASSERT_TRUE(
        player->setTowerText("b:Drained:-55.00:100.00:0.00:0.00:b:Drained:55.00:100.00:0.00:0.00"
                             ":b:Drained:0.00:200.00:0.00:0.00:b:Drained:-150.00:40.00:0.00:0.00"
                             ":b:Drained:150.00:40.00:0.00:0.00:b:Drained:250.00:40.00:0.00:0.00"
                             ":s:Drained:0:1:8.5000:110.00:0:s:Drained:1:2:8.5000:114.02:0"
                             ":s:Drained:2:0:8.5000:114.02:0"));
    PlayerProfileFactory::destroy();
    closeStore();
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
    ASSERT_NO_FATAL_FAILURE(clickObject(model->getWorldLevel()->getScene(), "island1"));
    ASSERT_TRUE(settleIn(Model::ISLAND_MAP)) << env.logText();
    frameStep = PROGRAM_FRAME_STEP; // the view pans as fast as in the program
    auto* corp = model->getIslandUiScene()->findAs<Tesk::ButtonGizmo>("gotoZorvaleCorp");
    ASSERT_NE(corp, nullptr);
    ASSERT_TRUE(corp->isVisible());
    input->move(0, corp->getPosition().x, corp->getPosition().y);
    update(3);
    ASSERT_EQ(model->objectAt(input->mouse(0)->getPosition()), corp);
    input->click(0);
    update();
    ASSERT_TRUE(settleIn(Model::LEVEL, 6000)) << env.logText();
    update(250); // five seconds with the pointer resting
    frame("tower");
    LevelModel* level = model->getLevel();
    Tesk::Camera* camera = level->getScene()->getCamera();
    int tower = 0;
    for (int i = 0; i < level->getBallCount(); ++i) {
        NolpBall* ball = level->getBall(i);
        if (ball->hasEnabledStrand()) {
            ++tower;
            EXPECT_TRUE(camera->isOnScreen(ball->getPosition(), 0.0f, -20.0f))
                << "a ball of the tower at " << ball->getPosition().x << ","
                << ball->getPosition().y << " is off the screen; the view is at "
                << camera->getPosition().x << "," << camera->getPosition().y;
        }
    }
    EXPECT_EQ(tower, 3);

    // Once the pointer moves in the corner, the view pans.
    const Vector2 before = camera->getPosition();
    input->move(0, corp->getPosition().x + 1.0f, corp->getPosition().y);
    update(50);
    EXPECT_GT(camera->getPosition().x, before.x + 10.0f) << "the hand no longer pans the view";
}

// WillowBend, a level on one screen: it opens unzoomed whatever the screen's shape, with the
// pipe's mouth in view and clear of the collected counter.
TEST_P(PlayerViewWindowTest, ALevelOnOneScreenOpensWhole) {
    startLevel = "WillowBend";
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_TRUE(settleIn(Model::LEVEL, 6000)) << env.logText();
    update(100);
    LevelModel* level = model->getLevel();
    Tesk::Camera* camera = level->getScene()->getCamera();
    EXPECT_NEAR(camera->getScale() / camera->getBaseZoom(), 1.0f, 1e-3f) << "the view is zoomed";
    meter->capture();
    frame("willowbend");
    ASSERT_NE(level->getExit(), nullptr);
    const Vector2 mouth = pixelOf(camera->worldToScreen(level->getExit()->getPosition(), 0.0f));
    const Box viewport = screenink::viewportOf(*window);
    EXPECT_TRUE(mouth.x > viewport.l && mouth.x < viewport.r && mouth.y > viewport.t &&
                mouth.y < viewport.b)
        << "the pipe's mouth " << mouth.x << "," << mouth.y << " is off the screen";
    CollectedGizmo* counter = level->getHud().getCollectedGizmo();
    ASSERT_NE(counter, nullptr);
    const Box ink = meter->measure([counter] { counter->setVisible(false); },
                                   [counter] { counter->setVisible(true); });
    const float margin = 40.0f * float(viewport.b - viewport.t) / 600.0f; // the mouth's size
    EXPECT_FALSE(mouth.x > ink.l - margin && mouth.x < ink.r + margin && mouth.y > ink.t - margin &&
                 mouth.y < ink.b + margin)
        << "the pipe's mouth " << mouth.x << "," << mouth.y << " is under the counter " << ink;
}

// The game's last level, won by a player who has won every other: the continue button, clicked,
// falls out of view with its chain at once, before the tank fills, whatever the screen's shape.
TEST_P(PlayerViewWindowTest, TheLastLevelsClickedContinueButtonFallsAway) {
    const std::string last = "ObservatoryObservationStation";
    ASSERT_NO_FATAL_FAILURE(startRun());
    std::vector<std::string> won;
    for (int i = 0; i < IslandFactory::ISLAND_COUNT; ++i) {
        const Island* island = IslandFactory::instance()->getIsland(i);
        ASSERT_NE(island, nullptr);
        for (int m = 0; m < island->getLevelCount(); ++m) {
            if (island->getLevelAt(m)->id != last) {
                won.push_back(island->getLevelAt(m)->id);
            }
        }
    }
    stopRun();
    clearSaves();
    ASSERT_NO_FATAL_FAILURE(saveProfile(won));
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
    ASSERT_NO_FATAL_FAILURE(clickObject(model->getWorldLevel()->getScene(), "island5"));
    ASSERT_TRUE(settleIn(Model::ISLAND_MAP, 6000)) << env.logText();
    onlySavedFramesInTheWindow = true; // the level's frames cost much and show nothing here
    ASSERT_NO_FATAL_FAILURE(playToGoal(last));
    onlySavedFramesInTheWindow = false;
    ASSERT_NO_FATAL_FAILURE(continueFromTank());
    LevelModel* level = model->getLevel();
    Tesk::Scene* tank = level->getTankScene();
    auto* button = tank->findAs<Tesk::ButtonGizmo>("continue_button");
    ASSERT_NE(button, nullptr);
    const float h = float(window->getHeight());
    int gone = -1;
    for (int n = 1; n <= 150 && gone < 0; ++n) {
        update();
        const Vector2 at =
            tank->getCamera()->worldToScreen(button->getPosition(), button->getDepth());
        if (at.y - 0.5f * float(button->getWidth()) > h) { // turned a quarter: width is height
            gone = n;
        }
        if (n == 25) {
            frame("last-continue");
        }
    }
    EXPECT_GT(gone, 0) << "the clicked continue button still hangs in view after 3 s, at "
                       << tank->getCamera()
                              ->worldToScreen(button->getPosition(), button->getDepth())
                              .y
                       << " of " << h << "\n"
                       << env.logText();
    EXPECT_LE(gone, 100) << "the clicked continue button takes over 2 s to fall out of view";
}

// A skipped level: the log says it was skipped, not finished with no ball, and its button loses
// the arrow that asks the player to play it.
TEST_P(PlayerViewWindowTest, ASkippedLevelIsLoggedAsSkippedAndLosesItsArrow) {
    ASSERT_NO_FATAL_FAILURE(newPlayer());
    // The arrow over HelloWorld's button: its yellow pixels above the button.
    auto arrowPixels = [this]() {
        update(25);
        meter->capture();
        Tesk::SceneObject* button = model->getLevelButton("HelloWorld");
        EXPECT_NE(button, nullptr);
        if (button == nullptr) {
            return -1;
        }
        Tesk::Camera* camera = model->getIslandLevel()->getScene()->getCamera();
        const Vector2 p = camera->worldToScreen(button->getPosition(), button->getDepth());
        const Vector2 a = pixelOf(Vector2(p.x - 24.0f, p.y - 110.0f));
        const Vector2 b = pixelOf(Vector2(p.x + 24.0f, p.y - 15.0f));
        const int w = window->getSurfaceWidth();
        const int h = window->getSurfaceHeight();
        int count = 0;
        for (int y = std::max(0, int(a.y)); y < std::min(h, int(b.y)); ++y) {
            for (int x = std::max(0, int(a.x)); x < std::min(w, int(b.x)); ++x) {
                const uint32_t c = meter->frame()[size_t(y) * size_t(w) + size_t(x)];
                const int r = c >> 24, g = (c >> 16) & 0xff, bl = (c >> 8) & 0xff;
                count += r > 220 && g > 120 && g < 230 && bl < 110;
            }
        }
        return count;
    };
    EXPECT_GT(arrowPixels(), 100) << "a new player's first level has its arrow";
    ASSERT_NO_FATAL_FAILURE(clickObject(model->getIslandLevel()->getScene(), "lb_HelloWorld"));
    ASSERT_TRUE(settleIn(Model::LEVEL)) << env.logText();
    for (int i = 0; i < 1500 && !model->isScriptEmpty(); ++i) {
        update();
    }
    Tesk::ButtonGizmo* retry = model->getLevel()->getHud().getRetryButton();
    ASSERT_NE(retry, nullptr);
    const Vector2 at =
        retry->getUseCamera() != 0
            ? retry->getScene()->getCamera()->worldToScreen(retry->getPosition(), retry->getDepth())
            : retry->getPosition();
    input->move(0, at.x, at.y);
    update(3);
    ASSERT_EQ(model->objectAt(input->mouse(0)->getPosition()), retry);
    input->click(0);
    update(2);
    auto* dialogs = dynamic_cast<GameScreenDialogs*>(model->getDialogs());
    ASSERT_TRUE(dialogs->isSkipLevelDialogShown());
    Tesk::ButtonGizmo* skip = dialogs->getSkipButton();
    ASSERT_TRUE(skip->isVisible());
    input->move(0, skip->getPosition().x, skip->getPosition().y);
    update(3);
    input->click(0);
    update();
    ASSERT_TRUE(settleIn(Model::ISLAND_MAP, 6000)) << env.logText();
    EXPECT_TRUE(profile()->isLevelSkipped("HelloWorld"));
    EXPECT_TRUE(env.logContains("skipped level 'HelloWorld'")) << env.logText();
    EXPECT_FALSE(env.logContains("finished level 'HelloWorld'")) << env.logText();
    EXPECT_EQ(arrowPixels(), 0) << "the skipped level still asks to be played";
    frame("skipped");
}

INSTANTIATE_TEST_SUITE_P(Sizes, PlayerViewWindowTest,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(1024, 768),
                                           std::make_pair(1280, 720), std::make_pair(1920, 1080)),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

} // namespace

#endif // !ZV_32BIT
