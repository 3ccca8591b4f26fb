// The exit on its own, over a bare scene of the test world (no level): the suction field it
// makes, what opening it switches, what a latch keeps, which balls the open exit takes, the pipe
// hits, the undo copy, and that it takes its effect out of the scene and its field out of the
// world when it goes.
#include "game/levels/ExitSuction.h"

#include "engine/lib/CloneMap.h"
#include "engine/scene/Scene.h"
#include "game/core/LevelExit.h"
#include "game/core/Pipe.h"
#include "game/effects/SuckEffect.h"
#include "physics/RadialForceField.h"
#include "physics/World.h"

#include "game/effects/AnimTestWorld.h"

#include <gtest/gtest.h>
#include <memory>

using TeskLib::Vector2;

namespace {

// Each test's `ExitSuction` is a local and so ends before `scene`, which it needs in order to take
// its effect and field out again.
class ExitSuctionTest : public ::testing::Test {
protected:
    // An exit of radius 50 at (100, 20) with its effect in the scene and its field in the world.
    void build(ExitSuction& exit) {
        // The exit comes first because the field takes its centre and radius from it; without an
        // exit no field is made.
        exit.replaceExit(new LevelExit(100, 20, 50));
        exit.makeSuckEffect(&scene, false);
        exit.ensureSuctionField(scene.getWorld());
    }

    animtest::AnimTestWorld world;
    Tesk::Scene scene{"level", true};
};

// The call does nothing until there is both an exit and a world, and a repeated call keeps the
// field already made. It can therefore be called at any time without piling up fields.
TEST_F(ExitSuctionTest, TheFieldIsMadeOnceAtTheExitDisabledAndWithoutARadiusLimit) {
    ExitSuction exit;
    exit.ensureSuctionField(scene.getWorld());
    EXPECT_EQ(nullptr, exit.getSuctionField()) << "no exit yet";
    exit.replaceExit(new LevelExit(100, 20, 50));
    exit.ensureSuctionField(nullptr);
    EXPECT_EQ(nullptr, exit.getSuctionField()) << "no world";

    exit.ensureSuctionField(scene.getWorld());
    exit.ensureSuctionField(scene.getWorld());
    ASSERT_EQ(1, scene.getWorld()->getForceFieldCount()) << "once only";
    const PhysTesk::RadialForceField* field = exit.getSuctionField();
    ASSERT_NE(nullptr, field);
    EXPECT_EQ(field, scene.getWorld()->getForceField(0));
    EXPECT_EQ(Vector2(100, 20), field->getCentre());
    EXPECT_EQ(50.0f, field->getRadius());
    EXPECT_FALSE(field->isEnabled()) << "pulls only while the exit is open";
    EXPECT_FALSE(field->hasRadiusLimit()) << "pulls at any distance";
    EXPECT_FALSE(field->getAntigrav());
}

// The second argument of `switchTo` latches the exit. Passing false later does not undo a latch,
// and a latched exit can still be opened or closed.
TEST_F(ExitSuctionTest, OpeningSwitchesEffectFieldAndPipeAndALatchIsKept) {
    ExitSuction exit;
    build(exit);
    EXPECT_FALSE(exit.isOpen());
    EXPECT_FALSE(exit.getSuckEffect()->isActive());

    Pipe pipe("NORMAL");
    exit.switchTo(true, false, &pipe);
    EXPECT_TRUE(exit.isOpen());
    EXPECT_TRUE(exit.getSuckEffect()->isActive());
    EXPECT_TRUE(exit.getSuctionField()->isEnabled());
    EXPECT_TRUE(pipe.isOpen());
    EXPECT_FALSE(exit.isLatched());

    exit.switchTo(false, true, &pipe);
    EXPECT_FALSE(exit.isOpen());
    EXPECT_FALSE(exit.getSuckEffect()->isActive());
    EXPECT_FALSE(exit.getSuctionField()->isEnabled());
    EXPECT_FALSE(pipe.isOpen());
    EXPECT_TRUE(exit.isLatched());
    exit.switchTo(true, false, nullptr);
    EXPECT_TRUE(exit.isLatched()) << "a latch is for good";
    EXPECT_TRUE(exit.isOpen()) << "no pipe is fine";
}

// The distance must be less than the radius of 50: y = 69 is 49 away from the exit at y = 20 and
// is taken, y = 70 is exactly 50 away and is not. An open exit and a type that passes the filter
// are needed as well.
TEST_F(ExitSuctionTest, TheOpenExitTakesAcceptedBallsInRangeOnly) {
    ExitSuction exit;
    build(exit);
    exit.getExit()->setFilter("Plain");
    const struct {
        bool open;
        Vector2 at;
        const char* type;
        bool taken;
    } cases[] = {
        {false, {110, 20}, "Plain", false}, // closed
        {true, {110, 20}, "Plain", true},   {true, {100, 69}, "Plain", true},
        {true, {100, 70}, "Plain", false}, // on the rim: out of range
        {true, {110, 20}, "Ropey", false}, // filtered out
    };
    for (const auto& c : cases) {
        exit.switchTo(c.open, false, nullptr);
        EXPECT_EQ(c.taken, exit.takesAt(c.at, c.type))
            << c.open << " " << c.at.x << "," << c.at.y << " " << c.type;
    }
}

// The count stops at 11, so the twelfth ball and those after it leave it unchanged.
TEST_F(ExitSuctionTest, PipeHitsCountUpToTheLastHitSound) {
    const struct {
        int balls, hits;
    } cases[] = {{0, 0}, {1, 1}, {10, 10}, {11, 11}, {12, 11}, {40, 11}};
    for (const auto& c : cases) {
        ExitSuction exit;
        for (int i = 0; i < c.balls; ++i) {
            exit.countPipeHit();
        }
        EXPECT_EQ(c.hits, exit.getPipeHits()) << c.balls;
    }
}

// The scene is cloned first so that the map knows the new effect and field. The copy finds its own
// through that map, while the exit belongs to no scene and is copied separately.
TEST_F(ExitSuctionTest, AnUndoCopyKeepsTheStateAndTakesTheSceneCopysEffectAndField) {
    ExitSuction source;
    build(source);
    source.switchTo(true, true, nullptr);
    source.countPipeHit();
    source.countPipeHit();
    source.setSearchDistance(40.0f);

    TeskLib::CloneMap map;
    std::unique_ptr<Tesk::Scene> sceneCopy(scene.clone(&map));
    sceneCopy->remap(map);
    {
        // The inner block ends the copy before the checks below, which show that it clears only
        // the cloned scene and leaves the source's effect and field in place.
        ExitSuction copy(source, map);
        ASSERT_NE(nullptr, copy.getExit());
        EXPECT_NE(source.getExit(), copy.getExit());
        EXPECT_EQ(Vector2(100, 20), copy.getExit()->getPosition());
        ASSERT_NE(nullptr, copy.getSuckEffect());
        EXPECT_EQ(sceneCopy.get(), copy.getSuckEffect()->getScene());
        EXPECT_TRUE(copy.getSuckEffect()->isActive());
        ASSERT_NE(nullptr, copy.getSuctionField());
        EXPECT_EQ(sceneCopy->getWorld(), copy.getSuctionField()->getWorld());
        EXPECT_TRUE(copy.getSuctionField()->isEnabled());
        EXPECT_TRUE(copy.isOpen());
        EXPECT_TRUE(copy.isLatched());
        EXPECT_EQ(2, copy.getPipeHits());
        EXPECT_EQ(40.0f, copy.getSearchDistance());
    }
    EXPECT_TRUE(sceneCopy->getObjects().empty());
    EXPECT_EQ(0, sceneCopy->getWorld()->getForceFieldCount());
    EXPECT_EQ(1u, scene.getObjects().size()) << "the source keeps its own";
    EXPECT_EQ(1, scene.getWorld()->getForceFieldCount());
}

// The second `makeSuckEffect` must take the first effect out of the scene, otherwise two objects
// would be counted here. When the block ends, the exit removes the remaining effect and the field
// itself, and the scene and its world live on without them.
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

} // namespace
