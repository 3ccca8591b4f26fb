// Time bugs in our first level (the game's "TimeBug" ball type): where they wander, how they
// move, when they flee and fly off, which clicks start an undo, how a restored level takes over
// their places, and what a missing ball type does.
#include "HelloWorldKit.h"

#include "engine/core/Mouse.h"
#include "engine/scene/Camera.h"
#include "game/levels/LevelTestKit.h"
#include "game/levels/TimeBug.h"

#include "support/FakeGameServices.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using brookside::HelloWorldTest;
using TeskLib::Vector2;

// Loads HelloWorld afresh for each test and makes it the current level, so the bugs, the camera
// and the faked game services work on the same model.
class TimeBugTest : public HelloWorldTest {
protected:
    // A fatal failure in the base SetUp only returns from that function, so the wrapper is needed
    // to stop here before a level is loaded on a half-built environment.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HelloWorldTest::SetUp());
        level = loadHelloWorld();
        ASSERT_NE(level, nullptr) << env.logText();
        game.setCurrentLevelModel(level);
        for (int i = 0; i < 2; ++i) {
            mice[i] = std::make_unique<Tesk::Mouse>(i);
        }
    }
    // ASSERT_NE can't be used in a function that returns a value, so a missing bug is reported
    // here with the log and the null pointer still goes back to the caller.
    TimeBug* bugAt(const Vector2& at) {
        TimeBug* bug = level->addTimeBug(at);
        EXPECT_NE(bug, nullptr) << env.logText();
        return bug;
    }
    Tesk::Camera* camera() { return level->getScene()->getCamera(); }
    Vector2 onScreen(const Vector2& world) { return camera()->worldToScreen(world, 1.0f); }

    FakeGameServices game;
    LevelModel* level = nullptr;
    std::unique_ptr<Tesk::Mouse> mice[2];
};

// Screen rectangles (left, top, width, height) of the three strips on an 800 by 600 screen.
bool inAStrip(const Vector2& s) {
    // Allows for rounding when a target goes from world to screen coordinates, so a point right on
    // a strip's edge still counts as inside.
    const float eps = 0.01f;
    auto in = [&](float l, float t, float w, float h) {
        return s.x >= l - eps && s.x <= l + w + eps && s.y >= t - eps && s.y <= t + h + eps;
    };
    // The strips overlap in the upper corners: (100, 100) lies in both the top and the left one. A
    // point such as (400, 500) lies in none.
    return in(50, 50, 700, 100) || in(50, 50, 100, 500) || in(650, 50, 100, 500);
}

TEST_F(TimeBugTest, NewTargetsLieInTheTopLeftAndRightStripsNeverAtTheBottom) {
    TimeBug* bug = bugAt(Vector2(0, 0));
    EXPECT_EQ(bug->getTarget(), Vector2(0, 0));
    bug->tick(); // a target of (0, 0) is replaced at the first tick
    EXPECT_NE(bug->getTarget(), Vector2(0, 0));
    EXPECT_TRUE(inAStrip(onScreen(bug->getTarget())));
    // A fixed seed makes the starting points repeatable, so a failure can be reproduced with the
    // same C library.
    std::srand(7);
    int strips[3] = {0, 0, 0};
    for (int i = 0; i < 300; ++i) {
        // From anywhere on the screen, and from far away (no strip within 150 pixels).
        const Vector2 from(float(std::rand() % 1400) - 300.0f, float(std::rand() % 1200) - 300.0f);
        // The start runs from -300 to 1099 across and from -300 to 899 down, so many points lie
        // off the 800 by 600 screen. The conversion uses the same factor 1.0f as onScreen().
        bug->setPosition(camera()->screenToWorld(from, 1.0f));
        bug->flee();
        const Vector2 s = onScreen(bug->getTarget());
        ASSERT_TRUE(inAStrip(s)) << s.x << "," << s.y << " from " << from.x << "," << from.y;
        EXPECT_LE(s.y, 550.01f);
        // Sorts the target by height first, so the shared corners count as top: (100, 100) goes to
        // 0, (100, 300) to 1 and (700, 300) to 2.
        strips[s.y < 150.0f ? 0 : s.x < 400.0f ? 1 : 2]++;
    }
    for (int count : strips) {
        EXPECT_GT(count, 10); // each strip is used
    }
}

// At a speed of exactly 0.3 there is no damping. At 1.0 the velocity is first scaled by 0.94 and
// then gains 0.2 towards the target, which gives 1.14.
TEST_F(TimeBugTest, VelocityAbove0Point3IsDampedThenPulledTowardsTheTarget) {
    struct Case {
        Vector2 velocity;
        Vector2 expected; // after one tick with the target 100 to the right
    } cases[] = {
        {Vector2(0.3f, 0.0f), Vector2(0.3f + 0.2f, 0.0f)},
        {Vector2(0.0f, -0.3f), Vector2(0.2f, -0.3f)},
        {Vector2(1.0f, 0.0f), Vector2(0.94f + 0.2f, 0.0f)},
    };
    TimeBug* bug = bugAt(Vector2(0, 0));
    bug->mouseEnter(mice[0].get()); // hovered: keeps its target
    for (const Case& c : cases) {
        const Vector2 at = camera()->getPosition();
        bug->setPosition(at);
        bug->setTarget(at + Vector2(100, 0));
        bug->setVelocity(c.velocity);
        // The velocity is updated before the position: a bug that starts at 1.0 moves by 1.14 in
        // this tick, which the displacement check below relies on.
        bug->tick();
        EXPECT_NEAR(bug->getVelocity().x, c.expected.x, 1e-5f);
        EXPECT_NEAR(bug->getVelocity().y, c.expected.y, 1e-5f);
        // The tolerance is wider than for the velocity because subtracting two larger world
        // coordinates loses some float precision.
        EXPECT_NEAR((bug->getPosition() - at).x, c.expected.x, 1e-3f);
        EXPECT_EQ(bug->getTarget(), at + Vector2(100, 0));
    }
}

// Both bugs stand at the same place, so what decides is the distance of the target: 10 lies within
// the radius of 100, 500 does not.
TEST_F(TimeBugTest, BugsWhoseTargetIsNearFleeTheOthersStay) {
    TimeBug* near = bugAt(Vector2(0, 0));
    TimeBug* far = bugAt(Vector2(0, 0));
    near->setTarget(Vector2(10, 0));
    far->setTarget(Vector2(500, 0));
    level->fleeTimeBugsNear(Vector2(0, 0), 100.0f);
    EXPECT_NE(near->getTarget(), Vector2(10, 0));
    EXPECT_EQ(far->getTarget(), Vector2(500, 0));
}

TEST_F(TimeBugTest, AWonLevelsBugsFlyOffAndLeaveSceneAndList) {
    TimeBug* bug = bugAt(camera()->getPosition() + Vector2(50, 20));
    bugAt(camera()->getPosition());
    ASSERT_EQ(level->getTimeBugCount(), 2);
    level->setGoalReached(true);
    Tesk::Scene* scene = level->getScene();
    scene->tick(false, 1.0f);
    // The pointer may be read here because the bug is still flying; after the loop below it has
    // been deleted.
    EXPECT_FALSE(bug->isActive());
    int ticks = 1;
    // The limit turns a bug that never leaves into a failed count below instead of an endless
    // loop.
    while (level->getTimeBugCount() > 0 && ticks < 2000) {
        scene->tick(false, 1.0f);
        ++ticks;
    }
    // Gone from the scene, deleted and forgotten by the level (ASan watches the list's walks).
    EXPECT_EQ(level->getTimeBugCount(), 0);
    // Leaving takes more than ten ticks, so the bugs really fly away rather than vanish when the
    // goal is reached.
    EXPECT_GT(ticks, 10);
    EXPECT_TRUE(level->canAddTimeBug());
    level->fleeTimeBugsNear(Vector2(0, 0), 1e9f);
}

TEST_F(TimeBugTest, OnlyAClickOfTheControllingMouseAfter1Point5sWithAnUndoStartsIt) {
    // The clock is set before the bug is made, and the wait of 1.5 s runs from this 10.0: a click
    // at 11.49 is refused, one at 11.5 accepted.
    game.setRealTime(10.0f);
    TimeBug* bug = bugAt(Vector2(0, 0));
    // The rows share one bug and run in order. The start at 12.0 in the fourth row does not renew
    // the wait, since the click at 11.5 in the sixth still works.
    struct Case {
        const char* what;
        float realTime;
        bool inputDisabled, canUndo, effectRunning, inactive;
        int mouse;
        bool starts;
    } cases[] = {
        {"too early", 11.49f, false, true, false, false, 0, false},
        {"input disabled", 12.0f, true, true, false, false, 0, false},
        {"nothing to undo", 12.0f, false, false, false, false, 0, false},
        {"an overlay runs: one more step back", 12.0f, false, true, true, false, 0, true},
        {"another mouse", 12.0f, false, true, false, false, 1, false},
        {"at 1.5 s", 11.5f, false, true, false, false, 0, true},
        {"inactive", 12.0f, false, true, false, true, 0, false},
    };
    size_t started = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.setRealTime(c.realTime);
        game.setInputDisabled(c.inputDisabled);
        game.setCanUndo(c.canUndo);
        game.setUndoEffectRunning(c.effectRunning);
        // Nothing switches the bug on again, so the inactive row has to stay last.
        if (c.inactive) {
            bug->setActive(false);
        }
        bug->mouseDown(mice[c.mouse].get(), Vector2(0, 0), 1);
        started += c.starts ? 1 : 0;
        // Compares the running total, so an unwanted start shows up in its own row. It must be
        // fatal, because back() below needs a list that is not empty.
        ASSERT_EQ(game.undoEffectsStarted().size(), started);
        if (c.starts) {
            EXPECT_EQ(game.undoEffectsStarted().back(), bug);
        }
    }
}

TEST_F(TimeBugTest, ARestoredLevelTakesThePlacesOfThePreviousBugsButTheClickedOne) {
    // The copy is taken while the level has no bugs yet, so the four added to it below are its
    // own.
    LevelModel* restored = copyOf(level);
    TimeBug* theirs[3];
    for (int i = 0; i < 3; ++i) {
        theirs[i] = bugAt(Vector2(100.0f * float(i + 1), 7.0f));
    }
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(restored->addTimeBug(Vector2(-5, -5)), nullptr);
    }
    TimeBug* kept0 = restored->getTimeBug(0);
    TimeBug* kept1 = restored->getTimeBug(1);
    env.clearLog();
    // The previous bugs stand at x = 100, 200 and 300, and the clicked one at 200 is left out. The
    // first two restored bugs take 100 and 300 in order, and the two left over are removed.
    restored->notifyUndo(level, theirs[1], 1.25f);
    ASSERT_EQ(restored->getTimeBugCount(), 2);
    EXPECT_EQ(restored->getTimeBug(0), kept0);
    EXPECT_EQ(restored->getTimeBug(1), kept1);
    EXPECT_EQ(kept0->getPosition(), Vector2(100, 7));
    EXPECT_EQ(kept1->getPosition(), Vector2(300, 7));
    EXPECT_EQ(restored->getScene()->getCamera()->getBaseZoom(), 1.25f);
    EXPECT_TRUE(env.logContains("notify undo: prevState="));
    EXPECT_TRUE(env.logContains("basezoom=1.250"));
    // A previous level with fewer bugs leaves only as many.
    LevelModel* again = copyOf(restored);
    ASSERT_EQ(again->getTimeBugCount(), 2);
    LevelModel empty;
    // With no clicked bug and no previous bugs there is no place to take over, so both copied bugs
    // go.
    again->notifyUndo(&empty, nullptr, 1.0f);
    EXPECT_EQ(again->getTimeBugCount(), 0);
}

TEST_F(TimeBugTest, NoMoreThanFiveBugs) {
    for (int i = 0; i < LevelModel::MAX_TIME_BUGS; ++i) {
        ASSERT_NE(level->addTimeBug(Vector2(0, 0)), nullptr);
    }
    EXPECT_FALSE(level->canAddTimeBug());
    EXPECT_EQ(level->addTimeBug(Vector2(0, 0)), nullptr);
    // The literal 5 pins the limit itself: changing MAX_TIME_BUGS makes this line fail although
    // the loop above adapts.
    EXPECT_EQ(level->getTimeBugCount(), 5);
}

// The scratch ball types of the level tests have no "TimeBug".
using MissingTimeBugTypeTest = leveltest::LevelTest;

TEST_F(MissingTimeBugTypeTest, MakesNoBugAndSaysSo) {
    EXPECT_EQ(TimeBug::create(1.0f), nullptr);
    EXPECT_TRUE(world.env.logContains("WARNING: TimeBug: the ball type \"TimeBug\" is missing"));
    // Declared before the model, the scene is destroyed after it, so the model's pointer to it
    // stays valid throughout.
    Tesk::Scene scene("s", true);
    LevelModel model;
    model.setScene(&scene);
    EXPECT_EQ(model.addTimeBug(Vector2(0, 0)), nullptr);
    EXPECT_EQ(model.getTimeBugCount(), 0);
}

} // namespace
