// Our first level, HelloWorld, loaded from the game directory through the level factory (its
// encrypted level and scene files, its resource group) and drawn by the OpenGL renderer on a
// real window (Xvfb) at 800 by 600 and at 1920 by 1080. The pixels must show the balls, the
// strands, the pipe and the sign post where the level file puts them; each frame is saved as
// level-brookside-<w>x<h>.png in the build folder for a look.
#include "tests/game/levels/LevelWindowKit.h"

#include "engine/core/Mouse.h"
#include "game/balls/BallTemplate.h"
#include "game/core/GameState.h"
#include "game/core/LevelExit.h"
#include "game/core/Pipe.h"
#include "game/levels/SignPost.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

using TeskLib::Vector2;

namespace {

int channelDistance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift : {0, 8, 16}) {
        d += std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF));
    }
    return d;
}

class LevelWindowTest : public LevelWindowKit,
                        public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override {
        options.marker = "res/levels/HelloWorld/HelloWorld.level.bin";
        options.width = GetParam().first;
        options.height = GetParam().second;
        ASSERT_NO_FATAL_FAILURE(LevelWindowKit::SetUp());
    }

    // The level as the game shows it: the scene behind (scenery, geometry, pipe), the strands and
    // balls through their renderers, then the scene's nearer objects (sign post).
    void frame() {
        beginLevelFrame();
        endLevelFrame();
    }

    // The window pixel under a world point at depth 0, and the same after the frame drawn without
    // `hidden` (what the object itself adds there).
    Vector2 screenOf(const Vector2& world) {
        const Vector2 s = level->getScene()->getCamera()->worldToScreen(world, 0.0f);
        const float kx = float(graphics->getSurfaceWidth()) / float(graphics->getWidth());
        const float ky = float(graphics->getSurfaceHeight()) / float(graphics->getHeight());
        return Vector2(s.x * kx, s.y * ky);
    }
    uint32_t pixelAt(const Vector2& world) {
        const Vector2 s = screenOf(world);
        return readPixel(*graphics, int(s.x), int(s.y));
    }
};

TEST_P(LevelWindowTest, HelloWorldShowsItsBallsStrandsPipeAndSignPost) {
    level = LevelFactory::instance()->loadLevel("HelloWorld", false).release();
    ASSERT_NE(nullptr, level) << env.logText();
    EXPECT_EQ(0, env.countLogLines("WARNING")) << env.logText();
    EXPECT_EQ(0, env.countLogLines("ERROR")) << env.logText();
    ASSERT_EQ(19, level->getBallCount());
    ASSERT_EQ(7, level->getStrandCount());
    ASSERT_NE(nullptr, level->getExit());
    ASSERT_NE(nullptr, level->getPipe());
    EXPECT_EQ(5, level->getPipe()->getVertexCount());
    EXPECT_EQ(4, level->getBallsRequired());
    EXPECT_EQ("SOUND_MUSIC_AMBIENT2", level->getMusicId());
    EXPECT_NE(nullptr, level->getLoopSound());
    ASSERT_NE(nullptr, level->getIntroCamera());
    SignPost* sign = nullptr;
    for (Tesk::SceneObject* object : level->getScene()->getObjects()) {
        if (auto* s = dynamic_cast<SignPost*>(object)) {
            sign = s;
        }
    }
    ASSERT_NE(nullptr, sign);

    // Zoomed out over the whole meadow, from the sign post to the shelf.
    Tesk::Camera* camera = level->getScene()->getCamera();
    camera->setPosition(40, 330);
    camera->setZoom(0.62f);
    frame();
    saveLevelFrame("level-brookside-" + std::to_string(GetParam().first) + "x" +
                   std::to_string(GetParam().second) + ".png");

    // Balls are dark against the meadow and sky (their eyes are not: the darkest of five points
    // over the body counts); the strands' middles differ from the sky.
    for (int i = 0; i < level->getBallCount(); ++i) {
        int darkest = 3 * 255;
        for (const Vector2& d :
             {Vector2(0, 0), Vector2(-7, -7), Vector2(7, -7), Vector2(-7, 7), Vector2(7, 7)}) {
            const uint32_t p = pixelAt(level->getBall(i)->getPosition() + d);
            darkest = std::min(darkest, int(p >> 16 & 0xFF) + int(p >> 8 & 0xFF) + int(p & 0xFF));
        }
        EXPECT_LT(darkest, 200) << "ball " << i;
    }
    for (int i = 0; i < level->getStrandCount(); ++i) {
        NolpStrand* s = level->getStrand(i);
        const Vector2 mid = (s->getBall1()->getPosition() + s->getBall2()->getPosition()) * 0.5f;
        const uint32_t p = pixelAt(mid);
        EXPECT_GT(channelDistance(p, 0xFF9CC4E4u), 40) << "strand " << i;
    }
    // The pipe's grey metal in the middle of a stretch; the sign's wood at its board.
    const uint32_t pipe = pixelAt(Vector2(400, 470));
    EXPECT_LT(channelDistance(pipe, 0xFF8C979Eu), 90) << std::hex << pipe;
    const uint32_t board = pixelAt(sign->getPosition() + Vector2(-25, 35));
    EXPECT_GT(int(board >> 16 & 0xFF), int(board & 0xFF) + 30) << std::hex << board;
}

// The balls at the zoom the level is played at (1, the largest our levels use: a world unit is
// then screen height / 600 window pixels, 1.8 on a 1080-line screen), without strands: each ball's
// body reaches as far below its centre as its nominal radius on the screen, whatever its art's
// resolution. The frame is saved as level-brookside-balls-<w>x<h>.png for a look at how crisp the
// balls are.
TEST_P(LevelWindowTest, BallsAtThePlayingZoomAreDrawnAtTheirNominalSize) {
    level = LevelFactory::instance()->loadLevel("HelloWorld", false).release();
    ASSERT_NE(nullptr, level) << env.logText();
    Tesk::Camera* camera = level->getScene()->getCamera();
    camera->setPosition(-90, 110);
    camera->setZoom(1.0f);
    const int w = graphics->getSurfaceWidth(), h = graphics->getSurfaceHeight();
    const float pixelsPerUnit = camera->getScale() * float(w) / float(graphics->getWidth());
    EXPECT_NEAR(float(GetParam().second) / 600.0f, pixelsPerUnit, 1e-2f);
    auto draw = [&](bool balls) {
        Tesk::Scene* scene = level->getScene();
        graphics->setClearColor(scene->getBackgroundColor());
        graphics->beginFrame();
        scene->draw(graphics.get(), true, -1e9f, 0.5f);
        for (int i = 0; balls && i < level->getBallCount(); ++i) {
            level->getBall(i)->draw(graphics.get(), camera, 0, 0);
        }
        graphics->endFrame();
        return readFrame(*graphics, w, h);
    };
    const std::vector<uint32_t> bare = draw(false);
    const std::vector<uint32_t> shown = draw(true);
    saveLevelFrame("level-brookside-balls-" + std::to_string(GetParam().first) + "x" +
                   std::to_string(GetParam().second) + ".png");
    int measured = 0;
    for (int i = 0; i < level->getBallCount(); ++i) {
        NolpBall* ball = level->getBall(i);
        const float r = ball->getNominalRadius();
        bool alone = true;
        for (int j = 0; j < level->getBallCount(); ++j) {
            alone = alone &&
                    (j == i ||
                     (level->getBall(j)->getPosition() - ball->getPosition()).length() > 3.0f * r);
        }
        const Vector2 c = screenOf(ball->getPosition());
        const float expected = r * pixelsPerUnit;
        if (!alone || c.x < 0 || c.x >= float(w) || c.y < 0 || c.y + 2 * expected >= float(h)) {
            continue;
        }
        // Down from the centre to the first pixel the ball leaves as the scenery drew it.
        int reach = 0;
        for (int y = int(c.y); y < int(c.y + 2 * expected); ++y) {
            const size_t at = size_t(y) * w + size_t(c.x);
            if (channelDistance(shown[at] >> 8, bare[at] >> 8) > 24) {
                reach = y - int(c.y) + 1;
            }
        }
        EXPECT_NEAR(float(reach), expected, 0.12f * expected + 2.0f)
            << ball->getType()->name << " ball " << i;
        ++measured;
    }
    EXPECT_GE(measured, 3);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LevelWindowTest,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(1920, 1080)));

} // namespace

// Playing the level by hand: a mouse wakes nothing by itself, so one sleeping ball is woken,
// then picked up with the mouse, dragged above the structure's top under the level's
// real physics (gravity, geometry, strands), and let go there: the previews show while it is
// held and it attaches with its type's two strands.
TEST_P(LevelWindowTest, ABallDraggedToTheStructureShowsPreviewsAndAttaches) {
    level = LevelFactory::instance()->loadLevel("HelloWorld", false).release();
    ASSERT_NE(nullptr, level) << env.logText();
    game.setState(GameState::LEVEL);
    Tesk::Mouse mouse(0);
    env.setMouse(0, &mouse);
    mouse.setConnected(true);
    mouse.enter();
    Tesk::Scene* scene = level->getScene();
    Tesk::Camera* camera = scene->getCamera();
    camera->setPosition(-80, 120);
    auto pointAt = [&](const Vector2& world) {
        const Vector2 s = camera->worldToScreen(world, 0.0f);
        mouse.move(int(std::lround(s.x)), int(std::lround(s.y)));
    };
    NolpBall* ball = nullptr;
    for (int i = 0; i < level->getBallCount(); ++i) {
        if ((level->getBall(i)->getPosition() - Vector2(-236, 16)).length() < 1.0f) {
            ball = level->getBall(i);
        }
    }
    ASSERT_NE(nullptr, ball);
    level->wakeBall(ball);
    int tick = 0;
    auto step = [&]() {
        game.setUpdateCount(tick++);
        level->getHand().updateDrag(0);
        scene->tick(true, 1.0f);
    };
    for (int i = 0; i < 30; ++i) {
        step();
    }
    const Vector2 start = ball->getPosition();
    pointAt(start);
    level->getHand().updateHover(0, nullptr);
    ASSERT_EQ(ball, level->getHoveredBall(0));
    ASSERT_FALSE(level->getHand().mouseDown(0));
    ASSERT_EQ(ball, level->getHeldBall(0));
    EXPECT_EQ(NolpBall::DRAGGING, ball->getState());
    const Vector2 target(-30, 200); // over the top, leaning on its left strand
    for (int i = 1; i <= 100; ++i) {
        pointAt(start + (target - start) * (float(i) / 100.0f));
        step();
    }
    for (int i = 0; i < 60; ++i) {
        step();
    }
    EXPECT_LT((ball->getPosition() - target).length(), 25.0f)
        << ball->getPosition().x << "," << ball->getPosition().y;
    ASSERT_EQ(2, level->getHand().getPreviewCount(0));
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(level->getHand().getPreviewStrand(0, i)->isEnabled());
        EXPECT_GT(level->getHand().getPreviewStrand(0, i)->getStrengthRamp(), 0.0f);
    }
    Vector2 at;
    ASSERT_TRUE(level->getHand().getCursorWorldPosition(0, &at));
    level->releaseBall(0, at, true);
    EXPECT_EQ(nullptr, level->getHeldBall(0));
    EXPECT_EQ(NolpBall::ATTACHED, ball->getState());
    ASSERT_EQ(ball->getType()->strands, ball->getStrandCount());
    for (int i = 0; i < ball->getStrandCount(); ++i) {
        EXPECT_TRUE(ball->getStrand(i)->isEnabled());
    }
    EXPECT_EQ(9, level->getStrandCount());
    for (int i = 0; i < 100; ++i) {
        step();
    }
    EXPECT_EQ(2, ball->getStrandCount()); // the structure carries it
    EXPECT_GT(ball->getPosition().y, 160.0f);
    env.setMouse(0, nullptr);
}
