// Balls made by the factory from loaded types: contained balls, placement, refused names.
#include "game/balls/NolpBall.h"

#include "tests/game/balls/BallTypeTestKit.h"
#include "tests/support/FakeGameServices.h"

TEST_F(BallTypeTest, CreateBallMakesAFallingBallWithItsContainedBalls) {
    FakeGameServices game;
    // The list alternates counts and type names, so this asks for three Seed and one Pit. They are
    // made in list order: indexes 0 to 2 are Seed and index 3 is Pit.
    writeType("Shell", typeXml("Shell", "contains=\"3,Seed, 1,Pit\" popsound=\"SND_SNAP\" "
                                        "popparticles=\"pop\""));
    writeType("Seed", typeXml("Seed"));
    writeType("Pit", typeXml("Pit"));
    // Nothing was loaded beforehand: creating the ball loads its type, which findLoaded then
    // finds. The numbers are the position (10, 20) and the velocity (1, 2).
    NolpBall* shell = factory()->createBall("Shell", 10, 20, 1, 2);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->getType(), factory()->findLoaded("Shell"));
    EXPECT_EQ(NolpBall::FALLING, shell->getState());
    EXPECT_FLOAT_EQ(10.0f, shell->getPosition().x);
    EXPECT_FLOAT_EQ(2.0f, shell->getLinearVelocity().y);
    ASSERT_EQ(4u, shell->getContainedBalls().size());
    EXPECT_EQ("Seed", shell->getContainedBalls()[0]->getType()->name);
    EXPECT_EQ("Pit", shell->getContainedBalls()[3]->getType()->name);
    NolpBall* same = shell->createBallOfSameType();
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(shell->getType(), same->getType());
    // Both balls belong to the caller, which deletes them.
    delete same;
    delete shell;
    EXPECT_EQ(nullptr, factory()->createBall("Missing"));
    EXPECT_EQ(nullptr, factory()->createBall("../x"));
}
