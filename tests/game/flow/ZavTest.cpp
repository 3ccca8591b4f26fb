#include "game/flow/Zav.h"
#include "engine/lib/Tickable.h"
#include "game/flow/Model.h"
#include "game/levels/LevelModel.h"
#include "support/FakeEnvironment.h"
#include "support/TestAssert.h"

#include <gtest/gtest.h>

namespace {

class ZavTest : public ::testing::Test {
protected:
    void SetUp() override { Zav::create(); }
    void TearDown() override { Zav::destroy(); }
    static void ticks(int count) {
        for (int i = 0; i < count; ++i) {
            Zav::instance()->update();
        }
    }
    FakeEnvironment env;
};

TEST_F(ZavTest, InstallsItselfAsTheGameServicesForItsLifetime) {
    EXPECT_EQ(GameServices::instance(), Zav::instance());
    Zav::destroy();
    EXPECT_FALSE(GameServices::exists());
    Zav::create();
}

TEST_F(ZavTest, GameClockCountsTicksOverUpdatesPerSecondTimesTheScale) {
    Zav* zav = Zav::instance();
    EXPECT_FLOAT_EQ(zav->getGameTime(), 0.0f);
    ticks(25);
    EXPECT_FLOAT_EQ(zav->getGameTime(), 0.5f);
    zav->setTimeScale(0.5f); // folds the 25 ticks at scale 1
    ticks(50);
    EXPECT_FLOAT_EQ(zav->getGameTime(), 1.0f);
    zav->setTimeScale(0.0f);
    ticks(100);
    EXPECT_FLOAT_EQ(zav->getGameTime(), 1.0f); // stands still at scale 0
    zav->setTimeScale(1.0f);
    EXPECT_FLOAT_EQ(zav->getGameTime(), 1.0f);
    EXPECT_EQ(zav->getTickCount(), 175);
}

TEST_F(ZavTest, PendingTicksAreReadWithTheCurrentScaleUntilFolded) {
    Zav* zav = Zav::instance();
    ticks(50);
    // No fold yet: a clock read sees the pending ticks at the scale now in force.
    EXPECT_FLOAT_EQ(zav->getGameTime(), 1.0f);
    env.setUpdatesPerSecond(25);
    EXPECT_FLOAT_EQ(zav->getGameTime(), 2.0f);
}

TEST_F(ZavTest, SavedClocksComeBackInReverseOrder) {
    Zav* zav = Zav::instance();
    ticks(50);
    zav->pushGameTime();
    ticks(50);
    zav->pushGameTime();
    ticks(50);
    EXPECT_EQ(zav->getSavedGameTimeCount(), 2);
    zav->setTimeScale(1.0f); // the undo folds before it pops
    zav->popGameTime();
    EXPECT_FLOAT_EQ(zav->getGameTime(), 2.0f);
    zav->dropGameTime();
    EXPECT_EQ(zav->getSavedGameTimeCount(), 0);
    zav->pushGameTime();
    zav->clearGameTimes();
    EXPECT_EQ(zav->getSavedGameTimeCount(), 0);
}

TEST_F(ZavTest, RealTimeIsTheEnvironmentsUnscaledClock) {
    env.setTimeMs(2500);
    Zav::instance()->setTimeScale(0.0f);
    EXPECT_FLOAT_EQ(Zav::instance()->getRealTime(), 2.5f);
}

TEST_F(ZavTest, HoveredBallThroughTheCurrentLevelsCursorSlots) {
    NolpBall* ball = reinterpret_cast<NolpBall*>(uintptr_t(0x1000));
    EXPECT_FALSE(Zav::instance()->isBallHovered(ball)); // no level
    LevelModel* level = new LevelModel();
    Zav::instance()->getModel()->setWorldLevel(level);
    Zav::instance()->getModel()->setState(Model::WORLD);
    EXPECT_EQ(GameServices::instance()->getCurrentLevelModel(), level);
    EXPECT_FALSE(Zav::instance()->isBallHovered(ball));
    level->setHoveredBall(3, ball);
    EXPECT_TRUE(Zav::instance()->isBallHovered(ball));
    EXPECT_FALSE(Zav::instance()->isBallHovered(nullptr));
}

class CountingStep : public TeskLib::Tickable {
public:
    CountingStep(int ticksToRun, int* deleted)
        : TeskLib::Tickable(true), mLeft(ticksToRun), mDeleted(deleted) {}
    ~CountingStep() override { ++*mDeleted; }
    bool tick() override { return --mLeft <= 0; }

private:
    int mLeft;
    int* mDeleted;
};

TEST_F(ZavTest, EnqueuedStepsRunOneAfterAnotherAndAreDeletedWhenFinished) {
    int deleted = 0;
    GameServices::instance()->enqueue(new CountingStep(2, &deleted));
    GameServices::instance()->enqueue(new CountingStep(1, &deleted));
    ticks(1);
    EXPECT_EQ(deleted, 0);
    ticks(1); // the second finishes in the same update
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(Zav::instance()->getModel()->isScriptEmpty());
    GameServices::instance()->enqueue(new CountingStep(5, &deleted));
    Zav::destroy(); // a step left in the script goes with the model
    EXPECT_EQ(deleted, 3);
    Zav::create();
}

TEST_F(ZavTest, MoviePlayerListAndControllingMouse) {
    MoviePlayer* a = reinterpret_cast<MoviePlayer*>(uintptr_t(0x1000));
    MoviePlayer* b = reinterpret_cast<MoviePlayer*>(uintptr_t(0x2000));
    GameServices* services = GameServices::instance();
    services->addMoviePlayer(a);
    services->addMoviePlayer(b);
    services->addMoviePlayer(a);
    services->removeMoviePlayer(a);
    EXPECT_EQ(Zav::instance()->getModel()->getMoviePlayers(), (std::vector<MoviePlayer*>{b, a}));
    EXPECT_EQ(services->getControllingMouse(), -1);
    Zav::instance()->mouseConnected(2);
    Zav::instance()->mouseConnected(3);
    EXPECT_EQ(services->getControllingMouse(), 2);
    Zav::instance()->mouseConnected(0);
    EXPECT_EQ(services->getControllingMouse(), 0);
}

TEST_F(ZavTest, RemovingAPlayerNotInTheListIsAProgrammingError) {
    ZV_REQUIRE_ASSERTS();
    ZV_EXPECT_ASSERT(
        GameServices::instance()->removeMoviePlayer(reinterpret_cast<MoviePlayer*>(0x10)));
}

} // namespace
