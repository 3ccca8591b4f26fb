// Undo points of the game model over our first level (HelloWorld, from the game directory):
// capture, keep and discard around the controlling mouse's moves with the saved clocks beside
// them, five points at most, undo bringing back the level exactly as captured, the time bugs a
// kept move releases, and the undo overlay: its 63-tick ramp of the time scale, its undo, its
// sound, and its share of the undo-effect counter, which it never leaves raised or below 0.
#include "tests/game/levels/HelloWorldKit.h"

#include "engine/core/Mouse.h"
#include "engine/lib/Messenger.h"
#include "game/flow/Model.h"
#include "game/flow/UndoEffect.h"
#include "game/flow/Zav.h"
#include "game/levels/TimeBug.h"

#include "engine/core/Image.h"
#include "support/RecordingGraphics.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using brookside::Snapshot;
using TeskLib::Vector2;

class RecordingSounds : public testmedia::QuietSoundPlayer {
public:
    void play(Tesk::Sound* sound, bool, float) override {
        played.push_back(sound != nullptr ? sound->getPath() : std::string("(none)"));
    }
    bool playedSomething(const std::string& part) const {
        for (const std::string& path : played) {
            if (path.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    std::vector<std::string> played;
};

void expectSame(const Snapshot& a, const Snapshot& b) {
    ASSERT_EQ(a.positions.size(), b.positions.size());
    for (size_t i = 0; i < a.positions.size(); ++i) {
        EXPECT_EQ(a.positions[i], b.positions[i]) << "ball " << i;
        EXPECT_EQ(a.velocities[i], b.velocities[i]) << "ball " << i;
    }
    EXPECT_EQ(a.strands, b.strands);
}

class UndoPointsTest : public brookside::HelloWorldTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HelloWorldTest::SetUp());
        env.setSoundPlayer(&sounds);
        for (int i = 0; i < 2; ++i) {
            mice[i] = std::make_unique<Tesk::Mouse>(i);
            env.setMouse(i, mice[i].get());
        }
        Zav::create();
        zav = Zav::instance();
        model = zav->getModel();
        model->setControllingMouse(0);
        LevelModel* level = LevelFactory::instance()->loadLevel("HelloWorld", false).release();
        ASSERT_NE(level, nullptr) << env.logText();
        // The intro camera queue is not flagged delete-when-finished: the script would drop it.
        delete level->takeIntroCamera();
        model->setNextLevel(LevelModelPtr(level));
        model->setState(Model::LEVEL);
        ASSERT_EQ(model->getLevel(), level);
        env.clearLog();
        sounds.played.clear();
    }
    void TearDown() override {
        Zav::destroy(); // the model's levels, then the factories
        for (auto& mouse : mice) {
            mouse.reset();
        }
        GameFolderTest::TearDown();
    }
    LevelModel* level() { return model->getLevel(); }
    // A move of the controlling mouse that changes the level: ball 0 moves 10 to the right and
    // the last strand goes.
    void move() {
        NolpBall* ball = level()->getBall(0);
        ball->setPosition(ball->getPosition() + Vector2(10, 0));
        if (level()->getStrandCount() > 0) {
            level()->removeStrand(level()->getStrand(level()->getStrandCount() - 1));
        }
    }
    UndoEffect* overlay() {
        Tesk::Scene* scene = model->getOverlayScene();
        return scene->getObjects().empty() ? nullptr
                                           : dynamic_cast<UndoEffect*>(scene->getObjects()[0]);
    }

    RecordingSounds sounds;
    std::unique_ptr<Tesk::Mouse> mice[2];
    Zav* zav = nullptr;
    Model* model = nullptr;
};

TEST_F(UndoPointsTest, CaptureKeepAndDiscardFollowTheControllingMousesMoves) {
    model->captureUndoPoint(1); // not the controlling mouse
    EXPECT_FALSE(model->hasCapturedUndoPoint());
    model->captureUndoPoint(0);
    EXPECT_TRUE(model->hasCapturedUndoPoint());
    EXPECT_EQ(zav->getSavedGameTimeCount(), 1);
    model->captureUndoPoint(0); // ignored: a copy is already captured
    EXPECT_EQ(zav->getSavedGameTimeCount(), 1);
    model->discardUndoPoint(1);
    model->keepUndoPoint(1, level()->getBall(0));
    EXPECT_TRUE(model->hasCapturedUndoPoint());
    model->discardUndoPoint(0);
    EXPECT_FALSE(model->hasCapturedUndoPoint());
    EXPECT_EQ(zav->getSavedGameTimeCount(), 0);
    EXPECT_EQ(model->getUndoPointCount(), 0);
    model->captureUndoPoint(0);
    model->keepUndoPoint(0, nullptr);
    EXPECT_EQ(model->getUndoPointCount(), 1);
    EXPECT_EQ(zav->getSavedGameTimeCount(), 1); // only an undo takes it back
    EXPECT_EQ(env.countLogLines("++++++++ capturing undo point"), 2);
    EXPECT_EQ(env.countLogLines("-------- discarding undo point"), 1);
    EXPECT_EQ(env.countLogLines(">>>>>>>> keeping undo point"), 1);
    model->clearUndoPoints();
    EXPECT_EQ(model->getUndoPointCount(), 0);
    EXPECT_EQ(zav->getSavedGameTimeCount(), 0);
}

TEST_F(UndoPointsTest, FiveNewestPointsAreKeptAndEachUndoRestoresItsLevelExactly) {
    level()->setTimeBugProbability(0.0001f); // captures, but (almost) never a bug
    std::vector<Snapshot> captured;
    std::vector<float> clocks;
    for (int i = 0; i < 6; ++i) {
        for (int t = 0; t < 5; ++t) {
            zav->update(); // the clock runs between moves
            step(level());
        }
        model->captureUndoPoint(0);
        captured.push_back(Snapshot::of(level()));
        clocks.push_back(zav->getGameTime());
        move();
        model->keepUndoPoint(0, nullptr);
    }
    EXPECT_EQ(model->getUndoPointCount(), int(Model::MAX_UNDO_POINTS));
    ASSERT_TRUE(model->canUndo());
    for (int i = 5; i >= 1; --i) {
        SCOPED_TRACE(i);
        LevelModel* before = level();
        model->undo(nullptr);
        ASSERT_NE(level(), before);
        EXPECT_EQ(level()->getLevelName(), "HelloWorld");
        expectSame(Snapshot::of(level()), captured[size_t(i)]);
        EXPECT_FLOAT_EQ(zav->getGameTime(), clocks[size_t(i)]);
        step(level()); // the restored level runs
    }
    EXPECT_FALSE(model->canUndo());
    LevelModel* last = level();
    model->undo(nullptr);
    EXPECT_EQ(level(), last);
    EXPECT_EQ(env.countLogLines("--- undo ---"), 6);
}

TEST_F(UndoPointsTest, NoCapturesWithoutTimeBugsAndNoUndoOnceTheGoalIsReached) {
    level()->setTimeBugProbability(0.0f);
    model->captureUndoPoint(0);
    EXPECT_FALSE(model->hasCapturedUndoPoint());
    EXPECT_FALSE(model->canUndo());
    level()->setTimeBugProbability(0.3f);
    model->captureUndoPoint(0);
    model->keepUndoPoint(0, nullptr);
    EXPECT_TRUE(model->canUndo());
    level()->setGoalReached(true);
    EXPECT_FALSE(model->canUndo());
}

TEST_F(UndoPointsTest, AKeptMoveReleasesOneBugPerBallAndNeverASixth) {
    level()->setTimeBugProbability(1.0f); // above every r x 2^-31
    NolpBall* ball = level()->getBall(0);
    model->captureUndoPoint(0);
    model->keepUndoPoint(0, ball);
    ASSERT_EQ(level()->getTimeBugCount(), 1);
    EXPECT_EQ(level()->getTimeBug(0)->getPosition(), ball->getPosition());
    EXPECT_EQ(ball->getTimeBugAllowance(), 0);
    EXPECT_TRUE(sounds.playedSomething("timebug_spawn")) << ::testing::PrintToString(sounds.played);
    model->captureUndoPoint(0);
    model->keepUndoPoint(0, ball);
    EXPECT_EQ(level()->getTimeBugCount(), 1); // that ball has had its bug
    for (int i = 1; i <= 5; ++i) {
        model->captureUndoPoint(0);
        model->keepUndoPoint(0, level()->getBall(i));
    }
    EXPECT_EQ(level()->getTimeBugCount(), int(LevelModel::MAX_TIME_BUGS));
    EXPECT_EQ(level()->getBall(5)->getTimeBugAllowance(), 1);
    EXPECT_EQ(model->getUndoPointCount(), int(Model::MAX_UNDO_POINTS)); // still kept
}

TEST_F(UndoPointsTest, ClickingABugRampsTheTimeScaleOver63TicksAndUndoesOnce) {
    level()->setTimeBugProbability(1.0f);
    const Snapshot before = Snapshot::of(level());
    env.setTimeMs(10000);
    model->captureUndoPoint(0);
    move();
    model->keepUndoPoint(0, level()->getBall(0));
    ASSERT_EQ(level()->getTimeBugCount(), 1);
    TimeBug* bug = level()->getTimeBug(0);
    env.setTimeMs(11499);
    bug->mouseDown(mice[0].get(), Vector2(), 1);
    EXPECT_EQ(overlay(), nullptr); // too early
    env.setTimeMs(11500);
    bug->mouseDown(mice[0].get(), Vector2(), 1);
    ASSERT_NE(overlay(), nullptr);
    LevelModel* old = level();
    float expected = 0.0f;
    for (int tick = 1; tick <= 63; ++tick) {
        SCOPED_TRACE(tick);
        ASSERT_NE(overlay(), nullptr);
        model->tick();
        expected = tick == 1 ? 0.016f : std::min(expected + 0.016f, 1.0f);
        ASSERT_EQ(zav->getTimeScale(), expected);
        if (tick == 1) {
            EXPECT_NE(level(), old); // restored at the first tick
            // The restored level then runs at the ramp's time scale: at most one slow tick.
            const Snapshot restored = Snapshot::of(level());
            ASSERT_EQ(restored.positions.size(), before.positions.size());
            for (size_t i = 0; i < before.positions.size(); ++i) {
                EXPECT_LT((restored.positions[i] - before.positions[i]).length(), 1.0f)
                    << "ball " << i;
            }
            EXPECT_EQ(restored.strands, before.strands);
            EXPECT_TRUE(model->isUndoEffectRunning());
            EXPECT_TRUE(sounds.playedSomething("undo")) << ::testing::PrintToString(sounds.played);
        }
        if (tick < 63) {
            EXPECT_LT(zav->getTimeScale(), 1.0f);
        }
    }
    EXPECT_EQ(zav->getTimeScale(), 1.0f);
    EXPECT_EQ(overlay(), nullptr); // ended on the exact compare
    EXPECT_EQ(model->getUndoEffectCounter(), 0);
    EXPECT_EQ(level()->getTimeBugCount(), 0); // the clicked bug is not carried over
    EXPECT_EQ(model->getUndoPointCount(), 0);
}

TEST_F(UndoPointsTest, AnOverlayNeverLeavesTheCounterRaisedOrBelowZero) {
    for (int i = 0; i < 2; ++i) {
        model->captureUndoPoint(0);
        move();
        model->keepUndoPoint(0, nullptr);
    }
    level()->setTimeBugProbability(1.0f);
    TimeBug* bug = level()->addTimeBug(Vector2());
    ASSERT_NE(bug, nullptr);
    // Cancelled while pending: the undo happens once, the counter is never raised.
    Tesk::Scene* overlays = model->getOverlayScene();
    auto* pending = new UndoEffect(bug);
    overlays->addObject(pending);
    pending->cancel();
    EXPECT_EQ(model->getUndoPointCount(), 1);
    EXPECT_EQ(model->getUndoEffectCounter(), 0);
    model->tick(); // ends at once: the time scale is already 1
    EXPECT_TRUE(overlays->getObjects().empty());
    EXPECT_EQ(model->getUndoPointCount(), 1); // not again
    EXPECT_EQ(model->getUndoEffectCounter(), 0);
    // Deleted in the middle of its ramp: its share goes with it.
    auto* ramping = new UndoEffect(nullptr);
    overlays->addObject(ramping);
    model->tick();
    EXPECT_EQ(model->getUndoEffectCounter(), 1);
    overlays->removeObject(ramping);
    delete ramping;
    EXPECT_EQ(model->getUndoEffectCounter(), 0);
    EXPECT_FALSE(model->isUndoEffectRunning());
    // The counter zeroed under a running overlay (entering a level): its end keeps it at 0.
    overlays->addObject(new UndoEffect(nullptr));
    zav->setTimeScale(1.0f);
    model->tick();
    EXPECT_EQ(model->getUndoEffectCounter(), 1);
    model->endUndoEffect();
    for (int i = 0; i < 70 && !overlays->getObjects().empty(); ++i) {
        model->tick();
    }
    EXPECT_TRUE(overlays->getObjects().empty());
    EXPECT_EQ(model->getUndoEffectCounter(), 0);
    EXPECT_EQ(model->getUndoPointCount(), 1); // an overlay without a bug undoes nothing
}

TEST_F(UndoPointsTest, TheFlashIsAddedGreyThatFadesByTheMiddleOfTheRamp) {
    Tesk::Image* image = Tesk::Environment::getImage(UndoEffect::IMAGE_ID);
    ASSERT_NE(image, nullptr);
    ASSERT_LE(image->getWidth(), 800);
    ASSERT_LE(image->getHeight(), 600);
    auto* flash = new UndoEffect(nullptr);
    model->getOverlayScene()->addObject(flash);
    struct Case {
        int ticks;
        uint32_t color;
    } cases[] = {{1, 0xFFF6F6F6u}, {32, 0xFF000000u}}; // time scale 0.016, then 0.512
    int done = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        for (; done < c.ticks; ++done) {
            model->tick();
        }
        RecordingGraphics g;
        flash->draw(&g, nullptr);
        const auto drawn = g.named("drawImage");
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0]->color, c.color);
        EXPECT_TRUE(drawn[0]->colorization);
        EXPECT_EQ(drawn[0]->drawMode, Tesk::Graphics::DRAW_MODE_ADDITIVE);
        const auto centre = drawn[0]->transform.apply(0, 0);
        EXPECT_EQ(centre, std::make_pair(400.0f, 300.0f));
        const float scale = float(800 / image->getWidth()) * 2.0f;
        EXPECT_FLOAT_EQ(drawn[0]->transform.apply(1, 0).first - centre.first, scale);
        EXPECT_EQ(g.calls().back().name, "setColorizationEnabled"); // back to plain drawing
    }
}

} // namespace
