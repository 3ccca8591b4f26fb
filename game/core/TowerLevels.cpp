/*
 * Answers by comparing names with fixed literals; the wider test builds on the tower test.
 */
#include "game/core/TowerLevels.h"

bool TowerLevels::isTower(const std::string& name) {
    return name == "tolv" || name == "tolvd" || name == "tolv3d";
}

bool TowerLevels::isTowerOrMoon(const std::string& name) {
    return isTower(name) || name == "cotm" || name == "cotmd";
}
