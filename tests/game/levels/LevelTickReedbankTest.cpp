// Our second level, Reedbank, loaded as the game loads it and played by the level's own tick
// with the real physics: the starting structure stands and no ball dies by itself; balls dropped
// on the spike bed die; a Kaboom lit in the brazier blows the sluice gate apart.
#include "LevelTickKit.h"

#include "physics/Body.h"
#include "physics/World.h"

namespace {

using ticktest::LevelTickTest;

const int STRUCTURE = 5;    // base1, base2, mid1, mid2, top: the first balls of the file
const int LEVEL_BALLS = 15; // the structure, eight sleepers and two bombs

class LevelTickReedbankTest : public LevelTickTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(openGame()); }

    LevelModel* loadReedbank() {
        dropLevel();
        level = LevelFactory::instance()->loadLevel("Reedbank", false);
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
    NolpBall* drop(const char* type, float x, float y) {
        NolpBall* ball = newBall(type, x, y);
        level->addBall(ball);
        ball->setState(NolpBall::FALLING);
        return ball;
    }
};

TEST_F(LevelTickReedbankTest, LoadsAndTheStartingStructureStands) {
    ASSERT_NE(loadReedbank(), nullptr);
    ASSERT_EQ(level->getBallCount(), LEVEL_BALLS);
    EXPECT_EQ(level->getBallsRequired(), 5);
    ASSERT_NE(gate(), nullptr);
    std::vector<TeskLib::Vector2> start;
    for (int i = 0; i < STRUCTURE; ++i) {
        start.push_back(level->getBall(i)->getPosition());
    }
    tick(300);
    EXPECT_EQ(level->getStrandCount(), 7);
    EXPECT_EQ(level->getBallCount(), LEVEL_BALLS); // nobody died on their own
    for (int i = 0; i < STRUCTURE; ++i) {
        const TeskLib::Vector2 p = level->getBall(i)->getPosition();
        EXPECT_LT((p - start[i]).length(), 12.0f) << "ball " << i;
        EXPECT_LT(level->getBall(i)->getLinearVelocity().length(), 0.5f) << "ball " << i;
    }
    EXPECT_FALSE(gate()->isMarkedForRemoval());
    EXPECT_FALSE(level->isExitOpen());
    EXPECT_EQ(env.logText().find("ERROR"), std::string::npos) << env.logText();
}

TEST_F(LevelTickReedbankTest, BallsDroppedOnTheSpikesDie) {
    ASSERT_NE(loadReedbank(), nullptr);
    tick(20);
    for (float x : {-150.0f, -50.0f, 60.0f}) {
        drop("Dob", x, 120.0f);
    }
    ASSERT_EQ(level->getBallCount(), LEVEL_BALLS + 3);
    tick(200);
    EXPECT_EQ(level->getBallCount(), LEVEL_BALLS);
}

TEST_F(LevelTickReedbankTest, AKaboomLitInTheBrazierShattersTheGate) {
    ASSERT_NE(loadReedbank(), nullptr);
    tick(20);
    NolpBall* bomb = drop("Kaboom", 240.0f, 60.0f);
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

} // namespace
