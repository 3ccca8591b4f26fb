// The game model: states and their transition log, pending states taken only by the script,
// the script queue and the steps beside it, cancelling, the cut-scene registry, and the rules
// that keep a cancelled or dropped script from entering a level that was never loaded.
#include "game/flow/Model.h"
#include "engine/core/Mouse.h"
#include "engine/lib/Messenger.h"
#include "engine/lib/TickableSet.h"
#include "game/core/MessageSender.h"
#include "game/core/Pause.h"
#include "game/core/SoundLauncher.h"
#include "game/effects/Movie.h"
#include "game/effects/MovieFactory.h"
#include "game/effects/MoviePlayer.h"
#include "game/flow/StateAdvancer.h"
#include "game/flow/Zav.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelModel.h"
#include "support/FakeEnvironment.h"
#include "support/TestMedia.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// A level that records what the model and the steps ask of it.
class TestLevel : public LevelModel {
public:
    // The log is borrowed. The model deletes its levels when Zav goes, which the fixture does
    // while its own log is still alive.
    TestLevel(const std::string& name, std::vector<std::string>* log) : mName(name), mLog(log) {}
    std::string getLevelName() const override { return mName; }
    void setZoomControl(bool on) override { record("zoom " + std::to_string(on)); }
    void setLetterboxed(bool shown, bool) override { record("letterbox " + std::to_string(shown)); }
    void createRetryButton() override { record("retry button"); }
    // Hands the intro over once: the member is cleared first, so a second call gives null and one
    // step cannot be queued twice.
    TeskLib::Tickable* takeIntroCamera() override {
        TeskLib::Tickable* intro = mIntro;
        mIntro = nullptr;
        return intro;
    }
    // An exact log comparison, such as the one for entering a level, would show an extra line if a
    // model update ticked the level.
    void tick() override { record("tick"); }
    void setIntro(TeskLib::Tickable* intro) { mIntro = intro; }

private:
    // The name in front keeps levels apart in the shared log: for the level Rope,
    // setZoomControl(true) gives "Rope: zoom 1".
    void record(const std::string& what) { mLog->push_back(mName + ": " + what); }
    std::string mName;
    std::vector<std::string>* mLog;
    TeskLib::Tickable* mIntro = nullptr;
};

// Writes messages into the same log as the steps and levels, so a test can check the order between
// a message and a tick.
class Listener : public TeskLib::MessageListener {
public:
    explicit Listener(std::vector<std::string>* log) : mLog(log) {}
    void handleMessage(const std::string& message, TeskLib::MessageSource*, void*) override {
        mLog->push_back("message " + message);
    }

private:
    std::vector<std::string>* mLog;
};

// A step that logs each tick and finishes after a number of them.
class Step : public TeskLib::Tickable {
public:
    Step(const std::string& name, int ticks, std::vector<std::string>* log)
        : TeskLib::Tickable(true), mName(name), mLeft(ticks), mLog(log) {}
    bool tick() override {
        mLog->push_back(mName);
        // Counts down before comparing: with 2, the first tick leaves 1 and goes on, the second
        // leaves 0 and finishes. A count of 1 or less finishes on the first tick.
        return --mLeft <= 0;
    }
    // Leaves a line of its own, so a cancelled step can be told from one that ticked to its end.
    void cancel() override { mLog->push_back(mName + " cancelled"); }

private:
    std::string mName;
    int mLeft;
    std::vector<std::string>* mLog;
};

// Gives each test a fresh messenger, environment and Zav. Steps, levels and messages write to one
// log, which tests clear between phases so that an exact comparison covers just the last action.
class ModelTest : public ::testing::Test {
protected:
    ModelTest() : listener(&log) {
        TeskLib::Messenger::create();
        // The listener is not removed by hand. The destructor body destroys the messenger before
        // the listener member goes, so the messenger holds no pointer to a dead listener.
        TeskLib::Messenger::instance()->addListener(&listener);
        for (int i = 0; i < 4; ++i) {
            mice[i] = std::make_unique<Tesk::Mouse>(i);
            // The environment gets a plain pointer while the array keeps ownership, so tests can
            // change a mouse directly and the model sees it.
            env.setMouse(i, mice[i].get());
        }
        env.setSoundPlayer(&sounds);
        Zav::create();
        // Borrowed from Zav: the pointer is stale once a test calls Zav::destroy, even if it
        // creates a new Zav afterwards.
        model = Zav::instance()->getModel();
    }
    // Runs before the members are destroyed, so levels and steps that go with the model can still
    // reach the log, the mice and the environment.
    ~ModelTest() override {
        // A test may have destroyed Zav already, as the level registry test does, so this call
        // must also work when there is none.
        Zav::destroy();
        TeskLib::Messenger::destroy();
    }
    // Picks the state lines out of everything logged. Errors are included, so a refused state
    // change shows up in the same list as a completed one.
    std::vector<std::string> transitions() const {
        std::vector<std::string> lines;
        for (const std::string& line : env.logLines()) {
            // A result of 0 from find means the line starts with the text; a line that has it
            // further in is left out.
            if (line.find("STATE TRANSITION") == 0 || line.find("playing level") == 0 ||
                line.find("ERROR") == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    // The caller must wrap the result in a LevelModelPtr and give it to the model, which then
    // deletes it. A plain pointer kept beside that is good for comparing while the model holds the
    // level.
    TestLevel* level(const std::string& name) { return new TestLevel(name, &log); }

    // Declared first, so it is built before the other members and destroyed after them.
    FakeEnvironment env;
    testmedia::QuietSoundPlayer sounds;
    std::unique_ptr<Tesk::Mouse> mice[4];
    std::vector<std::string> log;
    Listener listener;
    Model* model = nullptr;
};

// Walks through the seven states on one clock. The times are absolute and the log gives the
// rounded time since the last change: 2400 ms gives 2 sec, then 3000 - 2400 = 600 ms gives 1 sec.
TEST_F(ModelTest, SevenStatesLogTheirTransitionsInScriptOrder) {
    model->setWorldLevel(LevelModelPtr(level("world")));
    model->setIslandLevel(LevelModelPtr(level("island")));
    struct Case {
        int state;
        uint32_t atMs;
        std::vector<std::string> lines;
    } cases[] = {
        {Model::WORLD, 2400, {"STATE TRANSITION: INIT --> WORLD (after 2 sec)\n"}},
        {Model::LOADING, 3000, {"STATE TRANSITION: WORLD --> LOADING (after 1 sec)\n"}},
        {Model::LEVEL,
         13000,
         {"STATE TRANSITION: LOADING --> LEVEL (after 10 sec)\n", "playing level 'Rope'\n"}},
        {Model::CUTSCENE, 13000, {"STATE TRANSITION: LEVEL --> CUTSCENE (after 0 sec)\n"}},
        {Model::ISLAND_MAP_UNLOCKING,
         14000,
         {"STATE TRANSITION: CUTSCENE --> ISLAND_MAP_UNLOCKING (after 1 sec)\n"}},
        {Model::ISLAND_MAP,
         14000,
         {"STATE TRANSITION: ISLAND_MAP_UNLOCKING --> ISLAND_MAP (after 0 sec)\n"}},
        {Model::INIT, 14600, {"STATE TRANSITION: ISLAND_MAP --> INIT (after 1 sec)\n"}},
    };
    for (const Case& c : cases) {
        env.clearLog();
        env.setTimeMs(c.atMs);
        // LEVEL takes over the waiting next level, so one must be set before the state is entered;
        // without it the model logs an error and stays where it is.
        if (c.state == Model::LEVEL) {
            model->setNextLevel(LevelModelPtr(level("Rope")));
        }
        model->enqueueState(c.state);
        // Queueing changes nothing yet: the state counts as pending until the update below runs
        // its advancer.
        EXPECT_EQ(model->getPendingStateCount(), 1);
        model->update();
        EXPECT_EQ(model->getState(), c.state);
        EXPECT_EQ(transitions(), c.lines) << Model::getName(c.state);
    }
}

// Every way the model lets a level go (a slot refilled, the level left for the next, the model's
// end) takes it out of the level registry and deletes it once: a level left registered or
// deleted twice fails here, and ASan tells a leak or a double delete.
TEST_F(ModelTest, LevelsReplacedLeftOrDroppedLeaveTheRegistryOnce) {
    // Counts deletions through a pointer to a local of the test, so such levels must be gone
    // before the test body ends.
    class CountedLevel : public TestLevel {
    public:
        CountedLevel(const std::string& name, std::vector<std::string>* log, int* deleted)
            : TestLevel(name, log), mDeleted(deleted) {}
        ~CountedLevel() override { ++*mDeleted; }

    private:
        int* mDeleted;
    };
    // Makes a registry only when there is none, and remembers that, so the test destroys just what
    // it created.
    const bool ownRegistry = !LevelFactory::exists();
    if (ownRegistry) {
        LevelFactory::create();
    }
    LevelFactory* registry = LevelFactory::instance();
    // Counts are compared with this starting value, so levels registered before the test do not
    // matter.
    const int before = registry->getLevelCount();
    int deleted = 0;
    // The registry knows the level by a plain pointer while the model will own it. The model's
    // letting go must therefore both unregister and delete it.
    auto registered = [&](const std::string& name) {
        auto* level = new CountedLevel(name, &log, &deleted);
        registry->registerLevel(name, level);
        return level;
    };
    auto enter = [&](const std::string& name) {
        model->setNextLevel(LevelModelPtr(registered(name)));
        for (int state : {int(Model::LOADING), int(Model::LEVEL)}) {
            model->enqueueState(state);
            model->update();
        }
        // A failed ASSERT leaves just this lambda; the loop over the steps goes on and reports its
        // counts as well.
        ASSERT_NE(model->getLevel(), nullptr);
        EXPECT_EQ(model->getLevel()->getLevelName(), name);
    };
    // Both numbers are running totals. Replacing world by world2 gives 1 deleted and 1 registered;
    // Hill replaces the waiting Rope, giving 3 and 2; entering Tower lets Hill go, giving 4
    // deleted, with world2 and Tower still registered.
    struct Step {
        const char* what;
        std::function<void()> act;
        int deleted;
        int registered;
    } steps[] = {
        {"a world level", [&] { model->setWorldLevel(LevelModelPtr(registered("world"))); }, 0, 1},
        {"the world level replaced",
         [&] { model->setWorldLevel(LevelModelPtr(registered("world2"))); }, 1, 1},
        {"an island level", [&] { model->setIslandLevel(LevelModelPtr(registered("island"))); }, 1,
         2},
        {"the island level emptied", [&] { model->setIslandLevel(nullptr); }, 2, 1},
        {"a next level", [&] { model->setNextLevel(LevelModelPtr(registered("Rope"))); }, 2, 2},
        {"the next level replaced and the new one entered", [&] { enter("Hill"); }, 3, 2},
        {"the level left for another", [&] { enter("Tower"); }, 4, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(deleted, step.deleted);
        EXPECT_EQ(registry->getLevelCount() - before, step.registered);
    }
    // Done here and not left to the fixture, because the levels' destructors write to the local
    // counter.
    Zav::destroy(); // the model's end lets the world level go
    // Four were deleted by the steps; world2 and Tower go with the model, which makes 6.
    EXPECT_EQ(deleted, 6);
    // The game's registry may end with the game; one made here outlives it and must be empty.
    if (LevelFactory::exists()) {
        EXPECT_EQ(LevelFactory::instance()->getLevelCount(), before);
    }
    if (ownRegistry) {
        LevelFactory::destroy();
    }
}

// The two queued states are passed in one update once the pause is over, so from outside the model
// goes from INIT straight to LOADING. Until then they are counted but have no effect.
TEST_F(ModelTest, PendingStatesWaitForTheirStateAdvancerInTheScript) {
    model->setWorldLevel(LevelModelPtr(level("world")));
    model->enqueue(new Pause(0.04f)); // two updates
    model->enqueueState(Model::WORLD);
    model->enqueueState(Model::LOADING);
    EXPECT_EQ(model->getState(), Model::INIT);
    EXPECT_EQ(model->getPendingStateCount(), 2);
    model->update();
    model->update();
    EXPECT_EQ(model->getState(), Model::INIT);
    model->update(); // the pause ends; both advancers run in the same update
    EXPECT_EQ(model->getState(), Model::LOADING);
    EXPECT_EQ(model->getPendingStateCount(), 0);
    model->advanceState(); // nothing pending: nothing happens
    EXPECT_EQ(model->getState(), Model::LOADING);
}

// INIT and LOADING form one group, the other states a second. Leaving the first group shows the
// cursors, going from the second to LOADING hides them, and a move within a group, such as LOADING
// to INIT, leaves the flags alone.
TEST_F(ModelTest, CursorsShowOnlyWhenCrossingOutOfInitOrLoading) {
    model->setWorldLevel(LevelModelPtr(level("world")));
    model->setIslandLevel(LevelModelPtr(level("island")));
    struct Case {
        int state;
        int visibleAfter; // -1: left as it was
    } cases[] = {{Model::WORLD, 1}, {Model::ISLAND_MAP, -1}, {Model::LOADING, 0}, {Model::INIT, -1},
                 {Model::LEVEL, 1}, {Model::CUTSCENE, -1},   {Model::LOADING, 0}};
    for (const Case& c : cases) {
        if (c.state == Model::LEVEL) {
            model->setNextLevel(LevelModelPtr(level("Rope")));
        }
        const bool before = mice[2]->isCursorVisible();
        // A marker on one mouse shows whether the model touched the flags at all.
        mice[3]->setCursorVisible(!before);
        // Mice 2 and 3 now hold opposite values. If the model wrote one value to both, whichever
        // it was, one of them would change.
        model->enqueueState(c.state);
        model->update();
        if (c.visibleAfter < 0) {
            EXPECT_EQ(mice[2]->isCursorVisible(), before) << Model::getName(c.state);
            EXPECT_EQ(mice[3]->isCursorVisible(), !before) << Model::getName(c.state);
        } else {
            EXPECT_EQ(mice[2]->isCursorVisible(), c.visibleAfter == 1) << Model::getName(c.state);
            EXPECT_EQ(mice[3]->isCursorVisible(), c.visibleAfter == 1) << Model::getName(c.state);
        }
    }
}

// Each state picks its level from its own slot. LOADING has no current level although the next one
// is already waiting, and CUTSCENE has none although the played level is still held.
TEST_F(ModelTest, TheCurrentLevelFollowsTheState) {
    TestLevel* world = level("world");
    TestLevel* island = level("island");
    TestLevel* played = level("Rope");
    model->setWorldLevel(LevelModelPtr(world));
    model->setIslandLevel(LevelModelPtr(island));
    model->setNextLevel(LevelModelPtr(played));
    struct Case {
        int state;
        LevelModel* current;
    } cases[] = {{Model::INIT, nullptr},      {Model::WORLD, world},
                 {Model::LOADING, nullptr},   {Model::LEVEL, played},
                 {Model::ISLAND_MAP, island}, {Model::ISLAND_MAP_UNLOCKING, island},
                 {Model::CUTSCENE, nullptr}};
    for (const Case& c : cases) {
        // The model starts in INIT, so that case checks the starting state without a transition.
        if (c.state != Model::INIT) {
            model->setState(c.state);
        }
        EXPECT_EQ(model->getCurrentLevelModel(), c.current) << Model::getName(c.state);
        EXPECT_EQ(GameServices::instance()->getCurrentLevelModel(), c.current);
        EXPECT_EQ(GameServices::instance()->getState(), c.state);
    }
    EXPECT_EQ(model->getLevel(), played);
    // Entering LEVEL moved the level from the next slot to the played one, so the same level
    // cannot be entered a second time from there.
    EXPECT_EQ(model->getNextLevel(), nullptr);
}

// In the first update "a" finishes and "b" starts at once with one tick left; the set runs after
// the script. In the second, "b" finishes, the message goes out in the same update, and "p" has
// its last tick.
TEST_F(ModelTest, TheScriptStartsTheNextStepInTheSameUpdateAndTheSetRunsBesideIt) {
    model->enqueue(new Step("a", 1, &log));
    model->enqueue(new Step("b", 2, &log));
    model->enqueue(new MessageSender("c"));
    model->addParallel(new Step("p", 2, &log));
    model->addParallel(new Step("q", 1, &log));
    model->update();
    // The set runs its most recently added first.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "q", "p"}));
    log.clear();
    model->update();
    EXPECT_EQ(log, (std::vector<std::string>{"b", "message c", "p"}));
    EXPECT_TRUE(model->isScriptEmpty());
    log.clear();
    model->update(); // both the script and the set are done
    EXPECT_TRUE(log.empty());
}

// The first update sends "a" and stops at the pause, so the rest is still waiting when the script
// is cleared. A cancelled message or state change takes effect; a cancelled timed step does not
// tick.
TEST_F(ModelTest, ClearingTheScriptAppliesPendingOneShotsInOrderWhileTimedStepsJustStop) {
    model->setWorldLevel(LevelModelPtr(level("world")));
    model->enqueue(new MessageSender("a"));
    model->enqueue(new Pause(2.0f));
    model->enqueue(new MessageSender("b"));
    // Writes nothing to the log, so the expected lines after the clearing skip from "b" to the
    // timed step.
    model->enqueue(new SoundLauncher("SOUND_NOT_PLAYED"));
    model->enqueueState(Model::WORLD);
    model->enqueue(new Step("timed", 100, &log));
    model->enqueue(new MessageSender("c"));
    model->addParallel(new Step("beside", 100, &log));
    model->update();
    EXPECT_EQ(log, (std::vector<std::string>{"message a", "beside"}));
    log.clear();
    model->clearScript();
    EXPECT_EQ(log, (std::vector<std::string>{"message b", "timed cancelled", "message c"}));
    EXPECT_EQ(model->getState(), Model::WORLD);
    EXPECT_EQ(model->getPendingStateCount(), 0);
    EXPECT_TRUE(model->isScriptEmpty());
    log.clear();
    model->update(); // the steps beside the script are untouched
    EXPECT_EQ(log, (std::vector<std::string>{"beside"}));
}

// Clearing the script applies pending state changes, and here that would mean LEVEL without a
// level. The model must refuse and keep its state, since no next level was set.
TEST_F(ModelTest, ACancelledAdvancerDoesNotEnterALevelThatWasNeverLoaded) {
    model->setWorldLevel(LevelModelPtr(level("world")));
    model->enqueueState(Model::WORLD);
    model->update();
    model->enqueue(new Pause(1.0f)); // where the level loader would run
    model->enqueueState(Model::LEVEL);
    model->update();
    env.clearLog();
    model->clearScript();
    EXPECT_EQ(model->getState(), Model::WORLD);
    EXPECT_EQ(model->getLevel(), nullptr);
    // One line in all: the refusal is logged and no transition line comes with it. The earlier
    // change to WORLD was cleared from the log above.
    ASSERT_EQ(transitions().size(), 1u);
    EXPECT_EQ(transitions()[0],
              "ERROR: Model::setState: no level was loaded to play; staying in WORLD\n");
}

// Unlike clearing the script, destroying the model must not run what is left: "late" would add a
// message, and the LEVEL advancer would log an error because no level is waiting.
TEST_F(ModelTest, DestructionDropsPendingStepsWithoutApplyingThem) {
    model->enqueue(new Pause(1.0f));
    model->enqueue(new MessageSender("late"));
    model->enqueueState(Model::LEVEL);
    model->update();
    env.clearLog();
    Zav::destroy();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(transitions().empty());
    // Leaves a Zav for the fixture's destructor. The fixture's model pointer still refers to the
    // old one and must not be used after this.
    Zav::create();
}

// Two updates are enough because steps queued during the transition start in the same update: the
// intro ticks once in each, and when it finishes the message and the zoom follow at once.
TEST_F(ModelTest, EnteringALevelQueuesItsIntroOnlyWhenItHasOne) {
    // The second round enters LEVEL while the first round's level is still being played, so it
    // also covers going from one level straight to another.
    for (bool withIntro : {true, false}) {
        log.clear();
        TestLevel* rope = level("Rope");
        if (withIntro) {
            rope->setIntro(new Step("intro", 2, &log));
        }
        model->setNextLevel(LevelModelPtr(rope));
        model->enqueueState(Model::LEVEL);
        // Taken away beforehand, so that the permission found at the end must have been given by
        // the updates below.
        model->setGameMenuAllowed(false);
        model->update();
        model->update();
        const std::vector<std::string> expected =
            withIntro ? std::vector<std::string>{"intro", "intro", "message setlevelstarttime",
                                                 "Rope: zoom 1", "Rope: retry button"}
                      : std::vector<std::string>{"message setlevelstarttime", "Rope: zoom 1",
                                                 "Rope: retry button"};
        // The retry button is made during the transition, before the queued steps run.
        std::vector<std::string> got = log;
        auto retry = std::find(got.begin(), got.end(), "Rope: retry button");
        ASSERT_NE(retry, got.end());
        // Moves the line to the end, so the comparison fixes the order of the queued steps and not
        // the button's place among them. A second button line would stay behind and fail the
        // comparison.
        got.erase(retry);
        got.push_back("Rope: retry button");
        EXPECT_EQ(got, expected) << "intro " << withIntro;
        EXPECT_TRUE(model->isGameMenuAllowed());
        EXPECT_EQ(model->getLevel(), rope);
    }
}

// This level differs from the Rope level of the test above in its name, and that is what leads the
// model to the hook.
TEST_F(ModelTest, ATowerLevelGoesToItsHookInsteadOfARetryButton) {
    int towerEntries = 0;
    Model::Hooks hooks;
    hooks.towerLevelEntered = [&towerEntries] { ++towerEntries; };
    hooks.stateChanged = [this] { log.push_back("state changed"); };
    model->setHooks(hooks);
    model->setNextLevel(LevelModelPtr(level("tolv")));
    // The state is set directly and no update follows, so the steps queued on entry have not run.
    // That is why the log holds the hook's line and neither a start message nor a zoom.
    model->setState(Model::LEVEL);
    EXPECT_EQ(towerEntries, 1);
    EXPECT_EQ(log, std::vector<std::string>{"state changed"});
}

// The map cannot be shown without its level, so the model logs the error and asks the environment
// to quit.
TEST_F(ModelTest, AnIslandMapWithoutIslandLevelQuits) {
    model->setState(Model::ISLAND_MAP);
    EXPECT_TRUE(env.isQuitting());
    EXPECT_TRUE(env.logContains("ERROR: Model::setState: no island level"));
}

class SpyPlayer : public MoviePlayer {
public:
    SpyPlayer(const std::string& name, std::vector<std::string>* log)
        : MoviePlayer(name, nullptr, false, true, false), mLog(log) {}
    // Logs first and then does the real cancelling, so the log gives the order in which the
    // players were reached.
    void cancel() override {
        mLog->push_back(getName() + " cancelled");
        MoviePlayer::cancel();
    }

private:
    std::vector<std::string>* mLog;
};

// Taking out "b" closes the gap, so "c" moves from index 2 to index 1. Cancelling then goes from
// the end of the list to its start.
TEST_F(ModelTest, TheMovieRegistryKeepsStartOrderAndCancelsLastToFirst) {
    SpyPlayer a("a", &log), b("b", &log), c("c", &log);
    for (MoviePlayer* player : {&a, &b, &c}) {
        GameServices::instance()->addMoviePlayer(player);
    }
    GameServices::instance()->removeMoviePlayer(&b);
    ASSERT_EQ(model->getMoviePlayerCount(), 2);
    EXPECT_EQ(model->getMoviePlayer(0), &a);
    EXPECT_EQ(model->getMoviePlayer(1), &c);
    model->cancelMoviePlayers();
    EXPECT_EQ(log, (std::vector<std::string>{"c cancelled", "a cancelled"}));
    // The players are locals of this test. They are taken out of the registry before they go, so
    // the model keeps no pointer to them.
    model->removeMoviePlayer(&a);
    model->removeMoviePlayer(&c);
}

// Undo points and saved game times belong together: clearing the points must also drop the two
// clocks pushed here, or later undos would find clocks without a point.
TEST_F(ModelTest, UndoPointsAndSavedClocksAreClearedTogether) {
    Zav::instance()->pushGameTime();
    Zav::instance()->pushGameTime();
    model->clearUndoPoints();
    EXPECT_EQ(Zav::instance()->getSavedGameTimeCount(), 0);
    EXPECT_EQ(model->getUndoPointCount(), 0);
    model->beginUndoEffect();
    EXPECT_TRUE(model->isUndoEffectRunning());
    model->endUndoEffect();
    EXPECT_FALSE(model->isUndoEffectRunning());
    // Beginning and ending the effect log the counter once each, which makes 2.
    EXPECT_EQ(env.countLogLines("mUndoEffectCounter = "), 2);
}

// Opening the menu switches the input off and closing it switches it on again. A refused opening
// must not call the hook, so three attempts to open and one closing leave just false and true.
TEST_F(ModelTest, TheGameMenuNeedsPermissionAndAnActiveMouse) {
    std::vector<bool> input;
    Model::Hooks hooks;
    hooks.setInputEnabled = [&input](bool on) { input.push_back(on); };
    model->setHooks(hooks);
    model->openGameMenu(); // no mouse connected
    EXPECT_FALSE(model->isGameMenuShown());
    // Mouse 0 stays unconnected: another connected mouse is enough to open the menu.
    mice[1]->setConnected(true);
    model->openGameMenu();
    EXPECT_TRUE(model->isGameMenuShown());
    model->setGameMenuAllowed(false); // closes it at once
    EXPECT_FALSE(model->isGameMenuShown());
    model->openGameMenu();
    EXPECT_FALSE(model->isGameMenuShown());
    EXPECT_EQ(input, (std::vector<bool>{false, true}));
}

// Uses no fixture, so neither an environment nor a messenger is set up. The first check stops the
// test if an environment is still there from elsewhere, which would make the result meaningless.
TEST(ModelConstruction, NeedsNeitherEnvironmentNorMessenger) {
    ASSERT_FALSE(Tesk::Environment::exists());
    Model model;
    EXPECT_EQ(model.getState(), Model::INIT);
    EXPECT_EQ(model.getCurrentLevelModel(), nullptr);
    EXPECT_TRUE(model.isScriptEmpty());
}

// The model borrows the loop, which is a local here. The first message leaves the pointer in
// place, and the second clears it before the loop goes out of scope.
TEST_F(ModelTest, IslandNameDoneForgetsTheDisplay) {
    TeskLib::TickableSet loop;
    model->setIslandNameDisplay(&loop, nullptr);
    TeskLib::Messenger::instance()->send("islandnameshown");
    EXPECT_EQ(model->getIslandNameLoop(), &loop);
    TeskLib::Messenger::instance()->send("islandnamedone");
    EXPECT_EQ(model->getIslandNameLoop(), nullptr);
}

} // namespace

// A looping cut-scene whose movie cannot be loaded (bad or missing data) shows nothing; the step
// beside it still runs to its end and the loop then ends with it, once.
TEST_F(ModelTest, ALoopingMovieThatCannotBeLoadedWaitsForItsStepAndEndsWithIt) {
    MovieFactory::create(); // the main game object destroys it
    model->enqueueMovieWith("NoSuchMovie", nullptr, true, new Step("wait", 3, &log), false);
    // Twice as many updates as the step needs: it ticks in the first three, and the other three
    // show that looping does not start it again.
    for (int i = 0; i < 6; ++i) {
        model->update();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"wait", "wait", "wait"}));
    EXPECT_TRUE(model->isScriptEmpty());
}
