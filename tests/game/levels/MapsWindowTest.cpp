// The world map and island 1's map, loaded from the game directory through the level factory and
// drawn by the OpenGL renderer on a real window (Xvfb) at 800 by 600: every button, pipe and flag
// the screens refer to is there, and each frame is saved as map-<name>.png in the build folder
// for a look.
#include "engine/platform/LinuxGraphics.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallFactory.h"
#include "game/balls/NolpBall.h"
#include "game/balls/RendererFactory.h"
#include "game/core/MaterialFactory.h"
#include "game/effects/EffectsFactory.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "game/levels/SceneFactory.h"
#include "tests/engine/platform/LinuxGraphicsFixture.h"

#include "support/FakeGameServices.h"
#include "support/GameFolderTest.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#ifndef ZV_GAME_DIR
#error "the map window test loads the game directory's maps (ZV_GAME_DIR)"
#endif

namespace fs = std::filesystem;

namespace {

class MapsWindowTest : public GameFolderTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(initTestVideo()) << "no X display (run under xvfb-run): " << SDL_GetError();
        graphics = std::make_unique<Tesk::LinuxGraphics>(800, 600, true, 0);
        env.setGraphics(graphics.get());
        enterGameFolder(ZV_GAME_DIR, "properties/resources.xml.bin");
        ASSERT_NO_FATAL_FAILURE(openSound());
        openResources();
        ASSERT_NO_FATAL_FAILURE(loadGroups({"common"}));
        MaterialFactory::create();
        EffectsFactory::init("properties/fx.xml");
        BallFactory::init();
        RendererFactory::create();
        SceneFactory::init();
        LevelFactory::create();
        std::srand(1);
    }
    void TearDown() override {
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

    void load(const char* name) {
        level = LevelFactory::instance()->loadLevel(name, false);
        ASSERT_NE(nullptr, level) << env.logText();
        EXPECT_EQ(0, env.countLogLines("WARNING")) << env.logText();
        EXPECT_EQ(0, env.countLogLines("ERROR")) << env.logText();
    }
    Tesk::ButtonGizmo* button(const std::string& id) {
        return level->getScene()->findAs<Tesk::ButtonGizmo>(id);
    }
    // The whole map as the game shows it, saved for a look.
    void frameAndSave(const std::string& name) {
        Tesk::Scene* scene = level->getScene();
        scene->getCamera()->setZoom(600.0f / (scene->getMaxY() - scene->getMinY()));
        graphics->setClearColor(scene->getBackgroundColor());
        graphics->beginFrame();
        scene->draw(graphics.get(), true, -1e9f, 0.5f);
        for (int i = 0; i < level->getBallCount(); ++i) {
            level->getBall(i)->draw(graphics.get(), scene->getCamera(), 0, 0);
        }
        scene->draw(graphics.get(), false, 0.5f, 1e9f);
        graphics->endFrame();
        const std::string path = std::string(ZV_BINARY_DIR) + "/map-" + name + ".png";
        EXPECT_TRUE(saveFrame(*graphics, path, graphics->getSurfaceWidth(),
                              graphics->getSurfaceHeight()));
    }

    FakeGameServices game;
    std::unique_ptr<Tesk::LinuxGraphics> graphics;
    LevelModel* level = nullptr;
};

TEST_F(MapsWindowTest, TheWorldMapHasItsIslandCorporationAndMenuButtons) {
    ASSERT_NO_FATAL_FAILURE(load("MapWorldView"));
    for (const char* id : {"island1", "island2", "island3", "island4", "island5", "zavcorp_intact",
                           "zavcorp_3d", "zavcorp_destroyed", "credits", "quit"}) {
        Tesk::ButtonGizmo* b = button(id);
        ASSERT_NE(nullptr, b) << id;
        EXPECT_EQ(b->getClickMessage(), std::string(id).find("zavcorp") == 0 ? "zavcorp" : id);
    }
    EXPECT_EQ(button("island3")->getEnterMessage(), "island3showtext");
    EXPECT_NE(nullptr, level->getScene()->find("mainbuttongroup"));
    frameAndSave("world");
}

TEST_F(MapsWindowTest, IslandOnesMapHasAButtonPipeAndFlagPerLevel) {
    ASSERT_NO_FATAL_FAILURE(load("IslandMap1"));
    for (const char* id :
         {"Brookside", "Reedbank", "MillRace", "StoneSteps", "WillowBend", "FerryCrossing"}) {
        Tesk::ButtonGizmo* b = button(std::string("lb_") + id);
        ASSERT_NE(nullptr, b) << id;
        EXPECT_EQ(b->getClickMessage(), std::string("pl_") + id);
        EXPECT_EQ(b->getEnterMessage(), std::string("ss_") + id);
        EXPECT_EQ(b->getLeaveMessage(), std::string("hs_") + id);
        EXPECT_NE(nullptr, level->getScene()->find(std::string("levelpipe_") + id)) << id;
        EXPECT_NE(nullptr, level->getScene()->find(std::string("ocd_") + id)) << id;
    }
    frameAndSave("island1");
}

} // namespace
