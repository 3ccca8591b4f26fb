/*
 * Fetches the current level when applied, not when the step is made.
 */
#include "game/core/ZoomEnabler.h"

#include "game/core/CurrentLevel.h"
#include "game/core/LevelServices.h"

void ZoomEnabler::apply() {
    if (LevelServices* level = currentLevel()) {
        level->setZoomControl(mEnabled);
    }
}
