#pragma once
// LevelWindowKit: a level (or map) from the built game directory drawn by the OpenGL renderer on
// a real window under Xvfb, for the levels' window tests. SetUp opens the window, the sound
// player, the resources and the game's factories; TearDown destroys the test's `level` (if any)
// and closes everything in the reverse order. A derived fixture chooses what differs through
// `options` before calling LevelWindowKit::SetUp (window size, resource groups, the materials
// table, random seeds).
//
//   class MyWindowTest : public LevelWindowKit {
//       void SetUp() override { options.groups = {"init", "common"};
//                               ASSERT_NO_FATAL_FAILURE(LevelWindowKit::SetUp()); }
//   };
//   level = LevelFactory::instance()->loadLevel("HelloWorld", false).release();
//   beginLevelFrame(); endLevelFrame(); saveLevelFrame("level-brookside.png");
#include "engine/platform/LinuxGraphics.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallFactory.h"
#include "game/balls/BodyRenderer.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/balls/RendererFactory.h"
#include "game/core/MaterialFactory.h"
#include "game/effects/EffectsFactory.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "game/levels/SceneFactory.h"
#include "tests/engine/platform/LinuxGraphicsFixture.h"

#include "support/FakeGameServices.h"
#include "support/GameFolderTest.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <ode/ode.h>
#include <string>
#include <vector>

#ifndef ZV_GAME_DIR
#error "the level window tests load the game directory (ZV_GAME_DIR)"
#endif

class LevelWindowKit : public GameFolderTest {
protected:
    struct Options {
        int width = 800;
        int height = 600;
        // A file the gamedata target makes: its absence says the target has not run.
        std::string marker = "properties/resources.xml.bin";
        std::vector<const char*> groups{"common"};
        // The game's materials table; false for the built-in materials alone.
        bool materialTable = false;
        unsigned seed = 1;
        // Also seed ODE's generator (scenes whose contacts must play the same every run).
        bool seedOde = false;
    };

    void SetUp() override {
        ASSERT_TRUE(initTestVideo()) << "no X display (run under xvfb-run): " << SDL_GetError();
        graphics = std::make_unique<Tesk::LinuxGraphics>(options.width, options.height, true, 0);
        env.setGraphics(graphics.get());
        ASSERT_NO_FATAL_FAILURE(enterGameFolder(ZV_GAME_DIR, options.marker));
        ASSERT_NO_FATAL_FAILURE(openSound());
        openResources();
        ASSERT_NO_FATAL_FAILURE(loadGroups(options.groups));
        if (options.materialTable) {
            MaterialFactory::create("properties/materials.xml");
        } else {
            MaterialFactory::create();
        }
        EffectsFactory::create("properties/fx.xml");
        BallFactory::create();
        RendererFactory::create();
        SceneFactory::create();
        LevelFactory::create();
        std::srand(options.seed);
        if (options.seedOde) {
            dRandSetSeed(options.seed);
        }
    }
    void TearDown() override {
        game.setCurrentLevelModel(nullptr);
        if (level != nullptr && LevelFactory::exists()) {
            LevelFactory::instance()->destroyLevel(level);
        }
        level = nullptr;
        if (LevelFactory::exists()) {
            LevelFactory::destroy();
            SceneFactory::destroy();
            RendererFactory::destroy();
            BallFactory::destroy();
            EffectsFactory::destroy();
            MaterialFactory::destroy();
        }
        GameFolderTest::TearDown();
        graphics.reset();
    }

    // The level as the game shows it, up to its nearer objects: the scene behind (scenery,
    // geometry, pipe), the strands and balls through their renderers (`withStrands` false leaves
    // the strands out), then the scene in front. Further layers (a tank scene, the top layer)
    // go between this and endLevelFrame.
    void beginLevelFrame(bool withStrands = true) {
        Tesk::Scene* scene = level->getScene();
        graphics->setClearColor(scene->getBackgroundColor());
        graphics->beginFrame();
        Tesk::Camera* camera = scene->getCamera();
        scene->draw(graphics.get(), true, -1e9f, 0.5f);
        for (int i = 0; withStrands && i < level->getStrandCount(); ++i) {
            NolpStrand* s = level->getStrand(i);
            s->getRenderer()->draw(graphics.get(), camera, s);
        }
        for (int i = 0; i < level->getBallCount(); ++i) {
            level->getBall(i)->draw(graphics.get(), camera, 0, 0);
        }
        scene->draw(graphics.get(), false, 0.5f, 1e9f);
    }
    void endLevelFrame() { graphics->endFrame(); }
    // The last frame saved as `name` in the build folder, for a look.
    void saveLevelFrame(const std::string& name) {
        const std::string path = std::string(ZV_BINARY_DIR) + "/" + name;
        EXPECT_TRUE(
            saveFrame(*graphics, path, graphics->getSurfaceWidth(), graphics->getSurfaceHeight()));
    }

    Options options;
    FakeGameServices game;
    std::unique_ptr<Tesk::LinuxGraphics> graphics;
    LevelModel* level = nullptr;
};
