/*
 * Forwards the stored flag to the game services when they exist.
 */
#include "game/core/GameMenuEnabler.h"

#include "game/core/GameServices.h"

void GameMenuEnabler::apply() {
    if (GameServices::exists()) {
        GameServices::instance()->setGameMenuAllowed(mAllowed);
    }
}
