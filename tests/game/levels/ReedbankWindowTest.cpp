// Our second level, Reedbank, drawn by the OpenGL renderer on a real window (Xvfb) as it plays:
// its first frame, a Kaboom exploding beside the sluice gate after the brazier lit it, and the
// shattered gate. Each frame is saved as reedbank-<what>.png in the build folder for a look.
#include "engine/platform/LinuxGraphics.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallFactory.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/balls/RendererFactory.h"
#include "game/balls/BodyRenderer.h"
#include "game/core/GameState.h"
#include "game/core/MaterialFactory.h"
#include "game/effects/EffectsFactory.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "game/levels/SceneFactory.h"
#include "physics/Body.h"
#include "physics/World.h"
#include "tests/engine/platform/LinuxGraphicsFixture.h"

#include "support/FakeGameServices.h"
#include "support/GameFolderTest.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <ode/ode.h>
#include <string>

#ifndef ZV_GAME_DIR
#error "the Reedbank window test loads the game directory's second level (ZV_GAME_DIR)"
#endif

namespace fs = std::filesystem;

namespace {

// The level, window and clock are shared between the helpers and the test body. The window is made
// first and released last, so it outlives the level and the factories that were set up while it
// was the current graphics.
class ReedbankWindowTest : public GameFolderTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(fs::path(ZV_GAME_DIR) / "res/levels/Reedbank/Reedbank.level.bin"))
            << "the gamedata target has not made " << ZV_GAME_DIR;
        ASSERT_TRUE(initTestVideo()) << "no X display (run under xvfb-run): " << SDL_GetError();
        graphics = std::make_unique<Tesk::LinuxGraphics>(800, 600, true, 0);
        env.setGraphics(graphics.get());
        enterGameFolder(ZV_GAME_DIR, "properties/resources.xml.bin");
        ASSERT_NO_FATAL_FAILURE(openSound());
        openResources();
        ASSERT_NO_FATAL_FAILURE(loadGroups({"init", "common"}));
        MaterialFactory::init("properties/materials.xml");
        EffectsFactory::init("properties/fx.xml");
        BallFactory::init();
        RendererFactory::create();
        SceneFactory::init();
        LevelFactory::create();
        // Both the C library's generator and ODE's own are seeded, so that each run plays out and
        // draws from the same random sequences.
        std::srand(1);
        dRandSetSeed(1);
        game.setState(GameState::LEVEL);
    }
    void TearDown() override {
        // The game lets go of the level before the level is destroyed, and the factories go after
        // it in the reverse of their creation order. The level is still null if loading failed or
        // SetUp stopped early, since googletest runs TearDown even then.
        game.setCurrentLevelModel(nullptr);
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

    void tick(int ticks = 1) {
        for (int i = 0; i < ticks; ++i) {
            // One tick is 0.02 s, so tick(4) advances the clock by 0.08 s. Both times are set
            // before the level ticks, so that the level sees the new time.
            clock += 0.02f;
            game.setGameTime(clock);
            game.setRealTime(clock);
            level->tick();
        }
    }
    // The level as the game shows it: the scene behind, the strands and balls, the scene's
    // nearer objects; saved under the build folder.
    void frame(const std::string& what) {
        Tesk::Scene* scene = level->getScene();
        graphics->setClearColor(scene->getBackgroundColor());
        graphics->beginFrame();
        Tesk::Camera* camera = scene->getCamera();
        // Depth 0.5 splits the scene in two: what lies below it is painted now, and the second
        // draw paints the rest over the strands and balls.
        scene->draw(graphics.get(), true, -1e9f, 0.5f);
        for (int i = 0; i < level->getStrandCount(); ++i) {
            NolpStrand* s = level->getStrand(i);
            s->getRenderer()->draw(graphics.get(), camera, s);
        }
        for (int i = 0; i < level->getBallCount(); ++i) {
            level->getBall(i)->draw(graphics.get(), camera, 0, 0);
        }
        scene->draw(graphics.get(), false, 0.5f, 1e9f);
        scene->drawTopLayer(graphics.get()); // the gate's shards
        graphics->endFrame();
        const std::string name = std::string(ZV_BINARY_DIR) + "/reedbank-" + what + ".png";
        EXPECT_TRUE(saveFrame(*graphics, name, graphics->getSurfaceWidth(),
                              graphics->getSurfaceHeight()));
    }
    // The body is looked up afresh on each call, so a null result tells the test that the gate has
    // left the world and no stale pointer is kept.
    PhysTesk::Body* gate() { return level->getScene()->getWorld()->getBodyById("gate"); }

    FakeGameServices game;
    std::unique_ptr<Tesk::LinuxGraphics> graphics;
    // A plain pointer: the level goes back through LevelFactory::destroyLevel in TearDown.
    LevelModel* level = nullptr;
    float clock = 0.0f;
};

TEST_F(ReedbankWindowTest, FirstFrameExplosionAndShatteredGate) {
    level = LevelFactory::instance()->loadLevel("Reedbank", false);
    ASSERT_NE(nullptr, level) << env.logText();
    game.setCurrentLevelModel(level);
    EXPECT_EQ(0, env.countLogLines("ERROR")) << env.logText();
    frame("first");

    // Over the brazier and the gate: a bomb dropped into the fire burns and blows up.
    Tesk::Camera* camera = level->getScene()->getCamera();
    camera->setPosition(200, 220);
    camera->setZoom(1.0f);
    NolpBall* bomb = BallFactory::instance()->createBall("Kaboom");
    ASSERT_NE(nullptr, bomb);
    bomb->setPosition(240, 60);
    level->addBall(bomb);
    bomb->setState(NolpBall::FALLING);
    // Counted after the bomb was added: if the level had 10 balls, this is 11 and the loop ends
    // when the count falls to 10. The limit of 400 ticks is 8 s of game time.
    const int balls = level->getBallCount();
    int t = 0;
    for (; t < 400 && level->getBallCount() == balls; ++t) {
        // The camera is put back before each tick, so that the view stays on the gate whatever the
        // level does with it.
        camera->setPosition(200, 220);
        tick();
    }
    ASSERT_LT(level->getBallCount(), balls) << "the bomb never went off";
    camera->setPosition(200, 220);
    // Two more ticks, 0.04 s, let the explosion develop before it is drawn.
    tick(2);
    frame("explosion");
    // Waits at most 200 ticks, 4 s, and not at all if the gate is already gone.
    for (int i = 0; i < 200 && gate() != nullptr; ++i) {
        camera->setPosition(200, 220);
        tick();
    }
    EXPECT_EQ(nullptr, gate());
    camera->setPosition(200, 220);
    tick(4);
    frame("gate-shattered");
}

} // namespace
