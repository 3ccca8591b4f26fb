// The end-of-level tank of the game directory's "EOL" scene, built into a level's tank scene on a
// real window (Xvfb) at 800 by 600: the layout of the big tank and the chain, the filler and the
// flusher on the game clock, and a frame of the filled tank saved as eol-tank-800x600.png in the
// build folder for a look.
#include "engine/core/Environment.h"
#include "engine/platform/LinuxGraphics.h"
#include "engine/platform/LinuxTriStrip.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallFactory.h"
#include "game/balls/NolpBall.h"
#include "game/balls/RendererFactory.h"
#include "game/core/MaterialFactory.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/LensFlare.h"
#include "game/effects/SimpleParticleEffect.h"
#include "game/flow/EolTankFiller.h"
#include "game/flow/EolTankFlusher.h"
#include "game/flow/Model.h"
#include "game/flow/Zav.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "game/levels/SceneFactory.h"
#include "game/levels/Water.h"
#include "physics/Body.h"
#include "physics/Hinge.h"
#include "physics/LinearForceField.h"
#include "physics/RadialForceField.h"
#include "physics/World.h"
#include "tests/engine/platform/LinuxGraphicsFixture.h"

#include "support/GameFolderTest.h"
#include "support/OdeTestEnvironment.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#ifndef ZV_GAME_DIR
#error "the tank test reads the game directory's EOL scene (ZV_GAME_DIR)"
#endif

namespace fs = std::filesystem;
using TeskLib::Vector2;

namespace {

class EolTankWindowTest : public GameFolderTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(fs::path(ZV_GAME_DIR) / "res/scenes/EOL.scene.bin"))
            << "the gamedata target has not made " << ZV_GAME_DIR;
        ASSERT_TRUE(initTestVideo()) << "no X display (run under xvfb-run): " << SDL_GetError();
        graphics = std::make_unique<Tesk::LinuxGraphics>(800, 600, true, 0);
        env.setGraphics(graphics.get());
        env.setTriStripFactory([](int n) { return new Tesk::LinuxTriStrip(n); });
        enterGameFolder(ZV_GAME_DIR, "properties/resources.xml.bin");
        ASSERT_NO_FATAL_FAILURE(openSound());
        openResources();
        ASSERT_NO_FATAL_FAILURE(loadGroups({"common"}));
        MaterialFactory::create();
        EffectsFactory::create("properties/fx.xml");
        BallFactory::create();
        RendererFactory::create();
        SceneFactory::create();
        LevelFactory::create();
        std::srand(1);
        Zav::create();
        zav = Zav::instance();
        preloaded = SceneFactory::instance()->getScene("EOL", "res/scenes");

        // A level at its goal: its scene, and the tank scene its first tick makes (camera at
        // -W/2 + 39, the tank's everywhere pull of (0, -7)).
        level = new LevelModel();
        level->setScene(&levelScene);
        Tesk::Scene* tank = new Tesk::Scene("_tankScene", true);
        tank->getCamera()->setPosition(-0.5f * 800 + 39, 0);
        tank->getWorld()->addForceField(
            new PhysTesk::LinearForceField(0, Vector2(0, -7), nullptr, 0.0f, 0.0f), "pull");
        level->setTankScene(tank);
        LevelFactory::instance()->registerLevel("eoltest", level);
        zav->getModel()->setWorldLevel(LevelModelPtr(level));
        zav->getModel()->setState(Model::WORLD);
        zav->getModel()->setDisplayScale();
    }
    void TearDown() override {
        if (preloaded != nullptr) {
            SceneFactory::instance()->releaseScene(preloaded);
        }
        LevelFactory::instance()->unregisterLevel(level);
        Zav::destroy(); // the model deletes the level; then the factories go
        GameFolderTest::TearDown();
        graphics.reset();
    }

    Tesk::Scene* tank() const { return level->getTankScene(); }
    PhysTesk::World* tankWorld() const { return tank()->getWorld(); }
    Vector2 worldAt(float x, float y) const {
        return tank()->getCamera()->screenToWorld(Vector2(x, y), 0.0f);
    }
    // One fixed update: the game clock and the tank's world (two steps, as the level does).
    void update(int count = 1) {
        for (int i = 0; i < count; ++i) {
            zav->update();
            if (tank() != nullptr) {
                tank()->tick(true, 1.0f);
                tankWorld()->tick(true, 1.0f);
            }
        }
    }
    void fillTank(int balls) {
        for (int i = 0; i < balls; ++i) {
            NolpBall* ball = BallFactory::instance()->createBall(i % 3 == 0 ? "Pod" : "Dob");
            ASSERT_NE(nullptr, ball);
            ball->setScaleFactor(0.5f);
            ball->updateGeometryScale();
            level->addTankBall(ball);
        }
    }
    // Runs a step to its end; returns the updates it took.
    int run(TeskLib::Tickable* step, int limit = 1000) {
        std::unique_ptr<TeskLib::Tickable> owned(step);
        for (int n = 1; n <= limit; ++n) {
            update();
            if (step->tick()) {
                return n;
            }
        }
        return -1;
    }
    void frame() {
        Tesk::Scene* scene = tank();
        graphics->setClearColor(0xFF2E4A5Cu);
        graphics->beginFrame();
        Tesk::Camera* camera = scene->getCamera();
        // The glass as the cut-scenes draw it: 547.5, 300 of the 1095 by 600 design area.
        float scale, xOffset, yOffset;
        zav->getScreenMapping(&scale, &xOffset, &yOffset);
        graphics->pushTransform();
        graphics->translate(xOffset + 547.5f * scale, yOffset + 300.0f * scale);
        graphics->drawImage(Tesk::Environment::getImage("IMAGE_SCENE_EOL_TANK"));
        graphics->popTransform();
        graphics->pushTransform();
        graphics->translate(xOffset + 748.0f * scale, yOffset + 515.0f * scale);
        graphics->drawImage(Tesk::Environment::getImage("IMAGE_SCENE_EOL_HANDLE"));
        graphics->popTransform();
        scene->draw(graphics.get(), true, -99999.0f, 99999.0f);
        for (int i = 0; i < level->getTankBallCount(); ++i) {
            level->getTankBall(i)->draw(graphics.get(), camera, 0, 0);
        }
        graphics->endFrame();
    }

    std::unique_ptr<Tesk::LinuxGraphics> graphics;
    Tesk::Scene levelScene{"level", true};
    Tesk::Scene* preloaded = nullptr;
    LevelModel* level = nullptr;
    Zav* zav = nullptr;
};

TEST_F(EolTankWindowTest, BuildHangsTheChainAndLaysTheTankOutForTheScreen) {
    zav->buildEolTank();
    EXPECT_EQ(0, env.countLogLines("ERROR")) << env.logText();
    EXPECT_TRUE(env.logContains("scale=1.00   xscale=1.00   yscale=1.00   baseZoom="))
        << env.logText();
    EXPECT_FLOAT_EQ(level->getTimeBugProbability(), 0.0f);

    // The chain: folded up at the anchor (650, -50), its hinges alternately 15..16 left and right.
    const Vector2 anchor = worldAt(650, -50);
    int links = 0;
    for (;; ++links) {
        PhysTesk::Body* rope = tankWorld()->getBodyById("rope" + std::to_string(links));
        auto* hinge = dynamic_cast<PhysTesk::Hinge*>(
            tankWorld()->getJointById("hinge" + std::to_string(links)));
        if (rope == nullptr) {
            break;
        }
        ASSERT_NE(nullptr, hinge);
        EXPECT_NEAR(rope->getPosition().x, anchor.x, 1e-3f);
        const float dx = hinge->getAnchor().x - anchor.x;
        EXPECT_GE(std::fabs(dx), 15.0f);
        EXPECT_LT(std::fabs(dx), 16.0f);
        EXPECT_EQ(dx < 0, links % 2 == 0) << "link " << links;
    }
    EXPECT_EQ(links, 6);
    auto* top = dynamic_cast<PhysTesk::Hinge*>(tankWorld()->getJointById("chainTopJoint"));
    ASSERT_NE(nullptr, top);
    EXPECT_FLOAT_EQ(top->getAnchor().x, anchor.x + 15.0f);
    EXPECT_FLOAT_EQ(tankWorld()->getBodyById("buttonblock")->getPosition().x, anchor.x - 75.0f);
    EXPECT_FALSE(tankWorld()->getForceFieldById("flushForce")->isEnabled());

    // The tank: walls outside the inner edges 115 px either side of the middle, an empty liquid
    // between those edges at the flush point 170 px below the middle.
    const Vector2 left = worldAt(400 - 115, 300), right = worldAt(400 + 115, 300);
    const Vector2 flush = worldAt(400, 300 + 170);
    EXPECT_NEAR(tankWorld()->getBodyById("bigTankLeftWall")->getPosition().x, left.x - 60, 1e-3f);
    EXPECT_NEAR(tankWorld()->getBodyById("bigTankRightWall")->getPosition().x, right.x + 60, 1e-3f);
    const Vector2 floor = worldAt(400, 300 + 160 + 125);
    EXPECT_NEAR(tankWorld()->getBodyById("bigTankBottom")->getPosition().y, floor.y + 10, 1e-3f);
    PhysTesk::Body* plate = tankWorld()->getBodyById("bigTankBottom1");
    EXPECT_NEAR(plate->getRotation(), -0.3f, 1e-5f);
    EXPECT_FALSE(plate->isContactsEnabled());
    Water* liquid = tank()->findAs<Water>("tankNolp");
    ASSERT_NE(nullptr, liquid);
    EXPECT_EQ(liquid->getSampleCount(), 8);
    EXPECT_FLOAT_EQ(liquid->getSurface().getHeight(0), flush.y);
    EXPECT_FLOAT_EQ(liquid->getSurface().getBottom(), flush.y);
    auto* suction =
        dynamic_cast<PhysTesk::RadialForceField*>(tankWorld()->getForceFieldById("flushForce"));
    ASSERT_NE(nullptr, suction);
    EXPECT_FLOAT_EQ(suction->getCentre().x, flush.x);
    EXPECT_FLOAT_EQ(suction->getCentre().y, flush.y);
    auto* submit = tank()->findAs<Tesk::ButtonGizmo>("submit_level_stats");
    ASSERT_NE(nullptr, submit);
    EXPECT_FLOAT_EQ(submit->getPosition().x, 670);
    EXPECT_FLOAT_EQ(submit->getPosition().y, 560);
    EXPECT_FALSE(submit->isToggled()) << "no profile: no online statistics";
    bool flare = false;
    for (Tesk::SceneObject* object : tank()->getObjects()) {
        if (dynamic_cast<LensFlare*>(object) != nullptr) {
            flare = object->getParent() == tank()->find("continue_button");
        }
    }
    EXPECT_TRUE(flare);

    // A resize lays the tank out again with an empty liquid.
    liquid->raiseSurface(50);
    zav->layoutEolTank();
    EXPECT_FLOAT_EQ(tank()->findAs<Water>("tankNolp")->getSurface().getHeight(0), flush.y);
}

TEST_F(EolTankWindowTest, FillerDropsTheBallsOnScheduleAndRaisesTheLiquidThroughAResize) {
    zav->buildEolTank();
    ASSERT_NO_FATAL_FAILURE(fillTank(16));
    const float floorY = worldAt(400, 300 + 170).y;
    EolTankFiller* filler = new EolTankFiller();
    std::unique_ptr<TeskLib::Tickable> owned(filler);
    auto* gush = tank()->findAs<SimpleParticleEffect>("nolpGush");
    ASSERT_NE(nullptr, gush);
    EXPECT_FALSE(gush->isEnabled());
    const float start = zav->getGameTime() + 1.0f / 50; // its first tick follows an update
    auto tickUntil = [&](float t) {
        while (zav->getGameTime() - start < t - 1e-4f) {
            update();
            EXPECT_FALSE(filler->tick());
        }
    };
    tickUntil(0.0f);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(level->getTankBall(i)->getPosition().x, 1000.0f);
    }
    tickUntil(1.0f);
    EXPECT_TRUE(gush->isEnabled());
    tickUntil(2.0f);
    zav->layoutEolTank(); // a resize replaces the liquid while the filler runs
    tickUntil(2.72f);
    EXPECT_EQ(filler->getNextBall(), 8) << "16 balls: 8 have dropped at 2.7 s";
    tickUntil(3.6f);
    EXPECT_EQ(filler->getNextBall(), 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_LT(level->getTankBall(i)->getScaleFactor(), 1.0001f);
        EXPECT_GT(level->getTankBall(i)->getScaleFactor(), 0.9999f);
    }
    tickUntil(4.36f);
    EXPECT_FALSE(gush->isEmitting());
    int more = 0;
    do {
        update();
        ++more;
    } while (!filler->tick() && more < 5);
    EXPECT_NEAR(zav->getGameTime() - start, 4.4f, 0.021f) << "ends at 4.4 s";
    // The replaced liquid rose by what was left of the 225 after the resize.
    Water* liquid = tank()->findAs<Water>("tankNolp");
    EXPECT_NEAR(liquid->getSurface().getHeight(0), floorY + 225.0f * (4.2f - 2.0f) / 2.7f, 2.0f);
    EXPECT_NEAR(filler->getLiquidLevel(), 225.0f, 2.0f);
    EXPECT_FALSE(liquid->getSplashes());

    // Let the balls settle in the liquid, then look at it.
    update(150);
    tank()->find("submit_level_stats")->setVisible(true); // as while the lever waits
    frame();
    EXPECT_TRUE(saveFrame(*graphics, std::string(ZV_BINARY_DIR) + "/eol-tank-800x600.png",
                          graphics->getSurfaceWidth(), graphics->getSurfaceHeight()));
    int inside = 0;
    for (int i = 0; i < 16; ++i) {
        const Vector2 p = level->getTankBall(i)->getPosition();
        inside += p.x > worldAt(285, 0).x && p.x < worldAt(515, 0).x && p.y > floorY - 5;
    }
    EXPECT_GE(inside, 14) << "the balls landed in the tank";

    // The flusher opens the floor, pulls the balls out and drains the liquid in just over 2 s.
    EolTankFlusher* flusher = new EolTankFlusher();
    const int updates = run(flusher);
    EXPECT_GE(updates, 100);
    EXPECT_LE(updates, 102);
    EXPECT_EQ(nullptr, tankWorld()->getBodyById("bigTankBottom"));
    EXPECT_TRUE(tankWorld()->getBodyById("bigTankBottom1")->isContactsEnabled());
    EXPECT_TRUE(tankWorld()->getForceFieldById("flushForce")->isEnabled());
    EXPECT_FALSE(liquid->isVisible());
}

TEST_F(EolTankWindowTest, StepsWithoutATankOrCancelledFinishWithoutMovingBalls) {
    EolTankFiller* cancelled = new EolTankFiller();
    cancelled->cancel();
    EXPECT_EQ(run(cancelled), 1);
    level->setTankScene(nullptr);
    level->setStopped(true); // its first tick would make a new tank scene
    EXPECT_EQ(run(new EolTankFiller()), 1);
    EXPECT_EQ(run(new EolTankFlusher()), 1);
    zav->buildEolTank();
    EXPECT_TRUE(env.logContains("WARNING: Zav::buildEolTank: the level has no tank scene"));
}

} // namespace
