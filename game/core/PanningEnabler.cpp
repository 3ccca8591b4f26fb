/*
 * Applies one flag to both switches of whichever level is current when the step runs.
 */
#include "game/core/PanningEnabler.h"

#include "game/core/CurrentLevel.h"
#include "game/core/LevelServices.h"

void PanningEnabler::apply() {
    if (LevelServices* level = currentLevel()) {
        level->setPanningEnabled(mEnabled);
        level->setPickingEnabled(mEnabled);
    }
}
