// Our second level, BulletinBoardSystem, loaded as the game loads it and played by the level's own tick
// with the real physics: the starting structure stands and no ball dies by itself; balls dropped
// on the spike bed die; a Kaboom lit in the brazier blows the sluice gate apart.
#include "LevelTickKit.h"

#include "engine/core/Mouse.h"
#include "engine/scene/Camera.h"
#include "game/balls/NolpStrand.h"
#include "physics/Body.h"

#include "physics/World.h"
#include <cmath>

namespace {

using ticktest::LevelTickTest;

const int STRUCTURE = 6;    // base1, base2 (pegs), mid1, mid2, top, base3 (peg): the first balls
const int LEVEL_BALLS = 20; // the structure, twelve sleepers and two bombs

class LevelTickBulletinBoardSystemTest : public LevelTickTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(openGame()); }

    LevelModel* loadBulletinBoardSystem() {
        dropLevel();
        level = LevelFactory::instance()->loadLevel("BulletinBoardSystem", false).release();
        EXPECT_NE(level, nullptr) << env.logText();
        game.setCurrentLevelModel(level);
        return level;
    }
    PhysTesk::Body* gate() { return level->getScene()->getWorld()->getBodyById("gate"); }
    bool has(NolpBall* ball) {
        for (int i = 0; i < level->getBallCount(); ++i) {
            if (level->getBall(i) == ball) {
                return true;
            }
        }
        return false;
    }
    // The player's hand: the mouse over a world point, a press on the ball under it, a drag
    // along straight legs at the level's tick (the held ball follows the cursor), a let-go.
    void pointAt(const TeskLib::Vector2& p) {
        const TeskLib::Vector2 s = level->getScene()->getCamera()->worldToScreen(p, 0.0f);
        mouse.move(int(std::lround(s.x)), int(std::lround(s.y)));
    }
    bool press(NolpBall* ball) {
        pointAt(ball->getPosition());
        level->getHand().updateHover(0, nullptr);
        level->getHand().mouseDown(0);
        return level->getHeldBall(0) == ball;
    }
    void dragThrough(const std::vector<TeskLib::Vector2>& legs, int ticksPerLeg) {
        TeskLib::Vector2 from = level->getHeldBall(0)->getPosition();
        for (const TeskLib::Vector2& to : legs) {
            for (int i = 1; i <= ticksPerLeg; ++i) {
                pointAt(from + (to - from) * (float(i) / float(ticksPerLeg)));
                tick();
            }
            from = to;
        }
    }
    void letGo(const TeskLib::Vector2& at, bool attach) { level->releaseBall(0, at, attach); }
    // The awake free ball of a type nearest a point, or null.
    NolpBall* nearestFree(const std::string& type, const TeskLib::Vector2& p) {
        NolpBall* best = nullptr;
        for (int i = 0; i < level->getBallCount(); ++i) {
            NolpBall* b = level->getBall(i);
            if (b->isDiscovered() && !b->hasStrands() && b->getType()->name == type &&
                (best == nullptr ||
                 (b->getPosition() - p).length() < (best->getPosition() - p).length())) {
                best = b;
            }
        }
        return best;
    }
    void useMouse() {
        env.setMouse(0, &mouse);
        mouse.setConnected(true);
        mouse.enter();
    }
    void TearDown() override {
        env.setMouse(0, nullptr);
        LevelTickTest::TearDown();
    }

    NolpBall* drop(const char* type, float x, float y) {
        NolpBall* ball = newBall(type, x, y);
        level->addBall(ball);
        ball->setState(NolpBall::FALLING);
        return ball;
    }

    Tesk::Mouse mouse{0};
};

TEST_F(LevelTickBulletinBoardSystemTest, LoadsAndTheStartingStructureStands) {
    ASSERT_NE(loadBulletinBoardSystem(), nullptr);
    ASSERT_EQ(level->getBallCount(), LEVEL_BALLS);
    EXPECT_EQ(level->getBallsRequired(), 4);
    ASSERT_NE(gate(), nullptr);
    std::vector<TeskLib::Vector2> start;
    for (int i = 0; i < STRUCTURE; ++i) {
        start.push_back(level->getBall(i)->getPosition());
    }
    tick(300);
    EXPECT_EQ(level->getStrandCount(), 9);
    EXPECT_EQ(level->getBallCount(), LEVEL_BALLS); // nobody died on their own
    for (int i = 0; i < STRUCTURE; ++i) {
        const TeskLib::Vector2 p = level->getBall(i)->getPosition();
        EXPECT_LT((p - start[i]).length(), 12.0f) << "ball " << i;
        EXPECT_LT(level->getBall(i)->getLinearVelocity().length(), 0.5f) << "ball " << i;
    }
    EXPECT_FALSE(gate()->isMarkedForRemoval());
    EXPECT_FALSE(level->getExitSuction().isOpen());
    EXPECT_EQ(env.logText().find("ERROR"), std::string::npos) << env.logText();
}

TEST_F(LevelTickBulletinBoardSystemTest, BallsDroppedOnTheSpikesDie) {
    ASSERT_NE(loadBulletinBoardSystem(), nullptr);
    tick(20);
    for (float x : {-5.0f, 30.0f, 65.0f}) { // the bed's ends and middle
        drop("Dob", x, 120.0f);
    }
    ASSERT_EQ(level->getBallCount(), LEVEL_BALLS + 3);
    tick(200);
    EXPECT_EQ(level->getBallCount(), LEVEL_BALLS);
}

TEST_F(LevelTickBulletinBoardSystemTest, AKaboomLitInTheBrazierShattersTheGate) {
    ASSERT_NE(loadBulletinBoardSystem(), nullptr);
    tick(20);
    NolpBall* bomb = drop("Kaboom", 160.0f, 70.0f);
    bool burnt = false;
    for (int t = 0; t < 400 && gate() != nullptr && !gate()->isMarkedForRemoval(); ++t) {
        tick();
        burnt = burnt || (has(bomb) && bomb->isOnFire());
    }
    EXPECT_TRUE(burnt);
    EXPECT_TRUE(gate() == nullptr || gate()->isMarkedForRemoval());
    tick(10);
    EXPECT_EQ(gate(), nullptr);
    EXPECT_EQ(level->getBallCount(), LEVEL_BALLS); // the blast kills no sleeper
}

// The player's first moves, by the mouse: the top torn off the structure and let go beside it
// towards the reeds, then a ball it woke let go above it: both join the structure, and balls
// asleep within a strand's reach of a joined ball wake.
TEST_F(LevelTickBulletinBoardSystemTest, BallsBuiltTowardsTheReedsJoinAndWakeTheSleepers) {
    ASSERT_NE(loadBulletinBoardSystem(), nullptr);
    useMouse();
    tick(100);
    const TeskLib::Vector2 build[] = {{-230, 100}, {-200, 170}};
    NolpBall* next = level->getBall(4); // the top
    for (const TeskLib::Vector2& at : build) {
        ASSERT_NE(next, nullptr);
        press(next); // the hand may take a neighbour lying on it: the same kind of ball
        next = level->getHeldBall(0);
        ASSERT_NE(next, nullptr) << at.x;
        dragThrough({{next->getPosition().x, 260}, {at.x, 260}, at}, 40);
        tick(10);
        letGo(at, true);
        EXPECT_TRUE(next->hasStrands()) << at.x;
        tick(80);
        next = nearestFree("Dob", at);
    }
    int asleep = 0;
    for (int i = 0; i < level->getBallCount(); ++i) {
        asleep += level->getBall(i)->isDiscovered() ? 0 : 1;
    }
    EXPECT_LE(asleep, 12 - 2);
    EXPECT_EQ(level->getBallCount(), LEVEL_BALLS);
    EXPECT_EQ(env.logText().find("ERROR"), std::string::npos) << env.logText();
}

// A ball climbing the structure's middle strand loads it with its weight only: the two balls it
// joins stay where they stood while the climber crosses (a steady sideways push handed to the
// strand's ends would swing the structure by units every tick).
TEST_F(LevelTickBulletinBoardSystemTest, AClimberOnTheMiddleStrandLeavesTheStructureStanding) {
    ASSERT_NE(loadBulletinBoardSystem(), nullptr);
    tick(100);
    NolpStrand* bottom = nullptr; // the strand between the two balls above the pegs
    for (int i = 0; i < level->getStrandCount(); ++i) {
        NolpStrand* s = level->getStrand(i);
        if (s->getBall1() == level->getBall(2) && s->getBall2() == level->getBall(3)) {
            bottom = s;
        }
    }
    ASSERT_NE(bottom, nullptr);
    NolpBall* base1 = bottom->getBall1();
    NolpBall* base2 = bottom->getBall2();
    const TeskLib::Vector2 start[] = {base1->getPosition(), base2->getPosition()};
    NolpBall* climber = drop("Dob", base1->getPosition().x + 6.0f, base1->getPosition().y);
    climber->setDiscovered(true);
    climber->startClimbing(bottom, false);
    int climbed = 0;
    for (; climbed < 60 && climber->isClimbingBetween(base1, base2); ++climbed) {
        tick();
    }
    EXPECT_GE(climbed, 40); // it crossed most of the strand
    NolpBall* ends[] = {base1, base2};
    for (int i = 0; i < 2; ++i) {
        EXPECT_LT(std::fabs(ends[i]->getPosition().x - start[i].x), 2.0f) << "end " << i;
        EXPECT_LT(std::fabs(ends[i]->getLinearVelocity().x), 0.3f) << "end " << i;
    }
}

} // namespace
