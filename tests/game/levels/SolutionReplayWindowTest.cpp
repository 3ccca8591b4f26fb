// The first frame of every level that has a solution (data/res/levels/<Level>/<Level>.moves),
// loaded from the game directory and drawn by the OpenGL renderer on a real window (Xvfb) at
// 800 by 600 where the player takes over: the level loads without a warning, every ball and the
// exit are on the screen, and the balls show dark against the scenery. Each frame is saved as
// level-<name>-800x600.png in the build folder for a look.
#include "engine/platform/LinuxGraphics.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallFactory.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/balls/RendererFactory.h"
#include "game/balls/BodyRenderer.h"
#include "game/core/LevelExit.h"
#include "game/core/MaterialFactory.h"
#include "game/effects/EffectsFactory.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "game/levels/SceneFactory.h"
#include "tests/engine/platform/LinuxGraphicsFixture.h"

#include "support/FakeGameServices.h"
#include "support/GameFolderTest.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#ifndef ZV_GAME_DIR
#error "the level frames are drawn from the game directory (ZV_GAME_DIR)"
#endif

namespace fs = std::filesystem;
using TeskLib::Vector2;

namespace {

std::vector<std::string> levelsWithSolutions() {
    std::vector<std::string> names;
    std::error_code error;
    const fs::path sources = fs::path(ZV_SOURCE_DIR) / "data/res/levels";
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(sources, error)) {
        const std::string name = entry.path().filename().string();
        // The file must bear the name of its folder: a level "X" counts only if X/X.moves exists.
        if (fs::is_regular_file(entry.path() / (name + ".moves"))) {
            names.push_back(name);
        }
    }
    // Directory order is unspecified. Sorting keeps the order of the tests the same from run to
    // run.
    std::sort(names.begin(), names.end());
    return names;
}

class SolutionLevelFrame : public GameFolderTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        ASSERT_TRUE(initTestVideo()) << "no X display (run under xvfb-run): " << SDL_GetError();
        graphics = std::make_unique<Tesk::LinuxGraphics>(800, 600, true, 0);
        env.setGraphics(graphics.get());
        // Entered before the factories start, because they read their tables by relative paths
        // such as "properties/fx.xml".
        enterGameFolder(ZV_GAME_DIR, "properties/resources.xml.bin");
        // A failed assertion inside a helper only returns from that helper. The wrapper makes
        // SetUp stop as well.
        ASSERT_NO_FATAL_FAILURE(openSound());
        openResources();
        ASSERT_NO_FATAL_FAILURE(loadGroups({"common"}));
        MaterialFactory::create();
        EffectsFactory::init("properties/fx.xml");
        BallFactory::init();
        RendererFactory::create();
        SceneFactory::init();
        LevelFactory::create();
        // A fixed seed makes anything drawn from std::rand repeat from one run to the next.
        std::srand(1);
    }
    void TearDown() override {
        // The level goes first, while the factories are still there, and is null if loading
        // failed. The factories then go in the reverse order of their creation, and the graphics
        // outlive everything that may hold textures.
        if (level != nullptr) {
            LevelFactory::instance()->destroyLevel(level);
        }
        LevelFactory::destroy();
        SceneFactory::destroy();
        RendererFactory::destroy();
        BallFactory::destroy();
        EffectsFactory::destroy();
        MaterialFactory::destroy();
        GameFolderTest::TearDown();
        graphics.reset();
    }

    // Draws from back to front: the scene up to depth 0.5, the strands, the balls over them, and
    // last the scene from 0.5 on, which may cover the balls.
    void frame() {
        Tesk::Scene* scene = level->getScene();
        graphics->setClearColor(scene->getBackgroundColor());
        graphics->beginFrame();
        Tesk::Camera* camera = scene->getCamera();
        scene->draw(graphics.get(), true, -1e9f, 0.5f);
        for (int i = 0; i < level->getStrandCount(); ++i) {
            NolpStrand* s = level->getStrand(i);
            s->getRenderer()->draw(graphics.get(), camera, s);
        }
        for (int i = 0; i < level->getBallCount(); ++i) {
            level->getBall(i)->draw(graphics.get(), camera, 0, 0);
        }
        scene->draw(graphics.get(), false, 0.5f, 1e9f);
        graphics->endFrame();
    }
    Vector2 screenOf(const Vector2& world) {
        return level->getScene()->getCamera()->worldToScreen(world, 0.0f);
    }
    // The right and lower edges are excluded: x = 800 is already outside.
    static bool onScreen(const Vector2& s) {
        return s.x >= 0.0f && s.x < 800.0f && s.y >= 0.0f && s.y < 600.0f;
    }

    FakeGameServices game;
    std::unique_ptr<Tesk::LinuxGraphics> graphics;
    // Made and destroyed through LevelFactory, so it is not deleted here.
    LevelModel* level = nullptr;
};

TEST_P(SolutionLevelFrame, TheFirstFrameShowsEveryBallAndTheExit) {
    const std::string name = GetParam();
    level = LevelFactory::instance()->loadLevel(name, false);
    ASSERT_NE(nullptr, level) << env.logText();
    EXPECT_EQ(0, env.countLogLines("WARNING")) << env.logText();
    EXPECT_EQ(0, env.countLogLines("ERROR")) << env.logText();
    ASSERT_NE(nullptr, level->getExit());
    const Vector2* end = level->getCameraEnd();
    ASSERT_NE(nullptr, end);
    Tesk::Camera* camera = level->getScene()->getCamera();
    // The camera is set before drawing, and screenOf later uses the same camera, so the computed
    // positions match the saved frame.
    camera->setPosition(end->x, end->y);
    camera->setZoom(level->getCameraEndZoom());
    frame();
    EXPECT_TRUE(saveFrame(*graphics, std::string(ZV_BINARY_DIR) + "/level-" + name + "-800x600.png",
                          graphics->getSurfaceWidth(), graphics->getSurfaceHeight()));
    EXPECT_TRUE(onScreen(screenOf(level->getExit()->getPosition())));
    for (int i = 0; i < level->getBallCount(); ++i) {
        const Vector2 s = screenOf(level->getBall(i)->getPosition());
        // Stops the test here, because the samples below need a position inside the frame.
        ASSERT_TRUE(onScreen(s)) << "ball " << i;
        // Screen positions count in 800 by 600 units, while the surface may have another size. On
        // one 1600 pixels wide, kx is 2 and x = 100 is read at 200.
        const float kx = float(graphics->getSurfaceWidth()) / 800.0f;
        const float ky = float(graphics->getSurfaceHeight()) / 600.0f;
        // Starts at the sum for white, 765, and keeps the darkest of five points, the centre and
        // four around it. One dark point is enough: 60 + 60 + 60 is 180 and passes, so a light
        // spot in the middle does not fail the ball.
        int darkest = 3 * 255;
        for (const Vector2& d : {Vector2(0, 0), Vector2(-6, -6), Vector2(6, -6), Vector2(-6, 6),
                                 Vector2(6, 6)}) {
            const uint32_t p = readPixel(*graphics, int((s.x + d.x) * kx), int((s.y + d.y) * ky));
            darkest = std::min(darkest, int(p >> 16 & 0xFF) + int(p >> 8 & 0xFF) + int(p & 0xFF));
        }
        EXPECT_LT(darkest, 200) << "ball " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, SolutionLevelFrame, ::testing::ValuesIn(levelsWithSolutions()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // The level's name becomes part of the test's name, so it may hold
                             // only letters, digits and underscores.
                             return info.param;
                         });

} // namespace
