/*
 * Looks the level up when the step runs, not when it is made.
 */
#include "game/core/LetterboxEnabler.h"

#include "game/core/CurrentLevel.h"
#include "game/core/LevelServices.h"

void LetterboxEnabler::apply() {
    if (LevelServices* level = currentLevel()) {
        level->setLetterboxed(mShown, mAtOnce);
    }
}
