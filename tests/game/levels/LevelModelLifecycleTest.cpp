// The level model's teardown order and the cursor slots that must forget what leaves the level.
#include "game/levels/LevelModel.h"

#include "engine/lib/TickableQueue.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/DetachmentStrand.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/core/LevelExit.h"
#include "game/core/Pipe.h"
#include "game/effects/Fire.h"
#include "game/levels/EndCriteriaHeight.h"
#include "physics/World.h"
#include "support/FakeEnvironment.h"
#include "support/FakeGameServices.h"
#include "support/RecordingGraphics.h"

#include "LevelTestKit.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One template serves both the balls and the strands in these tests, so every body gets the same
// 20 by 20 shape and a mass of 10.
std::unique_ptr<BallTemplate> strandType() {
    auto t = std::make_unique<BallTemplate>();
    t->name = "Knot";
    t->shapeWidth = 20;
    t->shapeHeight = 20;
    t->mass = 10;
    t->towermass = 10;
    t->dragmass = 10;
    t->strandImage = "IMG_STRAND";
    return t;
}

class LevelModelLifecycleTest : public leveltest::LevelTest {
protected:
    // Balls and strands receive this template as a raw pointer. As a fixture member it outlives
    // the level local to each test, so it is still valid while that level tears down.
    std::unique_ptr<BallTemplate> type = strandType();
    // The scene also outlives each level, which lets a test inspect it after the level has been
    // destroyed.
    Tesk::Scene scene{"level", true};
};

TEST_F(LevelModelLifecycleTest, TeardownRunsItsStepsInOrderAndLeavesTheSceneEmpty) {
    // Declared outside the inner block because the level writes its steps here while it is being
    // destroyed, and they are read afterwards.
    std::vector<std::string> steps;
    {
        LevelModel level;
        level.setScene(&scene);
        level.setTeardownLog(&steps);
        // The test deletes none of the objects it creates from here on. Once handed over they are
        // the level's to free, and each gives some teardown step real work to do.
        level.addEndCriteria(new EndCriteriaHeight(10.0f));
        level.setIntroCamera(new TeskLib::TickableQueue(false));
        level.setExit(new LevelExit(0, 0, 50), false);
        Pipe* pipe = new Pipe("NORMAL");
        pipe->addVertex(TeskLib::Vector2(0, 0));
        pipe->addVertex(TeskLib::Vector2(0, 100));
        level.setPipe(pipe);
        NolpBall* a = new NolpBall("", type.get());
        NolpBall* b = new NolpBall("", type.get());
        b->setPosition(40, 0);
        level.addBall(a);
        level.addBall(b);
        NolpStrand* strand = new NolpStrand(type.get(), a, b);
        // This ball is reachable only through the strand, since it is never passed to addBall.
        strand->setCarriedBall(new NolpBall("", type.get()));
        level.addStrand(strand);
        NolpBall* dead = new NolpBall("", type.get());
        level.addBall(dead);
        // The ball joins the level first and is then marked dead, so teardown meets a filled dead
        // list as well as live balls.
        level.addDeadBall(dead);
        level.addFire(new Fire("", "", 40.0f, 0.0f));
        level.getHand().createDetachmentStrand(2, a);
        level.setTankScene(new Tesk::Scene("tank", true));
        level.setCameraEnd(TeskLib::Vector2(1, 2), 0.5f);
        // Two cursor slots still point at live balls when the block ends, so teardown has to cope
        // with cursors in use.
        level.getHand().setHeldBall(0, a);
        level.getHand().setHoveredBall(1, b);
    }
    // The comparison covers order and length, so a swapped, missing or extra step fails. Strands
    // come before balls because a strand is built on pointers to its two end balls.
    const std::vector<std::string> expected = {
        "text effects",
        "end criteria",
        "intro camera",
        "exit pointer and pipe",
        "strands",
        "balls",
        "tank and dead balls",
        "fires",
        "quake curve, detachment strands",
        "exit, suck effect and suction field",
        "listeners and tank",
        "collected counter, menu button, camera end",
        "scene",
    };
    EXPECT_EQ(expected, steps);
    EXPECT_TRUE(scene.getObjects().empty());
    EXPECT_EQ(0, scene.getWorld()->getBodyCount());
    EXPECT_EQ(0, scene.getWorld()->getForceFieldCount());
    EXPECT_EQ(nullptr, scene.getListener());
}

// Every way a ball or strand leaves the level clears the cursors that held, hovered, previewed or
// pulled it; ASan catches a slot left pointing at a deleted object.
TEST_F(LevelModelLifecycleTest, LeavingTheLevelClearsEveryCursorSlot) {
    struct Case {
        const char* path;
        std::function<void(LevelModel&, NolpBall*, NolpStrand*)> remove;
        bool ballGone;   // the ball left (and is deleted by the test when not dead)
        bool strandGone; // the strand was removed and deleted
    };
    const Case cases[] = {
        {"removeBall",
         [](LevelModel& l, NolpBall* b, NolpStrand* s) {
             // The joining strand goes before its ball, but the preview strand still ends at that
             // ball when it leaves.
             l.removeStrand(s);
             l.removeBall(b);
         },
         true, true},
        {"death",
         [](LevelModel& l, NolpBall* b, NolpStrand* s) {
             l.removeStrand(s);
             l.addDeadBall(b);
         },
         true, true},
        {"strand removed, holders released",
         [](LevelModel& l, NolpBall*, NolpStrand* s) { l.removeStrand(s, true, true); }, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case gets a fresh level on the shared scene, so one level's teardown must leave
        // that scene usable for the next.
        LevelModel level;
        level.setScene(&scene);
        NolpBall* ball = new NolpBall("", type.get());
        NolpBall* other = new NolpBall("", type.get());
        other->setPosition(40, 0);
        level.addBall(ball);
        level.addBall(other);
        NolpStrand* strand = new NolpStrand(type.get(), ball, other);
        level.addStrand(strand);
        NolpStrand* preview = new NolpStrand(type.get(), other, ball);
        level.addStrand(preview);
        // The ball fills held slot 0, hovered slot 1 and detachment slot 0, while the strand fills
        // preview slot 3. Hovered slot 2 holds the other ball as a control that removal must not
        // touch.
        level.getHand().setHeldBall(0, ball);
        level.getHand().setHoveredBall(1, ball);
        level.getHand().setHoveredBall(2, other);
        level.getHand().addPreviewStrand(0, preview);
        level.getHand().addPreviewStrand(3, strand);
        level.getHand().createDetachmentStrand(0, ball);

        c.remove(level, ball, strand);
        if (c.ballGone) {
            // The preview strand must go while the ball still exists, because the ball may be
            // deleted at the end of this pass.
            level.removeStrand(preview);
            EXPECT_EQ(nullptr, level.getHoveredBall(1));
            EXPECT_EQ(nullptr, level.getHand().getDetachmentStrand(0));
            EXPECT_EQ(0, level.getHand().getPreviewCount(0));
            EXPECT_EQ(other, level.getHoveredBall(2)) << "other slots stay";
        }
        // These two checks apply to all three cases. In the last one the ball stays in the level,
        // yet its held slot must still be emptied by the strand's removal.
        EXPECT_EQ(nullptr, level.getHeldBall(0));
        EXPECT_EQ(0, level.getHand().getPreviewCount(3));
        for (int cursor = 0; cursor < LevelModel::NUM_CURSORS; ++cursor) {
            level.getHand().updateCursorMarker(cursor);
        }
        // After removeBall nothing else owns the ball, so the test frees it. After a death the
        // dead count is not zero and the level still owns it, so deleting it here would free it
        // twice.
        if (c.ballGone && level.getDeadBallCount() == 0) {
            delete ball;
        }
    }
}

TEST_F(LevelModelLifecycleTest, RemovingACarryingStrandReturnsItsBallToTheLevel) {
    LevelModel level;
    level.setScene(&scene);
    NolpBall* a = new NolpBall("", type.get());
    NolpBall* b = new NolpBall("", type.get());
    b->setPosition(40, 20);
    level.addBall(a);
    level.addBall(b);
    NolpStrand* strand = new NolpStrand(type.get(), a, b);
    NolpBall* carried = new NolpBall("", type.get());
    strand->setCarriedBall(carried);
    level.addStrand(strand);
    level.removeStrand(strand);
    // A fatal check, because reading index 2 below makes sense only with three balls. The carried
    // ball comes after a at 0 and b at 1.
    ASSERT_EQ(3, level.getBallCount());
    EXPECT_EQ(carried, level.getBall(2));
    // The ball reappears at the middle of the strand: halfway between the origin and (40, 20) is
    // (20, 10).
    EXPECT_FLOAT_EQ(20.0f, carried->getPosition().x);
    EXPECT_FLOAT_EQ(10.0f, carried->getPosition().y);
    EXPECT_EQ(0, level.getStrandCount());
}

TEST_F(LevelModelLifecycleTest, CursorMarkerRunsDownByTwoAndTheSharedFirstCursorIsWhite) {
    LevelModel level;
    // The made-up address must never be dereferenced, so both hovered slots that receive it are
    // set back to null before the level is destroyed.
    NolpBall* ball = reinterpret_cast<NolpBall*>(uintptr_t(0x1000)); // only compared
    level.getHand().setHoveredBall(0, ball);
    // Twenty updates are more than the counter needs to reach its cap of 12, where the scale is 1.
    for (int i = 0; i < 20; ++i) {
        level.getHand().updateCursorMarker(0);
    }
    EXPECT_FLOAT_EQ(1.0f, level.getHand().getCursorMarkerScale(0));
    level.getHand().setHoveredBall(0, nullptr);
    std::vector<int> seen;
    for (int i = 0; i < 7; ++i) {
        // The counter is read before each update, so the first value is the full 12 and six steps
        // of two bring the seventh to 0.
        seen.push_back(level.getHand().getMarkerCounter(0));
        level.getHand().updateCursorMarker(0);
    }
    EXPECT_EQ((std::vector<int>{12, 10, 8, 6, 4, 2, 0}), seen);
    level.getHand().setHoveredBall(1, ball);
    // Three updates raise the counter by one each to 3. Without a hovered ball it drops to 1, and
    // the next step stops at 0 instead of going to -1.
    for (int i = 0; i < 3; ++i) {
        level.getHand().updateCursorMarker(1);
    }
    level.getHand().setHoveredBall(1, nullptr);
    level.getHand().updateCursorMarker(1);
    EXPECT_EQ(1, level.getHand().getMarkerCounter(1));
    level.getHand().updateCursorMarker(1);
    EXPECT_EQ(0, level.getHand().getMarkerCounter(1));

    level.setCursorColor(0, 0xFF123456u);
    EXPECT_EQ(0xFF123456u, level.getCursorColor(0));
    // The stored colour is still set, but sharing the first cursor overrides it with opaque white.
    world.game.setFirstCursorShared(true);
    EXPECT_EQ(0xFFFFFFFFu, level.getCursorColor(0));
    // Nothing in this test sets either value, so these checks pin what a new level starts with.
    EXPECT_TRUE(level.canAddTimeBug());
    EXPECT_FLOAT_EQ(0.3f, level.getTimeBugProbability());
}

} // namespace
