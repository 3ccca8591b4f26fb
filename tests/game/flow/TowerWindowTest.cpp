// The tower level "tolv" of the game directory on a real window (Xvfb), against the tests' own
// HTTPS statistics service through the real client and transport: two other players' towers
// come back as clouds that float into view, one grows under the mouse (saved as
// tower-clouds-hover.png in the build folder for a look), follows a drag, and flies off when a
// later reply drops it; the tower screen's texts show the key and the rank.
#include "engine/core/Environment.h"
#include "engine/core/Image.h"
#include "engine/core/ResourceManager.h"
#include "engine/platform/LinuxGraphics.h"
#include "engine/platform/LinuxNetworkInterface.h"
#include "engine/platform/LinuxTriStrip.h"
#include "engine/scene/Camera.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallFactory.h"
#include "game/balls/NolpBall.h"
#include "game/flow/Controller.h"
#include "game/flow/Model.h"
#include "game/flow/Zav.h"
#include "game/flow/ZavRenderer.h"
#include "game/levels/CloudGizmo.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelLoader.h"
#include "game/levels/LevelModel.h"
#include "game/meta/OnlineStatsClient.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"
#include "tests/engine/platform/LinuxGraphicsFixture.h"
#include "tests/game/flow/TowerKit.h"
#include "tests/game/meta/MetaTestKit.h"

#include "support/GameFolderTest.h"
#include "support/InputDriver.h"
#include "support/StatsService.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#ifndef ZV_GAME_DIR
#error "the tower test reads the game directory (ZV_GAME_DIR)"
#endif

namespace fs = std::filesystem;
using TeskLib::Vector2;

namespace {

class TowerWindowTest : public GameFolderTest {
protected:
    void SetUp() override {
        ASSERT_EQ("", service.start());
        ASSERT_TRUE(fs::exists(fs::path(ZV_GAME_DIR) / "res/levels/tolv/tolv.level.bin"))
            << "the gamedata target has not made " << ZV_GAME_DIR;
        useSerialLlvmpipeInTheI386Build();
        ASSERT_TRUE(initTestVideo()) << "no X display (run under xvfb-run): " << SDL_GetError();
        graphics = std::make_unique<Tesk::LinuxGraphics>(800, 600, true, 0);
        env.setGraphics(graphics.get());
        env.setTriStripFactory([](int n) { return new Tesk::LinuxTriStrip(n); });
        graphics->setClearZ(0.0f);
        enterGameFolder(ZV_GAME_DIR, "properties/resources.xml.bin");
        ASSERT_NO_FATAL_FAILURE(openSound());
        openResources();
        ASSERT_NO_FATAL_FAILURE(loadGroups({"bootstrap", "init", "common"}));
        env.setPersistenceLayer(&store);
        env.setHardwareId("00112233445566778899aabbccddeeff");
        network = std::make_unique<Tesk::LinuxNetworkInterface>();
        network->setCaFile(service.caFile());
        env.setNetworkInterface(network.get());
        input = std::make_unique<InputDriver>(env);

        Zav::create();
        zav = Zav::instance();
        Zav::createFactories(false);
        PlayerProfileFactory::create();
        renderer = std::make_unique<ZavRenderer>();
        std::srand(1);
        client()->setHost(service.host());
        model()->createCursors();
        model()->setControllingMouse(0);
        for (int i = 0; i < InputDriver::NUM_MICE; ++i) {
            input->mouse(i)->addListener(zav->getController());
        }
        env.setTimeMs(1000);
    }
    void TearDown() override {
        renderer.reset();
        if (zav != nullptr) {
            Zav::destroy(); // the model deletes the level, then the factories and profiles go
        }
        input.reset();
        env.setNetworkInterface(nullptr);
        network.reset();
        GameFolderTest::TearDown();
        graphics.reset();
    }

    static Model* model() { return Zav::instance()->getModel(); }
    static OnlineStatsClient* client() { return Zav::instance()->getOnlineStats(); }
    Tesk::Scene* scene() const { return level->getScene(); }

    void pumpUntilHandled(int count) {
        ASSERT_NO_FATAL_FAILURE(towerkit::pumpUntilHandled(*network, *client(), count, env));
    }
    // Another player of the service: a key, then a tower of that height, sent as that player.
    void otherPlayer(int slot, const char* name, float metres, const char* text) {
        PlayerProfileFactory* profiles = PlayerProfileFactory::instance();
        if (profiles->getProfile(slot) == nullptr) {
            PlayerProfile* profile = profiles->createProfile(slot, name);
            ASSERT_NE(profile, nullptr);
            profile->setSubmitStatsOnline(true);
            profiles->setCurrentProfile(slot);
            client()->connectOnline();
            ASSERT_NO_FATAL_FAILURE(pumpUntilHandled(client()->getHandledCount() + 1));
        }
        profiles->setCurrentProfile(slot);
        client()->submitTowerStat(true, 0.0f, metres, text, "25");
        ASSERT_NO_FATAL_FAILURE(pumpUntilHandled(client()->getHandledCount() + 1));
        profiles->setCurrentProfile(0);
    }
    // One fixed update. The clouds count ticks, not time: the environment's clock moves 1 ms a
    // tick, so the game's own request every 30 s never comes between the test's requests.
    void update(int count = 1) {
        for (int i = 0; i < count; ++i) {
            env.advanceTimeMs(1);
            zav->update();
        }
    }
    // The view raised until `height` is at its middle. Set, not panned: a player without tower
    // balls (as here) cannot pan the tower's view.
    void lookUpTo(float height) {
        Tesk::Camera* camera = scene()->getCamera();
        camera->setPosition(camera->getPositionWithoutOffset().x, height);
        scene()->updateCamera(false);
        ASSERT_EQ(camera->getPosition().y, height);
    }
    Vector2 screenOf(CloudGizmo* cloud) {
        return scene()->getCamera()->worldToScreen(cloud->getPosition(), cloud->getDepth());
    }
    // Where a cloud swims to: it stops pushing once its centre is 0.3 of its picture's width
    // inside the side it comes from, then coasts by as much as its own damping lets it, which
    // can be next to nothing.
    bool onScreen(CloudGizmo* cloud) {
        const Tesk::Image* picture =
            Tesk::Environment::instance()->getResourceManager()->getImage("IMAGE_GLOBAL_CLOUD1");
        EXPECT_NE(picture, nullptr);
        const float inset = 0.3f * float(picture != nullptr ? picture->getWidth() : 0);
        const Vector2 s = screenOf(cloud);
        return s.x > inset && s.x < 800.0f - inset && s.y > 30.0f && s.y < 570.0f;
    }
    void frame(const std::string& name) {
        graphics->beginFrame();
        renderer->draw(graphics.get());
        graphics->endFrame();
        EXPECT_TRUE(saveFrame(*graphics, std::string(ZV_BINARY_DIR) + "/" + name, 800, 600));
    }

    StatsService service;
    metatest::RecordingStore store;
    std::unique_ptr<Tesk::LinuxGraphics> graphics;
    std::unique_ptr<Tesk::LinuxNetworkInterface> network;
    std::unique_ptr<InputDriver> input;
    std::unique_ptr<ZavRenderer> renderer;
    Zav* zav = nullptr;
    LevelModel* level = nullptr;
};

TEST_F(TowerWindowTest, OtherTowersFloatInGrowOnHoverFollowADragAndFlyOffWhenDropped) {
    PlayerProfileFactory* profiles = PlayerProfileFactory::instance();
    PlayerProfile* ann = profiles->createProfile(0, "Ann");
    ASSERT_NE(ann, nullptr);
    ann->setSubmitStatsOnline(true);
    ASSERT_NO_FATAL_FAILURE(otherPlayer(1, "Bo", 5.1f, "5.1"));
    ASSERT_NO_FATAL_FAILURE(otherPlayer(2, "Cy", 5.4f, "5.4"));
    profiles->setCurrentProfile(0);

    level = LevelFactory::instance()->loadLevel("tolv", false).release();
    ASSERT_NE(level, nullptr) << env.logText();
    delete level->takeIntroCamera();
    model()->setNextLevel(LevelModelPtr(level));
    model()->setState(Model::LEVEL);
    model()->clearScript();
    LevelLoader::setUpLoadedLevel("tolv", level, 0);
    ASSERT_NE(scene()->find("nukegizmo"), nullptr);
    for (int i = 0; i < 3; ++i) {
        level->addBall(BallFactory::instance()->createBall("Drained", i * 40.0f, 60.0f, 0, 0));
    }
    ASSERT_TRUE(level->seedTowerBase("Drained"));

    // Disconnected, then connected through the real client: the texts follow.
    zav->updateTowerHud();
    EXPECT_TRUE(scene()->find("connect")->isVisible());
    EXPECT_TRUE(scene()->find("linetext_disconnected")->isVisible());
    const int handled = client()->getHandledCount();
    zav->connectOnline();
    ASSERT_NO_FATAL_FAILURE(pumpUntilHandled(handled + 1));
    ASSERT_NE(ann->getPlayerKey(), nullptr);
    EXPECT_FALSE(scene()->find("connect")->isVisible());
    EXPECT_TRUE(scene()->find("linetext_connected")->isVisible());
    EXPECT_FALSE(scene()->find("linetext_disconnected")->isVisible());
    auto* name = scene()->findAs<Tesk::LabelGizmo>("name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getArgument(0), Tesk::UString("Ann"));
    EXPECT_EQ(scene()->findAs<Tesk::LabelGizmo>("height")->getArgument(0), Tesk::UString("2.0"));

    // The tower (2 m: third of three) goes up; the rank comes back to the corner.
    zav->submitTowerStat(true);
    ASSERT_NO_FATAL_FAILURE(pumpUntilHandled(handled + 2));
    auto* rank = scene()->findAs<Tesk::LabelGizmo>("rank");
    EXPECT_EQ(rank->getArgument(0), Tesk::UString("3"));
    EXPECT_TRUE(rank->isVisible());
    EXPECT_NE(service.bodies().back().find("height=2%2e0"), std::string::npos);

    zav->requestTowerStats();
    ASSERT_NO_FATAL_FAILURE(pumpUntilHandled(handled + 3));
    auto* bo = scene()->findAs<CloudGizmo>("zavcorp_cloud_1");
    auto* cy = scene()->findAs<CloudGizmo>("zavcorp_cloud_2");
    ASSERT_NE(bo, nullptr) << env.logText();
    ASSERT_NE(cy, nullptr);
    EXPECT_EQ(scene()->find("zavcorp_cloud_3"), nullptr); // Ann's own record: under 5 m
    ASSERT_NE(scene()->findAs<CloudGizmo>(CloudGizmo::LOCAL_ID), nullptr);
    EXPECT_EQ(bo->getName(), Tesk::UString("Bo"));
    EXPECT_EQ(bo->getTargetHeight(), 510.0f);

    // They swim in from beyond the edges of the view, at their heights: the view starts low,
    // with the ground clear of the bottom edge, below the 5 m towers.
    ASSERT_NO_FATAL_FAILURE(lookUpTo(bo->getTargetHeight()));
    input->move(0, 400, 300);
    EXPECT_FALSE(onScreen(bo));
    int ticks = 0;
    while (!onScreen(bo) && ticks < 3000) {
        update();
        ++ticks;
    }
    frame("tower-clouds-in.png");
    ASSERT_LT(ticks, 3000) << "the clouds never came into view: " << screenOf(bo).x << ","
                           << screenOf(bo).y << " " << bo->getPosition().x << ","
                           << bo->getPosition().y << " v " << bo->getVelocity().x << " camera "
                           << scene()->getCamera()->getPosition().x << ","
                           << scene()->getCamera()->getPosition().y << " in scene "
                           << scene()->hasObject(bo);

    // Hovered, the cloud comes in front and grows to show its lines.
    Vector2 at = screenOf(bo);
    input->move(0, at.x, at.y);
    update(8);
    EXPECT_TRUE(bo->isHovered());
    EXPECT_EQ(bo->getDepth(), CloudGizmo::HOVER_DEPTH);
    EXPECT_EQ(bo->getHoverAmount(), 1.0f);
    EXPECT_FALSE(cy->isHovered());
    frame("tower-clouds-hover.png");

    // Dragged, it follows the mouse.
    at = screenOf(bo);
    input->press(0);
    update();
    EXPECT_EQ(bo->getPressingMouse(), 0);
    for (int k = 1; k <= 20; ++k) {
        input->move(0, at.x + (250.0f - at.x) * k / 20.0f, at.y + (200.0f - at.y) * k / 20.0f);
        update();
    }
    update(150);
    const Vector2 now = screenOf(bo);
    EXPECT_NEAR(now.x, 250.0f, 12.0f);
    EXPECT_NEAR(now.y, 200.0f, 12.0f);
    input->release(0);
    update();
    EXPECT_EQ(bo->getPressingMouse(), -1);
    input->move(0, 700, 500);
    update();

    // Bo's tower falls under 5 m: the next reply lets the cloud go; it leaves and is removed.
    ASSERT_NO_FATAL_FAILURE(otherPlayer(1, "Bo", 3.0f, "3.0"));
    zav->requestTowerStats();
    ASSERT_NO_FATAL_FAILURE(pumpUntilHandled(client()->getHandledCount() + 1));
    EXPECT_TRUE(bo->isLetGo());
    EXPECT_FALSE(cy->isLetGo());
    ticks = 0;
    while (scene()->find("zavcorp_cloud_1") != nullptr && ticks < 3000) {
        update();
        ++ticks;
    }
    EXPECT_LT(ticks, 3000) << "the let-go cloud never left";
    EXPECT_EQ(scene()->findAs<CloudGizmo>("zavcorp_cloud_2"), cy);
    frame("tower-clouds-after.png");
    EXPECT_FALSE(env.logContains("WARNING: online")) << env.logText();
}

} // namespace
