/*
 * Checks that the services exist first, because GameServices::instance() asserts that they do.
 */
#include "game/core/CurrentLevel.h"

#include "game/core/GameServices.h"

LevelServices* currentLevel() {
    return GameServices::exists() ? GameServices::instance()->getCurrentLevelModel() : nullptr;
}
