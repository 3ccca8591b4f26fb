// The one answer to "is this the tower" that the loader, the level's rules, the menu button and
// the game flow share: exact names, so a level that merely looks like one is ordinary.
#include "game/core/TowerLevels.h"

#include <gtest/gtest.h>

TEST(TowerLevelsTest, TheTowerHasThreeFormsAndTheMoonCountsOnlyWhereItIsAsked) {
    struct Case {
        const char* name;
        bool tower;
        bool towerOrMoon;
    };
    const Case cases[] = {
        {"tolv", true, true},           {"tolvd", true, true},        {"tolv3d", true, true},
        {"cotm", false, true},          {"cotmd", false, true},       {"Tolv", false, false},
        {"Cotm", false, false},         {"tolv ", false, false},      {"", false, false},
        {"MapWorldView", false, false}, {"HelloWorld", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.tower, TowerLevels::isTower(c.name)) << c.name;
        EXPECT_EQ(c.towerOrMoon, TowerLevels::isTowerOrMoon(c.name)) << c.name;
    }
}
