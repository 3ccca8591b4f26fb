// The game renderer on our first level, HelloWorld, in a real window (Xvfb) at 800 by 600 and at
// 1920 by 1080: the game model plays the level with the letterbox shown and four mice in the
// window. Two frames are saved in the build folder for a look (renderer-<w>x<h>-drag.png and
// renderer-<w>x<h>-cursors.png):
// - mid-drag: mouse 0 holds a free ball near the structure with two preview strands and its
//   grab marker (its own cursor is hidden: the ball shows where it is), mouse 1 hovers another
//   free ball (its marker in its colour), mice 2 and 3 sweep across with their trails;
// - cursors: nothing held, the four coloured cursors with their trails.
#include "engine/core/Mouse.h"
#include "engine/platform/LinuxGraphics.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/flow/Model.h"
#include "game/flow/NolpCursor.h"
#include "game/flow/Zav.h"
#include "game/flow/ZavRenderer.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "tests/game/flow/GameWindowKit.h"

#include "support/RecordingGraphics.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifndef ZV_GAME_DIR
#error "the renderer window test plays the game directory's first level (ZV_GAME_DIR)"
#endif

using TeskLib::Vector2;

namespace {

const uint32_t kColors[4] = {0xFFFF5A3Cu, 0xFF3CC8FFu, 0xFF8CE040u, 0xFFFFD23Cu};

int channelDistance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift : {0, 8, 16}) {
        d += std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF));
    }
    return d;
}

class RendererWindowTest : public gamewindow::GameWindowTest,
                           public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openGameWindow(GetParam().first, GetParam().second,
                                               "res/levels/HelloWorld/HelloWorld.level.bin"));
        for (int i = 0; i < 4; ++i) {
            mice[i] = std::make_unique<Tesk::Mouse>(i);
            env.setMouse(i, mice[i].get());
        }
        // The factories as the game's start-up makes them; the game's teardown deletes them.
        Zav::create();
        Zav::createFactories(false);
        renderer = std::make_unique<ZavRenderer>();
        std::srand(1);
        model()->createCursors();
        model()->setControllingMouse(0);

        level = LevelFactory::instance()->loadLevel("HelloWorld", false).release();
        ASSERT_NE(nullptr, level) << env.logText();
        delete level->takeIntroCamera(); // the camera stays where the test puts it
        model()->setNextLevel(LevelModelPtr(level));
        model()->setState(Model::LEVEL);
        ASSERT_EQ(level, model()->getCurrentLevelModel());
        for (int i = 0; i < 4; ++i) {
            level->setCursorColor(i, kColors[i]);
        }
        level->setLetterboxed(true, true);
        Tesk::Camera* camera = level->getScene()->getCamera();
        camera->setPosition(40, 300);
        camera->setZoom(0.62f);
    }

    void TearDown() override {
        renderer.reset();
        Zav::destroy(); // the model deletes the level, then the factories go
        for (int i = 0; i < 4; ++i) {
            env.setMouse(i, nullptr);
        }
        GameWindowTest::TearDown();
    }

    static Model* model() {
        return Zav::instance()->getModel();
    }
    Tesk::Camera* camera() {
        return level->getScene()->getCamera();
    }

    // The mouse enters the window at the screen point and its cursor's trail follows the path.
    void mouseAlong(int i, const std::vector<Vector2>& path) {
        mice[i]->setConnected(true);
        mice[i]->enter();
        for (const Vector2& p : path) {
            mice[i]->move(int(p.x), int(p.y));
            model()->getCursor(i)->update(mice[i]->getPosition());
        }
    }
    // A rest at a, then a fast sweep to b in 12 updates.
    void sweep(int i, const Vector2& a, const Vector2& b) {
        std::vector<Vector2> path(NolpCursor::TRAIL_LENGTH, a);
        for (int k = 0; k <= 12; ++k) {
            path.push_back(a + (b - a) * (float(k) / 12.0f));
        }
        mouseAlong(i, path);
        heading[i] = (b - a).normalized();
    }
    Vector2 screenOf(const Vector2& world) {
        return camera()->worldToScreen(world, 0.0f);
    }
    // The window pixel under a virtual screen point.
    uint32_t pixelAtScreen(const Vector2& s) {
        const float kx = float(graphics->getSurfaceWidth()) / float(graphics->getWidth());
        const float ky = float(graphics->getSurfaceHeight()) / float(graphics->getHeight());
        return readPixel(*graphics, int(s.x * kx), int(s.y * ky));
    }
    void frame(const std::string& what) {
        graphics->beginFrame();
        renderer->draw(graphics.get());
        graphics->endFrame();
        const std::string name = std::string(ZV_BINARY_DIR) + "/renderer-" +
                                 std::to_string(GetParam().first) + "x" +
                                 std::to_string(GetParam().second) + "-" + what + ".png";
        EXPECT_TRUE(
            saveFrame(*graphics, name, graphics->getSurfaceWidth(), graphics->getSurfaceHeight()));
    }
    std::vector<NolpBall*> balls(bool withStrands) {
        std::vector<NolpBall*> out;
        for (int i = 0; i < level->getBallCount(); ++i) {
            if (level->getBall(i)->hasStrands() == withStrands) {
                out.push_back(level->getBall(i));
            }
        }
        return out;
    }
    // The bars, and the cursor's coloured rim around its black core on its leading side (the
    // black cores of the older copies cover the rest).
    void expectBarsAndCursorRing(int i, const Vector2& at) {
        const float h = float(graphics->getHeight());
        EXPECT_EQ(0xFF000000u, pixelAtScreen(Vector2(20, 0.1f * h)));
        EXPECT_EQ(0xFF000000u, pixelAtScreen(Vector2(20, 0.9f * h)));
        const uint32_t ring = pixelAtScreen(at + heading[i] * (i == 0 ? 9.4f : 6.3f));
        EXPECT_LT(channelDistance(ring, kColors[i]), 150)
            << "ring of cursor " << i << ": " << std::hex << ring;
        // The core is black; a guest's cursor is translucent (at most 300 / 420 opaque).
        const uint32_t core = pixelAtScreen(at);
        EXPECT_GT(channelDistance(ring, 0xFF000000u), channelDistance(core, 0xFF000000u) + 120)
            << "core of cursor " << i << ": " << std::hex << core;
    }

    std::unique_ptr<Tesk::Mouse> mice[4];
    std::unique_ptr<ZavRenderer> renderer;
    LevelModel* level = nullptr;
    Vector2 heading[4];
};

TEST_P(RendererWindowTest, MidDragWithPreviewsMarkersTrailsAndLetterbox) {
    const std::vector<NolpBall*> structure = balls(true);
    const std::vector<NolpBall*> free = balls(false);
    ASSERT_GE(structure.size(), 2u);
    ASSERT_GE(free.size(), 2u);
    const float w = float(graphics->getWidth());
    const float h = float(graphics->getHeight());

    // Mouse 0 drags a free ball just above the two highest structure balls.
    std::vector<NolpBall*> top = structure;
    std::sort(top.begin(), top.end(),
              [](NolpBall* a, NolpBall* b) { return a->getPosition().y > b->getPosition().y; });
    NolpBall* held = free[0];
    const Vector2 spot = (top[0]->getPosition() + top[1]->getPosition()) * 0.5f + Vector2(0, 70);
    held->setPosition(spot);
    held->setState(NolpBall::DRAGGING);
    level->getHand().setHeldBall(0, held);
    level->getHand().setHoveredBall(0, held);
    for (NolpBall* other : {top[0], top[1]}) {
        NolpStrand* preview = new NolpStrand(held->getType(), held, other);
        preview->setEnabled(false);
        level->addStrand(preview);
        ASSERT_TRUE(level->getHand().addPreviewStrand(0, preview));
    }
    sweep(0, screenOf(spot) + Vector2(-60, 40), screenOf(spot));
    // Mouse 1 hovers the other free ball.
    level->getHand().setHoveredBall(1, free[1]);
    mouseAlong(1, std::vector<Vector2>(NolpCursor::TRAIL_LENGTH,
                                       screenOf(free[1]->getPosition()) + Vector2(14, -10)));
    sweep(2, Vector2(0.15f * w, 0.7f * h), Vector2(0.35f * w, 0.62f * h));
    sweep(3, Vector2(0.9f * w, 0.3f * h), Vector2(0.7f * w, 0.4f * h));
    for (int i = 0; i < 7; ++i) {
        level->getHand().updateCursorMarker(0); // the markers swell to their full size
        level->getHand().updateCursorMarker(1);
    }
    env.setTimeMs(1300);
    frame("drag");
    EXPECT_EQ(0, env.countLogLines("WARNING")) << env.logText();

    // The bars; mouse 1's cursor at rest; mouse 0's cursor hidden behind its ball.
    const float hr = float(graphics->getHeight());
    EXPECT_EQ(0xFF000000u, pixelAtScreen(Vector2(20, 0.1f * hr)));
    EXPECT_EQ(0xFF000000u, pixelAtScreen(Vector2(20, 0.9f * hr)));
    const Vector2 at1 = mice[1]->getPosition();
    EXPECT_LT(channelDistance(pixelAtScreen(at1 + Vector2(6.3f, 0)), kColors[1]), 150);
    // Mouse 2's newest copy leads its trail in its colour.
    const Vector2 at2 = mice[2]->getPosition();
    EXPECT_LT(channelDistance(pixelAtScreen(at2 + heading[2] * 6.3f), kColors[2]), 150);
}

TEST_P(RendererWindowTest, FourColouredCursorsWithTrails) {
    const float w = float(graphics->getWidth());
    const float h = float(graphics->getHeight());
    sweep(0, Vector2(0.2f * w, 0.45f * h), Vector2(0.4f * w, 0.5f * h));
    sweep(1, Vector2(0.75f * w, 0.45f * h), Vector2(0.6f * w, 0.55f * h));
    sweep(2, Vector2(0.3f * w, 0.62f * h), Vector2(0.45f * w, 0.6f * h));
    sweep(3, Vector2(0.8f * w, 0.62f * h), Vector2(0.62f * w, 0.38f * h));
    env.setTimeMs(0); // the pulse at its middle
    frame("cursors");
    EXPECT_EQ(0, env.countLogLines("WARNING")) << env.logText();
    for (int i = 0; i < 4; ++i) {
        expectBarsAndCursorRing(i, mice[i]->getPosition());
    }
}

TEST_P(RendererWindowTest, CursorsHoldingOrdinaryBallsAreHiddenAndBarsCoverTheRest) {
    NolpBall* ball = balls(false).at(0);
    level->getHand().setHeldBall(2, ball);
    for (int i = 0; i < 4; ++i) {
        mouseAlong(i, {Vector2(100.0f + 50.0f * float(i), 300.0f)});
    }
    Tesk::Image* circle = manager->findLoadedImage("IMAGE_GLOBAL_CURSOR_CIRCLE");
    ASSERT_NE(nullptr, circle);
    auto cursorCopies = [&](RecordingGraphics& g) {
        int n = 0;
        for (const RecordingGraphics::Call* c : g.named("drawImage")) {
            n += c->object == circle ? 1 : 0;
        }
        return n;
    };
    const int w = graphics->getWidth();
    RecordingGraphics shown(w, 600);
    renderer->draw(&shown);
    EXPECT_EQ(3 * 2 * NolpCursor::TRAIL_LENGTH, cursorCopies(shown)); // mouse 2 holds a ball
    const std::vector<std::string> bars = shown.texts("fillRect");
    ASSERT_GE(bars.size(), 2u);
    EXPECT_EQ("fillRect(0, 0, " + std::to_string(w) + ", 105)", bars[bars.size() - 2]);
    EXPECT_EQ("fillRect(0, 495, " + std::to_string(w) + ", 106)", bars.back());

    // Without the letterbox the bars are 0 high at the top and 1 below the last row.
    level->getHand().setHeldBall(2, nullptr);
    level->setLetterboxed(false, true);
    mice[3]->setCursorVisible(false);
    RecordingGraphics hidden(w, 600);
    renderer->draw(&hidden);
    EXPECT_EQ(3 * 2 * NolpCursor::TRAIL_LENGTH, cursorCopies(hidden)); // mouse 3's flag is off
    const std::vector<std::string> open = hidden.texts("fillRect");
    ASSERT_GE(open.size(), 2u);
    EXPECT_EQ("fillRect(0, 0, " + std::to_string(w) + ", 0)", open[open.size() - 2]);
    EXPECT_EQ("fillRect(0, 600, " + std::to_string(w) + ", 1)", open.back());
}

// The loader thread sleeps until the main thread's updates have faded the loading screen's last
// line: a signal lost between its test and its sleep would keep it asleep for the whole wait
// (an hour here, past the test's time limit).
TEST_P(RendererWindowTest, TheLoadersWaitEndsWhenTheUpdatesEmptyTheLoadingScreen) {
    ZavRenderer* screen = renderer.get();
    EXPECT_FALSE(screen->waitForEmptyLoadingScreen(1)) << "nothing has faded yet";
    screen->endLoading();
    std::atomic<bool> waited{false};
    std::thread loader([&] { waited = screen->waitForEmptyLoadingScreen(3600 * 1000); });
    // Lets the loader fall asleep before the lines fade.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    while (!screen->isLoadingScreenEmpty()) {
        screen->updateLoadingScreen();
    }
    loader.join();
    EXPECT_TRUE(waited);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RendererWindowTest,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(1920, 1080)));

} // namespace
