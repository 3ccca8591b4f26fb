/*
 * Checks the main game object against a fake environment: its clocks, saved times, rate log, mute
 * key, mouse control, script queue and movie player list. Time has two independent sources here,
 * updates that drive the game clock and the fake's milliseconds that drive the real clock and the
 * rate log, and a test moves either or both. Ticks stay pending until a scale change folds them
 * into the game time, so the order of updates, scale changes and reads decides the expected
 * numbers. The last test runs without an environment and manages the object's lifetime itself.
 */
#include "game/flow/Zav.h"
#include "engine/core/KeyboardListener.h"
#include "engine/core/Mouse.h"
#include "engine/lib/Messenger.h"
#include "engine/lib/Tickable.h"
#include "game/flow/Controller.h"
#include "game/flow/Model.h"
#include "game/levels/LevelModel.h"
#include "support/FakeEnvironment.h"
#include "support/TestAssert.h"

#include <gtest/gtest.h>

namespace {

// The environment is a member, so it exists before SetUp creates the game object and outlives
// TearDown. A test that destroys the object midway creates it again, so that TearDown has one to
// destroy.
class ZavTest : public ::testing::Test {
protected:
    void SetUp() override { Zav::create(); }
    void TearDown() override { Zav::destroy(); }
    // Runs updates without moving the environment's time, so by itself it advances the game clock
    // but not the real one.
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
    // At scale 0.5 these 50 ticks are worth 50 / 50 * 0.5 = 0.5 s, on top of the 0.5 s already
    // folded.
    ticks(50);
    EXPECT_FLOAT_EQ(zav->getGameTime(), 1.0f);
    zav->setTimeScale(0.0f);
    ticks(100);
    EXPECT_FLOAT_EQ(zav->getGameTime(), 1.0f); // stands still at scale 0
    zav->setTimeScale(1.0f);
    EXPECT_FLOAT_EQ(zav->getGameTime(), 1.0f);
    // The tick count ignores the scale: 25 + 50 + 100, including the ticks during which the clock
    // stood still.
    EXPECT_EQ(zav->getTickCount(), 175);
}

TEST_F(ZavTest, EachStretchOfTicksCountsWithTheScaleInForce) {
    Zav* zav = Zav::instance();
    ticks(50);
    zav->setTimeScale(0.016f);
    ticks(50);
    // 50 ticks at scale 1 give 1.0 s and 50 at 0.016 give 0.016 s; applying the new scale to all
    // 100 would give 0.032 s.
    EXPECT_FLOAT_EQ(zav->getGameTime(), 1.016f);
}

TEST_F(ZavTest, GameTimeStandsStillAtScaleZeroWhileTheEnvironmentsTimeRuns) {
    Zav* zav = Zav::instance();
    ticks(10);
    zav->setTimeScale(0.0f);
    const float before = zav->getGameTime();
    for (int i = 0; i < 100; ++i) {
        env.advanceTimeMs(20);
        ticks(1);
    }
    EXPECT_FLOAT_EQ(zav->getGameTime(), before);
    // 100 steps of 20 ms; the first 10 ticks moved no environment time and add nothing.
    EXPECT_FLOAT_EQ(zav->getRealTime(), 2.0f);
}

TEST_F(ZavTest, PendingTicksAreReadWithTheCurrentScaleUntilFolded) {
    Zav* zav = Zav::instance();
    ticks(50);
    // No fold yet: a clock read sees the pending ticks at the scale now in force.
    EXPECT_FLOAT_EQ(zav->getGameTime(), 1.0f);
    // The rate is applied when the clock is read, so the same 50 pending ticks now count as 50 /
    // 25 = 2 s.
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
    // The clock stands at 3.0 s with 1.0 and 2.0 saved. Folding leaves no ticks pending, so the
    // popped 2.0 reads back without this last stretch added to it.
    zav->setTimeScale(1.0f); // the undo folds before it pops
    zav->popGameTime();
    EXPECT_FLOAT_EQ(zav->getGameTime(), 2.0f);
    zav->dropGameTime();
    EXPECT_EQ(zav->getSavedGameTimeCount(), 0);
    zav->pushGameTime();
    zav->clearGameTimes();
    EXPECT_EQ(zav->getSavedGameTimeCount(), 0);
}

TEST_F(ZavTest, PoppingOrDroppingWithNoSavedClockChangesNothing) {
    Zav* zav = Zav::instance();
    ticks(50);
    zav->setTimeScale(1.0f);
    zav->popGameTime();
    zav->dropGameTime();
    EXPECT_FLOAT_EQ(zav->getGameTime(), 1.0f);
    EXPECT_EQ(zav->getSavedGameTimeCount(), 0);
    // And the stack still works afterwards.
    zav->pushGameTime();
    EXPECT_EQ(zav->getSavedGameTimeCount(), 1);
}

TEST_F(ZavTest, RateLineAtTheFirstUpdateAfterFiveSecondsWithThatWindowsCounts) {
    Zav* zav = Zav::instance();
    env.setTimeMs(0);
    ticks(100);
    zav->draw(nullptr);
    env.setTimeMs(5000);
    ticks(1);
    // Exactly 5000 ms is not enough: the window must be longer than five seconds.
    EXPECT_FALSE(env.logContains("fps="));
    env.setTimeMs(5020);
    ticks(1); // 102 updates, 1 frame in 5.02 s
    EXPECT_TRUE(env.logContains("fps=0.2 ups=20.3")) << env.logText();
    // The first rate line would otherwise still be in the log and fail the next check.
    env.clearLog();
    env.setTimeMs(10020);
    ticks(1);
    EXPECT_FALSE(env.logContains("fps="));
    env.setTimeMs(10040);
    ticks(1);
    // The counts restarted at 5020 ms: 2 updates and no frame in 5.02 s give 0.4 and 0.0.
    EXPECT_TRUE(env.logContains("fps=0.0 ups=0.4")) << env.logText();
}

TEST_F(ZavTest, TheStartLevelsContinueEndsTheRunThroughTheEnvironmentsQuit) {
    static const char name[] = "Level1";
    Zav::instance()->setStartLevel(name);
    // This compares addresses, not text, so the pointer itself must be kept; the name is static
    // and outlives the game object.
    EXPECT_EQ(Zav::instance()->getStartLevel(), name);
    EXPECT_FALSE(env.isQuitting());
    Zav::instance()->endStartLevelRun();
    EXPECT_TRUE(env.isQuitting());
}

TEST_F(ZavTest, ControllingMouseAfterADisconnectIsTheLowestStillConnected) {
    Tesk::Mouse mice[4] = {Tesk::Mouse(0), Tesk::Mouse(1), Tesk::Mouse(2), Tesk::Mouse(3)};
    for (int i = 0; i < 4; ++i) {
        env.setMouse(i, &mice[i]);
    }
    struct Case {
        bool connected[4];
        int controlling;
        int disconnected;
        int expected;
    };
    const Case cases[] = {
        {{false, true, false, true}, 0, 0, 1},
        {{false, false, false, false}, 0, 0, -1},
        {{true, false, true, false}, 0, 2, 0}, // not the controlling one: nothing changes
        {{true, true, false, false}, 1, 1, 0},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i) {
            // The flags are set before the call because the new controlling mouse is chosen from
            // those still connected.
            mice[i].setConnected(c.connected[i]);
        }
        Zav::instance()->getModel()->setControllingMouse(c.controlling);
        Zav::instance()->mouseDisconnected(c.disconnected);
        EXPECT_EQ(Zav::instance()->getControllingMouse(), c.expected)
            << "controlling " << c.controlling << ", disconnected " << c.disconnected;
    }
    // The mice are locals and the environment outlives them, so its pointers are cleared before
    // they go.
    for (int i = 0; i < 4; ++i) {
        env.setMouse(i, nullptr);
    }
}

TEST_F(ZavTest, CtrlMTogglesTheMuteOnTheNextUpdateAndOtherModifiersDoNot) {
    using KL = Tesk::KeyboardListener;
    struct Case {
        unsigned int character;
        int modifiers;
        bool toggles;
    };
    // The modifiers must be exactly Ctrl: an added Shift or Caps Lock stops the toggle, while the
    // letter's case does not matter.
    const Case cases[] = {
        {'m', KL::MOD_CTRL, true},
        {'M', KL::MOD_CTRL, true},
        {'M', KL::MOD_CTRL | KL::MOD_SHIFT, false},
        {'m', 0, false},
        {'m', KL::MOD_CTRL | KL::MOD_CAPSLOCK, false},
        {'x', KL::MOD_CTRL, false},
    };
    Controller* controller = Zav::instance()->getController();
    for (const Case& c : cases) {
        // The mute carries over from one case to the next, so each case is compared with the state
        // it started from.
        const bool before = env.isMuted();
        controller->keyDown(c.character, KL::KEY_OTHER, c.modifiers);
        EXPECT_EQ(env.isMuted(), before); // queued, not acted on in the callback
        ticks(1);
        EXPECT_EQ(env.isMuted() != before, c.toggles)
            << "character " << char(c.character) << " modifiers " << c.modifiers;
        EXPECT_EQ(Zav::instance()->isMuted(), env.isMuted());
    }
}

TEST_F(ZavTest, MuteAndUnmuteSetTheEnvironmentsMute) {
    Zav::instance()->mute();
    EXPECT_TRUE(env.isMuted());
    Zav::instance()->unmute();
    EXPECT_FALSE(env.isMuted());
}

TEST_F(ZavTest, RealTimeIsTheEnvironmentsUnscaledClock) {
    env.setTimeMs(2500);
    Zav::instance()->setTimeScale(0.0f);
    EXPECT_FLOAT_EQ(Zav::instance()->getRealTime(), 2.5f);
}

TEST_F(ZavTest, HoveredBallThroughTheCurrentLevelsCursorSlots) {
    // No ball lives at this address, so the lookup may compare the pointer but must not read
    // through it.
    NolpBall* ball = reinterpret_cast<NolpBall*>(uintptr_t(0x1000));
    EXPECT_FALSE(Zav::instance()->isBallHovered(ball)); // no level
    LevelModel* level = new LevelModel();
    // The model takes ownership of the level; the raw pointer stays valid for the checks as long
    // as the model holds it.
    Zav::instance()->getModel()->setWorldLevel(LevelModelPtr(level));
    Zav::instance()->getModel()->setState(Model::WORLD);
    EXPECT_EQ(GameServices::instance()->getCurrentLevelModel(), level);
    EXPECT_FALSE(Zav::instance()->isBallHovered(ball));
    level->getHand().setHoveredBall(3, ball);
    EXPECT_TRUE(Zav::instance()->isBallHovered(ball));
    EXPECT_FALSE(Zav::instance()->isBallHovered(nullptr));
}

// Finishes on its ticksToRun-th tick, when tick returns true, and reports its deletion through a
// counter that must outlive it.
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
    // The first step goes from 2 to 1 and is not finished, so the second has not started.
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
    // The list keeps duplicates: a, b, a loses only its first a. These pointers are still listed
    // when TearDown runs, so the model must neither delete nor read them.
    EXPECT_EQ(Zav::instance()->getModel()->getMoviePlayers(), (std::vector<MoviePlayer*>{b, a}));
    EXPECT_EQ(services->getControllingMouse(), -1);
    Zav::instance()->mouseConnected(2);
    Zav::instance()->mouseConnected(3);
    // Mouse 2 takes control when no mouse has it, and 3 does not take it over; the lower-numbered
    // 0 then does.
    EXPECT_EQ(services->getControllingMouse(), 2);
    Zav::instance()->mouseConnected(0);
    EXPECT_EQ(services->getControllingMouse(), 0);
}

TEST_F(ZavTest, RemovingAPlayerNotInTheListIsAProgrammingError) {
    ZV_REQUIRE_ASSERTS();
    ZV_EXPECT_ASSERT(
        GameServices::instance()->removeMoviePlayer(reinterpret_cast<MoviePlayer*>(0x10)));
}

// The program builds the main game object before any environment exists.
TEST(ZavWithoutEnvironment, BuildsAndDestroysWithoutReachingTheEnvironment) {
    // Guards the premise of the test: an environment left by an earlier test would hide a call
    // that needs one.
    ASSERT_FALSE(Tesk::Environment::exists());
    Zav::create();
    Zav* zav = Zav::instance();
    ASSERT_NE(zav, nullptr);
    EXPECT_EQ(GameServices::instance(), zav);
    EXPECT_TRUE(TeskLib::Messenger::exists());
    EXPECT_NE(zav->getModel(), nullptr);
    EXPECT_NE(zav->getController(), nullptr);
    EXPECT_EQ(zav->getRenderer(), nullptr);
    EXPECT_EQ(zav->getStartLevel(), nullptr);
    EXPECT_FLOAT_EQ(zav->getTimeScale(), 1.0f);
    // There is no fixture here to do it, and the checks below need the object gone together with
    // the services and messenger that came with it.
    Zav::destroy();
    EXPECT_FALSE(Zav::exists());
    EXPECT_FALSE(GameServices::exists());
    EXPECT_FALSE(TeskLib::Messenger::exists());
}

} // namespace
