// The player's tower and the tower screen's connection, played as the program runs (init,
// systems, loading, load completion) on a real window (Xvfb) over a save folder of its own:
// the extra balls of a level won by its recorded moves are in the tower when the player enters
// it from the world map; a ball dragged onto the tower through the input path joins it; the
// tower as it stands is what the save holds when the player leaves, when the game quits in the
// tower and in the next run. The Connect button tries the statistics service (the tests' own
// HTTPS service, or a port where nothing listens) and the tower screen shows each state, at
// each window size a player may choose.
#include "tests/game/flow/ProgramRunKit.h"
#include "tests/game/flow/TowerKit.h"

#include "engine/core/DataKey.h"
#include "engine/platform/LinuxNetworkInterface.h"
#include "engine/platform/LinuxPersistenceLayer.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/levels/LevelModel.h"
#include "game/meta/OnlineStatsClient.h"
#include "game/meta/PlayerProfile.h"
#include "game/meta/PlayerProfileFactory.h"

#include "support/StatsService.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if !defined(ZV_32BIT)

namespace {

using TeskLib::Vector2;

// A seeded base: three balls in a triangle, three strands.
const char* const BASE = "b:Drained:-55.00:100.00:0.00:0.00:b:Drained:55.00:100.00:0.00:0.00"
                         ":b:Drained:0.00:200.00:0.00:0.00:s:Drained:0:1:8.5000:110.00:0"
                         ":s:Drained:1:2:8.5000:114.02:0:s:Drained:2:0:8.5000:114.02:0";
const int BASE_BALLS = 3;

int strandsIn(const std::string& text) {
    int count = 0;
    for (size_t at = text.find("s:"); at != std::string::npos; at = text.find("s:", at + 2)) {
        count += at == 0 || text[at - 1] == ':';
    }
    return count;
}

// "800x600": a window size as the tests' names and saved frames show it.
std::string sizeText(const std::pair<int, int>& size) {
    return std::to_string(size.first) + "x" + std::to_string(size.second);
}
std::string sizeName(const ::testing::TestParamInfo<std::pair<int, int>>& info) {
    return sizeText(info.param);
}

// What the tower screen counts of the tower standing in the level.
struct Tower {
    int balls = 0;
    int strands = 0;
    int inTower = 0;
    float height = 0.0f;
};

class TowerKeptWindowTest : public gameflow::ProgramRunTest {
protected:
    virtual std::pair<int, int> windowSize() const { return {800, 600}; }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpRun("res/levels/tolv/tolv.level.bin", "tower-kept-",
                                         windowSize().first, windowSize().second));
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

    // A profile with the corporation open whose tower is `tower` (by default its base, as a first
    // visit leaves it).
    void seedProfile(const std::string& towerText = BASE) {
        openStore();
        PlayerProfileFactory::create();
        PlayerProfile* profile = PlayerProfileFactory::instance()->createProfile(0, "Wren");
        ASSERT_NE(profile, nullptr) << env.logText();
        profile->setCorporationUnlocked();
        ASSERT_TRUE(profile->setTowerText(towerText));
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
    Tower tower() {
        Tower t;
        int total = 0;
        float span = 0.0f;
        zav->getTowerMetrics(&total, &t.inTower, &t.height, &span);
        t.balls = model->getLevel()->getBallCount();
        t.strands = model->getLevel()->getStrandCount();
        EXPECT_EQ(total, t.balls);
        return t;
    }

    // From the world map, island 1 and its first level won by its recorded moves, flushed,
    // and back to the world map; returns through `earned` the extra balls the win gave.
    void winWithExtraBalls(int* earned) {
        ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
        ASSERT_NO_FATAL_FAILURE(clickObject(model->getWorldLevel()->getScene(), "island1"));
        ASSERT_TRUE(settleIn(Model::ISLAND_MAP)) << env.logText();
        ASSERT_NO_FATAL_FAILURE(playToGoal("HelloWorld"));
        LevelModel* level = model->getLevel();
        ASSERT_NO_FATAL_FAILURE(continueFromTank());
        *earned = PlayerProfile::countTowerBalls(profile()->getTowerText()) - BASE_BALLS;
        EXPECT_EQ(*earned, level->getBallsCollected() - level->getBallsRequired());
        ASSERT_NO_FATAL_FAILURE(flushTank());
        ASSERT_TRUE(settleIn(Model::ISLAND_MAP, 6000)) << env.logText();
        ASSERT_NO_FATAL_FAILURE(zoomOutToWorld());
    }
    // From the world map, a click on the corporation, and the tower level settled with its
    // screen texts refreshed.
    void enterTower() {
        ASSERT_TRUE(settleIn(Model::WORLD)) << env.logText();
        ASSERT_NO_FATAL_FAILURE(clickObject(model->getWorldLevel()->getScene(), "zavcorp_intact"));
        ASSERT_TRUE(settleIn(Model::LEVEL, 6000)) << env.logText();
        ASSERT_EQ(model->getLevel()->getLevelName(), "tolv");
        update(150); // the balls come to rest on the ground; the texts refresh once a second
    }
    // A free ball of the tower level dragged by mouse 0 above the tower's top on the side of its
    // right foot, held there until it is still, and let go (the player's way: a ball let go
    // while it still flies faster than its type's attach speed attaches to nothing). It joins
    // the top and that foot, so the new triangle stands over the base: a ball hung out beyond
    // the feet lets the free balls climbing up to it tip the tower over, which would make what
    // is found after leaving a matter of where they happened to climb.
    void buildOnTop() {
        LevelModel* level = model->getLevel();
        std::vector<NolpBall*> tower;
        for (int i = 0; i < level->getBallCount(); ++i) {
            if (level->getBall(i)->hasEnabledStrand()) {
                tower.push_back(level->getBall(i));
            }
        }
        ASSERT_EQ(tower.size(), size_t(BASE_BALLS));
        std::sort(tower.begin(), tower.end(), [](NolpBall* a, NolpBall* b) {
            return a->getPosition().y > b->getPosition().y;
        });
        NolpBall* top = tower[0];
        NolpBall* leftFoot = tower[1];
        NolpBall* rightFoot = tower[2];
        if (leftFoot->getPosition().x > rightFoot->getPosition().x) {
            std::swap(leftFoot, rightFoot);
        }
        MoveScript::Move move;
        move.kind = MoveScript::Move::DRAG;
        move.type = "Drained";
        move.x = top->getPosition().x + 45.0f;
        move.y = top->getPosition().y + 70.0f;
        move.ticks = MoveScript::DEFAULT_DRAG_TICKS;
        gameflow::MovePlayer player(*input, *model, [this] { update(); });
        std::string error;
        ASSERT_TRUE(player.play(move, &error)) << error;
        const NolpBall* taken = player.getLastTaken();
        ASSERT_NE(taken, nullptr);
        std::vector<const NolpBall*> joined;
        for (int i = 0; i < level->getStrandCount(); ++i) {
            NolpStrand* strand = level->getStrand(i);
            if (strand->isEnabled() && strand->getBall1() == taken) {
                joined.push_back(strand->getBall2());
            } else if (strand->isEnabled() && strand->getBall2() == taken) {
                joined.push_back(strand->getBall1());
            }
        }
        std::sort(joined.begin(), joined.end());
        std::vector<const NolpBall*> expected{top, rightFoot};
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(joined, expected) << "the dragged ball's strands go to the top and the right foot";
        update(100); // the tower settles under its new ball
        for (int i = 0; i < level->getBallCount(); ++i) {
            NolpBall* ball = level->getBall(i);
            if (ball == taken) {
                EXPECT_GT(ball->getPosition().x, leftFoot->getPosition().x) << "over the base";
                EXPECT_LT(ball->getPosition().x, rightFoot->getPosition().x) << "over the base";
            }
        }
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
        ASSERT_NO_FATAL_FAILURE(towerkit::pumpUntilHandled(*network, *client(), count, env));
    }
    // The tower found again: the same balls and strands, standing as high within a hand's width.
    static void expectSameTower(const Tower& found, const Tower& left, const char* when) {
        EXPECT_EQ(found.balls, left.balls) << when;
        EXPECT_EQ(found.strands, left.strands) << when;
        EXPECT_EQ(found.inTower, left.inTower) << when;
        EXPECT_NEAR(found.height, left.height, 10.0f) << when;
    }

    StatsService service;
    std::unique_ptr<Tesk::LinuxNetworkInterface> network;
};

TEST_F(TowerKeptWindowTest, EarnedBallsAreInTheTowerABallBuiltOnIsKeptThroughLeavingAndTheNextRun) {
    ASSERT_NO_FATAL_FAILURE(seedProfile());
    service.stop(); // no service: Connect tries and fails
    ASSERT_NO_FATAL_FAILURE(startRun());
    client()->setHost(service.host());
    int earned = 0;
    onlySavedFramesInTheWindow = true; // the level's frames cost much and show nothing here
    ASSERT_NO_FATAL_FAILURE(winWithExtraBalls(&earned));
    onlySavedFramesInTheWindow = false;
    ASSERT_GE(earned, 1) << "the recorded moves win with extra balls";

    ASSERT_NO_FATAL_FAILURE(enterTower());
    const Tower entered = tower();
    EXPECT_EQ(entered.balls, BASE_BALLS + earned) << "the base and the earned balls";
    EXPECT_EQ(entered.strands, 3);
    EXPECT_EQ(entered.inTower, BASE_BALLS);
    EXPECT_EQ(label("ballsused", 1), std::to_string(BASE_BALLS + earned));
    EXPECT_EQ(label("ballsused", 0), std::to_string(BASE_BALLS));
    EXPECT_TRUE(towerShows("linetext_disconnected"));

    // Built on: the dragged ball joins the tower with two strands, which stands higher.
    ASSERT_NO_FATAL_FAILURE(buildOnTop());
    const Tower built = tower();
    EXPECT_EQ(built.strands, entered.strands + 2);
    EXPECT_EQ(built.inTower, entered.inTower + 1);
    EXPECT_GT(built.height, entered.height + 50.0f);
    update(60);
    EXPECT_EQ(label("ballsused", 0), std::to_string(built.inTower));
    frame("built");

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

    // Left: the tower as it stands is the saved one, in the profile and on disk.
    const Tower left = tower();
    ASSERT_NO_FATAL_FAILURE(leaveTower());
    for (const std::string& text : {profile()->getTowerText(), storedTower()}) {
        EXPECT_EQ(PlayerProfile::countTowerBalls(text), left.balls) << text;
        EXPECT_EQ(strandsIn(text), left.strands) << text;
    }
    ASSERT_NO_FATAL_FAILURE(enterTower());
    const Tower again = tower();
    expectSameTower(again, left, "entered again");

    // Quitting in the tower writes it as it stood; the next run finds it.
    const std::string beforeQuit = storedTower();
    ASSERT_NO_FATAL_FAILURE(stopRun());
    EXPECT_NE(storedTower(), beforeQuit) << "the quit wrote the tower as it stood";
    EXPECT_EQ(PlayerProfile::countTowerBalls(storedTower()), again.balls);
    EXPECT_EQ(strandsIn(storedTower()), again.strands);

    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_NO_FATAL_FAILURE(enterTower());
    expectSameTower(tower(), again, "the next run");
    frame("next-run");
    EXPECT_EQ(env.countLogLines("ERROR"), 0) << env.logText();
}

// Connect at each window size: the button is where the layout puts it for that size.
class TowerConnectWindowTest : public TowerKeptWindowTest,
                               public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    std::pair<int, int> windowSize() const override { return GetParam(); }
};

TEST_P(TowerConnectWindowTest, ConnectGetsAKeyShowsItAndTheTowersHeightGoesUp) {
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
    frame("connected-" + sizeText(GetParam()));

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

INSTANTIATE_TEST_SUITE_P(Sizes, TowerConnectWindowTest,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(1280, 720)),
                         sizeName);

// The tower's foot at each window size: a free ball lying on the ground beside the base.
class TowerFootWindowTest : public TowerKeptWindowTest,
                            public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    std::pair<int, int> windowSize() const override { return GetParam(); }
};

// A player's hand moves in screen pixels: the ball is pressed where it shows, carried to where
// the spot beside the foot showed at the press and held there. A view that slid under the
// hand would carry the ball elsewhere in the world.
TEST_P(TowerFootWindowTest, ABallPressedAndDraggedAtTheFootAttachesWhileTheViewStaysStill) {
    const std::string loose = ":b:Drained:170.00:15.00:0.00:0.00";
    const std::string base(BASE);
    const size_t strands = base.find(":s:");
    ASSERT_NE(strands, std::string::npos);
    ASSERT_NO_FATAL_FAILURE(
        seedProfile(base.substr(0, strands) + loose + base.substr(strands)));
    frameStep = PROGRAM_FRAME_STEP; // the view pans as fast as the player sees it pan
    ASSERT_NO_FATAL_FAILURE(startRun());
    ASSERT_NO_FATAL_FAILURE(enterTower());
    LevelModel* level = model->getLevel();
    ASSERT_EQ(tower().inTower, BASE_BALLS);

    NolpBall* ball = nullptr;
    NolpBall* rightFoot = nullptr;
    for (int i = 0; i < level->getBallCount(); ++i) {
        NolpBall* b = level->getBall(i);
        if (!b->hasStrands()) {
            ball = b;
        } else if (b->getPosition().y < 60.0f &&
                   (rightFoot == nullptr || b->getPosition().x > rightFoot->getPosition().x)) {
            rightFoot = b;
        }
    }
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(rightFoot, nullptr) << "the base stands on the ground";
    ASSERT_LT(ball->getPosition().y, 40.0f) << "the free ball lies at the foot";

    Tesk::Camera* camera = towerScene()->getCamera();
    const Vector2 view = camera->getPosition();
    const Vector2 from = camera->worldToScreen(ball->getPosition(), 0.0f);
    const Vector2 spot = rightFoot->getPosition() + Vector2(75.0f, 45.0f);
    const Vector2 to = camera->worldToScreen(spot, 0.0f);
    input->move(0, from.x, from.y);
    update(2);
    input->press(0);
    update();
    ASSERT_EQ(level->getHeldBall(0), ball) << "the press takes the ball under the hand";

    const int steps = 40;
    float drift = 0.0f;
    for (int i = 1; i <= steps + 30; ++i) {
        const float t = float(std::min(i, steps)) / float(steps);
        input->move(0, from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
        update();
        drift = std::max(drift, (camera->getPosition() - view).length());
    }
    EXPECT_LT(drift, 0.5f) << "the view panned under the hand";
    const Vector2 hand = camera->screenToWorld(input->mouse(0)->getPosition(), 0.0f);
    EXPECT_LT((hand - spot).length(), 1.0f);
    EXPECT_LT((ball->getPosition() - hand).length(), 10.0f) << "the ball is under the hand";
    frame("foot-held-" + sizeText(GetParam()));

    input->release(0);
    update(60);
    EXPECT_EQ(level->getHeldBall(0), nullptr);
    EXPECT_EQ(tower().inTower, BASE_BALLS + 1) << "the let-go ball joins the tower";
    EXPECT_LT((camera->getPosition() - view).length(), 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TowerFootWindowTest,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(1280, 720)),
                         sizeName);

} // namespace

#endif // !ZV_32BIT
