// The player's tower and the tower screen's connection, played as the program runs (init,
// systems, loading, load completion) on a real window (Xvfb) over a save folder of its own:
// the balls earned elsewhere are in the tower when the player enters it from the world map, and
// the tower as it stands is what the save holds when the player leaves, when the game quits in
// the tower and in the next run; the Connect button tries the statistics
// service (the tests' own HTTPS service, or a port where nothing listens) and the tower screen
// shows each state.
#include "tests/game/flow/ProgramRunKit.h"

#include "engine/core/DataKey.h"
#include "engine/platform/LinuxNetworkInterface.h"
#include "engine/platform/LinuxPersistenceLayer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/balls/NolpBall.h"
#include "game/core/GameRandom.h"
#include "game/levels/LevelModel.h"
#include "game/meta/OnlineStatsClient.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"

#include "support/StatsService.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

#if !defined(ZV_32BIT)

namespace {

using TeskLib::Vector2;

// A seeded base: three balls in a triangle, three strands.
const char* const BASE = "b:Drained:-55.00:100.00:0.00:0.00:b:Drained:55.00:100.00:0.00:0.00"
                         ":b:Drained:0.00:200.00:0.00:0.00:s:Drained:0:1:8.5000:110.00:0"
                         ":s:Drained:1:2:8.5000:114.02:0:s:Drained:2:0:8.5000:114.02:0";

int strandsIn(const std::string& text) {
    int count = 0;
    for (size_t at = text.find("s:"); at != std::string::npos; at = text.find("s:", at + 2)) {
        count += at == 0 || text[at - 1] == ':';
    }
    return count;
}

class TowerKeptWindowTest : public gameflow::ProgramRunTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpRun("res/levels/tolv/tolv.level.bin", "tower-kept-"));
        ASSERT_EQ("", service.start());
        network = std::make_unique<Tesk::LinuxNetworkInterface>();
        network->setCaFile(service.caFile());
        env.setNetworkInterface(network.get());
        env.setHardwareId("00112233445566778899aabbccddeeff");
    }
    void TearDown() override {
        ProgramRunTest::TearDown();
        env.setNetworkInterface(nullptr);
        network.reset();
    }

    // A profile with the first island behind it and the corporation open, whose tower is a
    // base and who has earned two balls since (as a won level adds them).
    void seedProfile() {
        openStore();
        PlayerProfileFactory::create();
        PlayerProfile* profile = PlayerProfileFactory::instance()->createProfile(0, "Wren");
        ASSERT_NE(profile, nullptr) << env.logText();
        profile->completeLevel("Brookside");
        profile->setCorporationUnlocked();
        ASSERT_TRUE(profile->setTowerText(BASE));
        GameRandom random;
        ASSERT_TRUE(profile->addRandomTowerBall("Drained", random));
        ASSERT_TRUE(profile->addRandomTowerBall("Drained", random));
        PlayerProfileFactory::destroy();
        closeStore();
    }
    std::string storedTower() {
        Tesk::LinuxPersistenceLayer file(saves.path(), Tesk::getBuildDataKey());
        PlayerProfile profile;
        EXPECT_TRUE(profile.fromString(file.getString(PlayerProfile::recordKey(0))));
        return profile.getTowerText();
    }

    OnlineStatsClient* client() { return zav->getOnlineStats(); }
    Tesk::Scene* towerScene() { return model->getLevel()->getScene(); }
    bool towerShows(const std::string& id) {
        Tesk::SceneObject* object = towerScene()->find(id);
        return object != nullptr && object->isVisible();
    }
    std::string label(const std::string& id, int argument) {
        auto* object = towerScene()->findAs<Tesk::LabelGizmo>(id);
        return object != nullptr ? object->getArgument(argument).toUtf8() : "(none)";
    }

    // From the world map, a click on the corporation, and the tower level settled with its
    // screen texts refreshed.
    void enterTower() {
        ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
        ASSERT_NO_FATAL_FAILURE(clickObject(model->getWorldLevel()->getScene(), "zavcorp_intact"));
        ASSERT_TRUE(settleIn(Model::LEVEL, 6000)) << env.logText();
        ASSERT_EQ(model->getLevel()->getLevelName(), "tolv");
        update(100); // the balls come to rest; the texts refresh once a second
    }
    // Mouse 0 clicks a tower screen object, which sits in screen space or in the world.
    void clickTowerObject(const std::string& id) {
        Tesk::SceneObject* object = towerScene()->find(id);
        ASSERT_NE(object, nullptr) << id;
        if (object->getUseCamera() != 0) {
            ASSERT_NO_FATAL_FAILURE(clickObject(towerScene(), id));
            return;
        }
        input->move(0, object->getPosition().x, object->getPosition().y);
        update(3);
        ASSERT_EQ(model->objectAt(input->mouse(0)->getPosition()), object) << id;
        input->click(0);
        update();
    }
    void leaveTower() {
        ASSERT_NO_FATAL_FAILURE(clickTowerObject("zoomout"));
        ASSERT_TRUE(settleIn(Model::WORLD, 6000)) << env.logText();
    }
    void pumpUntilHandled(int count) {
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::seconds(StatsService::PATIENCE_SECONDS);
        while (client()->getHandledCount() < count && std::chrono::steady_clock::now() < end) {
            network->processResponses(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(count, client()->getHandledCount()) << env.logText();
    }

    StatsService service;
    std::unique_ptr<Tesk::LinuxNetworkInterface> network;
};

TEST_F(TowerKeptWindowTest, EarnedBallsAreInTheTowerWhichIsKeptThroughLeavingQuittingAndTheNextRun) {
    ASSERT_NO_FATAL_FAILURE(seedProfile());
    service.stop(); // no service: Connect tries and fails
    ASSERT_NO_FATAL_FAILURE(startRun());
    client()->setHost(service.host());
    ASSERT_NO_FATAL_FAILURE(enterTower());
    LevelModel* level = model->getLevel();
    EXPECT_EQ(level->getBallCount(), 5) << "the base and the two earned balls";
    EXPECT_EQ(level->getStrandCount(), 3);
    EXPECT_EQ(label("ballsused", 1), "5");
    EXPECT_EQ(label("ballsused", 0), "3");
    EXPECT_TRUE(towerShows("linetext_disconnected"));

    // Connect with nothing listening: trying, then failed, in the log and on the screen.
    const int handled = client()->getHandledCount();
    ASSERT_NO_FATAL_FAILURE(clickTowerObject("connect"));
    update(60);
    EXPECT_TRUE(towerShows("linetext_connecting"));
    EXPECT_FALSE(towerShows("connect"));
    ASSERT_NO_FATAL_FAILURE(pumpUntilHandled(handled + 1));
    update(60);
    EXPECT_TRUE(towerShows("linetext_connectfail"));
    EXPECT_FALSE(towerShows("linetext_connecting"));
    EXPECT_TRUE(env.logContains("WARNING: online statistics: GetPlayerKey failed"));
    frame("connect-failed");

    // Left: the tower as it stands (the earned balls where they fell, written by the level)
    // is the saved one; quitting in the tower keeps it too.
    const int strands = level->getStrandCount();
    const std::string seeded = profile()->getTowerText();
    ASSERT_NO_FATAL_FAILURE(leaveTower());
    for (const std::string& text : {profile()->getTowerText(), storedTower()}) {
        EXPECT_NE(text, seeded);
        EXPECT_EQ(PlayerProfile::countTowerBalls(text), 5) << text;
        EXPECT_EQ(strandsIn(text), strands) << text;
    }
    ASSERT_NO_FATAL_FAILURE(enterTower());
    EXPECT_EQ(model->getLevel()->getStrandCount(), strands);
    const std::string left = profile()->getTowerText();
    ASSERT_NO_FATAL_FAILURE(stopRun());
    EXPECT_NE(storedTower(), left) << "the quit wrote the tower as it stood";
    EXPECT_EQ(PlayerProfile::countTowerBalls(storedTower()), 5);
    const int more = strands;

    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_NO_FATAL_FAILURE(enterTower());
    EXPECT_EQ(model->getLevel()->getBallCount(), 5);
    EXPECT_EQ(model->getLevel()->getStrandCount(), more);
    EXPECT_EQ(env.countLogLines("ERROR"), 0) << env.logText();
}

TEST_F(TowerKeptWindowTest, ConnectGetsAKeyShowsItAndTheTowersHeightGoesUp) {
    ASSERT_NO_FATAL_FAILURE(seedProfile());
    ASSERT_NO_FATAL_FAILURE(startRun());
    client()->setHost(service.host());
    ASSERT_NO_FATAL_FAILURE(enterTower());
    EXPECT_TRUE(towerShows("connect"));
    EXPECT_TRUE(towerShows("linetext_disconnected"));

    const int handled = client()->getHandledCount();
    ASSERT_NO_FATAL_FAILURE(clickTowerObject("connect"));
    EXPECT_TRUE(profile()->isSubmitStatsOnline());
    update(60);
    EXPECT_TRUE(towerShows("linetext_connecting"));
    ASSERT_NO_FATAL_FAILURE(pumpUntilHandled(handled + 1));
    ASSERT_NE(profile()->getPlayerKey(), nullptr) << env.logText();
    update(60);
    EXPECT_TRUE(towerShows("linetext_connected"));
    EXPECT_FALSE(towerShows("connect"));
    EXPECT_TRUE(env.logContains("--- connection established ---"));

    // The tower's height goes to the service when the player leaves.
    ASSERT_NO_FATAL_FAILURE(leaveTower());
    bool submitted = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!submitted && std::chrono::steady_clock::now() < end) {
        network->processResponses(true);
        for (const std::string& body : service.bodies()) {
            submitted = submitted || body.find("op=SetTolvStat") != std::string::npos;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(submitted) << service.bodies().size() << " requests; " << env.logText();
}

} // namespace

#endif // !ZV_32BIT
