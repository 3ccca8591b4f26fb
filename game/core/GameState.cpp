/*
 * Turns state values into names through a table whose order must follow the State enum.
 */
#include "game/core/GameState.h"

const char* GameState::getName(int state) {
    static const char* const kNames[NUM_STATES] = {
        "INIT", "WORLD", "LOADING", "LEVEL", "ISLAND_MAP", "ISLAND_MAP_UNLOCKING", "CUTSCENE",
    };
    return state >= 0 && state < NUM_STATES ? kNames[state] : "UNKNOWN";
}
