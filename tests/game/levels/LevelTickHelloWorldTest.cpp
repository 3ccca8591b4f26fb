// Our first level, HelloWorld, played by the level's own tick with the real physics: the
// starting structure stands; two joined balls put at the exit open it; free balls dropped over
// the exit are sucked one by one (pipe-hit sounds 1 to 11, then 11 again), travel the pipe and
// settle in the ball tank, scaled to fit; the goal builds the end-of-level tank once the
// required balls are in. The same run twice gives the same bits.
#include "LevelTickKit.h"

#include "game/balls/NolpStrand.h"
#include "game/core/LevelExit.h"
#include "game/core/Pipe.h"
#include "game/effects/SuckEffect.h"
#include "game/levels/TankGizmo.h"
#include "physics/RadialForceField.h"
#include "physics/World.h"

#include <cmath>
#include <cstring>

namespace {

using ticktest::LevelTickTest;

const int STRUCTURE = 5; // base1, base2, mid1, mid2, top: the first balls of the file
const int FREE_BALLS = 12;

struct Outcome {
    std::vector<float> trace;  // every ball's and tank ball's position, every 10 ticks
    std::vector<int> pipeHits; // the pipe-hit sound number of each sucked ball, in order
    int collected = 0;
    int tankBalls = 0;
    int eolTanks = 0;
    bool goalBeforeRequired = false;
};

class LevelTickHelloWorldTest : public LevelTickTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(openGame()); }

    int pipeHitNumber(Tesk::Sound* played) {
        for (int i = 1; i <= 11; ++i) {
            if (played == sound("SOUND_GLOBAL_PIPEHIT" + std::to_string(i))) {
                return i;
            }
        }
        return 0;
    }

    void record(Outcome* out) {
        for (int i = 0; i < level->getBallCount(); ++i) {
            out->trace.push_back(level->getBall(i)->getPosition().x);
            out->trace.push_back(level->getBall(i)->getPosition().y);
        }
        for (int i = 0; i < level->getTankBallCount(); ++i) {
            out->trace.push_back(level->getTankBall(i)->getPosition().x);
            out->trace.push_back(level->getTankBall(i)->getPosition().y);
        }
    }

    // Two joined balls just under the pipe's mouth, inside the exit's range: the structure
    // reaching it. The mouth hangs over the meadow, so nothing holds them there for long.
    void joinAtExit() {
        NolpBall* a = newBall("Dob", 120.0f, 290.0f);
        NolpBall* b = newBall("Dob", 160.0f, 290.0f);
        level->addBall(a);
        level->addBall(b);
        a->setState(NolpBall::ATTACHED);
        b->setState(NolpBall::ATTACHED);
        level->addStrand(new NolpStrand(a->getType(), a, b));
    }

    Outcome play() {
        Outcome out;
        seed(1);
        clock = 0.0f;
        game.eolTanks = 0;
        sounds.played.clear();
        loadHelloWorld();
        if (level == nullptr) {
            return out;
        }
        tick(150);
        joinAtExit();
        level->setExitOpen(true, true); // the pair falls away; the latch keeps the exit open
        int dropped = 0;
        for (int t = 0; t < 1400; ++t) {
            if (dropped < FREE_BALLS && t % 12 == 0) {
                NolpBall* ball = newBall("Dob", 140.0f, 410.0f);
                level->addBall(ball);
                ball->setState(NolpBall::FALLING);
                ++dropped;
            }
            const bool goalDue = level->getBallsCollected() >= level->getBallsRequired();
            tick();
            if (!goalDue && game.eolTanks > 0) {
                out.goalBeforeRequired = true;
            }
            if (t % 10 == 0) {
                record(&out);
            }
        }
        for (Tesk::Sound* played : sounds.played) {
            if (int n = pipeHitNumber(played)) {
                out.pipeHits.push_back(n);
            }
        }
        out.collected = level->getBallsCollected();
        out.tankBalls = level->getTankBallCount();
        out.eolTanks = game.eolTanks;
        return out;
    }
};

TEST_F(LevelTickHelloWorldTest, TheStartingStructureStands) {
    ASSERT_NE(loadHelloWorld(), nullptr);
    std::vector<TeskLib::Vector2> start;
    for (int i = 0; i < STRUCTURE; ++i) {
        start.push_back(level->getBall(i)->getPosition());
    }
    tick(300);
    EXPECT_EQ(level->getStrandCount(), 7);
    EXPECT_EQ(level->getBallCount(), 19);
    for (int i = 0; i < STRUCTURE; ++i) {
        const TeskLib::Vector2 p = level->getBall(i)->getPosition();
        EXPECT_LT((p - start[i]).length(), 12.0f) << "ball " << i;
        // The awake free balls climb it and rock it a little.
        EXPECT_LT(level->getBall(i)->getLinearVelocity().length(), 2.0f) << "ball " << i;
    }
    EXPECT_FALSE(level->getExitSuction().isOpen());
    EXPECT_NE(level->getTankScene(), nullptr);
    EXPECT_NE(level->getTankGizmo(), nullptr);
    EXPECT_FALSE(level->getTankGizmo()->isShown());
}

TEST_F(LevelTickHelloWorldTest, BallsAtTheExitOpenItAndALatchKeepsItOpen) {
    ASSERT_NE(loadHelloWorld(), nullptr);
    tick(20);
    joinAtExit();
    tick();
    EXPECT_TRUE(level->getExitSuction().isOpen());
    EXPECT_TRUE(level->getPipe()->isOpen());
    EXPECT_TRUE(level->getExitSuction().getSuctionField()->isEnabled());
    EXPECT_TRUE(level->getExitSuction().getSuckEffect()->isActive());
    EXPECT_EQ(1, std::count(sounds.played.begin(), sounds.played.end(),
                            sound("SOUND_GLOBAL_PIPE_ACTIVATED")));

    // Without the latch the exit closes as soon as no joined ball is near it.
    NolpStrand* strand = level->getStrand(level->getStrandCount() - 1);
    level->removeStrand(strand);
    tick();
    EXPECT_FALSE(level->getExitSuction().isOpen());
    EXPECT_FALSE(level->getExitSuction().getSuctionField()->isEnabled());

    level->setExitOpen(true, true);
    tick(5);
    EXPECT_TRUE(level->getExitSuction().isOpen());
    EXPECT_TRUE(level->getExitSuction().isLatched());
    level->setExitOpen(false, false);
    EXPECT_TRUE(level->getExitSuction().isOpen());
}

TEST_F(LevelTickHelloWorldTest, FreeBallsAreSuckedThroughThePipeIntoTheTankAndReachTheGoal) {
    const Outcome out = play();
    ASSERT_NE(level, nullptr);
    ASSERT_GE(out.collected, FREE_BALLS);
    // The first ten sucked balls knock 1 to 10, every later one 11.
    ASSERT_EQ(int(out.pipeHits.size()), out.collected);
    for (int i = 0; i < out.collected; ++i) {
        EXPECT_EQ(out.pipeHits[i], std::min(i + 1, 11)) << "ball " << i;
    }
    // Every sucked ball went down the whole pipe into the tank.
    EXPECT_EQ(out.tankBalls, out.collected);
    for (int i = 0; i < level->getBallCount(); ++i) {
        EXPECT_NE(level->getBall(i)->getState(), NolpBall::PIPE);
    }
    // Scaled to fill 70 % of the tank, and resting inside its walls (x -31 to 27, y -71 to 71).
    float area = 0.0f;
    for (int i = 0; i < level->getTankBallCount(); ++i) {
        const float r = level->getTankBall(i)->getNominalRadius();
        area += float(M_PI) * r * r;
    }
    const float expected = 0.75f * std::sqrt(0.7f * TankGizmo::CAPACITY / area);
    for (int i = 0; i < level->getTankBallCount(); ++i) {
        NolpBall* ball = level->getTankBall(i);
        EXPECT_EQ(ball->getState(), NolpBall::TANK);
        EXPECT_EQ(ball->getWorld(), level->getTankScene()->getWorld());
        EXPECT_NEAR(ball->getScaleFactor(), expected, 1e-5f);
        const TeskLib::Vector2 p = ball->getPosition();
        EXPECT_GT(p.x, -31.0f) << "tank ball " << i;
        EXPECT_LT(p.x, 27.0f) << "tank ball " << i;
        EXPECT_GT(p.y, -71.0f) << "tank ball " << i;
        EXPECT_LT(p.y, 71.0f) << "tank ball " << i;
        EXPECT_LT(ball->getLinearVelocity().length(), 3.0f) << "tank ball " << i;
    }
    EXPECT_TRUE(level->getTankGizmo()->isShown());
    // The goal was met only once the required balls were in, and built the tank once.
    EXPECT_FALSE(out.goalBeforeRequired);
    EXPECT_EQ(out.eolTanks, 1);
    EXPECT_TRUE(level->isGoalReached());
}

TEST_F(LevelTickHelloWorldTest, TwoRunsAreBitIdentical) {
    const Outcome first = play();
    const Outcome second = play();
    ASSERT_FALSE(first.trace.empty());
    ASSERT_EQ(first.trace.size(), second.trace.size());
    EXPECT_EQ(0, std::memcmp(first.trace.data(), second.trace.data(),
                             first.trace.size() * sizeof(float)));
    EXPECT_EQ(first.pipeHits, second.pipeHits);
    EXPECT_EQ(first.tankBalls, second.tankBalls);
}

} // namespace

// A strand that goes while a ball climbs it lets the ball go, whichever way it goes. Here the
// strand's ends and the climber fly out of the world in one tick: the climber, last in the list,
// is lost first (it keeps its state among the dead balls), then its strand with the ends. No
// ball may still point at the strand, and a copy of the level (an undo point) made after must
// find every strand a ball points at.
TEST_F(LevelTickHelloWorldTest, ABallLostWhileClimbingLetsGoOfItsStrandWhenTheStrandGoes) {
    ASSERT_NE(loadHelloWorld(), nullptr);
    tick(50);
    NolpStrand* strand = nullptr;
    for (int i = 0; i < level->getStrandCount() && strand == nullptr; ++i) {
        NolpStrand* s = level->getStrand(i);
        strand = s->isEnabled() && s->isWalkable() ? s : nullptr;
    }
    ASSERT_NE(strand, nullptr);
    NolpBall* a = strand->getBall1();
    NolpBall* b = strand->getBall2();
    NolpBall* climber =
        newBall("Dob", (a->getPosition().x + b->getPosition().x) * 0.5f,
                (a->getPosition().y + b->getPosition().y) * 0.5f + 5.0f);
    ASSERT_NE(climber, nullptr);
    level->addBall(climber);
    climber->setState(NolpBall::FALLING);
    level->placeOnStrand(climber, strand);
    ASSERT_TRUE(climber->isClimbing());
    ASSERT_EQ(climber->getClimbedStrand(), strand);
    tick(2);
    ASSERT_EQ(climber->getClimbedStrand(), strand);

    for (NolpBall* ball : {a, b, climber}) {
        ball->setPosition(1.0e6f, 1.0e6f);
    }
    tick();
    EXPECT_EQ(env.countLogLines("flew out of the world"), 3) << env.logText();
    for (int i = 0; i < level->getStrandCount(); ++i) {
        ASSERT_NE(level->getStrand(i), strand) << "the strand of two lost balls stayed";
    }
    EXPECT_EQ(climber->getClimbedStrand(), nullptr);
    LevelModelPtr copy = LevelFactory::instance()->cloneLevel(level);
    ASSERT_NE(copy, nullptr);
    copy.reset();
    tick(10);
}
