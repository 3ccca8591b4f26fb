// The exit on its own: what opening it switches, what a latch keeps, and that it takes its
// effect out of the scene and its field out of the world when it goes.
#include "game/levels/ExitSuction.h"

#include "engine/scene/Scene.h"
#include "game/core/LevelExit.h"
#include "game/core/Pipe.h"
#include "game/effects/SuckEffect.h"
#include "physics/RadialForceField.h"
#include "physics/World.h"

#include "LevelTestKit.h"

#include <gtest/gtest.h>

namespace {

class ExitSuctionTest : public leveltest::LevelTest {
protected:
    // An exit of radius 50 at the origin with its effect in the scene and its field in the world.
    void build(ExitSuction& exit) {
        exit.replaceExit(new LevelExit(0, 0, 50));
        exit.makeSuckEffect(&scene, false);
        exit.ensureSuctionField(scene.getWorld());
    }

    Tesk::Scene scene{"level", true};
};

TEST_F(ExitSuctionTest, OpeningSwitchesEffectFieldAndPipeAndALatchIsKept) {
    ExitSuction exit;
    build(exit);
    exit.ensureSuctionField(scene.getWorld()); // once only
    ASSERT_EQ(1, scene.getWorld()->getForceFieldCount());
    EXPECT_FALSE(exit.takesAt(TeskLib::Vector2(10, 0), "Plain")) << "closed";

    Pipe pipe("NORMAL");
    exit.switchTo(true, false, &pipe);
    EXPECT_TRUE(exit.isOpen());
    EXPECT_TRUE(exit.getSuckEffect()->isActive());
    EXPECT_TRUE(exit.getSuctionField()->isEnabled());
    EXPECT_TRUE(pipe.isOpen());
    EXPECT_TRUE(exit.takesAt(TeskLib::Vector2(10, 0), "Plain"));
    EXPECT_FALSE(exit.takesAt(TeskLib::Vector2(100, 0), "Plain")) << "out of range";

    exit.switchTo(false, true, &pipe);
    EXPECT_FALSE(exit.isOpen());
    EXPECT_FALSE(exit.getSuctionField()->isEnabled());
    EXPECT_FALSE(pipe.isOpen());
    EXPECT_TRUE(exit.isLatched());
    exit.switchTo(true, false, nullptr);
    EXPECT_TRUE(exit.isLatched()) << "a latch is for good";
}

TEST_F(ExitSuctionTest, ItsEndTakesTheEffectOutOfTheSceneAndTheFieldOutOfTheWorld) {
    {
        ExitSuction exit;
        build(exit);
        exit.makeSuckEffect(&scene, true); // replaces the first
        ASSERT_EQ(1u, scene.getObjects().size());
        ASSERT_EQ(1, scene.getWorld()->getForceFieldCount());
    }
    EXPECT_TRUE(scene.getObjects().empty());
    EXPECT_EQ(0, scene.getWorld()->getForceFieldCount());
}

TEST_F(ExitSuctionTest, PipeHitsStopAtTheLastHitSound) {
    ExitSuction exit;
    for (int i = 0; i < 20; ++i) {
        exit.countPipeHit();
    }
    EXPECT_EQ(11, exit.getPipeHits());
}

} // namespace
