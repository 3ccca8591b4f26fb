/*
 * Checks how a level exit decides which balls it takes: by type name through its filter, and by
 * distance through its radius. An empty filter accepts every name, and a clone has to carry both
 * rules along with the position.
 */
#include "game/core/LevelExit.h"

#include <gtest/gtest.h>

namespace {

TEST(LevelExit, FilterAppendsTheNamesOfEveryCall) {
    LevelExit exit(0.0f, 0.0f, 50.0f);
    EXPECT_FALSE(exit.hasFilter());
    EXPECT_TRUE(exit.accepts("Anything"));
    exit.setFilter("Drained, Ivy");
    exit.setFilter(" Fuse,,Bone ");
    // Blanks around a name are trimmed, and the empty entry between two commas is dropped.
    EXPECT_EQ(exit.getFilter(), (std::vector<std::string>{"Drained", "Ivy", "Fuse", "Bone"}));
    EXPECT_TRUE(exit.hasFilter());
    EXPECT_TRUE(exit.accepts("Ivy"));
    EXPECT_TRUE(exit.accepts("Bone"));
    EXPECT_FALSE(exit.accepts("ivy")); // case-sensitive
    EXPECT_FALSE(exit.accepts("Common"));
}

TEST(LevelExit, OnlyBlanksAndCommasLeaveTheFilterEmpty) {
    LevelExit exit(0.0f, 0.0f, 50.0f);
    exit.setFilter(" , ,");
    EXPECT_FALSE(exit.hasFilter());
}

TEST(LevelExit, InRangeIsStrictlyInsideAndYieldsTheDistance) {
    LevelExit exit(10.0f, 20.0f, 5.0f);
    float distance = -1.0f;
    // The offset is (3, 3.99), so the distance is sqrt(9 + 15.9201) = 4.992, just under the radius
    // of 5.
    EXPECT_TRUE(exit.isInRange(TeskLib::Vector2(13.0f, 24.0f - 0.01f), &distance));
    EXPECT_NEAR(distance, 4.992f, 1e-4f);
    EXPECT_FALSE(exit.isInRange(TeskLib::Vector2(13.0f, 24.0f), &distance));
    // The offset (3, 4) is exactly 5 away and refused, yet the distance is still written.
    EXPECT_FLOAT_EQ(distance, 5.0f);
    EXPECT_FALSE(exit.isInRange(TeskLib::Vector2(100.0f, 20.0f)));
}

TEST(LevelExit, CopyKeepsPositionRadiusAndFilterAndIsRecorded) {
    LevelExit exit(1.0f, 2.0f, 30.0f);
    exit.setFilter("A,B");
    TeskLib::CloneMap map;
    std::unique_ptr<LevelExit> copy(exit.clone(&map));
    EXPECT_EQ(map[&exit], copy.get());
    EXPECT_EQ(copy->getPosition(), TeskLib::Vector2(1.0f, 2.0f));
    EXPECT_FLOAT_EQ(copy->getRadius(), 30.0f);
    EXPECT_EQ(copy->getFilter(), exit.getFilter());
    std::unique_ptr<LevelExit> fresh(exit.clone());
    EXPECT_TRUE(fresh->accepts("B"));
    EXPECT_FALSE(fresh->accepts("C"));
}

} // namespace
