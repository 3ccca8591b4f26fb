#pragma once
// GameState: the seven screens the game model can be in. The game model (Model) takes these
// values as its Model::State; the layers below read the current one through
// GameServices::getState. The names are the ones the state-transition log line prints.
struct GameState {
    enum State {
        INIT = 0,
        WORLD = 1,
        LOADING = 2,
        LEVEL = 3,
        ISLAND_MAP = 4,
        ISLAND_MAP_UNLOCKING = 5,
        CUTSCENE = 6,
    };
    static const int NUM_STATES = 7;

    // "INIT", "WORLD", ...; "UNKNOWN" for a value outside the seven.
    static const char* getName(int state);
};
